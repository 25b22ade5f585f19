// xcb calls of the window's drawing. Pixels go as ZPixmap in the bitmap's own
// layout (32 bits per pixel, 0xAARRGGBB little-endian), which is what a
// 24- or 32-bit TrueColor window with the usual masks takes on a
// little-endian server; anything else is refused at creation.
#include "X11Presenter.h"

#include "X11Display.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

namespace tavrin {

namespace {

// The depth of `window` (24 or 32) when its pixels are 32 bits of xRGB with
// the byte order of this machine; 0 when they are anything else.
uint8_t rgb32Depth(xcb_connection_t *c, xcb_window_t window) {
    if (std::endian::native != std::endian::little)
        return 0;
    const xcb_setup_t *setup = xcb_get_setup(c);
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return 0;
    const XcbOwned<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    const XcbOwned<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    const uint8_t depth = geometry ? geometry->depth : 0;
    const xcb_visualid_t visual = attributes ? attributes->visual : 0;
    if (depth != 24 && depth != 32)
        return 0;
    bool bpp32 = false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == depth)
            bpp32 = f.data->bits_per_pixel == 32;
    if (!bpp32)
        return 0;
    for (auto s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s))
        for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d))
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                if (v.data->visual_id == visual)
                    return v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
                                   v.data->red_mask == 0xff0000 && v.data->green_mask == 0xff00 &&
                                   v.data->blue_mask == 0xff
                               ? depth
                               : 0;
    return 0;
}

// The rows of one request are gathered in at most this many bytes.
constexpr size_t MaxPackedBytes = size_t(1) << 20;
// A band of at least this many rows that show their background only goes as
// a fill of its own.
constexpr int FillRows = 8;

} // namespace

std::unique_ptr<X11Presenter> X11Presenter::create(X11Display &display, std::uint32_t window) {
    xcb_connection_t *c = display.connection();
    const uint8_t depth = window != 0 ? rgb32Depth(c, window) : 0;
    if (depth == 0)
        return nullptr;
    // Graphics exposures on: a copy from a covered part of the window is
    // reported, and the picture is then sent again. They cost an event for
    // every copy, so while the window is wholly visible, which the server
    // says with visibility events, copies go through a second context
    // without them.
    const xcb_gcontext_t gc = xcb_generate_id(c);
    const uint32_t exposures[] = {1};
    xcb_create_gc(c, gc, window, XCB_GC_GRAPHICS_EXPOSURES, exposures);
    const xcb_gcontext_t quietGc = xcb_generate_id(c);
    const uint32_t noExposures[] = {0};
    xcb_create_gc(c, quietGc, window, XCB_GC_GRAPHICS_EXPOSURES, noExposures);
    // The bands of one scroll go as one copy through this context, its clip
    // set to their destinations.
    const xcb_gcontext_t clipGc = xcb_generate_id(c);
    xcb_create_gc(c, clipGc, window, XCB_GC_GRAPHICS_EXPOSURES, noExposures);
    const XcbOwned<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    if (attributes && !(attributes->your_event_mask & XCB_EVENT_MASK_VISIBILITY_CHANGE)) {
        const uint32_t mask[] = {attributes->your_event_mask | XCB_EVENT_MASK_VISIBILITY_CHANGE};
        xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, mask);
    }
    return std::unique_ptr<X11Presenter>(
        new X11Presenter(display, window, depth, gc, quietGc, clipGc));
}

X11Presenter::X11Presenter(X11Display &display, std::uint32_t window, std::uint8_t depth,
                           std::uint32_t gc, std::uint32_t quietGc, std::uint32_t clipGc)
    : display_(display), window_(window), depth_(depth), gc_(gc), quietGc_(quietGc),
      clipGc_(clipGc) {
    handler_ =
        display_.addHandler([this](const xcb_generic_event_t &event) { return handle(&event); });
}

X11Presenter::~X11Presenter() {
    display_.removeHandler(handler_);
    xcb_connection_t *c = display_.connection();
    xcb_free_gc(c, gc_);
    xcb_free_gc(c, quietGc_);
    xcb_free_gc(c, clipGc_);
    xcb_flush(c);
}

