// OS services on Linux with POSIX alone. Linux has no saver-password
// service, no saver-running flag and no registry: those calls take the "not
// there" paths that the callers already handle. The version query answers as
// the NT family, so closing the saver never asks for a password. Without a
// toolkit there is no cursor to read or hide, no bell to ring and no desktop
// handler to open a document with: the entry's implementation adds the X
// server's pointer and bell (tavrin/EntryOsServices.h), the toolkit's adds all
// three for the settings dialog (qt/QtOsServices.h).
#pragma once

#include "OsServices.h"

namespace tavrin {

class LinuxOsServices : public OsServices {
public:
    bool getCursorPos(CursorPoint &) override { return false; }
    void showCursor(bool) override {}

    bool queryVersion(std::int32_t &platformId) override {
        platformId = PlatformWinNT;
        return true;
    }
    bool setScreenSaverRunning(bool) override { return false; }

    void messageBeep() override {}

    std::u16string systemDirectory() override { return {}; }
    LibraryHandle loadLibrary(const std::u16string &) override { return nullptr; }
    void freeLibrary(LibraryHandle) override {}
    PwdChangePasswordFn findPwdChangePassword(LibraryHandle) override { return {}; }
    VerifyScreenSavePwdFn findVerifyScreenSavePwd(LibraryHandle) override { return {}; }

    std::optional<std::int32_t> readUserRegistryInteger(const std::u16string &,
                                                        const std::u16string &) override {
        return std::nullopt;
    }

    bool openDocument(const std::u16string &) override { return false; }

    std::uintptr_t foregroundWindow() override { return 0; }
    void enableWindow(std::uintptr_t, bool) override {}
};

} // namespace tavrin
