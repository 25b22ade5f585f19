// The saver's X11 front end, on xcb alone: a window full screen, or a preview
// inside a foreign X11 window, whose size it follows.
//
// Full screen, the window covers the primary monitor and plain windows in
// the background colour cover the other monitors' parts of the screen (see
// CoverAreas.h). All of them are override-redirect, so no window manager
// moves them, and carry the window manager's full-screen and above states
// for the tools that read them; their pointer is an invisible cursor, and
// the window takes the keyboard and pointer grabs when it is shown. When the
// monitors change while it runs (RandR's notices), the window and the covers
// move to the new layout and the saver is told the new size.
//
// A preview draws in a plain child window of its host's (X11HostedWindow),
// which takes no input and follows the host's size.
//
// The picture goes to the window by partial copies (X11Presenter). Input
// goes to the saver as SaverEvents, positions in device pixels of the
// screen; key presses, button presses other than the wheel's (buttons 4 to
// 7) and the pointer's moves end the run.
#pragma once

#include "OsServices.h"
#include "SaverFrontEnd.h"
#include "ScreenLayout.h"
#include "Timer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <xcb/xcb.h>

namespace tavrin {

class X11Display;
class X11HostedWindow;
class X11Presenter;
class X11SizeWatch;

// What the window needs from its surroundings: the OS services (the
// pointer's place), the preview host's size, the monitors, the desktop's
// scale and timers (the grabs' retries).
class X11WindowHost {
public:
    virtual ~X11WindowHost() = default;
    virtual OsServices &os() = 0;
    // The size of the preview's host window in device pixels; nullopt when
    // no window has that id.
    virtual std::optional<Size> parentSize(std::int32_t window) = 0;
    // The monitors the full-screen run covers.
    virtual ScreenLayout screens() = 0;
    // Device pixels per logical pixel (what the text's size is multiplied by).
    virtual double scale() = 0;
    virtual std::unique_ptr<Timer> makeTimer(int interval) = 0;
};

// The window's kind and what it does on its own.
struct X11WindowOptions {
    // `ParentWnd`: the window the preview is drawn in; 0 runs full screen.
    std::int32_t parentWnd = 0;
    // Take the keyboard and pointer grabs when shown (full screen).
    bool grabInput = true;
    // Bring the window up to date from the picture's changes instead of
    // sending the whole picture at every copy.
    bool partialCopies = true;
};

class X11SaverWindow final : public SaverFrontEnd {
public:
    // `display` and `host` must outlive the window.
    X11SaverWindow(X11Display &display, X11WindowHost &host, X11WindowOptions options = {});
    ~X11SaverWindow() override;
    X11SaverWindow(const X11SaverWindow &) = delete;
    X11SaverWindow &operator=(const X11SaverWindow &) = delete;

    // SaverFrontEnd.
    void setEvents(SaverEvents *events) override { events_ = events; }
    Size deviceSize() const override { return deviceRect_.size(); }
    double scale() const override { return scale_; }
    void present(const PictureView &picture, int width, int height,
                 const BitmapDamage &damage) override;
    void setBackground(std::uint32_t rgb) override;
    void hide() override;
    std::uintptr_t windowId() const override { return nativeWindow(); }

    // The X11 window the picture is shown in: the full-screen window, or the
    // preview's own child window of its host's (0 when it could not be made).
    std::uint32_t nativeWindow() const;
    // Maps the window (and full screen, the covers below it), takes the
    // pointer's place as the mouse reference and asks for the grabs.
    void showWindow();
    // True when presents send only what changed (see X11Presenter).
    bool partialCopies() const { return presenter_ && options_.partialCopies; }
    bool shown() const { return shown_; }

    // Where the window is, in device pixels (root coordinates full screen,
    // the parent's in the preview), and the windows covering the other
    // monitors with their places.
    Rect deviceGeometry() const { return deviceRect_; }
    const std::vector<std::uint32_t> &covers() const { return covers_; }
    const std::vector<Rect> &coverAreas() const { return coverAreas_; }

    // Full screen: takes the host's monitors as they are now and, where they
    // differ from the ones the window covers, moves the window to the primary
    // one, the covers to the others, and reports the new size. Called on
    // RandR's notices; nothing in a preview or once hidden.
    void screensChanged();

private:
    bool preview() const { return options_.parentWnd != 0; }
    void createFullScreen();
    void createHosted();
    void makeCovers();
    void destroyCovers();
    void showCovers();
    bool handle(const xcb_generic_event_t &event);
    bool ours(std::uint32_t window) const;
    void repaint(const Rect &area);
    void hostResized(const Size &size);
    void reportSize();
    void grab();

    X11Display &display_;
    X11WindowHost &host_;
    X11WindowOptions options_;
    SaverEvents *events_ = nullptr;
    double scale_ = 1.0;
    Rect deviceRect_;
    ScreenLayout screens_;     // full screen: the monitors the window and covers are on
    std::uint32_t window_ = 0; // full screen
    std::uint32_t cursor_ = 0; // the invisible pointer
    std::unique_ptr<X11HostedWindow> hosted_;
    std::unique_ptr<X11SizeWatch> hostSize_;
    std::unique_ptr<X11Presenter> presenter_;
    std::vector<std::uint32_t> covers_;
    std::vector<Rect> coverAreas_;
    std::unique_ptr<Timer> grabRetry_;
    int grabTries_ = 0;
    int handler_ = 0;
    std::uint32_t background_ = 0;
    bool hasBackground_ = false;
    bool shown_ = false;
    bool hidden_ = false;
    // The picture of the last present, which exposes are repainted from.
    PictureView picture_;
};

} // namespace tavrin
