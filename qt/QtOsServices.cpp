// OS services on Linux/X11 through Qt.
#include "QtOsServices.h"

#include "QtConvert.h"
#include "X11Connection.h"

#include <QCursor>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

#include <xcb/xcb.h>

namespace tavrin {

QtOsServices &QtOsServices::instance() {
    static QtOsServices services;
    return services;
}

bool QtOsServices::getCursorPos(CursorPoint &pt) {
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    // The X server's own answer counts device pixels; Qt's QCursor::pos()
    // is in its scaled units, rounded, once a scale factor is in use.
    if (xcb_connection_t *c = X11Connection()) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const XcbReply<xcb_query_pointer_reply_t> reply(
            xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr));
        if (reply) {
            pt.x = reply->root_x;
            pt.y = reply->root_y;
            return true;
        }
    }
    // Elsewhere (Wayland, the offscreen platform) Qt answers (0, 0)
    // whatever the pointer's place: that is no answer.
    return false;
}

void QtOsServices::showCursor(bool show) {
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    // ShowCursor keeps a display count; the application's override cursor
    // stack plays the same role here.
    if (show) {
        if (hiddenCount_ > 0) {
            --hiddenCount_;
            QGuiApplication::restoreOverrideCursor();
        }
    } else {
        ++hiddenCount_;
        QGuiApplication::setOverrideCursor(Qt::BlankCursor);
    }
}

void QtOsServices::messageBeep() {
    // The display's bell, as QApplication::beep() rings it on X11.
    if (xcb_connection_t *c = X11Connection()) {
        xcb_bell(c, 0);
        xcb_flush(c);
    }
}

bool QtOsServices::openDocument(const std::u16string &url) {
    const QUrl u = QUrl::fromUserInput(toQString(url));
    return u.isValid() && QDesktopServices::openUrl(u);
}

} // namespace tavrin
