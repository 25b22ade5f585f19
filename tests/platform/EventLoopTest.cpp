// The program's own event loop with real short intervals: the timer's rhythm
// (the cases the program's Qt timer is held to), the watched descriptors,
// the notices posted from other threads and the ways a run ends. Only order
// and counts are checked, never times; every run has a time-out timer that
// ends it with a code of its own, so a missing event fails instead of hanging.
#include "LinuxEventLoop.h"
#include "TerminationSignal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace tavrin;

namespace {

constexpr int TimedOut = -99;

using Log = std::vector<std::string>;

class EventLoopTest : public ::testing::Test {
protected:
    // Runs the loop until a callback quits it; TimedOut after 5 s.
    int run() {
        auto limit = loop_.makeTimer(5000);
        limit->onTimer = [this] { loop_.quit(TimedOut); };
        limit->setEnabled(true);
        return loop_.run();
    }
    // Quits the loop `ms` after now, to see that nothing more comes.
    std::unique_ptr<Timer> quitAfter(int ms, int code = 0) {
        auto t = loop_.makeTimer(ms);
        t->onTimer = [this, code] { loop_.quit(code); };
        t->setEnabled(true);
        return t;
    }

    LinuxEventLoop loop_;
};

class Pipe {
public:
    Pipe() { EXPECT_EQ(pipe2(fds_, O_CLOEXEC | O_NONBLOCK), 0); }
    ~Pipe() {
        for (const int fd : fds_)
            if (fd >= 0)
                close(fd);
    }
    Pipe(const Pipe &) = delete;
    Pipe &operator=(const Pipe &) = delete;
    int readEnd() const { return fds_[0]; }
    void write() {
        const char byte = 1;
        EXPECT_EQ(::write(fds_[1], &byte, 1), 1);
    }
    void closeWriteEnd() {
        close(fds_[1]);
        fds_[1] = -1;
    }
    // The bytes waiting; 0 at the end, -1 when none wait yet.
    int drain() {
        char bytes[64];
        int total = -1;
        ssize_t n;
        while ((n = read(fds_[0], bytes, sizeof bytes)) >= 0) {
            total = std::max(total, 0) + int(n);
            if (n == 0)
                break;
        }
        return total;
    }

private:
    int fds_[2] = {-1, -1};
};

// The next tick comes one interval after the end of the tick's work, both
// when the tick stops the timer and starts it again at its end (the
// display's tick) and when it leaves it running. A probe timer of a quarter
// interval, started as each tick ends, must tick before the next one: a
// timer counting from the tick's start would be overdue after a long tick
// and come first. After the last tick leaves the timer off nothing follows.
TEST_F(EventLoopTest, NextTickComesOneIntervalAfterTheTickEnds) {
    constexpr int interval = 20;
    const struct {
        const char *name;
        bool restartsItself;
        int workMs;
    } cases[] = {{"quick tick, restarted at its end", true, 0},
                 {"long tick, restarted at its end", true, 3 * interval},
                 {"quick tick, left running", false, 0},
                 {"long tick, left running", false, 3 * interval}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Log log;
        auto timer = loop_.makeTimer(interval);
        auto probe = loop_.makeTimer(interval / 4);
        std::unique_ptr<Timer> end;
        probe->onTimer = [&] {
            probe->setEnabled(false);
            log.emplace_back("probe");
        };
        int ticks = 0;
        timer->onTimer = [&] {
            if (c.restartsItself)
                timer->setEnabled(false);
            log.emplace_back("tick");
            std::this_thread::sleep_for(std::chrono::milliseconds(c.workMs));
            if (++ticks == 4) {
                timer->setEnabled(false);
                end = quitAfter(3 * interval);
                return;
            }
            if (c.restartsItself)
                timer->setEnabled(true);
            probe->setEnabled(true);
        };
        timer->setEnabled(true);
        ASSERT_EQ(run(), 0);
        EXPECT_EQ(log, (Log{"tick", "probe", "tick", "probe", "tick", "probe", "tick"}));
        EXPECT_FALSE(timer->enabled());
    }
}

// Disabling ends the ticks also when the interval has already run out and
// the tick waits in the same pass (another timer, due just before, disables
// it); enabling again then starts a fresh interval instead of delivering the
// old tick: the tick comes after a probe started with a shorter interval.
TEST_F(EventLoopTest, DisablingEndsTicksAlsoOnceTheIntervalRanOut) {
    constexpr int interval = 10;
    const struct {
        const char *name;
        bool enableAgain;
        Log expected;
    } cases[] = {{"disabled", false, {"other", "probe"}},
                 {"disabled and enabled again", true, {"other", "probe", "ours"}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Log log;
        auto other = loop_.makeTimer(interval);
        auto ours = loop_.makeTimer(interval);
        auto probe = loop_.makeTimer(interval / 5);
        probe->onTimer = [&] {
            probe->setEnabled(false);
            log.emplace_back("probe");
        };
        ours->onTimer = [&] {
            ours->setEnabled(false);
            log.emplace_back("ours");
        };
        other->onTimer = [&] {
            other->setEnabled(false);
            log.emplace_back("other");
            EXPECT_TRUE(ours->enabled());
            ours->setEnabled(false);
            if (c.enableAgain)
                ours->setEnabled(true);
            probe->setEnabled(true);
        };
        other->setEnabled(true);
        ours->setEnabled(true);
        // Both are overdue when the loop runs.
        std::this_thread::sleep_for(std::chrono::milliseconds(3 * interval));
        const auto end = quitAfter(6 * interval);
        ASSERT_EQ(run(), 0);
        EXPECT_EQ(log, c.expected);
        EXPECT_EQ(ours->enabled(), false);
    }
}

// What waits when the interval runs out is handled before the tick's work:
// the input before the tick starts, and the notices that input posted when
// the tick's pump runs, before the tick goes on.
TEST_F(EventLoopTest, WaitingMessagesAreHandledBeforeTheTicksWork) {
    constexpr int interval = 10;
    Log log;
    Pipe input;
    loop_.watch(input.readEnd(), [&] {
        input.drain();
        log.emplace_back("input");
        loop_.post([&] { log.emplace_back("posted"); });
    });
    auto timer = loop_.makeTimer(interval);
    timer->onTimer = [&] {
        timer->setEnabled(false);
        log.emplace_back("tick");
        loop_.processMessages();
        log.emplace_back("work");
        loop_.quit(0);
    };
    timer->setEnabled(true);
    input.write();
    std::this_thread::sleep_for(std::chrono::milliseconds(3 * interval));
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(log, (Log{"input", "tick", "posted", "work"}));
}

// Outside a tick the pump is one pass that does not wait: with nothing
// waiting it returns; else it runs the waiting notices and the input.
TEST_F(EventLoopTest, PumpOutsideATickRunsOnePassOfTheLoop) {
    Log log;
    Pipe input;
    loop_.watch(input.readEnd(), [&] {
        input.drain();
        log.emplace_back("input");
    });
    auto later = loop_.makeTimer(60000);
    later->onTimer = [&] { log.emplace_back("tick"); };
    later->setEnabled(true);
    loop_.processMessages();
    EXPECT_TRUE(log.empty());
    input.write();
    loop_.post([&] { log.emplace_back("posted"); });
    loop_.processMessages();
    EXPECT_EQ(log, (Log{"posted", "input"}));
}

// Notices run on the loop's thread in the order posted, never inside the
// post; those from another thread wake a loop that waits for nothing else.
TEST_F(EventLoopTest, NoticesRunOnTheLoopsThreadInTheOrderPosted) {
    constexpr int count = 200;
    std::vector<int> order;
    std::vector<bool> onLoopThread;
    const auto loopThread = std::this_thread::get_id();
    const auto note = [&](int n) {
        return [&, n] {
            order.push_back(n);
            onLoopThread.push_back(std::this_thread::get_id() == loopThread);
            if (n == count)
                loop_.quit(0);
        };
    };
    loop_.post(note(0));
    EXPECT_TRUE(order.empty()) << "a notice never runs inside its post";
    std::thread other;
    loop_.post([&] {
        other = std::thread([&] {
            // The loop is asleep in its wait by now, or soon.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            for (int n = 1; n <= count; ++n)
                loop_.post(note(n));
        });
    });
    const int code = run();
    other.join();
    ASSERT_EQ(code, 0) << "the notices never came";
    std::vector<int> expected(count + 1);
    for (int n = 0; n <= count; ++n)
        expected[std::size_t(n)] = n;
    EXPECT_EQ(order, expected);
    EXPECT_EQ(onLoopThread, std::vector<bool>(count + 1, true));
}

// A watched descriptor's callback runs when it can be read, and at its end
// so that the owner sees it; an ended watch never runs again, also when its
// input waits in the same pass; callbacks may end their own watch and ticks
// may destroy their timer.
TEST_F(EventLoopTest, WatchesReportInputAndTheirEnd) {
    Pipe a;
    Pipe b;
    Pipe c;
    Log log;
    int bWatch = 0;
    int cWatch = 0;
    const int aWatch = loop_.watch(a.readEnd(), [&] {
        const int n = a.drain();
        log.push_back("a:" + std::to_string(n));
        if (n == 0) {
            loop_.unwatch(aWatch);
            loop_.unwatch(bWatch); // its input waits in this pass too
        }
    });
    bWatch = loop_.watch(b.readEnd(), [&] { log.push_back("b:" + std::to_string(b.drain())); });
    cWatch = loop_.watch(c.readEnd(), [&] {
        log.push_back("c:" + std::to_string(c.drain()));
        loop_.unwatch(cWatch);
    });
    a.write();
    a.write();
    loop_.processMessages();
    ASSERT_EQ(log, (Log{"a:2"}));
    a.closeWriteEnd();
    b.write();
    c.write();
    auto doomed = loop_.makeTimer(1);
    doomed->onTimer = [&] {
        log.emplace_back("tick");
        doomed.reset();
        loop_.quit(0);
    };
    doomed->setEnabled(true);
    ASSERT_EQ(run(), 0);
    c.write();
    loop_.processMessages();
    EXPECT_EQ(log, (Log{"a:2", "a:0", "c:1", "tick"}));
    EXPECT_EQ(doomed, nullptr);
}

// A write watch runs while its descriptor takes more output and not while
// it is full: a socket filled to EAGAIN is not reported until the peer
// reads, then it is on every pass until the watch ends.
TEST_F(EventLoopTest, WriteWatchRunsOnceTheDescriptorTakesOutputAgain) {
    int fds[2] = {-1, -1};
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds), 0);
    const std::vector<char> chunk(4096, 'x');
    while (write(fds[0], chunk.data(), chunk.size()) > 0) {
    }
    ASSERT_EQ(errno, EAGAIN);
    int writable = 0;
    const int id = loop_.watchWritable(fds[0], [&] { ++writable; });
    loop_.processMessages();
    EXPECT_EQ(writable, 0) << "a full socket is not writable";
    std::vector<char> sink(1 << 16);
    while (read(fds[1], sink.data(), sink.size()) > 0) {
    }
    loop_.processMessages();
    loop_.processMessages();
    EXPECT_EQ(writable, 2) << "reported on every pass while it takes output";
    loop_.unwatch(id);
    loop_.processMessages();
    EXPECT_EQ(writable, 2) << "an ended write watch never runs again";
    close(fds[0]);
    close(fds[1]);
}

