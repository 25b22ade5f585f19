#include "WaylandDisplay.h"

#include <wayland-client.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace tavrin {

namespace {

// The display a client connects to without WAYLAND_DISPLAY.
constexpr char DefaultDisplay[] = "wayland-0";

} // namespace

bool WaylandDisplayNamed() {
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return true;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        return false;
    struct stat st {};
    const QByteArray socket = runtime + '/' + DefaultDisplay;
    return stat(socket.constData(), &st) == 0 && S_ISSOCK(st.st_mode);
}

bool WaylandDisplayAnswers(QString *why) {
    wl_display *display = wl_display_connect(nullptr);
    if (!display) {
        if (why) {
            const QString name = qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
                                     ? QString::fromLatin1(DefaultDisplay)
                                     : qEnvironmentVariable("WAYLAND_DISPLAY");
            *why = QStringLiteral("cannot connect to the Wayland display %1: %2")
                       .arg(name, QString::fromLocal8Bit(std::strerror(errno)));
        }
        return false;
    }
    wl_display_disconnect(display);
    return true;
}

} // namespace tavrin
