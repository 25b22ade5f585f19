// The saver's window on Windows.
#include "Win32SaverWindow.h"

#include <windowsx.h>

#include <algorithm>

namespace tavrin {

namespace {

// Puts the engine's picture on the desktop and passes input back to the saver. The constructor
// makes either a preview child or a topmost window with covers, and the window procedures find
// their object through a pointer stored at creation. A present records the picture and the size
// shown, then sends everything or just the moves and changed areas; a repaint is served from that
// record. Both draw through put(), which chooses between fills and blits from the strip. A repaint
// sets whole_, so the next present sends everything. After hide() nothing is drawn or reported any
// more.
constexpr wchar_t PreviewClass[] = L"TavrinPreviewWindow";
constexpr wchar_t ScreenClass[] = L"TavrinScreenWindow";
constexpr wchar_t CoverClass[] = L"TavrinCoverWindow";
constexpr wchar_t Caption[] = L"ScreenSaverForm";
// The rows sent in one blit are gathered in at most this many bytes.
constexpr int StripBytes = 256 * 1024;
// A band of at least this many rows that show their background only goes as
// a fill of its own.
constexpr int FillRows = 8;

// COLORREF keeps red in its lowest byte, the reverse of the 0xRRGGBB used here: 0x112233 becomes
// 0x332211.
COLORREF colorRef(std::uint32_t rgb) {
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

void registerClass(const wchar_t *name, UINT style, WNDPROC proc) {
    // The background brush stays null, so the system has nothing to erase with; the windows colour
    // themselves when they paint.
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
    // WM_NCCREATE brings the object given as the last argument of CreateWindowExW. A message sent
    // before it, such as WM_GETMINMAXINFO, finds null here, so callers must check the result.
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
    // Looked up at run time because a program linked to this function would not start on a Windows
    // that lacks it.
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
        // The parent may already be gone. Returning here leaves window_ null, which valid()
        // reports.
        if (!IsWindow(parent) || !GetWindowRect(parent, &r))
            return;
        registerClass(PreviewClass, CS_PARENTDC, windowProc);
        // A disabled child takes no input, so clicks on the preview go to the parent. The size is
        // that of the parent's screen rectangle: edges at 100 and 252 give a width of 152.
        window_ =
            CreateWindowExW(0, PreviewClass, Caption, WS_CHILD | WS_VISIBLE | WS_DISABLED, 0, 0,
                            r.right - r.left, r.bottom - r.top, parent, nullptr, instance, this);
        return;
    }
    registerClass(ScreenClass, 0, windowProc);
    // The primary monitor's top left corner is the origin of the desktop, hence 0, 0 with the
    // primary's metrics. The window is made hidden and waits for show().
    window_ = CreateWindowExW(WS_EX_TOPMOST, ScreenClass, Caption, WS_POPUP, 0, 0,
                              GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr,
                              nullptr, instance, this);
    if (window_)
        makeCovers();
}

Win32SaverWindow::~Win32SaverWindow() {
    // The windows go before the brush, since the covers paint with it.
    hide();
    if (brush_)
        DeleteObject(brush_);
}

void Win32SaverWindow::makeCovers() {
    registerClass(CoverClass, 0, coverProc);
    std::vector<RECT> others;
    // The callback is a plain function pointer and cannot capture, so the list travels through the
    // LPARAM. Returning TRUE keeps the enumeration going even when one monitor cannot be queried.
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
        // Monitor rectangles are in desktop coordinates and may be negative: one left of the
        // primary can run from -1920 to 0, which still gives a width of 1920. The tool window
        // style keeps covers off the taskbar.
        const HWND cover = CreateWindowExW(
            WS_EX_TOPMOST | WS_EX_TOOLWINDOW, CoverClass, Caption, WS_POPUP, r.left, r.top,
            r.right - r.left, r.bottom - r.top, nullptr, nullptr, GetModuleHandleW(nullptr), this);
        if (cover)
            covers_.push_back(cover);
    }
}

void Win32SaverWindow::show() {
    // A preview was created visible and must not take the focus from the window it sits in.
    if (!window_ || parentWnd_ != 0)
        return;
    // Covers are shown without activation, so the keyboard goes to the main window, which is shown
    // after them.
    for (const HWND cover : covers_)
        ShowWindow(cover, SW_SHOWNOACTIVATE);
    ShowWindow(window_, SW_SHOW);
    SetForegroundWindow(window_);
    SetFocus(window_);
    // Paints at once instead of waiting for the loop to reach WM_PAINT.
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
    // Without a window or the per-window function, the screen's own DPI is used. 96 counts as a
    // scale of 1, so 144 gives 1.5.
    UINT dpi = window_ && getDpi ? getDpi(window_) : 0;
    if (dpi == 0) {
        const HDC screen = GetDC(nullptr);
        dpi = UINT(GetDeviceCaps(screen, LOGPIXELSY));
        ReleaseDC(nullptr, screen);
    }
    return dpi > 0 ? double(dpi) / 96.0 : 1.0;
}

bool Win32SaverWindow::ensureStrip(int width) {
    // A strip that is wide enough also serves narrower areas. Its rows stay stripWidth_ pixels
    // apart, so writers must step by that and not by the width they asked for.
    if (stripBits_ && width <= stripWidth_)
        return true;
    releaseStrip();
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = width;
    // At 1920 columns a row takes 7680 bytes, so 262144 / 7680 gives 34 rows. At least one row is
    // kept for a width whose single row exceeds StripBytes. The width must be above zero, which
    // put() ensures before calling.
    bi.bmiHeader.biHeight = -std::max(1, StripBytes / (width * 4)); // top-down, as the picture
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void *bits = nullptr;
    strip_ = CreateCompatibleDC(nullptr);
    stripBitmap_ =
        strip_ ? CreateDIBSection(strip_, &bi, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    // The memory DC may exist without its bitmap; releaseStrip() deletes what was made and leaves
    // stripBits_ null, so the next call tries again.
    if (!stripBitmap_) {
        releaseStrip();
        return false;
    }
    oldBitmap_ = SelectObject(strip_, stripBitmap_);
    stripBits_ = static_cast<std::uint32_t *>(bits);
    stripWidth_ = width;
    stripRows_ = -bi.bmiHeader.biHeight;
    return true;
}

void Win32SaverWindow::releaseStrip() {
    if (strip_) {
        // A bitmap cannot be deleted while it is selected into a DC, so the original one goes back
        // first.
        if (stripBitmap_) {
            SelectObject(strip_, oldBitmap_);
            DeleteObject(stripBitmap_);
        }
        DeleteDC(strip_);
    }
    strip_ = nullptr;
    stripBitmap_ = nullptr;
    stripBits_ = nullptr;
    stripWidth_ = stripRows_ = 0;
    stripBusy_ = false;
}

void Win32SaverWindow::fill(HDC dc, int left, int top, int right, int bottom, std::uint32_t rgb) {
    if (left >= right || top >= bottom)
        return;
    const RECT r{left, top, right, bottom};
    // An opaque text call with no text paints the rectangle in the DC's background colour, which
    // spares a brush for each fill.
    SetBkColor(dc, colorRef(rgb));
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
}

void Win32SaverWindow::put(HDC dc, int left, int top, int right, int bottom) {
    // Callers pass update rectangles that may reach past the picture. Clipping to the shown size
    // also keeps reads inside the picture, because present() clamps that size to it.
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, shownWidth_);
    bottom = std::min(bottom, shownHeight_);
    if (left >= right || top >= bottom || picture_.isNull())
        return;
    // A freshly cleared picture goes as one fill instead of every pixel.
    if (std::uint32_t pixel = 0;
        picture_.isUniform(Rect::fromEdges(left, top, right, bottom), pixel)) {
        fill(dc, left, top, right, bottom, pixel);
        return;
    }
    // Rows whose ink misses the columns show their background only; a band
    // of them goes as a fill of its own.
    const auto plain = [&](int y) {
        // Spans are half open: ink from 10 to 20 does not touch an area that starts at column 20.
        const BitmapDamage::Span ink = picture_.inkOf(y);
        return ink.right <= left || ink.left >= right;
    };
    // Counts the rows from y on that are plain and share one background, and gives 0 if y itself
    // has ink. Stopping at `enough` means that the test for a worthwhile fill looks at no more
    // than FillRows rows.
    const auto plainRun = [&](int y, int enough) {
        if (!plain(y))
            return 0;
        const std::uint32_t background = picture_.backgroundOf(y);
        int n = 1;
        while (n < enough && y + n < bottom && plain(y + n) &&
               picture_.backgroundOf(y + n) == background)
            ++n;
        return n;
    };
    if (!ensureStrip(right - left))
        return;
    // With rows 0 to 99, ink in 20 to 49, one background and a strip of 34 rows, this sends a fill
    // of 20 rows, a blit of 30 and a fill of 50. Plain runs shorter than FillRows travel within
    // the blits, and inked stretches longer than the strip take several blits.
    for (int y = top; y < bottom;) {
        if (plainRun(y, FillRows) == FillRows) {
            const int run = plainRun(y, bottom - y);
            fill(dc, left, y, right, y + run, picture_.backgroundOf(y));
            y += run;
            continue;
        }
        int rows = 1;
        while (rows < stripRows_ && y + rows < bottom && plainRun(y + rows, FillRows) < FillRows)
            ++rows;
        if (stripBusy_)
            GdiFlush(); // the last blit has read the strip before it is written again
        for (int i = 0; i < rows; ++i)
            picture_.readRow(y + i, left, right, stripBits_ + std::ptrdiff_t(i) * stripWidth_);
        BitBlt(dc, left, y, right - left, rows, strip_, 0, 0, SRCCOPY);
        stripBusy_ = true;
        y += rows;
    }
}

// In an 800 by 600 window showing 640 by 480, the first fill takes rows 480 to 599 at full width
// and the second columns 640 to 799 of the rows above, so they do not overlap. Where the picture
// reaches the edge, the rectangle is empty and fill() drops it.
void Win32SaverWindow::fillOutside(HDC dc, int left, int top, int right, int bottom) {
    // The band below the picture, then the part beside it.
    fill(dc, left, std::max(top, shownHeight_), right, bottom, background_);
    fill(dc, std::max(left, shownWidth_), top, right, std::min(bottom, shownHeight_), background_);
}

bool Win32SaverWindow::wholeOnScreen(HDC dc, Size device) {
    RECT box{};
    // The kind of region matters as well as its box: a window over the middle leaves the box at
    // full size but makes the region complex.
    return GetClipBox(dc, &box) == SIMPLEREGION && box.left <= 0 && box.top <= 0 &&
           box.right >= device.width && box.bottom >= device.height;
}

void Win32SaverWindow::present(const PictureView &picture, int width, int height,
                               const BitmapDamage &damage) {
    if (!window_ || hidden_ || picture.isNull())
        return;
    width = std::clamp(width, 0, picture.width());
    height = std::clamp(height, 0, picture.height());
    // Compared before picture_ is replaced: the damage can be applied only to pixels of the same
    // picture, so a different one is sent whole.
    const bool samePicture = picture_.sameAs(picture);
    picture_ = picture;
    const Size device = deviceSize();
    const HDC dc = GetDC(window_);
    if (!dc)
        return;
    // A move must lie inside what the window shows; anything else is sent whole.
    bool whole = whole_ || !samePicture || damage.whole || damage.height != picture.height() ||
                 width != shownWidth_ || height != shownHeight_;
    // Source and target are both checked: columns 0 to 100 moved by dx = -5 would start at -5, so
    // everything is sent instead.
    for (const BitmapDamage::Move &m : damage.moves)
        whole = whole || m.left < 0 || m.top < 0 || m.right > width || m.bottom > height ||
                m.left + m.dx < 0 || m.right + m.dx > width || m.top + m.dy < 0 ||
                m.bottom + m.dy > height;
    // A copy reads what the window shows: pixels under another window
    // would be copied wrong. Pixels waiting for a repaint are not asked
    // after (that costs the window server a request a tick): the repaint
    // comes before the next tick and has that one send everything.
    if (!whole && !damage.moves.empty())
        whole = !wholeOnScreen(dc, device);
    if (whole) {
        whole_ = false;
        // The new size must be stored before put() and fillOutside() run, since both take the
        // picture's edge from it.
        shownWidth_ = width;
        shownHeight_ = height;
        put(dc, 0, 0, width, height);
        fillOutside(dc, 0, 0, std::max(device.width, width), std::max(device.height, height));
        // Everything is drawn: a repaint already asked for would only
        // make the next present send it all again.
        ValidateRect(window_, nullptr);
    } else {
        // Moves come first because they copy pixels the window already shows; if the changed areas
        // went earlier, a move could carry new pixels to the wrong place.
        for (const BitmapDamage::Move &m : damage.moves)
            if (m.right > m.left && m.bottom > m.top)
                BitBlt(dc, m.left + m.dx, m.top + m.dy, m.right - m.left, m.bottom - m.top, dc,
                       m.left, m.top, SRCCOPY);
        for (const BitmapDamage::Area &a : damage.sendAreas())
            put(dc, a.left, a.top, a.right, a.bottom);
    }
    ReleaseDC(window_, dc);
}

void Win32SaverWindow::setBackground(std::uint32_t rgb) {
    background_ = rgb & 0xFFFFFF;
    if (brush_)
        DeleteObject(brush_);
    brush_ = CreateSolidBrush(colorRef(background_));
    // The repaint shows the new colour beside the picture and, through paint(), makes the next
    // present send everything.
    if (window_)
        InvalidateRect(window_, nullptr, FALSE);
    for (const HWND cover : covers_)
        InvalidateRect(cover, nullptr, TRUE);
}

void Win32SaverWindow::hide() {
    if (hidden_)
        return;
    // The flag and the cleared events_ come before any DestroyWindow, which sends its messages at
    // once: nothing they trigger reaches the saver. A later call, such as the destructor's,
    // returns above.
    hidden_ = true;
    events_ = nullptr;
    const HWND window = window_;
    window_ = nullptr; // what follows is no close from outside
    for (const HWND cover : covers_)
        DestroyWindow(cover);
    covers_.clear();
    if (window)
        DestroyWindow(window);
    releaseStrip();
    picture_ = PictureView();
}

void Win32SaverWindow::paint() {
    PAINTSTRUCT ps;
    const HDC dc = BeginPaint(window_, &ps);
    const RECT &r = ps.rcPaint;
    // Before the first present the shown size is 0 by 0, so put() sends nothing and fillOutside()
    // colours the whole area.
    put(dc, r.left, r.top, r.right, r.bottom);
    fillOutside(dc, r.left, r.top, r.right, r.bottom);
    EndPaint(window_, &ps);
    // A present between the engine's drawing and this repaint would repeat
    // moves on pixels that already show them: the next one sends everything.
    whole_ = true;
}

LRESULT CALLBACK Win32SaverWindow::windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Win32SaverWindow *self = owner<Win32SaverWindow>(hwnd, msg, lParam);
    // CreateWindowExW has not returned yet, so the handle is taken from this message; without it,
    // the rest of the creation messages would fall into the branch below.
    if (self && self->window_ == nullptr && msg == WM_NCCREATE)
        self->window_ = hwnd;
    // Taken before WM_NCCREATE, and again once hide() or WM_DESTROY has cleared window_. The empty
    // paint only marks the area as painted, without touching the object's picture.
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
            // The window takes the primary monitor's new size first, so that deviceSize() below
            // reports the size after the change.
            SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                         GetSystemMetrics(SM_CYSCREEN), SWP_NOACTIVATE);
            if (self->events_)
                self->events_->resized(self->deviceSize());
        }
        return 0;
    case WM_DESTROY:
        // The preview's parent went away, or the system ends the window.
        self->window_ = nullptr;
        // As window_ is already null, valid() is false and present() does nothing if the saver
        // calls back from closed().
        if (self->events_)
            self->events_->closed();
        return 0;
    default:
        return self->handle(hwnd, msg, wParam, lParam);
    }
}

// A cover has no state of its own: it paints with the shared brush and hands its input to the same
// handler as the main window, so a key or click on a covered monitor counts too.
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
        // Returning TRUE ends the processing here, so the arrow of the window class is not put
        // back. A preview takes the default path and keeps the pointer visible.
        if (parentWnd_ == 0) {
            SetCursor(nullptr);
            return TRUE;
        }
        break;
    case WM_KEYDOWN:
    // Combinations with Alt arrive as system keys. Returning 0 keeps them from DefWindowProcW, so
    // Alt+F4 reaches the saver as a key press and is not turned into a close request.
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
        // The message counts from the client area's corner and may be negative, so the signed
        // macros are needed. Screen coordinates make positions from the main window and the covers
        // comparable.
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(hwnd, &p);
        if (events_)
            events_->pointerMoved(Point{p.x, p.y});
        return 0;
    }
    // DefWindowProcW would destroy the window here; instead the saver is told and the window stays
    // until hide().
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
