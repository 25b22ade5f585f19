// The OS services on Windows, each the system call of the same name: the
// cursor, the version query, the saver-running flag, the alert sound, the
// system directory and its libraries (the saver-password functions), the
// current user's registry, the shell's document opening and the foreground
// window.
#pragma once

#include "OsServices.h"

namespace tavrin {

class Win32OsServices final : public OsServices {
public:
    bool getCursorPos(CursorPoint &pt) override;
    void showCursor(bool show) override;
    bool queryVersion(std::int32_t &platformId) override;
    bool setScreenSaverRunning(bool running) override;
    void messageBeep() override;
    std::u16string systemDirectory() override;
    LibraryHandle loadLibrary(const std::u16string &name) override;
    void freeLibrary(LibraryHandle lib) override;
    PwdChangePasswordFn findPwdChangePassword(LibraryHandle lib) override;
    VerifyScreenSavePwdFn findVerifyScreenSavePwd(LibraryHandle lib) override;
    std::optional<std::int32_t> readUserRegistryInteger(const std::u16string &key,
                                                        const std::u16string &value) override;
    bool openDocument(const std::u16string &url) override;
    std::uintptr_t foregroundWindow() override;
    void enableWindow(std::uintptr_t window, bool enable) override;
};

} // namespace tavrin
