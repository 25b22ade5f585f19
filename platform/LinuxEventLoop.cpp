// The Linux event loop. A pass: the posted notices, one ppoll (the eventfd,
// the watched descriptors, a timeout at the nearest deadline), the ready
// descriptors' callbacks, then the ticks of the timers that ran out. Every
// callback may add or end watches, make, switch or destroy timers and post:
// the steps work on copies of ids and look each up again before its call.
#include "LinuxEventLoop.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tavrin {

namespace {

using SteadyClock = std::chrono::steady_clock;

class LoopTimer;

} // namespace

struct LinuxEventLoop::State {
    int wakeFd = -1;

    std::mutex postedMutex;
    std::deque<std::function<void()>> posted;
    std::atomic<bool> quitAsked{false};
    std::atomic<int> quitCode{0};

    struct Watch {
        int fd;
        short events; // POLLIN, or POLLOUT for a write watch
        std::function<void()> onReady;
    };
    std::map<int, Watch> watches;
    int nextWatchId = 1;

    // By creation, so that timers due at the same moment tick in that order.
    std::map<std::uint64_t, LoopTimer *> timers;
    std::uint64_t nextTimerId = 1;

    int ticksRunning = 0;

    void wake() const {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = write(wakeFd, &one, sizeof one);
    }
    LoopTimer *timer(std::uint64_t id) const {
        const auto it = timers.find(id);
        return it == timers.end() ? nullptr : it->second;
    }
    void runPosted();
    void pass(bool wait);
    void tickExpired();
};

namespace {

class LoopTimer final : public Timer {
public:
    LoopTimer(std::shared_ptr<LinuxEventLoop::State> state, int interval)
        : state_(std::move(state)), interval_(std::max(interval, 0)), id_(state_->nextTimerId++) {
        state_->timers.emplace(id_, this);
    }
    ~LoopTimer() override { state_->timers.erase(id_); }
    LoopTimer(const LoopTimer &) = delete;
    LoopTimer &operator=(const LoopTimer &) = delete;

    void setEnabled(bool enabled) override {
        due_ = false;
        enabled_ = enabled;
        if (enabled)
            start();
        else
            armed_ = false;
    }
    bool enabled() const override { return enabled_; }
    void setInterval(int ms) override {
        interval_ = std::max(ms, 0);
        if (armed_)
            start();
    }
    int interval() const override { return interval_; }

    void start() {
        armed_ = true;
        deadline_ = SteadyClock::now() + std::chrono::milliseconds(interval_);
    }

    std::shared_ptr<LinuxEventLoop::State> state_;
    int interval_;
    std::uint64_t id_;
    bool enabled_ = false;
    bool armed_ = false; // counting down to deadline_
    bool due_ = false;   // the interval ran out; the tick comes in this pass
    SteadyClock::time_point deadline_{};
};

class TickScope {
public:
    explicit TickScope(int &ticks) : ticks_(ticks) { ++ticks_; }
    ~TickScope() { --ticks_; }
    TickScope(const TickScope &) = delete;
    TickScope &operator=(const TickScope &) = delete;

private:
    int &ticks_;
};

} // namespace

void LinuxEventLoop::State::runPosted() {
    std::deque<std::function<void()>> batch;
    {
        const std::lock_guard lock(postedMutex);
        batch.swap(posted);
    }
    for (auto &notice : batch)
        notice();
}

