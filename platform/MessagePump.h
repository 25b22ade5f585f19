// The handling of the window messages that are waiting, which the display
// tick asks for at its start, behind a small interface so that a test can
// see when it runs.
#pragma once

namespace tavrin {

class MessagePump {
public:
    virtual ~MessagePump() = default;
    virtual void processMessages() = 0;
};

} // namespace tavrin
