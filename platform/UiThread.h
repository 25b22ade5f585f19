// The loop's thread as a place to send work to: a notice posted from any
// thread runs later on the user-interface thread, between the loop's other
// events, in the order posted. For the sound player's notices, which come
// from the audio library's threads.
#pragma once

#include <functional>

namespace tavrin {

class UiThread {
public:
    virtual ~UiThread() = default;
    // Queues `notice` to run on the loop's thread; it never runs inside this
    // call, even on that thread. Notices still queued when the loop's
    // application ends are dropped.
    virtual void post(std::function<void()> notice) = 0;
};

} // namespace tavrin
