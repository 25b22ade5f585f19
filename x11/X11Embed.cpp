// xcb calls of the preview.
#include "X11Embed.h"
#include "X11Connection.h"

#include <QCoreApplication>

#include <xcb/xcb.h>

#include <algorithm>
#include <vector>

namespace tavrin {

// Asks the X server about windows by id, watches them for resizing and destruction, and creates a
// child window inside one of them, all over the connection from X11Connection(). The queries wait
// for the server's reply; the two watches and the hosted window are native event filters, so their
// callbacks run while the application dispatches events. Structure notices arrive only once they
// are selected on a window: X11SizeWatch does that itself, while X11DestroyWatch relies on
// X11SelectDestroyNotify having been called for its windows. A filter is installed only if the
// application object exists at that moment.
std::optional<QSize> X11WindowSize(quint32 window) {
    xcb_connection_t *c = X11Connection();
    if (!c || window == 0)
        return std::nullopt;
    xcb_generic_error_t *error = nullptr;
    const XcbReply<xcb_get_geometry_reply_t> reply(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), &error));
    // The missing reply says all the error would.
    const XcbReply<xcb_generic_error_t> ignoredError(error);
    if (!reply)
        return std::nullopt;
    // A pixmap id also answers a geometry request; only a window has a parent.
    const XcbReply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
    // A window destroyed between the two requests fails here too, so its size is not returned.
    const bool isWindow = tree != nullptr;
    const QSize size(reply->width, reply->height);
    if (!isWindow)
        return std::nullopt;
    return size;
}

// A root window has no parent, so it yields an optional holding 0, which is not the same as
// nullopt for a failed query.
std::optional<quint32> X11ParentOf(quint32 window) {
    xcb_connection_t *c = X11Connection();
    if (!c || window == 0)
        return std::nullopt;
    const XcbReply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
    if (!tree)
        return std::nullopt;
    return tree->parent;
}

// An unreadable size starts as QSize(), which is -1 x -1, so the first notice always differs from
// it and is reported.
X11SizeWatch::X11SizeWatch(quint32 window, std::function<void(const QSize &)> onResized)
    : window_(window), onResized_(std::move(onResized)),
      size_(X11WindowSize(window).value_or(QSize())) {
    X11SelectDestroyNotify(window); // the structure events carry the size too
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installNativeEventFilter(this);
}

X11SizeWatch::~X11SizeWatch() {
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

// Returns false even for a notice it has used, so other filters and Qt still see the event.
bool X11SizeWatch::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) {
    if (eventType != "xcb_generic_event_t")
        return false;
    auto *event = static_cast<xcb_generic_event_t *>(message);
    // The top bit marks an event sent by another client. Masking it lets both forms match: 0x96 &
    // 0x7f is 0x16, or 22, the configure notice.
    if ((event->response_type & 0x7f) != XCB_CONFIGURE_NOTIFY)
        return false;
    auto *configure = reinterpret_cast<xcb_configure_notify_event_t *>(event);
    // A window's own notice has event == window; its parent's copy does not.
    if (configure->window != window_ || configure->event != window_)
        return false;
    const QSize size(configure->width, configure->height);
    // Moves and restacking send the same notice with an unchanged size; they stop here.
    if (size != size_) {
        // Stored before the call, so an event handled inside the callback is compared with the new
        // size.
        size_ = size;
        if (onResized_)
            onResized_(size);
    }
    return false;
}

bool X11SelectDestroyNotify(quint32 window) {
    xcb_connection_t *c = X11Connection();
    if (!c || window == 0)
        return false;
    const XcbReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    if (!attributes)
        return false;
    // Setting the event mask replaces all that this client had selected on the window. Adding to
    // the current mask keeps the events that other code on this connection depends on.
    const uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    // The checked request waits for the server's verdict, so a window that vanished after the
    // query above gives false here.
    const XcbReply<xcb_generic_error_t> error(xcb_request_check(
        c, xcb_change_window_attributes_checked(c, window, XCB_CW_EVENT_MASK, &mask)));
    return error == nullptr;
}

X11DestroyWatch::X11DestroyWatch(QList<quint32> windows, std::function<void()> onDestroyed)
    : windows_(std::move(windows)), onDestroyed_(std::move(onDestroyed)) {
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installNativeEventFilter(this);
}

X11DestroyWatch::~X11DestroyWatch() {
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

// Fires once for the whole list: with two windows watched, the first to go triggers the callback
// and the second is ignored.
bool X11DestroyWatch::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) {
    if (fired_ || eventType != "xcb_generic_event_t")
        return false;
    auto *event = static_cast<xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_DESTROY_NOTIFY)
        return false;
    auto *destroy = reinterpret_cast<xcb_destroy_notify_event_t *>(event);
    if (!windows_.contains(destroy->window))
        return false;
    // Set before the call, so neither a nested event loop nor a second copy of the notice, sent
    // through the parent, can fire it again.
    fired_ = true;
    if (onDestroyed_)
        onDestroyed_();
    return false;
}

