// The owner rule of the settings dialog.
#include "OwnerWindow.h"

namespace tavrin {

std::uintptr_t takeOwnerWindow(OsServices &os) {
    const std::uintptr_t owner = os.foregroundWindow();
    if (owner != 0)
        os.enableWindow(owner, false);
    return owner;
}

void releaseOwnerWindow(OsServices &os, std::uintptr_t owner) {
    if (owner != 0)
        os.enableWindow(owner, true);
}

} // namespace tavrin
