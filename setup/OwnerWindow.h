// The owner rule of the settings dialog: the window that was in the
// foreground when the dialog was made is disabled while the dialog exists.
// X11 has no foreground window in that sense, so on Linux there is none and
// nothing is disabled; a platform with one plugs it in through OsServices.
#pragma once

#include "OsServices.h"

namespace tavrin {

// Takes the foreground window as the dialog's owner and disables it.
// Returns it, or 0 when there is none (then nothing is disabled).
std::uintptr_t takeOwnerWindow(OsServices &os);

// Enables the owner again; does nothing for 0.
void releaseOwnerWindow(OsServices &os, std::uintptr_t owner);

} // namespace tavrin
