// Linux: Qt's start-up variables, and libdbus's idea of the session bus
// (its address variable, else the socket in the runtime folder).
#include "SaverStartEnvironment.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrin {

namespace {

// An address of no transport: libdbus answers "unknown address type".
constexpr char NoBusAddress[] = "disabled:";

// The variable's value; empty when it is not set.
std::string variable(const char *name) {
    const char *value = std::getenv(name);
    return value ? value : std::string();
}

} // namespace

SaverStartEnvironment::SaverStartEnvironment() {
    if (!std::getenv("QT_NO_GLIB"))
        set("QT_NO_GLIB", "1");
    set("QT_IM_MODULE", "none");
}

SaverStartEnvironment::~SaverStartEnvironment() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
        if (it->second)
            ::setenv(it->first, it->second->c_str(), 1);
        else
            ::unsetenv(it->first);
    }
}

void SaverStartEnvironment::set(const char *name, const std::string &value) {
    std::optional<std::string> before;
    if (const char *now = std::getenv(name))
        before = now;
    saved_.emplace_back(name, std::move(before));
    ::setenv(name, value.c_str(), 1);
}

std::string SessionBusAddress() {
    std::string address = variable("DBUS_SESSION_BUS_ADDRESS");
    if (!address.empty())
        return address;
    // The library's own fallback: a socket of the user's in the runtime folder.
    const std::string runtime = variable("XDG_RUNTIME_DIR");
    if (runtime.empty())
        return {};
    const std::string socket = runtime + "/bus";
    struct stat st {};
    if (stat(socket.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != getuid())
        return {};
    return "unix:path=" + socket;
}

void PreventSessionBusAutolaunch() {
    if (SessionBusAddress().empty())
        ::setenv("DBUS_SESSION_BUS_ADDRESS", NoBusAddress, 1);
}

} // namespace tavrin
