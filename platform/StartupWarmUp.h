// Start-up work that the first frame waits for, done on a thread of its own
// while Qt starts: the system's font configuration (before the first line of
// text can be measured, the font library reads every configuration file and
// font cache of the system) and, for a run on X11, the libraries of Qt's xcb
// platform (a dozen shared libraries whose relocation Qt would otherwise do
// in the middle of its start). Nothing else in the start-up needs either:
// started first, both run beside Qt's own work, which later finds them done.
#pragma once

namespace tavrin {

// Starts the work, once per process; later calls do nothing. `x11`: Qt is
// about to start on its xcb platform. Work still under way when the process
// ends is waited for by the exit handlers.
void StartStartupWarmUp(bool x11);

} // namespace tavrin
