// The saver's window on Windows.
#include "Win32SaverWindow.h"

#include <windowsx.h>

#include <algorithm>
#include <cstring>

namespace tavrin {

namespace {

constexpr wchar_t PreviewClass[] = L"TavrinPreviewWindow";
constexpr wchar_t ScreenClass[] = L"TavrinScreenWindow";
constexpr wchar_t CoverClass[] = L"TavrinCoverWindow";
constexpr wchar_t Caption[] = L"ScreenSaverForm";

COLORREF colorRef(std::uint32_t rgb) {
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

void registerClass(const wchar_t *name, UINT style, WNDPROC proc) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = name;
    RegisterClassExW(&wc); // a second window of the class finds it registered
}

template <typename T> T *owner(HWND hwnd, UINT msg, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        const auto *create = reinterpret_cast<const CREATESTRUCTW *>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, LONG_PTR(create->lpCreateParams));
    }
    return reinterpret_cast<T *>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

} // namespace

void UseDevicePixels() {
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    using SetContext = BOOL(WINAPI *)(HANDLE);
    const auto setContext = user32 ? reinterpret_cast<SetContext>(reinterpret_cast<void *>(
                                         GetProcAddress(user32, "SetProcessDpiAwarenessContext")))
                                   : nullptr;
    // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2, then its first version.
    if (setContext &&
        (setContext(reinterpret_cast<HANDLE>(-4)) || setContext(reinterpret_cast<HANDLE>(-3))))
        return;
    SetProcessDPIAware();
}

Win32SaverWindow::Win32SaverWindow(std::int32_t parentWnd) : parentWnd_(parentWnd) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    brush_ = CreateSolidBrush(colorRef(background_));
    if (parentWnd_ != 0) {
        const HWND parent = reinterpret_cast<HWND>(std::intptr_t(parentWnd_));
        RECT r{};
        if (!IsWindow(parent) || !GetWindowRect(parent, &r))
            return;
        registerClass(PreviewClass, CS_PARENTDC, windowProc);
        window_ =
            CreateWindowExW(0, PreviewClass, Caption, WS_CHILD | WS_VISIBLE | WS_DISABLED, 0, 0,
                            r.right - r.left, r.bottom - r.top, parent, nullptr, instance, this);
        return;
    }
    registerClass(ScreenClass, 0, windowProc);
    window_ = CreateWindowExW(WS_EX_TOPMOST, ScreenClass, Caption, WS_POPUP, 0, 0,
                              GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr,
                              nullptr, instance, this);
    if (window_)
        makeCovers();
}

Win32SaverWindow::~Win32SaverWindow() {
    hide();
    if (brush_)
        DeleteObject(brush_);
}

void Win32SaverWindow::makeCovers() {
    registerClass(CoverClass, 0, coverProc);
    std::vector<RECT> others;
    EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR monitor, HDC, LPRECT, LPARAM data) -> BOOL {
            MONITORINFO info{};
            info.cbSize = sizeof info;
            if (GetMonitorInfoW(monitor, &info) && !(info.dwFlags & MONITORINFOF_PRIMARY))
                reinterpret_cast<std::vector<RECT> *>(data)->push_back(info.rcMonitor);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&others));
    for (const RECT &r : others) {
        const HWND cover = CreateWindowExW(
            WS_EX_TOPMOST | WS_EX_TOOLWINDOW, CoverClass, Caption, WS_POPUP, r.left, r.top,
            r.right - r.left, r.bottom - r.top, nullptr, nullptr, GetModuleHandleW(nullptr), this);
        if (cover)
            covers_.push_back(cover);
    }
}

void Win32SaverWindow::show() {
    if (!window_ || parentWnd_ != 0)
        return;
    for (const HWND cover : covers_)
        ShowWindow(cover, SW_SHOWNOACTIVATE);
    ShowWindow(window_, SW_SHOW);
    SetForegroundWindow(window_);
    SetFocus(window_);
    UpdateWindow(window_);
}

Size Win32SaverWindow::deviceSize() const {
    RECT r{};
    if (!window_ || !GetClientRect(window_, &r))
        return {};
    return Size{r.right - r.left, r.bottom - r.top};
}

double Win32SaverWindow::scale() const {
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    using GetDpi = UINT(WINAPI *)(HWND);
    const auto getDpi = user32 ? reinterpret_cast<GetDpi>(reinterpret_cast<void *>(
                                     GetProcAddress(user32, "GetDpiForWindow")))
                               : nullptr;
    UINT dpi = window_ && getDpi ? getDpi(window_) : 0;
    if (dpi == 0) {
        const HDC screen = GetDC(nullptr);
        dpi = UINT(GetDeviceCaps(screen, LOGPIXELSY));
        ReleaseDC(nullptr, screen);
    }
    return dpi > 0 ? double(dpi) / 96.0 : 1.0;
}