void X11Presenter::put(const PictureView &picture, int left, int top, int width, int height) {
    xcb_connection_t *c = display_.connection();
    const Rect area = Rect{left, top, width, height}.intersected(picture.rect());
    if (area.isEmpty())
        return;
    // A freshly cleared picture goes as one fill instead of every pixel.
    if (std::uint32_t pixel = 0; picture.isUniform(area, pixel)) {
        fill(area, pixel);
        return;
    }
    const int right = area.right();
    const int last = area.bottom() - 1; // the area's last row
    const size_t rowBytes = size_t(area.width) * 4;
    // Requests are limited in length; the rows go in as many as it takes,
    // each gathered end to end with its background outside its ink.
    const size_t maxBytes =
        std::min(size_t(xcb_get_maximum_request_length(c)) * 4 - 64, MaxPackedBytes);
    const int rowsPerRequest = int(std::clamp<size_t>(maxBytes / rowBytes, 1, size_t(INT_MAX)));
    // Rows whose ink misses the area show their background only.
    auto plain = [&](int y) {
        const BitmapDamage::Span ink = picture.inkOf(y);
        return ink.right <= area.left() || ink.left >= right;
    };
    // The length of the run of such rows of one colour from `y`, counted up
    // to `enough`.
    auto plainRun = [&](int y, int enough) {
        if (!plain(y))
            return 0;
        const std::uint32_t background = picture.backgroundOf(y);
        int n = 1;
        while (n < enough && y + n <= last && plain(y + n) &&
               picture.backgroundOf(y + n) == background)
            ++n;
        return n;
    };
    for (int y = area.top(); y <= last;) {
        if (plainRun(y, FillRows) == FillRows) {
            // A band of background rows goes as one fill.
            const int run = plainRun(y, last + 1 - y);
            fill(Rect{area.left(), y, area.width, run}, picture.backgroundOf(y));
            y += run;
            continue;
        }
        int rows = 1;
        while (rows < rowsPerRequest && y + rows <= last && plainRun(y + rows, FillRows) < FillRows)
            ++rows;
        packed_.resize(rowBytes * size_t(rows));
        for (int i = 0; i < rows; ++i)
            picture.readRow(
                y + i, area.left(), right,
                reinterpret_cast<std::uint32_t *>(packed_.data() + rowBytes * size_t(i)));
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc_, uint16_t(area.width),
                      uint16_t(rows), int16_t(area.left()), int16_t(y), 0, depth_,
                      uint32_t(rowBytes * size_t(rows)), packed_.data());
        y += rows;
    }
}

void X11Presenter::present(const PictureView &picture, int width, int height,
                           const BitmapDamage &damage) {
    xcb_connection_t *c = display_.connection();
    const Rect area = Rect{0, 0, width, height}.intersected(picture.rect());
    if (whole_ || damage.whole || damage.height != picture.height()) {
        whole_ = false;
        put(picture, 0, 0, area.width, area.height);
        xcb_flush(c);
        return;
    }
    // Plain arithmetic: a scroll can bring a hundred bands and more a tick.
    const int areaRight = area.right();
    const int areaBottom = area.bottom();
    for (const BitmapDamage::Move &m : damage.moves) {
        const int left = std::max({m.left, area.left(), area.left() - m.dx}) + m.dx;
        const int top = std::max({m.top, area.top(), area.top() - m.dy}) + m.dy;
        const int right = std::min({m.right, areaRight, areaRight - m.dx}) + m.dx;
        const int bottom = std::min({m.bottom, areaBottom, areaBottom - m.dy}) + m.dy;
        if (left >= right || top >= bottom)
            continue;
        const Box dest{left, top, right, bottom};
        // A band that moves as the ones before it and reads nothing they
        // wrote joins their copy: the server makes them as one.
        if (!group_.empty() && (m.dx != groupDx_ || m.dy != groupDy_ ||
                                dest.moved(-m.dx, -m.dy).intersects(groupBounds_)))
            copyGroup();
        if (group_.empty()) {
            groupDx_ = m.dx;
            groupDy_ = m.dy;
            groupBounds_ = dest;
        } else {
            groupBounds_ = groupBounds_.united(dest);
        }
        group_.push_back(Rect16{std::int16_t(left), std::int16_t(top), std::uint16_t(right - left),
                                std::uint16_t(bottom - top)});
    }
    copyGroup();
    for (const BitmapDamage::Area &a : damage.sendAreas()) {
        const Rect send = Rect::fromEdges(a.left, a.top, a.right, a.bottom).intersected(area);
        if (!send.isEmpty())
            put(picture, send.x, send.y, send.width, send.height);
    }
    xcb_flush(c);
}

