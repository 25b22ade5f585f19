// The Windows benchmark's baseline: the least a plain Win32 program does to
// scroll a full screen of text a pixel a tick. A topmost borderless window
// over the primary monitor; every 10 ms (SetTimer) the window is copied onto
// itself a pixel higher (BitBlt) and the new bottom pixel row is copied
// from the current line, which ExtTextOutW draws once into a one-line bitmap
// when the line starts. It counts its ticks in an 8-byte file mapped into
// memory, so that the benchmark reads them from outside while it runs.
//
// usage: GdiScroller.exe TEXT_FILE COUNT_FILE [FACE [POINTS]]
// TEXT_FILE is UTF-8 with CRLF or LF line ends (tabs every 8 columns); the
// text is white on black. A key or a click ends it.
#include <windows.h>

#include <shellapi.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr UINT_PTR TickTimer = 1;
constexpr UINT IntervalMs = 10;
constexpr int TabWidth = 8;
constexpr wchar_t ClassName[] = L"GdiScroller";

struct Scroller {
    int width = 0;
    int height = 0;
    std::vector<std::wstring> lines;
    std::size_t next = 0;
    HDC lineDc = nullptr;
    HBITMAP lineBitmap = nullptr;
    HGDIOBJ oldBitmap = nullptr;
    HFONT font = nullptr;
    HGDIOBJ oldFont = nullptr;
    int lineHeight = 1;
    int row = 0; // the current line's pixel row that the next tick shows
    volatile std::uint64_t *ticks = nullptr;
};

Scroller scroller;

std::wstring expandTabs(const std::wstring &line) {
    std::wstring out;
    for (const wchar_t c : line) {
        if (c == L'\t')
            out.append(std::size_t(TabWidth - int(out.size() % TabWidth)), L' ');
        else
            out.push_back(c);
    }
    return out;
}

std::vector<std::wstring> readLines(const wchar_t *path) {
    std::vector<std::wstring> lines;
    const HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        LARGE_INTEGER size{};
        std::string bytes;
        if (GetFileSizeEx(file, &size) && size.QuadPart > 0 && size.QuadPart < (1 << 26)) {
            bytes.resize(std::size_t(size.QuadPart));
            DWORD read = 0;
            if (!ReadFile(file, bytes.data(), DWORD(bytes.size()), &read, nullptr))
                read = 0;
            bytes.resize(read);
        }
        CloseHandle(file);
        const int units =
            MultiByteToWideChar(CP_UTF8, 0, bytes.data(), int(bytes.size()), nullptr, 0);
        std::wstring text(std::size_t(units > 0 ? units : 0), L'\0');
        if (units > 0)
            MultiByteToWideChar(CP_UTF8, 0, bytes.data(), int(bytes.size()), text.data(), units);
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find(L'\n', start);
            if (end == std::wstring::npos)
                end = text.size();
            std::wstring line = text.substr(start, end - start);
            if (!line.empty() && line.back() == L'\r')
                line.pop_back();
            lines.push_back(expandTabs(line));
            start = end + 1;
        }
    }
    if (lines.empty())
        lines.push_back(L"The quick brown fox jumps over the lazy dog.");
    return lines;
}

volatile std::uint64_t *mapCounter(const wchar_t *path) {
    const HANDLE file =
        CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    const HANDLE mapping =
        CreateFileMappingW(file, nullptr, PAGE_READWRITE, 0, sizeof(std::uint64_t), nullptr);
    CloseHandle(file);
    if (!mapping)
        return nullptr;
    void *view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(std::uint64_t));
    CloseHandle(mapping);
    return static_cast<volatile std::uint64_t *>(view);
}

// Draws the next line of the text into the one-line bitmap.
void startLine() {
    RECT r{0, 0, scroller.width, scroller.lineHeight};
    const std::wstring &line = scroller.lines[scroller.next];
    ExtTextOutW(scroller.lineDc, 0, 0, ETO_OPAQUE | ETO_CLIPPED, &r, line.data(), UINT(line.size()),
                nullptr);
    scroller.next = (scroller.next + 1) % scroller.lines.size();
}

