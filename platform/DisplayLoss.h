// A clean end when the X server goes away. Qt then ends the process with
// exit() from inside its event loop; the exit handlers would destroy the
// application object while windows still use it and the process would die on
// a signal. While armed, this catches that exit first: one line on standard
// error, exit code 1, and no destructors of the running windows.
#pragma once

namespace tavrin {

inline constexpr int DisplayLostExitCode = 1;

// Arms the watch; call once the QApplication exists. Installs a Qt message
// filter that takes over Qt's own warning about the broken connection.
void ArmDisplayLossExit();

// Disarms it; call before the QApplication is destroyed on the normal path.
void DisarmDisplayLossExit();

} // namespace tavrin
