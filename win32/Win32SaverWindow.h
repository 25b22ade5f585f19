// The saver's window on Windows. In preview, a disabled visible child of the
// preview's window (class style CS_PARENTDC) as large as that window's
// rectangle; in full screen, a topmost borderless window over the primary
// monitor, and a window in the background colour over every other monitor.
// Keys, buttons and movements (in screen pixels) go to the saver, which
// decides what ends the run; the system's requests to start a saver are
// swallowed. The window keeps no copy of the picture: a present repeats the
// engine's moves as copies of the window onto itself and sends only the
// changed rows, through a DIB section of a few rows, and a repaint is
// served from the engine's picture the same way. A copy is made only while
// every pixel of the window is shown; otherwise, and after a repaint, the
// next present sends the whole picture.
#pragma once

#include "SaverFrontEnd.h"

#include <windows.h>

#include <cstdint>
#include <vector>

namespace tavrin {

class Win32SaverWindow final : public SaverFrontEnd {
public:
    // `parentWnd` 0: full screen. A window that cannot be made leaves
    // valid() false.
    explicit Win32SaverWindow(std::int32_t parentWnd);
    ~Win32SaverWindow() override;
    Win32SaverWindow(const Win32SaverWindow &) = delete;
    Win32SaverWindow &operator=(const Win32SaverWindow &) = delete;

    bool valid() const { return window_ != nullptr; }
    // Shows the windows (full screen: on top, with the keyboard).
    void show();

    void setEvents(SaverEvents *events) override { events_ = events; }
    Size deviceSize() const override;
    double scale() const override;
    void present(const PictureView &picture, int width, int height,
                 const BitmapDamage &damage) override;
    void setBackground(std::uint32_t rgb) override;
    void hide() override;
    std::uintptr_t windowId() const override { return reinterpret_cast<std::uintptr_t>(window_); }

private:
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK coverProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT handle(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    void makeCovers();
    // Every pixel of the window, `device` large, is shown: none lies under
    // another window.
    static bool wholeOnScreen(HDC dc, Size device);
    bool ensureStrip(int width);
    void releaseStrip();
    // Sends the picture's columns [left, right) of rows [top, bottom),
    // clipped to what is shown.
    void put(HDC dc, int left, int top, int right, int bottom);
    void fill(HDC dc, int left, int top, int right, int bottom, std::uint32_t rgb);
    // Fills the part of (left, top, right, bottom) outside the picture.
    void fillOutside(HDC dc, int left, int top, int right, int bottom);
    void paint();

    std::int32_t parentWnd_;
    HWND window_ = nullptr;
    std::vector<HWND> covers_;
    SaverEvents *events_ = nullptr;
    std::uint32_t background_ = 0;
    HBRUSH brush_ = nullptr;

    // The last picture presented; a repaint reads it.
    PictureView picture_;
    // The part of the window that shows the picture; beyond it the background.
    int shownWidth_ = 0;
    int shownHeight_ = 0;
    // The window may not show the picture: the next present sends it whole.
    bool whole_ = true;
    bool hidden_ = false;

    // The rows on their way to the window.
    HDC strip_ = nullptr;
    HBITMAP stripBitmap_ = nullptr;
    HGDIOBJ oldBitmap_ = nullptr;
    std::uint32_t *stripBits_ = nullptr;
    int stripWidth_ = 0;
    int stripRows_ = 0;
    // The strip was blitted from since it was last written.
    bool stripBusy_ = false;
};

// Makes the process per-monitor DPI aware where the system can
// (SetProcessDpiAwarenessContext), else system DPI aware
// (SetProcessDPIAware), so that the picture counts device pixels.
void UseDevicePixels();

} // namespace tavrin
