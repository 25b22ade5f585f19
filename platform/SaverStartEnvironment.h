// What a saver run asks of the toolkit through the environment, set before
// the application object is made. A saver takes no text and has nothing to
// read out, and the first line should reach the screen soon after exec, so
// Qt is kept from starting what such a run never uses.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavrin {

// For its lifetime, the variables Qt reads only while the application object
// is made: Qt's own event dispatcher instead of GLib's (the tick is a timer
// and a few X events, and GLib's main loop costs a good part of each tick; a
// value of the user's own stands), and no input method (its plugin is loaded
// and, for some, a connection to the input method's daemon made; the
// saver's window takes no text). The values that were there are put back on
// destruction, so none is left behind for child processes.
class SaverStartEnvironment {
public:
    SaverStartEnvironment();
    ~SaverStartEnvironment();
    SaverStartEnvironment(const SaverStartEnvironment &) = delete;
    SaverStartEnvironment &operator=(const SaverStartEnvironment &) = delete;

private:
    void set(const char *name, const std::string &value);
    std::vector<std::pair<const char *, std::optional<std::string>>> saved_;
};

// The D-Bus session bus named for this process: $DBUS_SESSION_BUS_ADDRESS,
// else the socket "bus" in $XDG_RUNTIME_DIR; empty when there is none.
std::string SessionBusAddress();

// Where no session bus is named, the D-Bus library starts one for the X
// display the first time a client asks for it (dbus-launch --autolaunch): Qt's
// accessibility bridge asks when the first window is shown, which costs a
// fork and a wait, and a bus daemon started so outlives the saver. For the
// rest of the process this names an address with no transport instead, which
// the library refuses at once. Nothing changes where a bus is named.
void PreventSessionBusAutolaunch();

} // namespace tavrin