// A run ends with the code of its quit: from a notice, from another thread,
// from SIGTERM through the termination pipe; a quit asked before the run
// makes it return at once, and the next run runs again.
TEST_F(EventLoopTest, RunReturnsTheCodeOfItsQuit) {
    const auto raiseTerm = [] { std::raise(SIGTERM); };
    {
        SCOPED_TRACE("from a notice");
        loop_.post([&] { loop_.quit(7); });
        EXPECT_EQ(run(), 7);
    }
    {
        SCOPED_TRACE("from another thread");
        std::thread other([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            loop_.quit(5);
        });
        EXPECT_EQ(run(), 5);
        other.join();
    }
    {
        SCOPED_TRACE("before the run, then a run again");
        loop_.quit(4);
        EXPECT_EQ(loop_.run(), 4);
        const auto end = quitAfter(10, 2);
        EXPECT_EQ(run(), 2);
    }
    {
        SCOPED_TRACE("SIGTERM");
        TerminationSignal term;
        ASSERT_GE(term.fd(), 0);
        term.quitWhenReceived(loop_, 3);
        EXPECT_FALSE(term.received());
        loop_.post(raiseTerm);
        EXPECT_EQ(run(), 3);
        EXPECT_TRUE(term.received());
        EXPECT_TRUE(term.received()) << "it stays received once read";
    }
    struct sigaction now {};
    sigaction(SIGTERM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL) << "the handler goes with its watch";
}

// With a deadline the handler also arms alarm(2): a process whose loop never
// reads the pipe ends by SIGALRM.
TEST(TerminationSignalTest, DeadlineEndsAProcessWhoseLoopNeverComes) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TerminationSignal term(1);
        std::raise(SIGTERM);
        for (int i = 0; i < 50; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::_Exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGALRM);
}

} // namespace
