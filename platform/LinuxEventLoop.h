// The program's event loop on Linux: one ppoll over an eventfd that post and
// quit write, the watched descriptors, and a timeout that ends at the nearest
// timer's deadline (timers are a list of deadlines on the steady clock, not a
// descriptor each).
#pragma once

#include "EventLoop.h"

#include <memory>

namespace tavrin {

class LinuxEventLoop final : public EventLoop {
public:
    LinuxEventLoop();
    ~LinuxEventLoop() override;
    LinuxEventLoop(const LinuxEventLoop &) = delete;
    LinuxEventLoop &operator=(const LinuxEventLoop &) = delete;

    int watch(int fd, std::function<void()> onReadable) override;
    void unwatch(int id) override;
    int watchWritable(int fd, std::function<void()> onWritable) override;
    std::unique_ptr<Timer> makeTimer(int interval) override;
    int run() override;
    void quit(int code) override;
    void processMessages() override;
    void post(std::function<void()> notice) override;

    // Shared with the timers it made, which may outlive it (they then never
    // tick).
    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace tavrin
