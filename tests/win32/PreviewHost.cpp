// A test tool that stands in for the display settings' preview box: it makes
// a top-level window, starts the saver given as its first argument with
// "/p <window>", and checks the child the saver makes there: its styles, its
// class style, its size (the parent's window rectangle) and the loop
// window's title. It prints the child's place on the screen, keeps the
// window for the milliseconds of its second argument (for a screenshot),
// then closes it, and checks that the saver ends by itself with status 0.
// Exit status 0 when every check holds.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

int failures = 0;

void check(bool ok, const char *what) {
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
    std::fflush(stdout);
    if (!ok)
        ++failures;
}

// Handles the host window's messages for `ms`, or until `process` ends.
bool pumpFor(DWORD ms, HANDLE process) {
    const ULONGLONG until = GetTickCount64() + ms;
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        const ULONGLONG now = GetTickCount64();
        if (now >= until)
            return false;
        const DWORD wait =
            MsgWaitForMultipleObjects(1, &process, FALSE, DWORD(until - now), QS_ALLINPUT);
        if (wait == WAIT_OBJECT_0)
            return true;
    }
}

} // namespace

int wmain(int argc, wchar_t **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: preview-host SAVER [HOLD_MS]\n");
        return 2;
    }
    const DWORD hold = argc > 2 ? DWORD(_wtoi(argv[2])) : 0;
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = L"PreviewHostWindow";
    RegisterClassW(&wc);
    const HWND parent = CreateWindowExW(0, wc.lpszClassName, L"preview host",
                                        WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 200, 150, 480, 270,
                                        nullptr, nullptr, wc.hInstance, nullptr);
    RECT parentRect{};
    GetWindowRect(parent, &parentRect);

    std::wstring command = L"\"" + std::wstring(argv[1]) + L"\" /p " +
                           std::to_wstring(reinterpret_cast<std::intptr_t>(parent));
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si,
                        &pi)) {
        std::fprintf(stderr, "cannot start the saver\n");
        return 2;
    }
    HWND child = nullptr;
    for (int i = 0; i < 200 && !child; ++i) {
        if (pumpFor(100, pi.hProcess))
            break;
        child = FindWindowExW(parent, nullptr, nullptr, nullptr);
    }
    check(child != nullptr, "the saver made a child of the preview's window");
    if (child) {
        const LONG style = GetWindowLongW(child, GWL_STYLE);
        check((style & ~WS_CLIPSIBLINGS) == (WS_CHILD | WS_VISIBLE | WS_DISABLED),
              "its style is WS_CHILD | WS_VISIBLE | WS_DISABLED");
        check(GetClassLongW(child, GCL_STYLE) == CS_PARENTDC, "its class style is CS_PARENTDC");
        RECT r{};
        GetWindowRect(child, &r);
        check(r.left == parentRect.left && r.top == parentRect.top &&
                  r.right - r.left == parentRect.right - parentRect.left &&
                  r.bottom - r.top == parentRect.bottom - parentRect.top,
              "it sits at 0,0 with the size of the parent's window rectangle");
        check(FindWindowExW(HWND_MESSAGE, nullptr, nullptr, L"Veltora") != nullptr,
              "the application's title is Veltora");
        std::printf("child %ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
        std::fflush(stdout);
        pumpFor(hold, pi.hProcess);
    }
    DestroyWindow(parent);
    const bool ended = pumpFor(10000, pi.hProcess);
    DWORD status = 1;
    GetExitCodeProcess(pi.hProcess, &status);
    check(ended && status == 0, "the saver ends with status 0 once the window is gone");
    if (!ended)
        TerminateProcess(pi.hProcess, 3);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return failures == 0 ? 0 : 1;
}
