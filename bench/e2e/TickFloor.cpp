// The end-to-end benchmark's floor for a display tick: the least a program
// does that changes the screen every 10 ms. It covers the screen with one
// black window, then, frame after frame, sleeps 10 ms in a select() with no
// descriptors (as memscroller does, so FrameCounter counts its frames the
// same way) and sends one copy of a WIDTH x HEIGHT rectangle at the bottom
// left of the window up by one row (default 1 x 1), with nothing else: no
// toolkit, no event handling, no reply awaited. What it costs it and the X
// server per frame is the fixed price of waking up and of one request, which
// no saver tick can go below.
//
// usage: TickFloor [WIDTH HEIGHT]; runs until it is ended by a signal.
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sys/select.h>

int main(int argc, char **argv) {
    const int width = argc > 2 ? std::max(std::atoi(argv[1]), 1) : 1;
    const int height = argc > 2 ? std::max(std::atoi(argv[2]), 1) : 1;
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "TickFloor: cannot open the display\n");
        return 1;
    }
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const int sw = screen->width_in_pixels;
    const int sh = screen->height_in_pixels;
    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t values[] = {screen->black_pixel, 1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, uint16_t(sw),
                      uint16_t(sh), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    const uint32_t gcValues[] = {screen->white_pixel, 0};
    xcb_create_gc(c, gc, window, XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES, gcValues);
    xcb_map_window(c, window);
    const int w = std::min(width, sw);
    const int h = std::min(height, sh - 1);
    // Something to move: a white bar over the rows copied.
    const xcb_rectangle_t bar = {0, int16_t(sh - h - 1), uint16_t(w), uint16_t(h + 1)};
    xcb_poly_fill_rectangle(c, window, gc, 1, &bar);
    xcb_flush(c);
    for (;;) {
        timeval pause = {0, 10000};
        select(0, nullptr, nullptr, nullptr, &pause);
        xcb_copy_area(c, window, window, gc, 0, int16_t(sh - h), 0, int16_t(sh - h - 1),
                      uint16_t(w), uint16_t(h));
        if (xcb_flush(c) <= 0)
            return 1;
    }
}
