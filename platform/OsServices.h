// The operating-system services that tavrin needs beyond Qt: the cursor, the
// version query, the saver-running flag, the system's alert sound, system
// libraries (the saver-password services), the registry, opening a document
// with the desktop's handler and the foreground window.
//
// Every OS-specific call of the program goes through this one interface.
// The Linux implementation lives in LinuxOsServices.cpp; a Windows one can be
// added beside it. Tests replace the current instance with a fake.
#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

namespace tavrin {

struct CursorPoint {
    qint32 x = 0;
    qint32 y = 0;
};

// Values of the version query's platform family.
enum PlatformIdValue : qint32 {
    PlatformNotQueried = 0,
    PlatformWin9x = 1,
    PlatformWinNT = 2,
};

// A loaded system library; nullptr means "not loaded".
using LibraryHandle = void *;

// "PwdChangePasswordA"(regKeyName, ownerWindow, 0, 0); the result is ignored.
using PwdChangePasswordFn = std::function<void(const char *, qint32, qint32, qint32)>;
// "VerifyScreenSavePwd"(window); true when the close may go on.
using VerifyScreenSavePwdFn = std::function<bool(quintptr)>;

class OsServices {
public:
    virtual ~OsServices() = default;

    // Cursor position in screen coordinates (device pixels); false when it
    // cannot be read.
    virtual bool getCursorPos(CursorPoint &pt) = 0;
    // ShowCursor(TRUE/FALSE) over the application's windows.
    virtual void showCursor(bool show) = 0;

    // The version query. False when it fails; otherwise platformId is set.
    virtual bool queryVersion(qint32 &platformId) = 0;
    // Tells the system a saver is (not) running. False where there is no such flag.
    virtual bool setScreenSaverRunning(bool running) = 0;

    // The system's default alert sound, asynchronous.
    virtual void messageBeep() = 0;

    // The system directory (for "PASSWORD.CPL"); empty where there is none.
    virtual QString systemDirectory() = 0;
    virtual LibraryHandle loadLibrary(const QString &name) = 0;
    virtual void freeLibrary(LibraryHandle lib) = 0;
    // Functions looked up by name in a loaded library; empty when absent.
    virtual PwdChangePasswordFn findPwdChangePassword(LibraryHandle lib) = 0;
    virtual VerifyScreenSavePwdFn findVerifyScreenSavePwd(LibraryHandle lib) = 0;

    // A 32-bit integer value under the current user's registry key `key`.
    // nullopt when the key cannot be opened, or the value is missing or not
    // a 32-bit integer.
    virtual std::optional<qint32> readUserRegistryInteger(const QString &key,
                                                          const QString &value) = 0;

    // Opens a URL or file with the desktop's default handler; false on failure.
    virtual bool openDocument(const QString &url) = 0;

    // The window that has the user's attention (owner of the settings dialog);
    // 0 where the system has no such notion.
    virtual quintptr foregroundWindow() = 0;
    // Enables or disables input to a window found by foregroundWindow().
    virtual void enableWindow(quintptr window, bool enable) = 0;
};

// The services in use: the platform's own unless a test installed another.
OsServices &os();
// Installs `services` (not owned) as the current services; nullptr restores
// the platform's own.
void setOsServices(OsServices *services);

// The platform's own implementation.
OsServices &platformOsServices();

} // namespace tavrin
