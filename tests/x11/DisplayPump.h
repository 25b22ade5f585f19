// The tests' turns of an X11Display's events: its handlers run as the
// program's event loop would run them, while the test waits for a condition.
#pragma once

#include "X11Display.h"

#include <chrono>
#include <functional>
#include <thread>

namespace tavrin::test {

// Hands `display`'s events to its handlers until `done` holds or `ms` have
// passed; true when it holds.
inline bool pumpUntil(X11Display &display, const std::function<bool()> &done, int ms = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        xcb_flush(display.connection());
        display.dispatchPending();
        if (done && done())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Hands on `display`'s events for `ms`, and those the server sends for what
// was asked of it until then.
inline void pumpFor(X11Display &display, int ms) {
    free(xcb_get_input_focus_reply(display.connection(), xcb_get_input_focus(display.connection()),
                                   nullptr));
    pumpUntil(display, {}, ms);
}

} // namespace tavrin::test