// The window comes back unmapped, which leaves time to set onExposed before map(). The result is
// nullptr without a connection or host, or when the server refuses the window.
std::unique_ptr<X11HostedWindow> X11HostedWindow::create(quint32 host, const QSize &size,
                                                         const QString &title, Visual visual) {
    xcb_connection_t *c = X11Connection();
    if (!c || host == 0)
        return nullptr;
    const xcb_window_t window = xcb_generate_id(c);
    // No background: the window keeps what is on the screen until it is
    // drawn, instead of flashing a colour first. Exposure and structure
    // notices: its repaints and its end (with its host). The screen's visual
    // may differ from the host's in depth and colormap, which are then given.
    uint8_t depth = XCB_COPY_FROM_PARENT;
    xcb_visualid_t visualId = XCB_COPY_FROM_PARENT;
    uint32_t mask = XCB_CW_BACK_PIXMAP | XCB_CW_EVENT_MASK;
    // The server reads the values in ascending order of the mask bits: back pixmap, border pixel,
    // event mask, colormap. That is why the event mask is pushed separately in each branch, and
    // between the other two for the screen's visual.
    std::vector<uint32_t> values{XCB_BACK_PIXMAP_NONE};
    if (visual == Visual::Screen) {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        depth = screen->root_depth;
        visualId = screen->root_visual;
        // With a depth unlike the host's, the default border copied from the parent would make the
        // server reject the window; the colormap has to belong to the chosen visual.
        mask |= XCB_CW_BORDER_PIXEL | XCB_CW_COLORMAP;
        values.push_back(0); // the border's pixel
        values.push_back(XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY);
        values.push_back(screen->default_colormap);
    } else {
        values.push_back(XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    }
    // X sizes are 16-bit and may not be zero, so an empty size becomes 1 x 1.
    const XcbReply<xcb_generic_error_t> error(xcb_request_check(
        c, xcb_create_window_checked(
               c, depth, window, host, 0, 0, uint16_t(std::clamp(size.width(), 1, 65535)),
               uint16_t(std::clamp(size.height(), 1, 65535)), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
               visualId, mask, values.data())));
    if (error)
        return nullptr;
    // The name that tools such as xwininfo show, in both encodings.
    const QByteArray latin1 = title.toLatin1();
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        uint32_t(latin1.size()), latin1.constData());
    const char netWmName[] = "_NET_WM_NAME";
    const char utf8String[] = "UTF8_STRING";
    // Both requests go out before either reply is awaited, which costs one round trip instead of
    // two. The sizeof counts the closing NUL, hence 13 - 1 = 12 characters for the first name.
    const auto nameCookie = xcb_intern_atom(c, 0, sizeof netWmName - 1, netWmName);
    const auto typeCookie = xcb_intern_atom(c, 0, sizeof utf8String - 1, utf8String);
    const XcbReply<xcb_intern_atom_reply_t> name(xcb_intern_atom_reply(c, nameCookie, nullptr));
    const XcbReply<xcb_intern_atom_reply_t> type(xcb_intern_atom_reply(c, typeCookie, nullptr));
    if (name && type) {
        const QByteArray utf8 = title.toUtf8();
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, name->atom, type->atom, 8,
                            uint32_t(utf8.size()), utf8.constData());
    }
    xcb_flush(c);
    auto hosted = std::unique_ptr<X11HostedWindow>(new X11HostedWindow(c, window));
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installNativeEventFilter(hosted.get());
    return hosted;
}

X11HostedWindow::X11HostedWindow(void *connection, quint32 window)
    : c_(connection), window_(window) {}

// The connection must still be open here, since the window is destroyed through it.
X11HostedWindow::~X11HostedWindow() {
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    auto *c = static_cast<xcb_connection_t *>(c_);
    // Gone already with its host, the window's id draws an error: it is
    // dropped here rather than reported as an event.
    xcb_discard_reply(c, xcb_destroy_window_checked(c, window_).sequence);
    xcb_flush(c);
}

// Becoming visible brings the first expose events, which reach onExposed through the filter.
void X11HostedWindow::map() {
    auto *c = static_cast<xcb_connection_t *>(c_);
    xcb_map_window(c, window_);
    xcb_flush(c);
}

void X11HostedWindow::resize(const QSize &size) {
    auto *c = static_cast<xcb_connection_t *>(c_);
    // Same limits as in create(); the order, width then height, follows the mask bits.
    const uint32_t values[] = {uint32_t(std::clamp(size.width(), 1, 65535)),
                               uint32_t(std::clamp(size.height(), 1, 65535))};
    xcb_configure_window(c, window_, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    xcb_flush(c);
}

// Returns true for this window's own expose events, with or without a callback, which ends their
// handling here; everything else passes on.
bool X11HostedWindow::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) {
    if (eventType != "xcb_generic_event_t")
        return false;
    auto *event = static_cast<xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_EXPOSE)
        return false;
    auto *expose = reinterpret_cast<xcb_expose_event_t *>(event);
    if (expose->window != window_)
        return false;
    // One call per exposed rectangle, in the window's own coordinates: an area uncovered in two
    // pieces gives two calls.
    if (onExposed)
        onExposed(QRect(expose->x, expose->y, expose->width, expose->height));
    return true;
}

} // namespace tavrin
