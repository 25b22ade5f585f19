// A timer behind a small interface, so that the display and sound timers can
// be driven by hand in tests. Enabling starts a fresh interval; disabling ends
// the ticks; ticks arrive on the user-interface thread. The program's timer
// over Qt's event loop is in qt/QtTimer.h.
#pragma once

#include <functional>
#include <memory>

namespace tavrin {

class Timer {
public:
    virtual ~Timer() = default;
    virtual void setEnabled(bool enabled) = 0;
    virtual bool enabled() const = 0;
    virtual void setInterval(int ms) = 0;
    virtual int interval() const = 0;
    // Called on every tick.
    std::function<void()> onTimer;
};

// Makes a disabled timer of `interval` ms, for a part of the core that needs
// timers of its own (the sound player's watchdog) and is given the program's.
using TimerFactory = std::function<std::unique_ptr<Timer>(int interval)>;

} // namespace tavrin
