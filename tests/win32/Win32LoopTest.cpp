// The Windows message loop under the system's own timers and messages: the
// display timer's rhythm, disabling and destroying a timer whose tick is
// already due, timers side by side, notices posted from other threads, the
// pump and the ways a run ends. Only order and counts are checked, never
// times; every run has a time-out timer that ends it with a code of its own,
// so a missing tick fails instead of hanging.
#include "Win32Loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace tavrin;

namespace {

constexpr int TimedOut = -99;

using Log = std::vector<std::string>;

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

class Win32LoopTest : public ::testing::Test {
protected:
    // What a test leaves in the thread's queue (a quit above all) would reach
    // the next test's loop, which runs on the same thread.
    void TearDown() override {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    // Runs the loop until a callback quits it; TimedOut after 5 s.
    int run() {
        auto limit = loop_.makeTimer(5000);
        limit->onTimer = [] { Win32Loop::quit(TimedOut); };
        limit->setEnabled(true);
        return loop_.run();
    }
    // Quits the loop `ms` after now, to see that nothing more comes.
    std::unique_ptr<Timer> quitAfter(int ms, int code = 0) {
        auto t = loop_.makeTimer(ms);
        t->onTimer = [code] { Win32Loop::quit(code); };
        t->setEnabled(true);
        return t;
    }

    Win32Loop loop_{L"Win32LoopTest"};
};

// The display's tick stops its timer, pumps, works and starts the timer
// again at its end: the next tick comes one interval after that end. A
// probe timer of a quarter interval, started as each tick ends, must tick
// before the next one: a tick still counting from this tick's start would be
// overdue after a long tick and come first, and one due while the timer was
// off must not be delivered by the pump. After the last tick leaves the
// timer off nothing follows.
TEST_F(Win32LoopTest, NextTickComesOneIntervalAfterTheTickEnds) {
    constexpr int interval = 40;
    const struct {
        const char *name;
        int workBeforePump;
        int workAfterPump;
    } cases[] = {{"quick tick", 0, 0},
                 {"long work after the pump", 0, 3 * interval},
                 {"long work before the pump", 3 * interval, 0}};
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
            timer->setEnabled(false);
            log.emplace_back("tick");
            sleepMs(c.workBeforePump);
            loop_.processMessages();
            sleepMs(c.workAfterPump);
            if (++ticks == 4) {
                end = quitAfter(3 * interval);
                return;
            }
            timer->setEnabled(true);
            probe->setEnabled(true);
        };
        timer->setEnabled(true);
        ASSERT_EQ(run(), 0);
        EXPECT_EQ(log, (Log{"tick", "probe", "tick", "probe", "tick", "probe", "tick"}));
        EXPECT_FALSE(timer->enabled());
    }
}

// A timer disabled or destroyed when its interval has already run out and
// its tick waits (another timer, due before it, does it) delivers nothing;
// enabled again it starts a fresh interval instead of delivering the old
// tick: the tick comes after a probe started with a shorter interval, once.
// Enabled again only after the old tick came and went, it ticks all the same.
TEST_F(Win32LoopTest, DisablingEndsTicksAlsoOnceTheIntervalRanOut) {
    constexpr int interval = 40;
    enum class Then { Disable, DisableAndEnable, DisableAndEnableLater, Destroy };
    const struct {
        const char *name;
        Then then;
        Log expected;
    } cases[] = {{"disabled", Then::Disable, {"other", "probe"}},
                 {"disabled and enabled again", Then::DisableAndEnable, {"other", "probe", "ours"}},
                 {"disabled, enabled after its old tick",
                  Then::DisableAndEnableLater,
                  {"other", "probe", "ours"}},
                 {"destroyed", Then::Destroy, {"other", "probe"}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Log log;
        auto other = loop_.makeTimer(interval / 4);
        auto ours = loop_.makeTimer(interval / 2);
        auto probe = loop_.makeTimer(interval / 4);
        probe->onTimer = [&] {
            probe->setEnabled(false);
            log.emplace_back("probe");
            if (c.then == Then::DisableAndEnableLater)
                ours->setEnabled(true);
        };
        ours->onTimer = [&] {
            ours->setEnabled(false);
            log.emplace_back("ours");
        };
        other->onTimer = [&] {
            other->setEnabled(false);
            log.emplace_back("other");
            if (c.then == Then::Destroy) {
                ours.reset();
            } else {
                ours->setEnabled(false);
                if (c.then == Then::DisableAndEnable)
                    ours->setEnabled(true);
            }
            probe->setEnabled(true);
        };
        other->setEnabled(true);
        ours->setEnabled(true);
        // Both are overdue when the loop runs, the other one first.
        sleepMs(3 * interval);
        const auto end = quitAfter(3 * interval);
        ASSERT_EQ(run(), 0);
        EXPECT_EQ(log, c.expected);
    }
}

// Timers side by side keep their own intervals and states: one that stops
// itself after its first tick (and is given a new interval while off, which
// leaves it off) does not stop the other, nor does one that is destroyed; a
// timer made afterwards ticks as its own.
TEST_F(Win32LoopTest, TimersAreIndependent) {
    Log log;
    auto once = loop_.makeTimer(10);
    auto doomed = loop_.makeTimer(10);
    auto steady = loop_.makeTimer(30);
    std::unique_ptr<Timer> later;
    once->onTimer = [&] {
        once->setEnabled(false);
        once->setInterval(10);
        log.emplace_back("once");
    };
    doomed->onTimer = [&] {
        log.emplace_back("doomed");
        doomed.reset();
    };
    int steadyTicks = 0;
    steady->onTimer = [&] {
        log.emplace_back("steady");
        if (++steadyTicks == 3) {
            steady->setEnabled(false);
            later = loop_.makeTimer(10);
            later->onTimer = [&] {
                log.emplace_back("later");
                Win32Loop::quit(0);
            };
            later->setEnabled(true);
        }
    };
    once->setEnabled(true);
    doomed->setEnabled(true);
    steady->setEnabled(true);
    ASSERT_EQ(run(), 0);
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (Log{"doomed", "later", "once", "steady", "steady", "steady"}));
    EXPECT_FALSE(once->enabled());
    EXPECT_FALSE(steady->enabled());
    EXPECT_EQ(steady->interval(), 30);
}

