// The saver window's exit rules.
#include "SaverExits.h"

#include "OsServices.h"

namespace tavrin {

bool MouseReference::movedAway(std::int32_t x, std::int32_t y) {
    // Both coordinates must be -1 to mean "none recorded"; a start such as (-1, 40) still counts
    // as a reference.
    if (m_ixStart == -1 && m_iyStart == -1) {
        m_ixStart = x;
        m_iyStart = y;
        return false;
    }
    return x != m_ixStart || y != m_iyStart;
}

std::u16string PasswordLibraryPath(std::u16string_view systemDirectory) {
    std::u16string path(systemDirectory);
    if (!path.empty() && path.back() != u'\\')
        path += u'\\';
    return path + u"PASSWORD.CPL";
}

bool FormCloseQuery(OsServices &os, std::int32_t parentWnd, std::int32_t platformId,
                    std::uintptr_t window, MouseReference &ref) {
    if (parentWnd != 0 || platformId == PlatformWinNT)
        return true;
    const std::optional<std::int32_t> usePassword =
        os.readUserRegistryInteger(u"Control Panel\\desktop", u"ScreenSaveUsePassword");
    if (!usePassword || *usePassword == 0)
        return true;

    os.showCursor(true);
    LibraryHandle lib = os.loadLibrary(PasswordLibraryPath(os.systemDirectory()));
    if (!lib)
        return true;
    // Stays true when the library has no verify function, so only a refusal from verify itself
    // keeps the saver open.
    bool canClose = true;
    if (VerifyScreenSavePwdFn verify = os.findVerifyScreenSavePwd(lib))
        canClose = verify(window);
    // Freed only after verify has returned, since its code lives in the library.
    os.freeLibrary(lib);
    if (!canClose) {
        // The pointer may have moved while the password was asked for. With the old reference the
        // next mouse event would count as movement and ask again; cleared, it only records a new
        // start.
        ref.clear();
        os.showCursor(false);
    }
    return canClose;
}

} // namespace tavrin
