// The program's own event loop, for front ends that talk to the display
// without a toolkit: one wait over watched file descriptors (the display
// connection, the termination pipe, the sound module's notices), the timers
// it makes and the notices posted to its thread. It is also the display
// tick's message pump and the sound player's loop thread.
#pragma once

#include "MessagePump.h"
#include "Timer.h"
#include "UiThread.h"

#include <functional>
#include <memory>

namespace tavrin {

// A pass of the loop: the notices posted until then run, in the order posted;
// then it waits for input or the next timer; then the callbacks of the
// descriptors that can be read (or written, for a write watch) run; then the timers whose interval
// ran out tick, in the order they ran out. Everything but post and quit belongs to the loop's
// thread.
class EventLoop : public MessagePump, public UiThread {
public:
    // Runs `onReadable` on the loop's thread whenever `fd` can be read, or is
    // at its end or in error, so that its owner reads and sees which. The id
    // returned ends the watch (unwatch). A descriptor closed while watched
    // is no longer watched.
    virtual int watch(int fd, std::function<void()> onReadable) = 0;
    // Ends a watch; unknown ids are ignored. Its callback never runs again,
    // also when its input is waiting in the current pass.
    virtual void unwatch(int id) = 0;
    // Runs `onWritable` on the loop's thread whenever `fd` can be written,
    // or is in error, until unwatched (the same unwatch): for a connection
    // whose output waits in a buffer of its own while the socket is full.
    // Its owner ends the watch once the output is out, or the loop never
    // sleeps.
    virtual int watchWritable(int fd, std::function<void()> onWritable) = 0;

    // A disabled timer of `interval` ms on this loop, ticking on the loop's
    // thread with the rhythm of the program's timer (see Timer.h): enabling
    // starts a fresh interval; the tick comes after the input waiting when
    // the interval ran out has been handled; the next interval is counted
    // from the end of a tick that leaves the timer enabled; a tick is never
    // delivered once the timer was disabled after its interval ran out.
    virtual std::unique_ptr<Timer> makeTimer(int interval) = 0;
    TimerFactory timerFactory() {
        return [this](int interval) { return makeTimer(interval); };
    }

    // Runs passes until quit is asked, and returns its code. A quit asked
    // before run makes it return at once. Not for the loop's own callbacks.
    virtual int run() = 0;
    // Ends the run after the step in progress; from any thread.
    virtual void quit(int code) = 0;

    // MessagePump: inside a tick, runs the notices posted since the pass
    // began (the input was handled just before the tick); anywhere else, one
    // pass that does not wait.
    // UiThread: post wakes the loop from any thread; notices still queued
    // when the loop is destroyed are dropped.
};

} // namespace tavrin
