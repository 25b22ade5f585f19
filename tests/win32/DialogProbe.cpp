// A test tool for tavrin.scr's settings dialog under wine: finds a top-level
// window by its caption and, from outside, lists its controls (class, id,
// state, rectangle in the window's client area, text), sets a control's
// text, clicks a control, or waits for a message box and answers it.
//   dialog-probe wait CAPTION SECONDS        the window's handle, once it is up
//   dialog-probe list CAPTION                one line a control, in tab order
//   dialog-probe set CAPTION ID TEXT         WM_SETTEXT ("\n" in TEXT: CR LF)
//   dialog-probe click CAPTION ID            a click of the button (posted)
//   dialog-probe box CAPTION SECONDS         a message box's text, then its OK
//   dialog-probe owner SCR CAPTION           runs "SCR /c:<its window>" with a
//                                            window of its own in the
//                                            foreground: that window is the
//                                            dialog's owner and is disabled
//                                            until the dialog closes
//   dialog-probe hold FILE SECONDS           keeps FILE open with no sharing,
//                                            so that nobody else can read it
// Texts are printed in UTF-8. Status 1 with one line when the window or the
// control is not there in time.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

std::string utf8(const std::wstring &w) {
    if (w.empty())
        return {};
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
    std::string out(std::size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring textOf(HWND w) {
    wchar_t buffer[4096];
    const LRESULT n =
        SendMessageW(w, WM_GETTEXT, WPARAM(std::size(buffer)), reinterpret_cast<LPARAM>(buffer));
    return std::wstring(buffer, std::size_t(n > 0 ? n : 0));
}

std::string escaped(const std::wstring &w) {
    std::string out;
    for (char c : utf8(w)) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

int fail(const char *what) {
    std::fprintf(stderr, "dialog-probe: %s\n", what);
    return 1;
}

HWND waitFor(const wchar_t *caption, double seconds) {
    for (double waited = 0; waited <= seconds; waited += 0.1) {
        if (HWND w = FindWindowW(L"#32770", caption))
            return w;
        Sleep(100);
    }
    return nullptr;
}

void list(HWND dlg) {
    RECT client;
    GetClientRect(dlg, &client);
    std::printf("client %ldx%ld\n", client.right, client.bottom);
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        wchar_t cls[64];
        GetClassNameW(c, cls, int(std::size(cls)));
        RECT r;
        GetWindowRect(c, &r);
        MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT *>(&r), 2);
        const LONG style = GetWindowLongW(c, GWL_STYLE);
        std::string state;
        state += (style & WS_VISIBLE) ? "shown" : "hidden";
        state += (style & WS_DISABLED) ? ",disabled" : "";
        if (wcscmp(cls, L"Button") == 0 && SendMessageW(c, BM_GETCHECK, 0, 0) == BST_CHECKED)
            state += ",checked";
        std::string items;
        if (wcscmp(cls, L"ListBox") == 0)
            items = " items=" + std::to_string(SendMessageW(c, LB_GETCOUNT, 0, 0));
        std::printf("%s %d %ld,%ld,%ldx%ld %s%s \"%s\"\n", utf8(cls).c_str(), GetDlgCtrlID(c),
                    r.left, r.top, r.right - r.left, r.bottom - r.top, state.c_str(), items.c_str(),
                    escaped(textOf(c)).c_str());
    }
}

// The message box's text is its static control of id 0xFFFF.
int answerBox(const wchar_t *caption, double seconds) {
    for (double waited = 0; waited <= seconds; waited += 0.1) {
        HWND box = nullptr;
        while ((box = FindWindowExW(nullptr, box, L"#32770", caption)) != nullptr) {
            if (HWND text = GetDlgItem(box, 0xFFFF)) {
                std::printf("%s\n", escaped(textOf(text)).c_str());
                PostMessageW(box, WM_COMMAND, IDOK, 0);
                return 0;
            }
        }
        Sleep(100);
    }
    return fail("no message box");
}

int check(bool ok, const char *what) {
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
    return ok ? 0 : 1;
}

int ownerRun(const wchar_t *scr, const wchar_t *caption) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TavrinOwnerProbe";
    RegisterClassW(&wc);
    HWND own = CreateWindowW(wc.lpszClassName, L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10,
                             300, 200, nullptr, nullptr, wc.hInstance, nullptr);
    SetForegroundWindow(own);
    for (int i = 0; i < 50 && GetForegroundWindow() != own; ++i)
        Sleep(100);
    if (GetForegroundWindow() != own)
        return fail("the probe's window did not come to the foreground");

    std::wstring command =
        L"\"" + std::wstring(scr) + L"\" /c:" + std::to_wstring(reinterpret_cast<UINT_PTR>(own));
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(scr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi))
        return fail("the saver cannot be started");
    // The probe's own window keeps its messages flowing while it waits.
    HWND dlg = nullptr;
    for (int i = 0; i < 300 && !dlg; ++i) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        dlg = FindWindowW(L"#32770", caption);
        if (!dlg)
            Sleep(100);
    }
    int failed = check(dlg != nullptr, "the dialog opened");
    if (dlg) {
        failed |= check(GetWindow(dlg, GW_OWNER) == own, "its owner is the foreground window");
        failed |= check(!IsWindowEnabled(own), "the owner is disabled while the dialog is open");
        PostMessageW(dlg, WM_CLOSE, 0, 0);
    }
    for (int i = 0; i < 100 && WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT; ++i) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        Sleep(100);
    }
    DWORD status = STILL_ACTIVE;
    GetExitCodeProcess(pi.hProcess, &status);
    failed |= check(status == 0, "the close box ends the dialog with status 0");
    failed |= check(IsWindowEnabled(own) != FALSE, "the owner is enabled again");
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    DestroyWindow(own);
    return failed;
}

} // namespace

int wmain(int argc, wchar_t **argv) {
    _setmode(_fileno(stdout), _O_BINARY); // lines end in LF alone
    if (argc < 3)
        return fail("usage: dialog-probe wait|list|set|click|box CAPTION ...");
    const std::wstring verb = argv[1];
    const wchar_t *caption = argv[2];
    if (verb == L"box")
        return answerBox(caption, argc > 3 ? _wtof(argv[3]) : 5);
    if (verb == L"owner" && argc > 3)
        return ownerRun(argv[2], argv[3]);
    if (verb == L"hold") {
        const HANDLE file =
            CreateFileW(argv[2], GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return fail("the file cannot be opened");
        std::printf("held\n");
        std::fflush(stdout);
        Sleep(DWORD((argc > 3 ? _wtof(argv[3]) : 10) * 1000));
        CloseHandle(file);
        return 0;
    }
    HWND dlg = waitFor(caption, verb == L"wait" && argc > 3 ? _wtof(argv[3]) : 2);
    if (!dlg)
        return fail("no such window");
    if (verb == L"wait") {
        std::printf("%llu\n", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(dlg)));
        return 0;
    }
    if (verb == L"list") {
        list(dlg);
        return 0;
    }
    if (argc < 4)
        return fail("no control id");
    HWND control = GetDlgItem(dlg, _wtoi(argv[3]));
    if (!control)
        return fail("no such control");
    if (verb == L"set" && argc > 4) {
        std::wstring text;
        for (const wchar_t *p = argv[4]; *p; ++p) {
            if (p[0] == L'\\' && p[1] == L'n') {
                text += L"\r\n";
                ++p;
            } else {
                text += *p;
            }
        }
        SendMessageW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        return 0;
    }
    if (verb == L"click") {
        PostMessageW(control, BM_CLICK, 0, 0);
        return 0;
    }
    return fail("unknown verb");
}
