// A timer behind a small interface, so that the display and sound timers can
// be driven by hand in tests. Enabling starts a fresh interval; disabling ends
// the ticks; ticks arrive on the user-interface thread.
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

// Creates the program's timer over Qt's event loop with `interval` ms. Once
// an interval has run out, the loop first handles everything that was
// waiting (input, window-system events, other timers and watched files) and
// the tick comes at the start of the loop's next pass, before it sleeps
// again. It keeps ticking every interval, counted from the end of the last
// tick, until it is disabled; a tick is never delivered once the timer was
// disabled after its interval ran out. Needs the application's event loop.
std::unique_ptr<Timer> makeQtTimer(int interval);

// Handles the messages that are waiting: inside a tick of a timer made by
// makeQtTimer, the loop has just handled all of them and only the events
// posted since remain, which are sent without asking the system again;
// anywhere else it is one pass of the event loop that does not wait.
void processWaitingMessages();

} // namespace tavrin