void tick(HWND window) {
    if (scroller.row == 0)
        startLine();
    const HDC dc = GetDC(window);
    // A copy onto itself: under wine 8, ScrollWindowEx left this window black.
    BitBlt(dc, 0, 0, scroller.width, scroller.height - 1, dc, 0, 1, SRCCOPY);
    BitBlt(dc, 0, scroller.height - 1, scroller.width, 1, scroller.lineDc, 0, scroller.row,
           SRCCOPY);
    ReleaseDC(window, dc);
    scroller.row = (scroller.row + 1) % scroller.lineHeight;
    if (scroller.ticks)
        *scroller.ticks = *scroller.ticks + 1;
}

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_TIMER:
        if (wParam == TickTimer)
            tick(window);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        const HDC dc = BeginPaint(window, &ps);
        FillRect(dc, &ps.rcPaint, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        EndPaint(window, &ps);
        return 0;
    }
    case WM_KEYDOWN:
    case WM_LBUTTONDOWN:
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        KillTimer(window, TickTimer);
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

bool makeLineBitmap(const wchar_t *face, int points) {
    const HDC screen = GetDC(nullptr);
    scroller.lineDc = CreateCompatibleDC(screen);
    const int pixels = MulDiv(points, GetDeviceCaps(screen, LOGPIXELSY), 72);
    LOGFONTW lf{};
    lf.lfHeight = -pixels;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    lstrcpynW(lf.lfFaceName, face, LF_FACESIZE);
    scroller.font = CreateFontIndirectW(&lf);
    scroller.oldFont = SelectObject(scroller.lineDc, scroller.font);
    TEXTMETRICW tm{};
    GetTextMetricsW(scroller.lineDc, &tm);
    scroller.lineHeight = tm.tmHeight > 0 ? int(tm.tmHeight) : 1;
    scroller.lineBitmap = CreateCompatibleBitmap(screen, scroller.width, scroller.lineHeight);
    ReleaseDC(nullptr, screen);
    if (!scroller.lineBitmap)
        return false;
    scroller.oldBitmap = SelectObject(scroller.lineDc, scroller.lineBitmap);
    SetTextColor(scroller.lineDc, RGB(255, 255, 255));
    SetBkColor(scroller.lineDc, RGB(0, 0, 0));
    return true;
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    int argc = 0;
    wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 3) {
        MessageBoxW(nullptr, L"usage: GdiScroller.exe TEXT_FILE COUNT_FILE [FACE [POINTS]]",
                    ClassName, MB_OK);
        return 2;
    }
    scroller.lines = readLines(argv[1]);
    scroller.ticks = mapCounter(argv[2]);
    const wchar_t *face = argc > 3 ? argv[3] : L"Tahoma";
    const int points = argc > 4 ? _wtoi(argv[4]) : 12;
    scroller.width = GetSystemMetrics(SM_CXSCREEN);
    scroller.height = GetSystemMetrics(SM_CYSCREEN);
    if (!makeLineBitmap(face, points > 0 ? points : 12))
        return 1;

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = windowProc;
    wc.hInstance = instance;
    wc.lpszClassName = ClassName;
    RegisterClassExW(&wc);
    const HWND window =
        CreateWindowExW(WS_EX_TOPMOST, ClassName, ClassName, WS_POPUP | WS_VISIBLE, 0, 0,
                        scroller.width, scroller.height, nullptr, nullptr, instance, nullptr);
    if (!window)
        return 1;
    ShowCursor(FALSE);
    SetForegroundWindow(window);
    UpdateWindow(window);
    SetTimer(window, TickTimer, IntervalMs, nullptr);

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    SelectObject(scroller.lineDc, scroller.oldBitmap);
    SelectObject(scroller.lineDc, scroller.oldFont);
    DeleteObject(scroller.lineBitmap);
    DeleteObject(scroller.font);
    DeleteDC(scroller.lineDc);
    LocalFree(argv);
    return int(msg.wParam);
}