void X11Presenter::copy(const Rect &dest, int dx, int dy, std::uint32_t gc) {
    xcb_copy_area(display_.connection(), window_, window_, gc, int16_t(dest.x - dx),
                  int16_t(dest.y - dy), int16_t(dest.x), int16_t(dest.y), uint16_t(dest.width),
                  uint16_t(dest.height));
}

void X11Presenter::copyGroup() {
    if (group_.size() == 1) {
        const Rect16 &r = group_.front();
        copy(Rect{r.x, r.y, r.width, r.height}, groupDx_, groupDy_, obscured_ ? gc_ : quietGc_);
    } else if (!group_.empty()) {
        // One copy of the bands' bounds, clipped to the bands, with reports
        // of covered parts as the other copies.
        xcb_connection_t *c = display_.connection();
        if (clipExposures_ != obscured_) {
            clipExposures_ = obscured_;
            const uint32_t exposures[] = {clipExposures_ ? 1u : 0u};
            xcb_change_gc(c, clipGc_, XCB_GC_GRAPHICS_EXPOSURES, exposures);
        }
        static_assert(sizeof(Rect16) == sizeof(xcb_rectangle_t));
        xcb_set_clip_rectangles(c, XCB_CLIP_ORDERING_UNSORTED, clipGc_, 0, 0,
                                uint32_t(group_.size()),
                                reinterpret_cast<const xcb_rectangle_t *>(group_.data()));
        copy(Rect::fromEdges(groupBounds_.left, groupBounds_.top, groupBounds_.right,
                             groupBounds_.bottom),
             groupDx_, groupDy_, clipGc_);
    }
    group_.clear();
}

void X11Presenter::fill(const Rect &area, std::uint32_t pixel) {
    xcb_connection_t *c = display_.connection();
    // A 32-bit window's top byte is its alpha: opaque, as the bitmap is.
    const uint32_t foreground = depth_ == 32 ? (pixel | 0xff000000u) : (pixel & 0xffffffu);
    xcb_change_gc(c, gc_, XCB_GC_FOREGROUND, &foreground);
    const xcb_rectangle_t rect{int16_t(area.x), int16_t(area.y), uint16_t(area.width),
                               uint16_t(area.height)};
    xcb_poly_fill_rectangle(c, window_, gc_, 1, &rect);
}

void X11Presenter::paint(const PictureView &picture, const Rect &area, std::uint32_t background) {
    xcb_connection_t *c = display_.connection();
    const Rect inside = area.intersected(picture.rect());
    if (!inside.isEmpty())
        put(picture, inside.x, inside.y, inside.width, inside.height);
    // The rest of the area: the bands above and below the picture's part
    // and the parts beside it.
    const Rect middle = inside.isEmpty() ? Rect{area.x, area.y, area.width, 0} : inside;
    for (const Rect &r :
         {Rect::fromEdges(area.left(), area.top(), area.right(), middle.top()),
          Rect::fromEdges(area.left(), middle.top(), middle.left(), middle.bottom()),
          Rect::fromEdges(middle.right(), middle.top(), area.right(), middle.bottom()),
          Rect::fromEdges(area.left(), middle.bottom(), area.right(), area.bottom())})
        if (!r.isEmpty())
            fill(r, background);
    whole_ = true;
    xcb_flush(c);
}

bool X11Presenter::handle(const void *message) {
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    const uint8_t type = event->response_type & 0x7f;
    if (type == XCB_VISIBILITY_NOTIFY) {
        const auto *v = reinterpret_cast<const xcb_visibility_notify_event_t *>(event);
        if (v->window != window_)
            return false;
        const bool wasObscured = obscured_;
        obscured_ = v->state != XCB_VISIBILITY_UNOBSCURED;
        if (obscured_ && !wasObscured) {
            // A copy made before this news may have read a covered part
            // without a report: everything is sent again.
            whole_ = true;
            if (onLost)
                onLost();
        }
        return false;
    }
    if (type == XCB_NO_EXPOSURE)
        return reinterpret_cast<const xcb_no_exposure_event_t *>(event)->drawable == window_;
    if (type != XCB_GRAPHICS_EXPOSURE ||
        reinterpret_cast<const xcb_graphics_exposure_event_t *>(event)->drawable != window_)
        return false;
    whole_ = true;
    if (onLost)
        onLost();
    return true;
}

} // namespace tavrin
