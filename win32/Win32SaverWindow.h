// The saver's window on Windows. In preview, a disabled visible child of the
// preview's window (class style CS_PARENTDC) as large as that window's
// rectangle; in full screen, a topmost borderless window over the primary
// monitor, and a window in the background colour over every other monitor.
// Keys, buttons and movements (in screen pixels) go to the saver, which
// decides what ends the run; the system's requests to start a saver are
// swallowed. The picture is kept in a DIB section that the engine's changes
// are brought into (its moves repeated, its dirty rows copied) and blitted
// from: the changed areas after a present, the invalid ones at a repaint.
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
    bool ensureDib(int width, int height);
    void copyRows(const PictureView &picture, int top, int bottom, int left, int right);
    void applyMove(const BitmapDamage::Move &m);
    void blit(HDC dc, int left, int top, int right, int bottom);
    void paint();

    std::int32_t parentWnd_;
    HWND window_ = nullptr;
    std::vector<HWND> covers_;
    SaverEvents *events_ = nullptr;
    std::uint32_t background_ = 0;
    HBRUSH brush_ = nullptr;

    HDC memory_ = nullptr;
    HBITMAP dib_ = nullptr;
    HGDIOBJ oldBitmap_ = nullptr;
    std::uint32_t *bits_ = nullptr;
    int dibWidth_ = 0;
    int dibHeight_ = 0;
    // The part of the DIB that holds the picture; beyond it the background.
    int shownWidth_ = 0;
    int shownHeight_ = 0;
    bool hidden_ = false;
};

// Makes the process per-monitor DPI aware where the system can
// (SetProcessDpiAwarenessContext), else system DPI aware
// (SetProcessDPIAware), so that the picture counts device pixels.
void UseDevicePixels();

} // namespace tavrin
