// SIGTERM through a self-pipe. The handler reads only lock-free atomics and
// calls only async-signal-safe functions (alarm, write), and keeps errno.
#include "TerminationSignal.h"

#include "EventLoop.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace tavrin {

namespace {

// Turns SIGTERM into a byte in a pipe that an event loop can watch. A signal handler gets no
// object pointer, so the pipe's write end and the deadline are process-wide; each instance saves
// the earlier values and puts them back, which requires nested instances to end in reverse order.
std::atomic<int> g_writeFd{-1};
std::atomic<unsigned> g_deadline{0};

extern "C" void onTerminate(int) {
    const int saved = errno;
    // A deadline of 0 arms no alarm.
    if (const unsigned deadline = g_deadline.load())
        alarm(deadline);
    const char byte = 1;
    // The pipe does not block: when it is full the write fails, but bytes already wait there, so
    // the news still arrives.
    [[maybe_unused]] const ssize_t n = write(g_writeFd.load(), &byte, 1);
    errno = saved;
}

} // namespace

struct TerminationSignal::Previous {
    struct sigaction action {};
    int writeFd = -1;
    unsigned deadline = 0;
};

TerminationSignal::TerminationSignal(unsigned deadlineSeconds) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    readFd_ = fds[0];
    writeFd_ = fds[1];
    previous_ = std::make_unique<Previous>();
    // Set before sigaction, so a signal that comes at once finds the pipe.
    previous_->writeFd = g_writeFd.exchange(writeFd_);
    previous_->deadline = g_deadline.exchange(deadlineSeconds);
    struct sigaction sa {};
    sa.sa_handler = onTerminate;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, &previous_->action);
}

TerminationSignal::~TerminationSignal() {
    if (loop_)
        loop_->unwatch(watchId_);
    if (previous_) {
        sigaction(SIGTERM, &previous_->action, nullptr);
        g_deadline = previous_->deadline;
        g_writeFd = previous_->writeFd;
    }
    if (readFd_ >= 0)
        close(readFd_);
    if (writeFd_ >= 0)
        close(writeFd_);
}

bool TerminationSignal::received() {
    char byte;
    // Empties the pipe; received_ then stays true for later calls.
    while (readFd_ >= 0 && read(readFd_, &byte, 1) > 0)
        received_ = true;
    return received_;
}

void TerminationSignal::quitWhenReceived(EventLoop &loop, int code) {
    if (readFd_ < 0)
        return;
    if (loop_)
        loop_->unwatch(watchId_);
    loop_ = &loop;
    watchId_ = loop.watch(readFd_, [this, &loop, code] {
        if (received())
            loop.quit(code);
    });
}

} // namespace tavrin
