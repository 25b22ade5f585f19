// An OsServices fake for tests: every call is recorded, every answer is set
// by the test. The password functions exist only when the test says so.
// Plain standard types only, so that tests of the core use it too.
#pragma once

#include "OsServices.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin::test {

// Answers system calls from public fields and writes most of them as lines of text into one list,
// so that a test sets the fields, runs the code and compares the order of what happened. The
// fields are read at each call, so a test may change an answer midway. The password path takes two
// steps: loadLibrary succeeds for listed names, then the find functions return something callable
// if their flag is set. Those callables write into this object and must not outlive it.
class FakeOsServices : public OsServices {
public:
    // Answers.
    bool cursorReadable = true;
    CursorPoint cursor{100, 100};
    bool versionOk = true;
    // Also decides what setScreenSaverRunning returns.
    std::int32_t platformId = PlatformWinNT;
    std::u16string sysDir = u"C:\\WINDOWS\\SYSTEM";
    // Compared whole and case-sensitively, so a name must be listed just as the code under test
    // passes it, with any folder.
    std::vector<std::u16string> loadableLibraries; // names loadLibrary succeeds for
    bool hasPwdChangePassword = false;             // "PwdChangePasswordA" exported
    bool hasVerifyScreenSavePwd = false;           // "VerifyScreenSavePwd" exported
    bool verifyAnswer = true;
    // Empty stands for a value that cannot be read; the same answer is given for any key and value
    // name.
    std::optional<std::int32_t> registryValue; // "ScreenSaveUsePassword"
    bool openDocumentOk = true;

    // Records.
    int cursorShowCount = 0;           // ShowCursor(TRUE) calls minus ShowCursor(FALSE)
    // Beeps, systemDirectory, the two find functions and the window functions add no line here.
    std::vector<std::u16string> calls; // one line per call, in order
    int beeps = 0;

    bool getCursorPos(CursorPoint &pt) override {
        calls.push_back(u"getCursorPos");
        // The call is already recorded at this point, and pt keeps what the caller had in it.
        if (!cursorReadable)
            return false;
        pt = cursor;
        return true;
    }
    void showCursor(bool show) override {
        // Show, hide, hide gives 1 - 1 - 1 = -1.
        cursorShowCount += show ? 1 : -1;
        calls.push_back(u"showCursor(" + number(show) + u")");
    }
    bool queryVersion(std::int32_t &id) override {
        calls.push_back(u"queryVersion");
        // On failure id is left as it was.
        if (versionOk)
            id = platformId;
        return versionOk;
    }
    bool setScreenSaverRunning(bool running) override {
        calls.push_back(u"setScreenSaverRunning(" + number(running) + u")");
        return platformId == PlatformWin9x;
    }
    void messageBeep() override { ++beeps; }
    std::u16string systemDirectory() override { return sysDir; }
    LibraryHandle loadLibrary(const std::u16string &name) override {
        calls.push_back(u"loadLibrary(" + name + u")");
        const bool loadable = std::find(loadableLibraries.begin(), loadableLibraries.end(), name) !=
                              loadableLibraries.end();
        // The fake's own address serves as a handle that is not null; the functions taking a
        // handle ignore it.
        return loadable ? this : nullptr;
    }
    void freeLibrary(LibraryHandle) override { calls.push_back(u"freeLibrary"); }
    PwdChangePasswordFn findPwdChangePassword(LibraryHandle) override {
        // An empty function tells the caller that the library lacks this export, even though it
        // loaded.
        if (!hasPwdChangePassword)
            return {};
        return [this](const char *key, std::int32_t owner, std::int32_t a, std::int32_t b) {
            // Needs a key that is not null and ends in a zero byte. Its bytes are widened one by
            // one, which is right for ASCII only. Key "K" with 5, 0, 0 is recorded as
            // PwdChangePasswordA(K,5,0,0).
            const std::string_view k(key);
            calls.push_back(u"PwdChangePasswordA(" + std::u16string(k.begin(), k.end()) + u"," +
                            number(owner) + u"," + number(a) + u"," + number(b) + u")");
        };
    }
    VerifyScreenSavePwdFn findVerifyScreenSavePwd(LibraryHandle) override {
        if (!hasVerifyScreenSavePwd)
            return {};
        return [this](std::uintptr_t) {
            calls.push_back(u"VerifyScreenSavePwd");
            // Read when the password is asked for, not when the function was found, so one
            // function can refuse first and accept later.
            return verifyAnswer;
        };
    }
    std::optional<std::int32_t> readUserRegistryInteger(const std::u16string &key,
                                                        const std::u16string &value) override {
        calls.push_back(u"readRegistry(" + key + u"," + value + u")");
        return registryValue;
    }
    bool openDocument(const std::u16string &url) override {
        // Recorded also when the answer is a failure, so a test can see the attempt.
        calls.push_back(u"openDocument(" + url + u")");
        return openDocumentOk;
    }
    std::uintptr_t foregroundWindow() override { return 0; }
    void enableWindow(std::uintptr_t, bool) override {}

    // `value` in decimal, for the lines of `calls`.
    static std::u16string number(long long value) {
        // Digits and a minus sign are ASCII, so copying char by char is enough. A bool arrives as
        // 1 or 0, hence lines such as showCursor(1).
        const std::string digits = std::to_string(value);
        return std::u16string(digits.begin(), digits.end());
    }
};

} // namespace tavrin::test
