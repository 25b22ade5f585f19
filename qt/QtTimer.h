// The program's timer and message pump over Qt's event loop.
#pragma once

#include "MessagePump.h"
#include "Timer.h"

#include <memory>

namespace tavrin {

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

// The program's pump over Qt's event loop (see processWaitingMessages).
class QtMessagePump final : public MessagePump {
public:
    void processMessages() override { processWaitingMessages(); }
};

} // namespace tavrin
