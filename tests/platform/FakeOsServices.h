// An OsServices fake for tests: every call is recorded, every answer is set
// by the test. The password functions exist only when the test says so.
#pragma once

#include "OsServices.h"
#include "QtConvert.h"

#include <QStringList>

namespace tavrin::test {

class FakeOsServices : public OsServices {
public:
    // Answers.
    bool cursorReadable = true;
    CursorPoint cursor{100, 100};
    bool versionOk = true;
    std::int32_t platformId = PlatformWinNT;
    QString sysDir = QStringLiteral("C:\\WINDOWS\\SYSTEM");
    QStringList loadableLibraries;       // names loadLibrary succeeds for
    bool hasPwdChangePassword = false;   // "PwdChangePasswordA" exported
    bool hasVerifyScreenSavePwd = false; // "VerifyScreenSavePwd" exported
    bool verifyAnswer = true;
    std::optional<std::int32_t> registryValue; // "ScreenSaveUsePassword"
    bool openDocumentOk = true;

    // Records.
    int cursorShowCount = 0; // ShowCursor(TRUE) calls minus ShowCursor(FALSE)
    QStringList calls;       // one line per call, in order
    int beeps = 0;

    bool getCursorPos(CursorPoint &pt) override {
        calls << QStringLiteral("getCursorPos");
        if (!cursorReadable)
            return false;
        pt = cursor;
        return true;
    }
    void showCursor(bool show) override {
        cursorShowCount += show ? 1 : -1;
        calls << QStringLiteral("showCursor(%1)").arg(show);
    }
    bool queryVersion(std::int32_t &id) override {
        calls << QStringLiteral("queryVersion");
        if (versionOk)
            id = platformId;
        return versionOk;
    }
    bool setScreenSaverRunning(bool running) override {
        calls << QStringLiteral("setScreenSaverRunning(%1)").arg(running);
        return platformId == PlatformWin9x;
    }
    void messageBeep() override { ++beeps; }
    std::u16string systemDirectory() override { return toU16(sysDir); }
    LibraryHandle loadLibrary(const std::u16string &name) override {
        calls << QStringLiteral("loadLibrary(%1)").arg(toQString(name));
        return loadableLibraries.contains(toQString(name)) ? this : nullptr;
    }
    void freeLibrary(LibraryHandle) override { calls << QStringLiteral("freeLibrary"); }
    PwdChangePasswordFn findPwdChangePassword(LibraryHandle) override {
        if (!hasPwdChangePassword)
            return {};
        return [this](const char *key, std::int32_t owner, std::int32_t a, std::int32_t b) {
            calls << QStringLiteral("PwdChangePasswordA(%1,%2,%3,%4)")
                         .arg(QString::fromLatin1(key))
                         .arg(owner)
                         .arg(a)
                         .arg(b);
        };
    }
    VerifyScreenSavePwdFn findVerifyScreenSavePwd(LibraryHandle) override {
        if (!hasVerifyScreenSavePwd)
            return {};
        return [this](std::uintptr_t) {
            calls << QStringLiteral("VerifyScreenSavePwd");
            return verifyAnswer;
        };
    }
    std::optional<std::int32_t> readUserRegistryInteger(const std::u16string &key,
                                                        const std::u16string &value) override {
        calls << QStringLiteral("readRegistry(%1,%2)").arg(toQString(key), toQString(value));
        return registryValue;
    }
    bool openDocument(const std::u16string &url) override {
        calls << QStringLiteral("openDocument(%1)").arg(toQString(url));
        return openDocumentOk;
    }
    std::uintptr_t foregroundWindow() override { return 0; }
    void enableWindow(std::uintptr_t, bool) override {}
};

} // namespace tavrin::test
