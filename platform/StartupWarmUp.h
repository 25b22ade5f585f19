// Start-up work that the first frame waits for, done on a thread of its own
// while the window or the dialog is made: the system's font configuration
// (before the first line of text can be measured, the font library reads
// every configuration file and font cache of the system) and, when asked, a
// shared library the start will load (the settings dialog's: the libraries
// of Qt's xcb platform, a dozen whose relocation Qt would otherwise do in
// the middle of its start). Nothing else in the start-up needs either:
// started first, both run beside the start's own work, which later finds
// them done.
#pragma once

namespace tavrin {

// Starts the work, once per process; later calls do nothing. `library`, when
// not null, is opened as well and kept open. Work still under way when the
// process ends is waited for by the exit handlers.
void StartStartupWarmUp(const char *library = nullptr);

} // namespace tavrin