bool Win32SaverWindow::ensureDib(int width, int height) {
    if (dib_ && width == dibWidth_ && height == dibHeight_)
        return false;
    if (memory_) {
        SelectObject(memory_, oldBitmap_);
        DeleteObject(dib_);
        DeleteDC(memory_);
    }
    memory_ = nullptr;
    dib_ = nullptr;
    bits_ = nullptr;
    dibWidth_ = dibHeight_ = 0;
    if (width <= 0 || height <= 0)
        return true;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height; // top-down, as the picture's rows
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void *bits = nullptr;
    memory_ = CreateCompatibleDC(nullptr);
    dib_ = CreateDIBSection(memory_, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dib_) {
        DeleteDC(memory_);
        memory_ = nullptr;
        return true;
    }
    oldBitmap_ = SelectObject(memory_, dib_);
    bits_ = static_cast<std::uint32_t *>(bits);
    dibWidth_ = width;
    dibHeight_ = height;
    return true;
}

void Win32SaverWindow::copyRows(const PictureView &picture, int top, int bottom, int left,
                                int right) {
    left = std::max(left, 0);
    right = std::min(right, shownWidth_);
    top = std::max(top, 0);
    bottom = std::min(bottom, shownHeight_);
    if (left >= right)
        return;
    for (int y = top; y < bottom; ++y)
        picture.readRow(y, left, right, bits_ + std::ptrdiff_t(y) * dibWidth_ + left);
}

void Win32SaverWindow::applyMove(const BitmapDamage::Move &m) {
    const int width = m.right - m.left;
    if (width <= 0 || m.bottom <= m.top)
        return;
    const auto rowAt = [this](int y, int x) { return bits_ + std::ptrdiff_t(y) * dibWidth_ + x; };
    const std::size_t bytes = std::size_t(width) * sizeof(std::uint32_t);
    if (m.dy > 0) {
        for (int y = m.bottom - 1; y >= m.top; --y)
            std::memmove(rowAt(y + m.dy, m.left + m.dx), rowAt(y, m.left), bytes);
    } else {
        for (int y = m.top; y < m.bottom; ++y)
            std::memmove(rowAt(y + m.dy, m.left + m.dx), rowAt(y, m.left), bytes);
    }
}

void Win32SaverWindow::blit(HDC dc, int left, int top, int right, int bottom) {
    if (right > left && bottom > top)
        BitBlt(dc, left, top, right - left, bottom - top, memory_, left, top, SRCCOPY);
}

void Win32SaverWindow::present(const PictureView &picture, int width, int height,
                               const BitmapDamage &damage) {
    if (!window_ || hidden_ || picture.isNull())
        return;
    width = std::clamp(width, 0, picture.width());
    height = std::clamp(height, 0, picture.height());
    const Size device = deviceSize();
    const bool fresh = ensureDib(std::max(device.width, width), std::max(device.height, height));
    if (!bits_)
        return;
    // A move must lie inside what the window holds; anything else is copied whole.
    bool whole = fresh || damage.whole || damage.height != picture.height() ||
                 width != shownWidth_ || height != shownHeight_;
    for (const BitmapDamage::Move &m : damage.moves)
        whole = whole || m.left < 0 || m.top < 0 || m.right > width || m.bottom > height ||
                m.left + m.dx < 0 || m.right + m.dx > width || m.top + m.dy < 0 ||
                m.bottom + m.dy > height;
    const HDC dc = GetDC(window_);
    if (whole) {
        shownWidth_ = width;
        shownHeight_ = height;
        const std::uint32_t fill = 0xFF000000u | background_;
        for (int y = 0; y < dibHeight_; ++y) {
            std::uint32_t *row = bits_ + std::ptrdiff_t(y) * dibWidth_;
            std::fill(row + (y < height ? width : 0), row + dibWidth_, fill);
        }
        copyRows(picture, 0, height, 0, width);
        GdiFlush();
        blit(dc, 0, 0, dibWidth_, dibHeight_);
    } else {
        for (const BitmapDamage::Move &m : damage.moves)
            applyMove(m);
        for (const BitmapDamage::DirtyRow &row : damage.dirty)
            copyRows(picture, row.y, row.y + 1, row.span.left, row.span.right);
        GdiFlush();
        for (const BitmapDamage::Move &m : damage.moves)
            blit(dc, m.left + m.dx, m.top + m.dy, m.right + m.dx, m.bottom + m.dy);
        for (const BitmapDamage::Area &a : damage.sendAreas())
            blit(dc, std::max(a.left, 0), std::max(a.top, 0), std::min(a.right, width),
                 std::min(a.bottom, height));
    }
    ReleaseDC(window_, dc);
}

