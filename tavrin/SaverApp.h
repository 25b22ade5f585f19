// Runs the saver on its front end until it ends: the X11 window (the preview
// and full-screen modes of the entry) or the Wayland surfaces, each on the
// program's own event loop, without a toolkit.
#pragma once

#include <cstdint>

namespace tavrin {

class OsServices;
class X11Display;

enum class SaverRunEnd {
    Ended,      // closed by input, by its host window going away, or never shown
    Failed,     // the window to draw in does not exist
    Terminated, // SIGTERM: the caller cleans up, then calls EndByTerminateSignal
};

// Creates the X11 window on `display` and TScreenSaverForm on it, shows the
// window and runs the program's event loop until the saver closes, the
// preview's parent window goes away, or the process gets SIGTERM.
// `parentWnd` is the preview's window (0: full screen); one naming no window
// ends at once with a one-line message on standard error. Losing the display
// ends the process with one line and status 1. Every OS-specific call of the
// run goes to `os`.
SaverRunEnd RunSaverWindow(std::int32_t parentWnd, X11Display &display, OsServices &os);

// Ends the process by SIGTERM with its default action, so that the host that
// sent it sees the saver killed by its signal, as it expects, rather than an
// exit. Called after the cleanup of a run that ended Terminated.
[[noreturn]] void EndByTerminateSignal();

class WaylandSaver;

// The saver on a Wayland compositor's layer surfaces through `wayland`
// (connected, not started) instead of a window: full screen over every
// output, or, with `behindLock`, on the background layer of a lock screen,
// taking no input and running until the compositor closes it. Failed when the
// surfaces could not be made or the connection was lost (one line on standard
// error each); Terminated on SIGTERM, as the window's run.
SaverRunEnd RunWaylandSaver(WaylandSaver &wayland, bool behindLock, OsServices &os);

} // namespace tavrin
