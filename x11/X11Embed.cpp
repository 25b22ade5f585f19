// xcb calls of the preview.
#include "X11Embed.h"

#include "X11Display.h"

#include <xcb/xcb.h>

#include <algorithm>

namespace tavrin {

// Queries, watches and creates windows for drawing inside another client's window. The queries
// wait for the server and turn a missing reply into an empty result. The two watches and the
// hosted window register handlers on the X11Display and keep a reference to it, so the display
// must outlive them, and they learn of changes when it dispatches events. A hosted window is made
// by create(), shown by map() and given a new size by resize().
std::optional<Size> X11WindowSize(X11Display &display, std::uint32_t window) {
    xcb_connection_t *c = display.connection();
    if (window == 0)
        return std::nullopt;
    xcb_generic_error_t *error = nullptr;
    const XcbOwned<xcb_get_geometry_reply_t> reply(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), &error));
    // The missing reply says all the error would.
    const XcbOwned<xcb_generic_error_t> ignoredError(error);
    if (!reply)
        return std::nullopt;
    // A pixmap id also answers a geometry request; only a window has a parent.
    const XcbOwned<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
    if (!tree)
        return std::nullopt;
    return Size{reply->width, reply->height};
}

// For a root window the answer is 0, a value and not nullopt, so a caller climbing the tree has to
// test for both.
std::optional<std::uint32_t> X11ParentOf(X11Display &display, std::uint32_t window) {
    xcb_connection_t *c = display.connection();
    if (window == 0)
        return std::nullopt;
    const XcbOwned<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
    if (!tree)
        return std::nullopt;
    return tree->parent;
}

bool X11SelectDestroyNotify(X11Display &display, std::uint32_t window) {
    xcb_connection_t *c = display.connection();
    if (window == 0)
        return false;
    const XcbOwned<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    if (!attributes)
        return false;
    // Setting the event mask replaces this client's whole selection on the window, so the present
    // bits are kept. Without them, selecting here would end other events the client already
    // receives, such as Expose on its own window.
    const uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    // The checked request waits for the result, because the window can disappear after its
    // attributes were read; that also gives false.
    const XcbOwned<xcb_generic_error_t> error(xcb_request_check(
        c, xcb_change_window_attributes_checked(c, window, XCB_CW_EVENT_MASK, &mask)));
    return error == nullptr;
}

X11DestroyWatch::X11DestroyWatch(X11Display &display, std::vector<std::uint32_t> windows,
                                 std::function<void()> onDestroyed)
    : display_(display), windows_(std::move(windows)), onDestroyed_(std::move(onDestroyed)) {
    handler_ = display_.addHandler([this](const xcb_generic_event_t &event) {
        // The top bit of response_type marks an event sent by another client with SendEvent; the
        // mask removes it before the type is compared.
        if (fired_ || (event.response_type & 0x7f) != XCB_DESTROY_NOTIFY)
            return false;
        const auto &destroy = reinterpret_cast<const xcb_destroy_notify_event_t &>(event);
        if (std::find(windows_.begin(), windows_.end(), destroy.window) == windows_.end())
            return false;
        // Set before the callback, so that fired() is already true inside it and a nested dispatch
        // cannot call it again.
        fired_ = true;
        if (onDestroyed_)
            onDestroyed_();
        // The event is left to the handlers after this one, as several watches may wait for the
        // same window.
        return false;
    });
}

X11DestroyWatch::~X11DestroyWatch() {
    // The handler captures this object, so it must be gone before the members are.
    display_.removeHandler(handler_);
}

X11SizeWatch::X11SizeWatch(X11Display &display, std::uint32_t window,
                           std::function<void(const Size &)> onResized)
    : display_(display), window_(window), onResized_(std::move(onResized)),
      size_(X11WindowSize(display, window).value_or(Size{})) {
    // ConfigureNotify and DestroyNotify both belong to the structure events, so the same selection
    // serves here. If the window does not exist, the selection fails and the starting size stays
    // at Size's default.
    X11SelectDestroyNotify(display, window); // the structure events carry the size too
    handler_ = display_.addHandler([this](const xcb_generic_event_t &event) {
        if ((event.response_type & 0x7f) != XCB_CONFIGURE_NOTIFY)
            return false;
        const auto &configure = reinterpret_cast<const xcb_configure_notify_event_t &>(event);
        // A window's own notice has event == window; its parent's copy does not.
        if (configure.window != window_ || configure.event != window_)
            return false;
        const Size size{configure.width, configure.height};
        // A ConfigureNotify also reports moves and restacking. A 400 x 300 window that is moved
        // sends 400 x 300 again, equals size_ and causes no call.
        if (size != size_) {
            // Stored ahead of the callback, so a nested dispatch compares with the new size.
            size_ = size;
            if (onResized_)
                onResized_(size);
        }
        return false;
    });
}

X11SizeWatch::~X11SizeWatch() {
    display_.removeHandler(handler_);
}

