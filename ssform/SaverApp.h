// Runs the saver window as the application's main window until it closes:
// the preview and full-screen modes of the entry. The QApplication must exist.
#pragma once

namespace tavrin {

// Creates TScreenSaverForm (kind chosen by ParentWnd), shows it and runs the
// event loop until the window closes, the preview's parent window goes away,
// or the process gets SIGTERM. A ParentWnd naming no window ends at once
// with a one-line message on standard error.
void RunSaverWindow();

} // namespace tavrin
