/*
 * Hands out the X connection that Qt owns, null without a GUI application or on another platform;
 * the reachability test opens one of its own and needs no application.
 */
#include "X11Connection.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>

namespace tavrin {

xcb_connection_t *X11Connection() {
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app)
        return nullptr;
    auto *x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

bool onX11() {
    return X11Connection() != nullptr;
}

bool X11DisplayReachable() {
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    const bool ok = xcb_connection_has_error(c) == 0;
    // xcb_connect returns an object even on failure, which must be released too.
    xcb_disconnect(c);
    return ok;
}

} // namespace tavrin
