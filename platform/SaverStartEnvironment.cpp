// Linux: Qt's start-up variables, and libdbus's idea of the session bus
// (its address variable, else the socket in the runtime folder).
#include "SaverStartEnvironment.h"

#include <sys/stat.h>
#include <unistd.h>

namespace tavrin {

namespace {

// An address of no transport: libdbus answers "unknown address type".
constexpr char NoBusAddress[] = "disabled:";

} // namespace

SaverStartEnvironment::SaverStartEnvironment() {
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        set("QT_NO_GLIB", "1");
    set("QT_IM_MODULE", "none");
}

SaverStartEnvironment::~SaverStartEnvironment() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
        if (it->second)
            qputenv(it->first, *it->second);
        else
            qunsetenv(it->first);
    }
}

void SaverStartEnvironment::set(const char *name, const QByteArray &value) {
    std::optional<QByteArray> before;
    if (qEnvironmentVariableIsSet(name))
        before = qgetenv(name);
    saved_.emplace_back(name, std::move(before));
    qputenv(name, value);
}

QByteArray SessionBusAddress() {
    QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address.isEmpty())
        return address;
    // The library's own fallback: a socket of the user's in the runtime folder.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        return {};
    const QByteArray socket = runtime + "/bus";
    struct stat st {};
    if (stat(socket.constData(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != getuid())
        return {};
    return "unix:path=" + socket;
}

void PreventSessionBusAutolaunch() {
    if (SessionBusAddress().isEmpty())
        qputenv("DBUS_SESSION_BUS_ADDRESS", NoBusAddress);
}

} // namespace tavrin
