// The end-to-end benchmark's frame counter, loaded with LD_PRELOAD into the
// program it measures. It keeps a 64-bit counter inside the file named by
// FRAME_COUNT_FILE, mapped shared, so the script reads the count at any time
// without a signal or a system call in the measured program, and the
// measured program carries nothing for the benchmark. What it counts:
//   - without FRAME_TIMER_INTERVAL, the pauses between frames of the peer
//     program (a select() with no descriptors and a timeout, the way the peer
//     sleeps once per frame);
//   - with FRAME_TIMER_INTERVAL=MS, the starts of the display timer's
//     interval of MS: tavrin's display tick stops its timer on entry and
//     starts it again on the way out, once per tick (the start also counts
//     once when the run begins, which a difference of two readings cancels).
//     On the program's own event loop (the X11 run) a timer is a deadline,
//     and the loop waits in ppoll() with a timeout that ends at the nearest
//     one: a wait whose timeout is a whole interval (less the few
//     microseconds since the tick ended) toward a deadline not seen before
//     is a started interval. Waits woken early by input and begun again
//     toward the same deadline count once. On Qt's event loop (the Wayland
//     run), the start of a QBasicTimer of MS counts instead (earlier builds
//     used a QTimer, whose start is counted as well), and once one was seen
//     the waits no longer count, since Qt's loop waits in ppoll() too.
// With FRAME_STOP_AT=N as well, the program stops itself (SIGSTOP) when the
// count reaches N, so that a picture of it can be taken after a given number
// of ticks whatever the speed of the machine; SIGCONT lets it go on.
// The hooks are plain exported functions of the names the dynamic linker
// looks up; the counter needs neither Qt nor the program's headers.
#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/select.h>
#include <time.h>
#include <unistd.h>

namespace {

using SelectFn = int (*)(int, fd_set *, fd_set *, fd_set *, timeval *);
using PpollFn = int (*)(pollfd *, nfds_t, const timespec *, const sigset_t *);
// QTimer::start() and QTimer::interval() const, called with the timer as
// the first argument as every member function is, and
// QBasicTimer::start(int, Qt::TimerType, QObject *).
using TimerStartFn = void (*)(void *);
using TimerIntervalFn = int (*)(const void *);
using BasicTimerStartFn = void (*)(void *, int, int, void *);

constexpr const char *TimerStartName = "_ZN6QTimer5startEv";
constexpr const char *TimerIntervalName = "_ZNK6QTimer8intervalEv";
constexpr const char *BasicTimerStartName = "_ZN11QBasicTimer5startEiN2Qt9TimerTypeEP7QObject";

std::atomic<std::uint64_t> *g_frames = nullptr;
SelectFn g_select = nullptr;
int g_timerInterval = 0;         // 0: count the peer's select() pauses
std::uint64_t g_stopAt = 0;      // 0: never stop
bool g_qtTimerSeen = false;      // a Qt timer of the interval started: Qt's loop runs
std::int64_t g_lastDeadline = 0; // ns on the monotonic clock of the last counted wait

__attribute__((constructor)) void openCounter() {
    g_select = reinterpret_cast<SelectFn>(dlsym(RTLD_NEXT, "select"));
    const char *path = std::getenv("FRAME_COUNT_FILE");
    if (!path || !*path)
        return;
    if (const char *interval = std::getenv("FRAME_TIMER_INTERVAL"))
        g_timerInterval = std::atoi(interval);
    if (const char *stopAt = std::getenv("FRAME_STOP_AT"))
        g_stopAt = std::strtoull(stopAt, nullptr, 10);
    const int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    if (ftruncate(fd, sizeof(std::uint64_t)) == 0) {
        void *p = mmap(nullptr, sizeof(std::uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (p != MAP_FAILED)
            g_frames = static_cast<std::atomic<std::uint64_t> *>(p);
    }
    close(fd);
}

void count() {
    if (g_frames->fetch_add(1, std::memory_order_relaxed) + 1 == g_stopAt)
        std::raise(SIGSTOP);
}

std::int64_t nanoseconds(const timespec &t) {
    return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// A wait of the program's own loop for `timeout`: counted when it is a
// whole interval toward a new deadline.
void countWait(const timespec &timeout) {
    const std::int64_t interval = std::int64_t(g_timerInterval) * 1000000;
    const std::int64_t left = nanoseconds(timeout);
    const std::int64_t slack = interval / 2 < 1000000 ? interval / 2 : 1000000;
    if (left > interval || left <= interval - slack)
        return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::int64_t deadline = nanoseconds(now) + left;
    const std::int64_t apart = deadline - g_lastDeadline;
    if (apart < interval / 2 && apart > -interval / 2)
        return;
    g_lastDeadline = deadline;
    count();
}

} // namespace

extern "C" int ppoll(pollfd *fds, nfds_t nfds, const timespec *timeout, const sigset_t *sigmask) {
    static const auto real = reinterpret_cast<PpollFn>(dlsym(RTLD_NEXT, "ppoll"));
    if (g_frames && g_timerInterval > 0 && !g_qtTimerSeen && timeout)
        countWait(*timeout);
    return real(fds, nfds, timeout, sigmask);
}

extern "C" int select(int nfds, fd_set *readfds, fd_set *writefds, fd_set *exceptfds,
                      timeval *timeout) {
    if (nfds == 0 && timeout && g_frames && g_timerInterval == 0)
        count();
    if (!g_select)
        g_select = reinterpret_cast<SelectFn>(dlsym(RTLD_NEXT, "select"));
    return g_select(nfds, readfds, writefds, exceptfds, timeout);
}

// QTimer::start(): found by the dynamic linker here before Qt's own, since
// the counter is preloaded; it counts and goes on to Qt's.
extern "C" void _ZN6QTimer5startEv(void *timer) { // NOLINT(bugprone-reserved-identifier)
    static const auto start = reinterpret_cast<TimerStartFn>(dlsym(RTLD_NEXT, TimerStartName));
    static const auto interval =
        reinterpret_cast<TimerIntervalFn>(dlsym(RTLD_NEXT, TimerIntervalName));
    if (g_frames && g_timerInterval > 0 && interval && interval(timer) == g_timerInterval) {
        g_qtTimerSeen = true;
        count();
    }
    if (start)
        start(timer);
}

// QBasicTimer::start(int msec, Qt::TimerType, QObject *), likewise.
extern "C" void
_ZN11QBasicTimer5startEiN2Qt9TimerTypeEP7QObject( // NOLINT(bugprone-reserved-identifier)
    void *timer, int msec, int type, void *object) {
    static const auto start =
        reinterpret_cast<BasicTimerStartFn>(dlsym(RTLD_NEXT, BasicTimerStartName));
    if (g_frames && g_timerInterval > 0 && msec == g_timerInterval) {
        g_qtTimerSeen = true;
        count();
    }
    if (start)
        start(timer, msec, type, object);
}
