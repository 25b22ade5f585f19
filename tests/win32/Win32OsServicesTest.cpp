// Win32OsServices over the system itself, run under wine by
// scripts/test-windows.sh: the version's platform, the system folder, the
// registry value that switches the saver password on (set here and read
// back), the password libraries that are and are not there, the cursor's
// place and show count, and a window of the test's own disabled, enabled and
// brought to the foreground. The close query runs on the real services too,
// where "PASSWORD.CPL" cannot be loaded.
#include "Win32OsServices.h"
#include "OsServices.h"
#include "SaverExits.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace tavrin {
namespace {

const wchar_t *wide(const std::u16string &text) {
    return reinterpret_cast<const wchar_t *>(text.c_str());
}

std::u16string u16(const wchar_t *text) {
    return std::u16string(reinterpret_cast<const char16_t *>(text));
}

// The cursor's show count, left as it was.
int showCount() {
    const int count = ShowCursor(TRUE);
    ShowCursor(FALSE);
    return count - 1;
}

TEST(Win32OsServices, VersionQueryGivesThePlatformOfTheSystem) {
    Win32OsServices os;
    std::int32_t platformId = PlatformNotQueried;
    ASSERT_TRUE(os.queryVersion(platformId));
    EXPECT_EQ(platformId, PlatformWinNT); // wine, like every Windows since XP
}

TEST(Win32OsServices, SystemDirectoryIsTheSystemsFolderAndHoldsNoPasswordLibrary) {
    Win32OsServices os;
    wchar_t expected[MAX_PATH + 1] = {};
    ASSERT_GT(GetSystemDirectoryW(expected, MAX_PATH), 0u);
    const std::u16string dir = os.systemDirectory();
    EXPECT_EQ(dir, u16(expected));
    const DWORD attributes = GetFileAttributesW(wide(dir));
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);

    // The Windows 9x password library is not there: the close query's
    // fallback, no crash and nothing left loaded.
    const std::u16string cpl = PasswordLibraryPath(dir);
    EXPECT_EQ(cpl, dir + u"\\PASSWORD.CPL");
    EXPECT_EQ(os.loadLibrary(cpl), nullptr);
    EXPECT_FALSE(os.findVerifyScreenSavePwd(nullptr));
    EXPECT_FALSE(os.findPwdChangePassword(nullptr));
    os.freeLibrary(nullptr);
}

TEST(Win32OsServices, LibraryFunctionsAreFoundByNameOnlyWhereExported) {
    Win32OsServices os;
    // A library of the system without either password function.
    const LibraryHandle kernel = os.loadLibrary(u"KERNEL32.DLL");
    ASSERT_NE(kernel, nullptr);
    EXPECT_FALSE(os.findPwdChangePassword(kernel));
    EXPECT_FALSE(os.findVerifyScreenSavePwd(kernel));
    os.freeLibrary(kernel);

    // "MPR.DLL" is on every Windows; wine's exports PwdChangePasswordA, which
    // returns at once. Whatever it offers, the lookup says what
    // GetProcAddress says, and a call returns.
    const LibraryHandle mpr = os.loadLibrary(u"MPR.DLL");
    ASSERT_NE(mpr, nullptr);
    const bool exported =
        GetProcAddress(static_cast<HMODULE>(mpr), "PwdChangePasswordA") != nullptr;
    const PwdChangePasswordFn change = os.findPwdChangePassword(mpr);
    EXPECT_EQ(bool(change), exported);
    std::printf("MPR.DLL %s PwdChangePasswordA\n", exported ? "exports" : "does not export");
    if (change)
        change("SCRSAVE", 0, 0, 0);
    EXPECT_FALSE(os.findVerifyScreenSavePwd(mpr));
    os.freeLibrary(mpr);
}

// The current user's "Control Panel\Desktop" with "ScreenSaveUsePassword" as
// each case sets it, restored at the end.
class PasswordValueTest : public ::testing::Test {
protected:
    static constexpr const wchar_t *kKey = L"Control Panel\\Desktop";
    static constexpr const wchar_t *kValue = L"ScreenSaveUsePassword";

