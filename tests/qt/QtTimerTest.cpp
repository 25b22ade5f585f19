// The program's timer and message pump on Qt's real event loop, under both
// of Qt's loops on Linux: the plain Unix one the saver runs on and GLib's.
// Each case makes its own application with the loop of its parameter. Times
// are only checked from below (a tick never comes early), so a loaded
// machine can make a case slower but not fail it.
#include "QtTimer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace tavrin;

namespace {

enum class Loop { Unix, GLib };

class QtTimerTest : public ::testing::TestWithParam<Loop> {
protected:
    void SetUp() override {
        // Qt reads the variable when the application is made.
        if (GetParam() == Loop::Unix)
            qputenv("QT_NO_GLIB", "1");
        else
            qunsetenv("QT_NO_GLIB");
        app_ = std::make_unique<QCoreApplication>(argc_, argv_);
        qunsetenv("QT_NO_GLIB");
    }
    void TearDown() override { app_.reset(); }

    // Runs the event loop until `done` holds or `ms` have passed; false on
    // the timeout.
    static bool runUntil(const std::function<bool()> &done, int ms = 5000) {
        QElapsedTimer clock;
        clock.start();
        // Wakes the loop now and then, so that a case waiting for nothing
        // ends too.
        QTimer wake;
        wake.start(5);
        while (!done()) {
            if (clock.hasExpired(ms))
                return false;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        return true;
    }
    static void runFor(int ms) {
        QElapsedTimer clock;
        clock.start();
        runUntil([&] { return clock.hasExpired(ms); }, ms + 1000);
    }

private:
    int argc_ = 1;
    char name_[16] = "QtTimerTest";
    char *argv_[2] = {name_, nullptr};
    std::unique_ptr<QCoreApplication> app_;
};

// A pipe watched by the loop: a stand-in for input that waits.
class WatchedPipe {
public:
    explicit WatchedPipe(std::function<void()> onReadable) {
        EXPECT_EQ(pipe2(fds_, O_CLOEXEC | O_NONBLOCK), 0);
        notifier_ = std::make_unique<QSocketNotifier>(fds_[0], QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated,
                         [this, onReadable = std::move(onReadable)] {
                             char byte;
                             while (read(fds_[0], &byte, 1) > 0) {
                             }
                             onReadable();
                         });
    }
    ~WatchedPipe() {
        notifier_.reset();
        close(fds_[0]);
        close(fds_[1]);
    }
    WatchedPipe(const WatchedPipe &) = delete;
    WatchedPipe &operator=(const WatchedPipe &) = delete;
    void write() {
        const char byte = 1;
        EXPECT_EQ(::write(fds_[1], &byte, 1), 1);
    }

private:
    int fds_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
};

// An object that notes the events posted to it.
class PostedEvents : public QObject {
public:
    explicit PostedEvents(std::vector<std::string> &log) : log_(log) {}
    static constexpr auto Type = QEvent::Type(QEvent::User + 1);
    void post() { QCoreApplication::postEvent(this, new QEvent(Type)); }

protected:
    bool event(QEvent *e) override {
        if (e->type() != Type)
            return QObject::event(e);
        log_.emplace_back("posted");
        return true;
    }

private:
    std::vector<std::string> &log_;
};

// The display's rhythm: the tick stops the timer, works, and starts it
// again; the next tick comes no sooner than one interval after the end of
// this one's work, however long the work took, and ticks never pile up.
TEST_P(QtTimerTest, NextTickComesOneIntervalAfterTheTickEnds) {
    constexpr int interval = 20;
    const struct {
        const char *name;
        int workMs;
    } cases[] = {{"quick tick", 0}, {"tick longer than the interval", 3 * interval}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto timer = makeQtTimer(interval);
        QElapsedTimer clock;
        clock.start();
        std::vector<qint64> starts, ends;
        timer->onTimer = [&] {
            timer->setEnabled(false);
            starts.push_back(clock.nsecsElapsed());
            QThread::msleep(c.workMs);
            ends.push_back(clock.nsecsElapsed());
            if (starts.size() < 4)
                timer->setEnabled(true);
        };
        const qint64 enabledAt = clock.nsecsElapsed();
        timer->setEnabled(true);
        ASSERT_TRUE(runUntil([&] { return ends.size() == 4; }));
        runFor(3 * interval); // the last tick left the timer off: nothing follows
        ASSERT_EQ(starts.size(), 4u);
        EXPECT_GE(starts[0] - enabledAt, interval * 1000000LL);
        for (size_t i = 1; i < starts.size(); ++i)
            EXPECT_GE(starts[i] - ends[i - 1], interval * 1000000LL) << "tick " << i;
        EXPECT_FALSE(timer->enabled());
    }
}

// A timer that its tick leaves running keeps ticking, an interval apart.
TEST_P(QtTimerTest, TimerLeftRunningKeepsTicking) {
    constexpr int interval = 15;
    auto timer = makeQtTimer(interval);
    int ticks = 0;
    timer->onTimer = [&] { ++ticks; };
    QElapsedTimer clock;
    clock.start();
    timer->setEnabled(true);
    ASSERT_TRUE(runUntil([&] { return ticks == 3; }));
    EXPECT_GE(clock.elapsed(), 3 * interval);
    EXPECT_TRUE(timer->enabled());
    timer->setEnabled(false);
    runFor(3 * interval);
    EXPECT_EQ(ticks, 3);
}

// Stopping ends the ticks, also when the interval has already run out and
// the tick waits to be delivered; starting again then begins a fresh
// interval instead of delivering the old tick.
TEST_P(QtTimerTest, DisablingEndsTicksAlsoOnceTheIntervalRanOut) {
    constexpr int interval = 10;
    const struct {
        const char *name;
        bool enableAgain;
    } cases[] = {{"disabled", false}, {"disabled and enabled again", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto timer = makeQtTimer(interval);
        QElapsedTimer clock;
        clock.start();
        std::vector<qint64> ticks;
        timer->onTimer = [&] {
            ticks.push_back(clock.nsecsElapsed());
            timer->setEnabled(false);
        };
        qint64 switchedAt = 0;
        // Qt's own timer, due with ours in the same pass of the loop and
        // handled after ours has run out.
        QTimer other;
        other.setSingleShot(true);
        other.setTimerType(Qt::PreciseTimer);
        QObject::connect(&other, &QTimer::timeout, [&] {
            EXPECT_TRUE(timer->enabled());
            timer->setEnabled(false);
            if (c.enableAgain)
                timer->setEnabled(true);
            switchedAt = clock.nsecsElapsed();
        });
        timer->setEnabled(true);
        other.start(interval);
        QThread::msleep(3UL * interval); // both are overdue when the loop runs
        runFor(6 * interval);
        if (c.enableAgain) {
            ASSERT_EQ(ticks.size(), 1u);
            EXPECT_GE(ticks[0] - switchedAt, interval * 1000000LL);
        } else {
            EXPECT_TRUE(ticks.empty());
        }
        EXPECT_FALSE(timer->enabled());
    }
}

// What waits when the interval runs out is handled before the tick's work:
// input the loop watches before the tick starts, and the events posted
// meanwhile when the tick's pump runs.
TEST_P(QtTimerTest, WaitingMessagesAreHandledBeforeTheTicksWork) {
    constexpr int interval = 10;
    std::vector<std::string> log;
    PostedEvents posted(log);
    WatchedPipe input([&] {
        log.emplace_back("input");
        posted.post();
    });
    auto timer = makeQtTimer(interval);
    timer->onTimer = [&] {
        timer->setEnabled(false);
        log.emplace_back("tick");
        processWaitingMessages();
        log.emplace_back("work");
    };
    timer->setEnabled(true);
    input.write();
    QThread::msleep(3UL * interval); // the input waits when the interval runs out
    ASSERT_TRUE(runUntil([&] { return log.size() == 4; }));
    EXPECT_EQ(log, (std::vector<std::string>{"input", "tick", "posted", "work"}));
}

// Outside a tick the pump is one pass of the loop that does not wait: it
// handles watched input and posted events that wait, and returns when there
// are none.
TEST_P(QtTimerTest, PumpOutsideATickRunsOnePassOfTheLoop) {
    std::vector<std::string> log;
    PostedEvents posted(log);
    WatchedPipe input([&] { log.emplace_back("input"); });
    processWaitingMessages(); // nothing waits: returns at once
    EXPECT_TRUE(log.empty());
    input.write();
    posted.post();
    QElapsedTimer clock;
    clock.start();
    while (log.size() < 2 && !clock.hasExpired(5000))
        processWaitingMessages();
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (std::vector<std::string>{"input", "posted"}));
}

INSTANTIATE_TEST_SUITE_P(Loops, QtTimerTest, ::testing::Values(Loop::Unix, Loop::GLib),
                         [](const ::testing::TestParamInfo<Loop> &info) {
                             return info.param == Loop::Unix ? "Unix" : "GLib";
                         });

} // namespace
