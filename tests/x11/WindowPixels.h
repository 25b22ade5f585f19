// The tests' view of an X11 window's pixels: read back from the server and
// compared with the picture they should show.
#pragma once

#include <QImage>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace tavrin::test {

// The top-left width x height pixels of `window` as the X server holds
// them, as xRGB; null when the server refuses.
inline QImage windowPixels(xcb_connection_t *c, xcb_window_t window, int width, int height) {
    xcb_get_image_reply_t *reply =
        xcb_get_image_reply(c,
                            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0,
                                          uint16_t(width), uint16_t(height), ~0u),
                            nullptr);
    if (!reply)
        return {};
    QImage img(width, height, QImage::Format_RGB32);
    const uint8_t *data = xcb_get_image_data(reply);
    if (xcb_get_image_data_length(reply) >= width * height * 4)
        for (int y = 0; y < height; ++y)
            std::memcpy(img.scanLine(y), data + size_t(y) * width * 4, size_t(width) * 4);
    std::free(reply);
    return img;
}

// "" when the two show the same colours, else where they first differ.
inline std::string pixelDifference(const QImage &shown, const QImage &expected) {
    if (shown.size() != expected.size())
        return "sizes differ";
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if ((shown.pixel(x, y) & 0xffffff) != (expected.pixel(x, y) & 0xffffff))
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
    return {};
}

} // namespace tavrin::test
