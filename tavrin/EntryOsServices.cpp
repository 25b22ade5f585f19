// The program's OS services.
#include "EntryOsServices.h"

#include "QtOsServices.h"
#include "X11Display.h"

namespace tavrin {

EntryOsServices &EntryOsServices::instance() {
    static EntryOsServices services;
    return services;
}

bool EntryOsServices::getCursorPos(CursorPoint &pt) {
    if (x11_)
        return x11_->pointer(pt.x, pt.y);
    return QtOsServices::instance().getCursorPos(pt);
}

void EntryOsServices::showCursor(bool show) {
    // The X11 saver's windows have an invisible pointer of their own.
    if (!x11_)
        QtOsServices::instance().showCursor(show);
}

void EntryOsServices::messageBeep() {
    if (!x11_) {
        QtOsServices::instance().messageBeep();
        return;
    }
    xcb_bell(x11_->connection(), 0);
    xcb_flush(x11_->connection());
}

bool EntryOsServices::openDocument(const std::u16string &url) {
    return QtOsServices::instance().openDocument(url);
}

} // namespace tavrin
