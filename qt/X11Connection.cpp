// Qt's xcb connection, and the display-loss watch's view of it.
#include "X11Connection.h"

#include "DisplayLoss.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <string>

namespace tavrin {

xcb_connection_t *X11Connection() {
    // The cast also rejects a plain QCoreApplication, which has no window system. On platforms
    // other than X11 the native interface is null, so callers must expect nullptr. The connection
    // belongs to Qt and must not be closed by them.
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app)
        return nullptr;
    auto *x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

bool onX11() {
    return X11Connection() != nullptr;
}

namespace {

class X11DisplayConnectionImpl final : public DisplayConnection {
public:
    X11DisplayConnectionImpl(xcb_connection_t *connection, const std::string &display)
        : connection_(connection), name_("X display " + display) {}
    // Only reads the connection's error state, which xcb guards for its
    // threads.
    bool broken() const override { return xcb_connection_has_error(connection_) != 0; }
    std::string name() const override { return name_; }

private:
    // Borrowed from Qt, so this object must not be queried once the application has closed its
    // connection.
    xcb_connection_t *connection_;
    std::string name_;
};

} // namespace

std::unique_ptr<DisplayConnection> X11DisplayConnection() {
    xcb_connection_t *connection = X11Connection();
    // Without X11 there is nothing to watch, and ArmQtDisplayLossExit then connects no event loop
    // hooks.
    if (!connection)
        return nullptr;
    const char *value = std::getenv("DISPLAY");
    const std::string display = value && *value ? value : "(unknown)";
    return std::make_unique<X11DisplayConnectionImpl>(connection, display);
}

} // namespace tavrin
