// OS services on Linux/X11 through Qt. Linux has no saver-password service,
// no saver-running flag and no registry: those calls take the "not there"
// paths that the callers already handle. The version query answers as the
// NT family, so closing the saver never asks for a password.
#include "OsServices.h"
#include "X11Connection.h"

#include <QCursor>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

#include <xcb/xcb.h>

namespace tavrin {

namespace {

class LinuxOsServices final : public OsServices {
public:
    bool getCursorPos(CursorPoint &pt) override {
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

    void showCursor(bool show) override {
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

    bool queryVersion(qint32 &platformId) override {
        platformId = PlatformWinNT;
        return true;
    }

    bool setScreenSaverRunning(bool) override { return false; }

    void messageBeep() override {
        // The display's bell, as QApplication::beep() rings it on X11.
        if (xcb_connection_t *c = X11Connection()) {
            xcb_bell(c, 0);
            xcb_flush(c);
        }
    }

    QString systemDirectory() override { return QString(); }
    LibraryHandle loadLibrary(const QString &) override { return nullptr; }
    void freeLibrary(LibraryHandle) override {}
    PwdChangePasswordFn findPwdChangePassword(LibraryHandle) override { return {}; }
    VerifyScreenSavePwdFn findVerifyScreenSavePwd(LibraryHandle) override { return {}; }

    std::optional<qint32> readUserRegistryInteger(const QString &, const QString &) override {
        return std::nullopt;
    }

    bool openDocument(const QString &url) override {
        const QUrl u = QUrl::fromUserInput(url);
        return u.isValid() && QDesktopServices::openUrl(u);
    }

    quintptr foregroundWindow() override { return 0; }
    void enableWindow(quintptr, bool) override {}

private:
    int hiddenCount_ = 0;
};

} // namespace

OsServices &platformOsServices() {
    static LinuxOsServices services;
    return services;
}

} // namespace tavrin
