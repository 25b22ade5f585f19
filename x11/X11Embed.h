// The X11 side of the preview: the size of the foreign window we are drawn
// in, a watch that reports when it changes size, a watch that reports when
// our own window is destroyed, which happens when its parent goes away, and
// our window inside the host's.
#pragma once

#include "Geometry.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavrin {

class X11Display;

// The size of X11 window `window`; nullopt when no window has that id.
std::optional<Size> X11WindowSize(X11Display &display, std::uint32_t window);

// The parent of X11 window `window`; nullopt when no window has that id.
std::optional<std::uint32_t> X11ParentOf(X11Display &display, std::uint32_t window);

// Asks the X server to tell this client when foreign window `window` is
// destroyed (adds the structure events to what this client selects on it).
// False when no window has that id.
bool X11SelectDestroyNotify(X11Display &display, std::uint32_t window);

// Calls `onDestroyed` once when the X server reports that one of `windows`
// was destroyed, for as long as the watch lives.
class X11DestroyWatch {
public:
    X11DestroyWatch(X11Display &display, std::vector<std::uint32_t> windows,
                    std::function<void()> onDestroyed);
    ~X11DestroyWatch();
    X11DestroyWatch(const X11DestroyWatch &) = delete;
    X11DestroyWatch &operator=(const X11DestroyWatch &) = delete;
    bool fired() const { return fired_; }

private:
    X11Display &display_;
    std::vector<std::uint32_t> windows_;
    std::function<void()> onDestroyed_;
    bool fired_ = false;
    int handler_;
};

// Calls `onResized` with the new size (device pixels) whenever the X server
// reports that foreign window `window` changed size. Asks the server for the
// window's structure events itself.
class X11SizeWatch {
public:
    X11SizeWatch(X11Display &display, std::uint32_t window,
                 std::function<void(const Size &)> onResized);
    ~X11SizeWatch();
    X11SizeWatch(const X11SizeWatch &) = delete;
    X11SizeWatch &operator=(const X11SizeWatch &) = delete;

private:
    X11Display &display_;
    std::uint32_t window_;
    std::function<void(const Size &)> onResized_;
    Size size_;
    int handler_;
};

// A plain child window of a host's window, made and owned by this client. A
// window inside a host has no window manager, so it asks none for anything
// (no _NET_WM_STATE requests to the root, which a host that watches the
// root reports as unexpected). It takes no input: keys and buttons go on to
// the host. It takes the host's visual and depth, or the screen's own visual
// when asked (for a host whose pixels the saver cannot write).
class X11HostedWindow {
public:
    enum class Visual { Host, Screen };
    // A window of `size` (device pixels) at the top-left of `host`, named
    // `title` (UTF-8), of the host's or the screen's visual, not mapped yet;
    // nullptr when `host` names no window.
    static std::unique_ptr<X11HostedWindow> create(X11Display &display, std::uint32_t host,
                                                   const Size &size, const std::string &title,
                                                   Visual visual = Visual::Host);
    ~X11HostedWindow();
    X11HostedWindow(const X11HostedWindow &) = delete;
    X11HostedWindow &operator=(const X11HostedWindow &) = delete;

    std::uint32_t id() const { return window_; }
    void map();
    void resize(const Size &size);

    // Called with each area of the window that the server says must be
    // drawn again (its Expose events).
    std::function<void(const Rect &)> onExposed;

private:
    X11HostedWindow(X11Display &display, std::uint32_t window);

    X11Display &display_;
    std::uint32_t window_;
    int handler_;
};

// Names X11 window `window` `title` (UTF-8) in both encodings tools such as
// xwininfo read (WM_NAME in Latin-1 where it can, _NET_WM_NAME in UTF-8).
void X11SetTitle(X11Display &display, std::uint32_t window, const std::string &title);

} // namespace tavrin