void Win32SaverWindow::setBackground(std::uint32_t rgb) {
    background_ = rgb & 0xFFFFFF;
    if (brush_)
        DeleteObject(brush_);
    brush_ = CreateSolidBrush(colorRef(background_));
    if (window_)
        InvalidateRect(window_, nullptr, FALSE);
    for (const HWND cover : covers_)
        InvalidateRect(cover, nullptr, TRUE);
}

void Win32SaverWindow::hide() {
    if (hidden_)
        return;
    hidden_ = true;
    events_ = nullptr;
    const HWND window = window_;
    window_ = nullptr; // what follows is no close from outside
    for (const HWND cover : covers_)
        DestroyWindow(cover);
    covers_.clear();
    if (window)
        DestroyWindow(window);
    ensureDib(0, 0);
}

void Win32SaverWindow::paint() {
    PAINTSTRUCT ps;
    const HDC dc = BeginPaint(window_, &ps);
    const RECT &r = ps.rcPaint;
    if (bits_) {
        blit(dc, r.left, r.top, std::min<int>(r.right, dibWidth_),
             std::min<int>(r.bottom, dibHeight_));
        const RECT right{dibWidth_, r.top, r.right, r.bottom};
        const RECT below{r.left, dibHeight_, std::min<int>(r.right, dibWidth_), r.bottom};
        if (right.left < right.right)
            FillRect(dc, &right, brush_);
        if (below.top < below.bottom)
            FillRect(dc, &below, brush_);
    } else {
        FillRect(dc, &r, brush_);
    }
    EndPaint(window_, &ps);
}

LRESULT CALLBACK Win32SaverWindow::windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Win32SaverWindow *self = owner<Win32SaverWindow>(hwnd, msg, lParam);
    if (self && self->window_ == nullptr && msg == WM_NCCREATE)
        self->window_ = hwnd;
    if (!self || self->window_ != hwnd) {
        if (msg == WM_PAINT) {
            PAINTSTRUCT ps;
            BeginPaint(hwnd, &ps);
            EndPaint(hwnd, &ps);
            return 0;
        }
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    switch (msg) {
    case WM_PAINT:
        self->paint();
        return 0;
    case WM_DISPLAYCHANGE:
        if (self->parentWnd_ == 0) {
            SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                         GetSystemMetrics(SM_CYSCREEN), SWP_NOACTIVATE);
            if (self->events_)
                self->events_->resized(self->deviceSize());
        }
        return 0;
    case WM_DESTROY:
        // The preview's parent went away, or the system ends the window.
        self->window_ = nullptr;
        if (self->events_)
            self->events_->closed();
        return 0;
    default:
        return self->handle(hwnd, msg, wParam, lParam);
    }
}

LRESULT CALLBACK Win32SaverWindow::coverProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Win32SaverWindow *self = owner<Win32SaverWindow>(hwnd, msg, lParam);
    if (self && msg == WM_PAINT) {
        PAINTSTRUCT ps;
        const HDC dc = BeginPaint(hwnd, &ps);
        FillRect(dc, &ps.rcPaint, self->brush_);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return self && msg != WM_NCCREATE ? self->handle(hwnd, msg, wParam, lParam)
                                      : DefWindowProcW(hwnd, msg, wParam, lParam);
}

LRESULT Win32SaverWindow::handle(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_ERASEBKGND:
        return 1; // the paint fills what the picture does not
    case WM_SYSCOMMAND:
        if (wParam == SC_SCREENSAVE)
            return 1;
        break;
    case WM_SETCURSOR:
        if (parentWnd_ == 0) {
            SetCursor(nullptr);
            return TRUE;
        }
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (events_)
            events_->keyPressed(int(wParam));
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN:
        if (events_)
            events_->buttonPressed();
        return 0;
    case WM_MOUSEMOVE: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(hwnd, &p);
        if (events_)
            events_->pointerMoved(Point{p.x, p.y});
        return 0;
    }
    case WM_CLOSE:
        if (events_)
            events_->closed();
        return 0;
    default:
        break;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

} // namespace tavrin
