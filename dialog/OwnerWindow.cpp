// The owner rule of the settings dialog.
#include "OwnerWindow.h"

namespace tavrin {

quintptr takeOwnerWindow(OsServices &os) {
    const quintptr owner = os.foregroundWindow();
    if (owner != 0)
        os.enableWindow(owner, false);
    return owner;
}

void releaseOwnerWindow(OsServices &os, quintptr owner) {
    if (owner != 0)
        os.enableWindow(owner, true);
}

} // namespace tavrin
