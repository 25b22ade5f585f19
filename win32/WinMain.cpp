// The Windows entry of the saver (tavrin.scr): reads the command line once,
// picks the mode by the second character of the upper-cased first argument,
// and runs exactly that mode: the password change through "MPR.DLL", the
// settings dialog, the preview in the window the second argument names, or
// the full-screen run, which does not start while the cursor is in the top
// row or the left column.
//
// A preview handle that is not 0 but names no window ends the run with one
// line on standard error and status 1; a handle of 0 (missing, or not a
// decimal number) runs the saver full screen without the cursor test.
#include "CommandLine.h"
#include "ParentWnd.h"
#include "ScreenSaverForm.h"
#include "Win32Loop.h"
#include "Win32OsServices.h"
#include "Win32SaverHost.h"
#include "Win32SaverWindow.h"
#include "Win32SetupDialog.h"

#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

namespace tavrin {

namespace {

std::vector<std::u16string> commandLineArgs() {
    int count = 0;
    LPWSTR *argv = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::u16string> args;
    for (int i = 1; argv && i < count; ++i)
        args.emplace_back(reinterpret_cast<const char16_t *>(argv[i]));
    if (argv)
        LocalFree(argv);
    return args;
}

void runPasswordChange(OsServices &os, std::int32_t parentWnd) {
    const LibraryHandle lib = os.loadLibrary(u"MPR.DLL");
    if (!lib)
        return;
    if (const PwdChangePasswordFn change = os.findPwdChangePassword(lib))
        change("SCRSAVE", parentWnd, 0, 0);
    os.freeLibrary(lib);
}

// The saver window as the main window, its loop run until it closes.
int runSaver(OsServices &os, const std::wstring &title) {
    Win32Loop loop(title);
    Win32SaverHost host(os, loop);
    Win32SaverWindow window(ParentWnd);
    if (!window.valid()) {
        WriteErrorLine(ParentWnd != 0 ? u"the preview's window cannot hold the saver"
                                      : u"the saver's window cannot be made");
        return 1;
    }
    int status = 0;
    TScreenSaverForm form(host, window, ParentWnd);
    if (form.isClosed())
        return 0; // the version query failed: nothing is shown
    form.onEnded = [&status](bool failed) {
        status = failed ? 1 : 0;
        Win32Loop::quit(status);
    };
    window.show();
    form.FormShow();
    loop.run();
    return status;
}

int run() {
    // Before any window or cursor position: the picture counts device pixels.
    UseDevicePixels();
    Win32OsServices services;
    setOsServices(&services);
    const std::vector<std::u16string> args = commandLineArgs();
    switch (ModeOf(ModeArgOf(args))) {
    case SaverMode::PasswordChange:
        ParentWnd = ParentWndOf(args);
        runPasswordChange(services, ParentWnd);
        return 0;
    case SaverMode::Settings: {
        // "/c:<hwnd>" names the owner too; the dialog takes the foreground
        // window instead, which is that window when the system opens it.
        Win32SetupDialog dialog(services, SettingsPaths::forExe(ExeName()), makeWin32Player());
        dialog.ShowModal();
        return 0;
    }
    case SaverMode::Preview:
        ParentWnd = ParentWndOf(args);
        if (ParentWnd != 0 && !IsWindow(reinterpret_cast<HWND>(std::intptr_t(ParentWnd)))) {
            WriteErrorLine(u"window " + NonEmptyArgs(args)[1] + u" does not exist");
            return 1;
        }
        return runSaver(services, L"Veltora");
    case SaverMode::FullScreen: {
        CursorPoint cursor;
        if (!services.getCursorPos(cursor))
            cursor = CursorPoint{};
        if (cursor.x < 1 || cursor.y < 1)
            return 0;
        return runSaver(services, L"tavrin");
    }
    }
    return 0;
}

} // namespace

} // namespace tavrin

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    return tavrin::run();
}