// The requests stay in xcb's buffer; the caller flushes. A title with an accented letter has UTF-8
// bytes with the top bit set, so WM_NAME is left as it was and just _NET_WM_NAME is written.
void X11SetTitle(X11Display &display, std::uint32_t window, const std::string &title) {
    xcb_connection_t *c = display.connection();
    // WM_NAME is Latin-1: the title as it is when it is ASCII.
    if (std::all_of(title.begin(), title.end(), [](char ch) { return (ch & 0x80) == 0; }))
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            uint32_t(title.size()), title.data());
    const std::uint32_t name = display.atom("_NET_WM_NAME");
    const std::uint32_t type = display.atom("UTF8_STRING");
    // Either atom is 0 when the server did not answer, and a property cannot be set with it.
    if (name && type)
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, name, type, 8, uint32_t(title.size()),
                            title.data());
}

std::unique_ptr<X11HostedWindow> X11HostedWindow::create(X11Display &display, std::uint32_t host,
                                                         const Size &size, const std::string &title,
                                                         Visual visual) {
    xcb_connection_t *c = display.connection();
    if (host == 0)
        return nullptr;
    const xcb_window_t window = xcb_generate_id(c);
    // No background: the window keeps what is on the screen until it is
    // drawn, instead of flashing a colour first. Exposure and structure
    // notices: its repaints and its end (with its host). The screen's visual
    // may differ from the host's in depth and colormap, which are then given.
    uint8_t depth = XCB_COPY_FROM_PARENT;
    xcb_visualid_t visualId = XCB_COPY_FROM_PARENT;
    uint32_t mask = XCB_CW_BACK_PIXMAP | XCB_CW_EVENT_MASK;
    // The server reads the values in the order of their mask bits, lowest first: background
    // pixmap, border pixel, event mask, colormap. That is why the event mask is pushed in each
    // branch, between the border and the colormap in the first one. A new attribute must be
    // inserted at its bit's place.
    std::vector<uint32_t> values{XCB_BACK_PIXMAP_NONE};
    if (visual == Visual::Screen) {
        const xcb_screen_t *screen = display.screen();
        depth = screen->root_depth;
        visualId = screen->root_visual;
        // The default border is copied from the parent, which the server refuses when the depths
        // differ, even for a border of width 0. The default colormap likewise requires the
        // parent's visual.
        mask |= XCB_CW_BORDER_PIXEL | XCB_CW_COLORMAP;
        values.push_back(0); // the border's pixel
        values.push_back(XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY);
        values.push_back(screen->default_colormap);
    } else {
        values.push_back(XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    }
    // X refuses a width or height of 0 and carries sizes in 16 bits, hence the clamp: 0 becomes 1,
    // and 70000 becomes 65535 where a bare cast would give 4464. The check waits for the server,
    // so a bad host yields nullptr before any object or handler exists.
    const XcbOwned<xcb_generic_error_t> error(xcb_request_check(
        c, xcb_create_window_checked(
               c, depth, window, host, 0, 0, uint16_t(std::clamp(size.width, 1, 65535)),
               uint16_t(std::clamp(size.height, 1, 65535)), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
               visualId, mask, values.data())));
    if (error)
        return nullptr;
    X11SetTitle(display, window, title);
    xcb_flush(c);
    return std::unique_ptr<X11HostedWindow>(new X11HostedWindow(display, window));
}

X11HostedWindow::X11HostedWindow(X11Display &display, std::uint32_t window)
    : display_(display), window_(window) {
    // Expose events come once the window is mapped, so onExposed should be set between create()
    // and map() to get the first one.
    handler_ = display_.addHandler([this](const xcb_generic_event_t &event) {
        if ((event.response_type & 0x7f) != XCB_EXPOSE)
            return false;
        const auto &expose = reinterpret_cast<const xcb_expose_event_t &>(event);
        if (expose.window != window_)
            return false;
        if (onExposed)
            onExposed(Rect{expose.x, expose.y, expose.width, expose.height});
        // Unlike the watches, this takes the event: an Expose for this window goes to no later
        // handler.
        return true;
    });
}

X11HostedWindow::~X11HostedWindow() {
    // Removed first, so that no event can reach onExposed while the window is being destroyed.
    display_.removeHandler(handler_);
    xcb_connection_t *c = display_.connection();
    // Gone already with its host, the window's id draws an error: it is
    // dropped here rather than reported as an event.
    xcb_discard_reply(c, xcb_destroy_window_checked(c, window_).sequence);
    xcb_flush(c);
}

void X11HostedWindow::map() {
    xcb_connection_t *c = display_.connection();
    xcb_map_window(c, window_);
    // Mapping has no reply to wait for, so without the flush the request could sit in the buffer.
    xcb_flush(c);
}

void X11HostedWindow::resize(const Size &size) {
    xcb_connection_t *c = display_.connection();
    // Width precedes height, in the order of their mask bits, with the same limits as in create().
    const uint32_t values[] = {uint32_t(std::clamp(size.width, 1, 65535)),
                               uint32_t(std::clamp(size.height, 1, 65535))};
    xcb_configure_window(c, window_, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    xcb_flush(c);
}

} // namespace tavrin
