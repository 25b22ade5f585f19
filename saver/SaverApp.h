// Runs the saver window as the application's main window until it closes:
// the preview and full-screen modes of the entry. The QApplication must exist.
#pragma once

#include <QtGlobal>

namespace tavrin {

class OsServices;

// Creates TScreenSaverForm, shows it and runs the event loop until the
// window closes, the preview's parent window goes away, or the process gets
// SIGTERM. `parentWnd` is the preview's window (0: full screen); one naming
// no window ends at once with a one-line message on standard error and
// returns false; every other run returns true. Every OS-specific call of the
// run goes to `os`.
bool RunSaverWindow(qint32 parentWnd, OsServices &os);

} // namespace tavrin