    void SetUp() override {
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0,
                                  KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key_, nullptr),
                  ERROR_SUCCESS);
        DWORD size = sizeof saved_;
        had_ = RegQueryValueExW(key_, kValue, nullptr, &savedType_, saved_, &size) == ERROR_SUCCESS;
        savedSize_ = size;
    }
    void TearDown() override {
        if (had_)
            RegSetValueExW(key_, kValue, 0, savedType_, saved_, savedSize_);
        else
            RegDeleteValueW(key_, kValue);
        RegCloseKey(key_);
    }
    void set(DWORD type, const std::vector<BYTE> &data) {
        ASSERT_EQ(RegSetValueExW(key_, kValue, 0, type, data.data(), DWORD(data.size())),
                  ERROR_SUCCESS);
    }
    void remove() { RegDeleteValueW(key_, kValue); }
    // The value as the saver asks for it (the key's name in its own case).
    std::optional<std::int32_t> read() {
        return os_.readUserRegistryInteger(u"Control Panel\\desktop", u"ScreenSaveUsePassword");
    }

    Win32OsServices os_;

private:
    HKEY key_ = nullptr;
    bool had_ = false;
    DWORD savedType_ = 0;
    BYTE saved_[256] = {};
    DWORD savedSize_ = 0;
};

TEST_F(PasswordValueTest, ReadsOnlyA32BitInteger) {
    const std::u16string text = u"1";
    const std::vector<BYTE> textBytes(reinterpret_cast<const BYTE *>(text.c_str()),
                                      reinterpret_cast<const BYTE *>(text.c_str() + 2));
    struct Case {
        const char *what;
        DWORD type;
        std::vector<BYTE> data;
        std::optional<std::int32_t> reads;
    } cases[] = {
        {"one", REG_DWORD, {1, 0, 0, 0}, 1},
        {"zero", REG_DWORD, {0, 0, 0, 0}, 0},
        {"all bits", REG_DWORD, {0xFF, 0xFF, 0xFF, 0xFF}, -1},
        {"a number as text", REG_SZ, textBytes, std::nullopt},
        {"four bytes", REG_BINARY, {1, 0, 0, 0}, std::nullopt},
        {"a 64-bit number", REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0}, std::nullopt},
        {"a short REG_DWORD", REG_DWORD, {1, 0}, std::nullopt},
    };
    for (const Case &c : cases) {
        set(c.type, c.data);
        EXPECT_EQ(read(), c.reads) << c.what;
    }
    remove();
    EXPECT_EQ(read(), std::nullopt) << "absent";
    EXPECT_EQ(os_.readUserRegistryInteger(u"Control Panel\\No Such Key", u"ScreenSaveUsePassword"),
              std::nullopt);
}

// The close query of a Windows 9x run on the real services: with the
// password switched on it shows the cursor and, "PASSWORD.CPL" not loading,
// lets the run end with the cursor shown; switched off, or on the NT family,
// it ends at once and leaves the cursor alone.
TEST_F(PasswordValueTest, CloseQueryTakesTheFallbackWithoutThePasswordLibrary) {
    struct Case {
        const char *what;
        std::int32_t platformId;
        std::optional<std::uint8_t> usePassword; // nothing: no value
        int shown;                               // change of the show count
    } cases[] = {
        {"9x, password on", PlatformWin9x, 1, 1},
        {"9x, password off", PlatformWin9x, 0, 0},
        {"9x, no value", PlatformWin9x, std::nullopt, 0},
        {"not queried, password on", PlatformNotQueried, 1, 1},
        {"NT, password on", PlatformWinNT, 1, 0},
    };
    for (const Case &c : cases) {
        if (c.usePassword)
            set(REG_DWORD, {*c.usePassword, 0, 0, 0});
        else
            remove();
        MouseReference ref{10, 20};
        const int before = showCount();
        EXPECT_TRUE(FormCloseQuery(os_, 0, c.platformId, 0, ref)) << c.what;
        const int shown = showCount() - before;
        EXPECT_EQ(shown, c.shown) << c.what;
        EXPECT_EQ(ref.m_ixStart, 10) << c.what; // no refusal: the reference stays
        for (int i = 0; i < shown; ++i)
            ShowCursor(FALSE);
    }
}

