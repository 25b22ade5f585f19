// Whether a Wayland compositor is there for Qt's own Wayland platform, which
// the settings dialog uses on a desktop without X. Asked before the
// application object exists, since Qt ends the process when it cannot reach
// its display.
#pragma once

#include <string>

namespace tavrin {

// True when WAYLAND_DISPLAY is set, or the default display's socket
// ($XDG_RUNTIME_DIR/wayland-0, which a client without WAYLAND_DISPLAY
// connects to) exists.
bool WaylandDisplayNamed();

// True when the compositor there accepts a connection; false with the
// reason in `why`.
bool WaylandDisplayAnswers(std::string *why = nullptr);

} // namespace tavrin
