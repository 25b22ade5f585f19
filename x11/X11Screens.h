// The monitors of the X display and the placement of our own windows, both in
// device pixels, asked of the X server (RandR); and the RandR notice that
// the screen changed (a mode change, a monitor plugged in or out).
#pragma once

#include "ScreenLayout.h"

#include <cstdint>
#include <vector>

namespace tavrin {

class X11Display;

struct Monitor {
    Rect rect; // device pixels, in root window coordinates
    bool primary = false;
};

// The active monitors, the primary one first; when RandR names none as
// primary, the first it lists counts as primary. Without RandR monitors the
// whole root window is the one monitor.
std::vector<Monitor> X11Monitors(X11Display &display);

// The monitors the full-screen saver covers: the primary one and the others.
ScreenLayout X11ScreenLayout(X11Display &display);

// Asks the server for RandR's screen-change notices on the root window;
// false without RandR.
bool X11SelectScreenChanges(X11Display &display);
// True when `responseType` is one of RandR's notices of a changed screen,
// output or CRTC.
bool X11IsScreenChange(X11Display &display, std::uint8_t responseType);

// Moves and sizes X11 window `window` to `rect` (device pixels, relative to
// its parent).
void X11SetGeometry(X11Display &display, std::uint32_t window, const Rect &rect);

// Puts top-level window `window` directly below its sibling `above` in the
// stacking order.
void X11StackBelow(X11Display &display, std::uint32_t window, std::uint32_t above);

} // namespace tavrin
