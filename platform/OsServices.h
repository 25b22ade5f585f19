// The operating-system services that tavrin needs beyond Qt: the cursor, the
// version query, the saver-running flag, the system's alert sound, system
// libraries (the saver-password services), the registry, opening a document
// with the desktop's handler and the foreground window.
//
// Every OS-specific call of the program goes through this one interface.
// The plain Linux implementation lives in LinuxOsServices.h; the program's
// saver runs use the entry's (tavrin/EntryOsServices.h: the X server's
// pointer and bell), the settings dialog's module the one over Qt
// (qt/QtOsServices.h), and Windows its own (win32/Win32OsServices.h). Tests
// replace the current instance with a fake.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tavrin {

struct CursorPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// Values of the version query's platform family.
enum PlatformIdValue : std::int32_t {
    PlatformNotQueried = 0,
    PlatformWin9x = 1,
    PlatformWinNT = 2,
};

// A loaded system library; nullptr means "not loaded".
using LibraryHandle = void *;

// "PwdChangePasswordA"(regKeyName, ownerWindow, 0, 0); the result is ignored.
using PwdChangePasswordFn =
    std::function<void(const char *, std::int32_t, std::int32_t, std::int32_t)>;
// "VerifyScreenSavePwd"(window); true when the close may go on.
using VerifyScreenSavePwdFn = std::function<bool(std::uintptr_t)>;

class OsServices {
public:
    virtual ~OsServices() = default;

    // Cursor position in screen coordinates (device pixels); false when it
    // cannot be read.
    virtual bool getCursorPos(CursorPoint &pt) = 0;
    // ShowCursor(TRUE/FALSE) over the application's windows.
    virtual void showCursor(bool show) = 0;

    // The version query. False when it fails; otherwise platformId is set.
    virtual bool queryVersion(std::int32_t &platformId) = 0;
    // Tells the system a saver is (not) running. False where there is no such flag.
    virtual bool setScreenSaverRunning(bool running) = 0;

    // The system's default alert sound, asynchronous.
    virtual void messageBeep() = 0;

    // The system directory (for "PASSWORD.CPL"); empty where there is none.
    virtual std::u16string systemDirectory() = 0;
    virtual LibraryHandle loadLibrary(const std::u16string &name) = 0;
    virtual void freeLibrary(LibraryHandle lib) = 0;
    // Functions looked up by name in a loaded library; empty when absent.
    virtual PwdChangePasswordFn findPwdChangePassword(LibraryHandle lib) = 0;
    virtual VerifyScreenSavePwdFn findVerifyScreenSavePwd(LibraryHandle lib) = 0;

    // A 32-bit integer value under the current user's registry key `key`.
    // nullopt when the key cannot be opened, or the value is missing or not
    // a 32-bit integer.
    virtual std::optional<std::int32_t> readUserRegistryInteger(const std::u16string &key,
                                                                const std::u16string &value) = 0;

    // Opens a URL or file with the desktop's default handler; false on failure.
    virtual bool openDocument(const std::u16string &url) = 0;

    // The window that has the user's attention (owner of the settings dialog);
    // 0 where the system has no such notion.
    virtual std::uintptr_t foregroundWindow() = 0;
    // Enables or disables input to a window found by foregroundWindow().
    virtual void enableWindow(std::uintptr_t window, bool enable) = 0;
};

// The services in use: those installed last (the entry installs the Qt
// ones, a test its fake), else the plain Linux ones.
OsServices &os();
// Installs `services` (not owned) as the current services; nullptr restores
// the plain Linux ones.
void setOsServices(OsServices *services);

} // namespace tavrin