// What waits when a tick comes is handled before the tick's work: the
// notices posted before it first, and those another thread posted while
// the tick began when the tick's pump runs.
TEST_F(Win32LoopTest, WaitingMessagesAreHandledBeforeTheTicksWork) {
    constexpr int interval = 10;
    Log log;
    auto timer = loop_.makeTimer(interval);
    timer->onTimer = [&] {
        timer->setEnabled(false);
        log.emplace_back("tick");
        std::thread([&] { loop_.post([&] { log.emplace_back("posted"); }); }).join();
        loop_.processMessages();
        log.emplace_back("work");
        Win32Loop::quit(0);
    };
    timer->setEnabled(true);
    loop_.post([&] { log.emplace_back("notice"); });
    sleepMs(3 * interval);
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(log, (Log{"notice", "tick", "posted", "work"}));
}

// Outside a tick the pump runs what waits and returns without waiting for
// more; a quit met on the way is left for run(), which returns at once with
// its code, and the pump returns again while it waits.
TEST_F(Win32LoopTest, PumpRunsWhatWaitsAndLeavesAQuitForRun) {
    Log log;
    auto later = loop_.makeTimer(60000);
    later->onTimer = [&] { log.emplace_back("tick"); };
    later->setEnabled(true);
    loop_.processMessages();
    EXPECT_TRUE(log.empty());
    loop_.post([&] { log.emplace_back("first"); });
    Win32Loop::quit(3);
    loop_.post([&] { log.emplace_back("second"); });
    loop_.processMessages();
    EXPECT_EQ(log, (Log{"first", "second"}));
    loop_.processMessages();
    EXPECT_EQ(run(), 3);
    EXPECT_EQ(log, (Log{"first", "second"}));
}

// Notices run on the loop's thread in the order posted, never inside the
// post; those from another thread wake a loop that waits for nothing else.
TEST_F(Win32LoopTest, NoticesRunOnTheLoopsThreadInTheOrderPosted) {
    constexpr int count = 200;
    std::vector<int> order;
    std::vector<bool> onLoopThread;
    const auto loopThread = std::this_thread::get_id();
    const auto note = [&](int n) {
        return [&, n] {
            order.push_back(n);
            onLoopThread.push_back(std::this_thread::get_id() == loopThread);
            if (n == count)
                Win32Loop::quit(0);
        };
    };
    loop_.post(note(0));
    EXPECT_TRUE(order.empty()) << "a notice never runs inside its post";
    std::thread other;
    loop_.post([&] {
        other = std::thread([&] {
            // The loop is asleep in its wait by now, or soon.
            sleepMs(20);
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

// A run ends with the code of its quit: from a notice, from a tick, from
// another thread through a notice; a quit asked before the run makes it
// return at once, and the next run runs again.
TEST_F(Win32LoopTest, RunReturnsTheCodeOfItsQuit) {
    {
        SCOPED_TRACE("from a notice");
        loop_.post([] { Win32Loop::quit(7); });
        EXPECT_EQ(run(), 7);
    }
    {
        SCOPED_TRACE("from a tick");
        const auto end = quitAfter(10, 6);
        EXPECT_EQ(run(), 6);
    }
    {
        SCOPED_TRACE("from another thread");
        std::thread other([&] {
            sleepMs(20);
            loop_.post([] { Win32Loop::quit(5); });
        });
        EXPECT_EQ(run(), 5);
        other.join();
    }
    {
        SCOPED_TRACE("before the run, then a run again");
        Win32Loop::quit(4);
        EXPECT_EQ(loop_.run(), 4);
        const auto end = quitAfter(10, 2);
        EXPECT_EQ(run(), 2);
    }
}

} // namespace
