// The program's OS services.
#include "EntryOsServices.h"

#include "X11Display.h"

namespace tavrin {

EntryOsServices &EntryOsServices::instance() {
    static EntryOsServices services;
    return services;
}

bool EntryOsServices::getCursorPos(CursorPoint &pt) {
    // With no display this returns false without touching `pt`.
    return x11_ && x11_->pointer(pt.x, pt.y);
}

void EntryOsServices::messageBeep() {
    if (!x11_)
        return;
    xcb_bell(x11_->connection(), 0);
    // xcb only queues the bell request; the flush sends it now.
    xcb_flush(x11_->connection());
}

} // namespace tavrin