TEST(Win32OsServices, CursorShowCountGoesDownAndBackUp) {
    Win32OsServices os;
    const int before = showCount();
    os.showCursor(false);
    EXPECT_EQ(showCount(), before - 1);
    os.showCursor(false);
    EXPECT_EQ(showCount(), before - 2);
    os.showCursor(true);
    os.showCursor(true);
    EXPECT_EQ(showCount(), before);
}

TEST(Win32OsServices, CursorPositionIsWhereTheSystemPutIt) {
    Win32OsServices os;
    for (const POINT p : {POINT{1, 1}, POINT{640, 480}, POINT{0, 0}, POINT{1919, 1079}}) {
        ASSERT_TRUE(SetCursorPos(p.x, p.y));
        CursorPoint pt{-5, -5};
        ASSERT_TRUE(os.getCursorPos(pt));
        EXPECT_EQ(pt.x, p.x);
        EXPECT_EQ(pt.y, p.y);
    }
}

// A top-level window of the test's own, destroyed at the end.
class OwnWindow {
public:
    OwnWindow() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"Win32OsServicesTest";
        RegisterClassW(&wc);
        hwnd_ = CreateWindowExW(0, wc.lpszClassName, L"Win32OsServicesTest",
                                WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 320, 200, nullptr,
                                nullptr, wc.hInstance, nullptr);
        pump();
    }
    ~OwnWindow() {
        if (hwnd_)
            DestroyWindow(hwnd_);
    }
    OwnWindow(const OwnWindow &) = delete;
    OwnWindow &operator=(const OwnWindow &) = delete;

    HWND hwnd() const { return hwnd_; }
    std::uintptr_t id() const { return reinterpret_cast<std::uintptr_t>(hwnd_); }
    static void pump() {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }

private:
    HWND hwnd_ = nullptr;
};

TEST(Win32OsServices, EnableWindowDisablesAndEnablesAWindow) {
    Win32OsServices os;
    OwnWindow window;
    ASSERT_NE(window.hwnd(), nullptr);
    os.enableWindow(window.id(), false);
    EXPECT_FALSE(IsWindowEnabled(window.hwnd()));
    os.enableWindow(window.id(), false);
    EXPECT_FALSE(IsWindowEnabled(window.hwnd()));
    os.enableWindow(window.id(), true);
    EXPECT_TRUE(IsWindowEnabled(window.hwnd()));

    // A handle that names no window (any more) changes nothing, and no crash.
    HWND gone = nullptr;
    {
        OwnWindow other;
        gone = other.hwnd();
    }
    ASSERT_FALSE(IsWindow(gone));
    os.enableWindow(reinterpret_cast<std::uintptr_t>(gone), false);
    os.enableWindow(0, false);
    EXPECT_TRUE(IsWindowEnabled(window.hwnd()));
}

TEST(Win32OsServices, ForegroundWindowIsTheOneBroughtForward) {
    Win32OsServices os;
    OwnWindow first, second;
    for (const OwnWindow *w : {&first, &second, &first}) {
        ASSERT_TRUE(SetForegroundWindow(w->hwnd()));
        OwnWindow::pump();
        EXPECT_EQ(reinterpret_cast<HWND>(os.foregroundWindow()), GetForegroundWindow());
        EXPECT_EQ(os.foregroundWindow(), w->id());
    }
}

TEST(Win32OsServices, OpenDocumentSaysWhetherTheShellOpenedIt) {
    Win32OsServices os;
    wchar_t temp[MAX_PATH + 1] = {};
    ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
    const std::u16string folder = u16(temp);
    EXPECT_FALSE(os.openDocument(folder + u"tavrin-no-such-document.htm"));
    // A batch file that ends at once: the shell runs it.
    const std::u16string batch = folder + u"tavrin-os-test.bat";
    FILE *out = _wfopen(wide(batch), L"wb");
    ASSERT_NE(out, nullptr);
    std::fputs("@exit 0\r\n", out);
    std::fclose(out);
    EXPECT_TRUE(os.openDocument(batch));
    // The alert sound with no sound device: it returns.
    os.messageBeep();
}

} // namespace
} // namespace tavrin
