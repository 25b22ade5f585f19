/*
 * Offers two probes that can run before the Qt application exists. The first reads the environment
 * and, failing that, the file system, without opening a connection; the second connects and
 * disconnects at once. Both fall back on the same default socket name, and neither keeps state.
 */
#include "WaylandDisplay.h"

#include <wayland-client.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace tavrin {

namespace {

// The display a client connects to without WAYLAND_DISPLAY.
constexpr char DefaultDisplay[] = "wayland-0";

// The variable's value; "" when it is not set.
std::string environment(const char *name) {
    const char *value = std::getenv(name);
    return value ? value : "";
}

} // namespace

bool WaylandDisplayNamed() {
    if (!environment("WAYLAND_DISPLAY").empty())
        return true;
    const std::string runtime = environment("XDG_RUNTIME_DIR");
    if (runtime.empty())
        return false;
    struct stat st {};
    const std::string socket = runtime + '/' + DefaultDisplay;
    // A plain file or a leftover directory of that name does not count. A socket nobody listens on
    // does, which only the connection attempt can tell.
    return stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

bool WaylandDisplayAnswers(std::string *why) {
    wl_display *display = wl_display_connect(nullptr);
    if (!display) {
        // Saved first, since building the message may change errno.
        const int error = errno;
        if (why) {
            std::string name = environment("WAYLAND_DISPLAY");
            if (name.empty())
                name = DefaultDisplay;
            *why = "cannot connect to the Wayland display " + name + ": " + std::strerror(error);
        }
        return false;
    }
    wl_display_disconnect(display);
    return true;
}

} // namespace tavrin
