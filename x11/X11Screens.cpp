// RandR and geometry calls of the saver's windows.
#include "X11Screens.h"

#include "X11Display.h"

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <algorithm>

namespace tavrin {

namespace {

// The extension data is cached by xcb and owned by the connection, so it must not be freed; only
// the first query for it may wait on the server.
bool hasRandr(xcb_connection_t *c) {
    const xcb_query_extension_reply_t *randr = xcb_get_extension_data(c, &xcb_randr_id);
    return randr && randr->present;
}

} // namespace

std::vector<Monitor> X11Monitors(X11Display &display) {
    xcb_connection_t *c = display.connection();
    const xcb_screen_t *screen = display.screen();
    std::vector<Monitor> monitors;
    if (hasRandr(c)) {
        const XcbOwned<xcb_randr_query_version_reply_t> version(xcb_randr_query_version_reply(
            c, xcb_randr_query_version(c, XCB_RANDR_MAJOR_VERSION, XCB_RANDR_MINOR_VERSION),
            nullptr));
        // The monitors request belongs to RandR 1.5, so a server answering 1.4 skips it, while 1.5
        // or 2.0 passes. A failed version query counts as too old.
        const bool hasMonitors =
            version && (version->major_version > 1 ||
                        (version->major_version == 1 && version->minor_version >= 5));
        // The argument 1 asks for active monitors only. A failed request gives a null reply, which
        // leaves the list empty for the fallback below.
        const XcbOwned<xcb_randr_get_monitors_reply_t> reply(
            hasMonitors ? xcb_randr_get_monitors_reply(
                              c, xcb_randr_get_monitors(c, screen->root, 1), nullptr)
                        : nullptr);
        if (reply) {
            for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem;
                 xcb_randr_monitor_info_next(&it)) {
                const xcb_randr_monitor_info_t *m = it.data;
                if (m->width == 0 || m->height == 0)
                    continue;
                const Monitor monitor{Rect{m->x, m->y, m->width, m->height}, m->primary != 0};
                // Inserting at the front keeps the others in the server's order: A, B (primary), C
                // becomes B, A, C.
                if (monitor.primary)
                    monitors.insert(monitors.begin(), monitor);
                else
                    monitors.push_back(monitor);
            }
        }
    }
    // Reached without RandR 1.5, on a failed request, or when each monitor listed had a zero side.
    // It guarantees callers at least one entry.
    if (monitors.empty()) {
        // The root's size as it is now: the setup's is the one at connection.
        const XcbOwned<xcb_get_geometry_reply_t> root(
            xcb_get_geometry_reply(c, xcb_get_geometry(c, screen->root), nullptr));
        monitors.push_back(Monitor{Rect{0, 0, root ? root->width : screen->width_in_pixels,
                                        root ? root->height : screen->height_in_pixels},
                                   true});
    }
    monitors.front().primary = true;
    return monitors;
}

// Taking the front without an empty check relies on X11Monitors returning at least one monitor.
ScreenLayout X11ScreenLayout(X11Display &display) {
    const std::vector<Monitor> monitors = X11Monitors(display);
    ScreenLayout layout;
    layout.primary = monitors.front().rect;
    for (std::size_t i = 1; i < monitors.size(); ++i)
        layout.others.push_back(monitors[i].rect);
    return layout;
}

bool X11SelectScreenChanges(X11Display &display) {
    xcb_connection_t *c = display.connection();
    if (!hasRandr(c))
        return false;
    // CRTC and output changes both arrive as XCB_RANDR_NOTIFY, which X11IsScreenChange matches
    // beside the screen change event.
    xcb_randr_select_input(c, display.root(),
                           XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                               XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE);
    xcb_flush(c);
    return true;
}

bool X11IsScreenChange(X11Display &display, std::uint8_t responseType) {
    xcb_connection_t *c = display.connection();
    if (!hasRandr(c))
        return false;
    // The top bit marks events sent by another client with SendEvent; masking it leaves the type.
    // With a first event of 89, types 89 and 90 match, and so does 217 (128 + 89).
    const int type = responseType & 0x7f;
    const int first = xcb_get_extension_data(c, &xcb_randr_id)->first_event;
    return type == first + XCB_RANDR_SCREEN_CHANGE_NOTIFY || type == first + XCB_RANDR_NOTIFY;
}

void X11SetGeometry(X11Display &display, std::uint32_t window, const Rect &rect) {
    xcb_connection_t *c = display.connection();
    if (window == 0)
        return;
    // Values must follow the mask's bit order: x, y, width, height. Positions may be negative, for
    // a monitor left of the primary: -1920 travels as 0xFFFFF880, whose low 16 bits the server
    // reads as signed. Sizes are clamped because X rejects 0 and holds them in 16 bits.
    const uint32_t values[] = {uint32_t(int32_t(rect.x)), uint32_t(int32_t(rect.y)),
                               uint32_t(std::clamp(rect.width, 1, 65535)),
                               uint32_t(std::clamp(rect.height, 1, 65535))};
    xcb_configure_window(c, window,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    xcb_flush(c);
}

void X11StackBelow(X11Display &display, std::uint32_t window, std::uint32_t above) {
    xcb_connection_t *c = display.connection();
    if (window == 0 || above == 0)
        return;
    // The sibling goes before the mode, as the mask's bits are ordered. The server rejects the
    // request if the two windows don't share a parent.
    const uint32_t values[] = {above, XCB_STACK_MODE_BELOW};
    xcb_configure_window(c, window, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE,
                         values);
    xcb_flush(c);
}

} // namespace tavrin