void LinuxEventLoop::State::tickExpired() {
    const auto now = SteadyClock::now();
    std::vector<std::pair<SteadyClock::time_point, std::uint64_t>> expired;
    // With the ticks a quit left waiting in the last pass.
    for (const auto &[id, t] : timers)
        if (t->due_ || (t->armed_ && t->deadline_ <= now))
            expired.emplace_back(t->deadline_, id);
    std::stable_sort(expired.begin(), expired.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    // All of them run out first, so that a tick that disables a timer due
    // after it in this pass takes that timer's tick away.
    for (const auto &e : expired) {
        LoopTimer *t = timer(e.second);
        t->armed_ = false;
        t->due_ = true;
    }
    for (const auto &e : expired) {
        LoopTimer *t = timer(e.second);
        if (!t || !t->due_)
            continue;
        t->due_ = false;
        {
            const TickScope inTick(ticksRunning);
            // A copy: the tick may destroy its timer.
            if (const std::function<void()> tick = t->onTimer)
                tick();
        }
        // A timer still enabled and not started again by its tick keeps its
        // period, counted from the end of this tick.
        t = timer(e.second);
        if (t && t->enabled_ && !t->armed_ && !t->due_)
            t->start();
        if (quitAsked)
            return;
    }
}

void LinuxEventLoop::State::pass(bool wait) {
    runPosted();
    if (quitAsked)
        return;

    bool postedWaiting = false;
    {
        const std::lock_guard lock(postedMutex);
        postedWaiting = !posted.empty();
    }
    std::vector<pollfd> fds;
    std::vector<int> ids;
    fds.push_back({wakeFd, POLLIN, 0});
    for (const auto &[id, w] : watches) {
        fds.push_back({w.fd, w.events, 0});
        ids.push_back(id);
    }
    timespec timeout{};
    timespec *limit = &timeout;
    if (wait && !postedWaiting) {
        std::optional<SteadyClock::time_point> nearest;
        for (const auto &[id, t] : timers)
            if ((t->armed_ || t->due_) && (!nearest || t->deadline_ < *nearest))
                nearest = t->deadline_;
        if (!nearest) {
            limit = nullptr;
        } else {
            const auto left =
                std::max(*nearest - SteadyClock::now(), SteadyClock::duration::zero());
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
            timeout.tv_sec = static_cast<time_t>(ns / 1000000000);
            timeout.tv_nsec = static_cast<long>(ns % 1000000000);
        }
    }
    const int ready = ppoll(fds.data(), fds.size(), limit, nullptr);
    if (ready < 0 && errno != EINTR) {
        std::fprintf(stderr, "tavrin: the event loop cannot wait: %s\n", std::strerror(errno));
        quitCode = 1;
        quitAsked = true;
        return;
    }
    if (ready > 0) {
        if (fds[0].revents & POLLIN) {
            std::uint64_t count;
            [[maybe_unused]] const ssize_t n = read(wakeFd, &count, sizeof count);
        }
        for (std::size_t i = 0; i < ids.size() && !quitAsked; ++i) {
            const short events = fds[i + 1].revents;
            if (events == 0)
                continue;
            const auto it = watches.find(ids[i]);
            if (it == watches.end())
                continue;
            if (events & POLLNVAL) {
                watches.erase(it);
                continue;
            }
            // A copy: the callback may end its own watch.
            if (const std::function<void()> onReady = it->second.onReady)
                onReady();
        }
    }
    if (!quitAsked)
        tickExpired();
}

LinuxEventLoop::LinuxEventLoop() : state_(std::make_shared<State>()) {
    state_->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (state_->wakeFd < 0)
        std::fprintf(stderr, "tavrin: the event loop has no wake-up descriptor: %s\n",
                     std::strerror(errno));
}

LinuxEventLoop::~LinuxEventLoop() {
    for (auto &[id, t] : state_->timers) {
        t->armed_ = false;
        t->due_ = false;
    }
    if (state_->wakeFd >= 0)
        close(state_->wakeFd);
    state_->wakeFd = -1;
}

int LinuxEventLoop::watch(int fd, std::function<void()> onReadable) {
    const int id = state_->nextWatchId++;
    state_->watches.emplace(id, State::Watch{fd, POLLIN, std::move(onReadable)});
    return id;
}

int LinuxEventLoop::watchWritable(int fd, std::function<void()> onWritable) {
    const int id = state_->nextWatchId++;
    state_->watches.emplace(id, State::Watch{fd, POLLOUT, std::move(onWritable)});
    return id;
}

void LinuxEventLoop::unwatch(int id) {
    state_->watches.erase(id);
}

std::unique_ptr<Timer> LinuxEventLoop::makeTimer(int interval) {
    return std::make_unique<LoopTimer>(state_, interval);
}

int LinuxEventLoop::run() {
    State &s = *state_;
    if (s.wakeFd < 0)
        return 1;
    while (!s.quitAsked)
        s.pass(true);
    s.quitAsked = false;
    return s.quitCode;
}

void LinuxEventLoop::quit(int code) {
    state_->quitCode = code;
    state_->quitAsked = true;
    state_->wake();
}

void LinuxEventLoop::processMessages() {
    if (state_->ticksRunning > 0)
        state_->runPosted();
    else if (state_->wakeFd >= 0)
        state_->pass(false);
}

void LinuxEventLoop::post(std::function<void()> notice) {
    if (!notice)
        return;
    {
        const std::lock_guard lock(state_->postedMutex);
        state_->posted.push_back(std::move(notice));
    }
    state_->wake();
}

} // namespace tavrin
