// The saver window's exit rules.
#include "SaverExits.h"

#include "OsServices.h"

namespace tavrin {

bool MouseReference::movedAway(qint32 x, qint32 y) {
    if (m_ixStart == -1 && m_iyStart == -1) {
        m_ixStart = x;
        m_iyStart = y;
        return false;
    }
    return x != m_ixStart || y != m_iyStart;
}

QString PasswordLibraryPath(const QString &systemDirectory) {
    QString path = systemDirectory;
    if (!path.isEmpty() && !path.endsWith(u'\\'))
        path += u'\\';
    return path + QStringLiteral("PASSWORD.CPL");
}

bool FormCloseQuery(OsServices &os, qint32 parentWnd, qint32 platformId, quintptr window,
                    MouseReference &ref) {
    if (parentWnd != 0 || platformId == PlatformWinNT)
        return true;
    const std::optional<qint32> usePassword = os.readUserRegistryInteger(
        QStringLiteral("Control Panel\\desktop"), QStringLiteral("ScreenSaveUsePassword"));
    if (!usePassword || *usePassword == 0)
        return true;

    os.showCursor(true);
    LibraryHandle lib = os.loadLibrary(PasswordLibraryPath(os.systemDirectory()));
    if (!lib)
        return true;
    bool canClose = true;
    if (VerifyScreenSavePwdFn verify = os.findVerifyScreenSavePwd(lib))
        canClose = verify(window);
    os.freeLibrary(lib);
    if (!canClose) {
        ref.clear();
        os.showCursor(false);
    }
    return canClose;
}

} // namespace tavrin
