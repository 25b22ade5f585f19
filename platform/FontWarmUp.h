// The system's font configuration read on a thread of its own while the
// toolkit starts. Before the first line of text can be measured, the font
// library reads every configuration file and font cache of the system, which
// nothing else in the start-up needs: started first, that reading runs beside
// the loading of the window system's plugin and the window's creation, and
// the toolkit later finds the configuration loaded.
#pragma once

namespace tavrin {

// Starts the reading, once per process; later calls do nothing. A reading
// still under way when the process ends is waited for by the exit handlers.
void StartFontWarmUp();

} // namespace tavrin
