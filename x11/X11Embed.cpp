// xcb calls of the preview.
#include "X11Embed.h"
#include "X11Connection.h"

#include <QCoreApplication>

#include <xcb/xcb.h>

namespace tavrin {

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
    const bool isWindow = tree != nullptr;
    const QSize size(reply->width, reply->height);
    if (!isWindow)
        return std::nullopt;
    return size;
}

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

bool X11SizeWatch::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) {
    if (eventType != "xcb_generic_event_t")
        return false;
    auto *event = static_cast<xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_CONFIGURE_NOTIFY)
        return false;
    auto *configure = reinterpret_cast<xcb_configure_notify_event_t *>(event);
    // A window's own notice has event == window; its parent's copy does not.
    if (configure->window != window_ || configure->event != window_)
        return false;
    const QSize size(configure->width, configure->height);
    if (size != size_) {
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
    const uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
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

bool X11DestroyWatch::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) {
    if (fired_ || eventType != "xcb_generic_event_t")
        return false;
    auto *event = static_cast<xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_DESTROY_NOTIFY)
        return false;
    auto *destroy = reinterpret_cast<xcb_destroy_notify_event_t *>(event);
    if (!windows_.contains(destroy->window))
        return false;
    fired_ = true;
    if (onDestroyed_)
        onDestroyed_();
    return false;
}

} // namespace tavrin
