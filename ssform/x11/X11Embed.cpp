// xcb calls of the preview.
#include "X11Embed.h"
#include "X11Connection.h"

#include <QCoreApplication>

#include <xcb/xcb.h>

#include <cstdlib>

namespace tavrin {

// Queries a window's size with blocking xcb requests, and watches the application's native events
// for the destruction of one window. The watch installs itself as an event filter when constructed
// and removes itself when destroyed, and fired_ limits it to one callback.
std::optional<QSize> X11WindowSize(quint32 window) {
    xcb_connection_t *c = X11Connection();
    if (!c || window == 0)
        return std::nullopt;
    xcb_generic_error_t *error = nullptr;
    xcb_get_geometry_reply_t *reply =
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), &error);
    // The caller owns both error and reply; free accepts the null that either may be.
    std::free(error);
    if (!reply)
        return std::nullopt;
    // A pixmap id also answers a geometry request; only a window has a parent.
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
    const bool isWindow = tree != nullptr;
    std::free(tree);
    const QSize size(reply->width, reply->height);
    std::free(reply);
    if (!isWindow)
        return std::nullopt;
    return size;
}

X11DestroyWatch::X11DestroyWatch(quint32 window, std::function<void()> onDestroyed)
    : window_(window), onDestroyed_(std::move(onDestroyed)) {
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
    // The top bit marks events sent by another client, so it is masked off before the type is
    // compared.
    if ((event->response_type & 0x7f) != XCB_DESTROY_NOTIFY)
        return false;
    auto *destroy = reinterpret_cast<xcb_destroy_notify_event_t *>(event);
    if (destroy->window != window_)
        return false;
    // Set before the callback, so that events handled while it runs cannot call it again.
    fired_ = true;
    if (onDestroyed_)
        onDestroyed_();
    // The event is only observed; false lets Qt go on processing it.
    return false;
}

} // namespace tavrin
