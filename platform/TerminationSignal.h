// SIGTERM as input an event loop can watch: screen-saver hosts end a saver
// with it, and the run should end in order. The handler only writes a byte to
// a pipe (a signal handler may do little more); the loop reads it and quits.
// When given a deadline, the handler also arms alarm(2), so that SIGALRM's
// default action ends the process should the loop never get there.
#pragma once

#include <memory>

namespace tavrin {

class EventLoop;

class TerminationSignal {
public:
    // Installs the handler, until destroyed; the innermost of nested ones
    // gets the signal. Without a pipe (fd() is -1) the handler is not
    // installed and SIGTERM keeps its action.
    explicit TerminationSignal(unsigned deadlineSeconds = 0);
    ~TerminationSignal();
    TerminationSignal(const TerminationSignal &) = delete;
    TerminationSignal &operator=(const TerminationSignal &) = delete;

    // The pipe's end to watch for the signal.
    int fd() const { return readFd_; }
    // True once the signal came: reads what the handler wrote.
    bool received();
    // Quits `loop` with `code` when the signal comes; the watch ends with
    // this object, so the loop must outlive it.
    void quitWhenReceived(EventLoop &loop, int code);

private:
    struct Previous;
    int readFd_ = -1;
    int writeFd_ = -1;
    bool received_ = false;
    EventLoop *loop_ = nullptr;
    int watchId_ = 0;
    std::unique_ptr<Previous> previous_;
};

} // namespace tavrin
