// The program's timer over Qt's event loop: a QBasicTimer started afresh at
// every enable, whose expiry becomes a tick at the start of the loop's next
// pass.
//
// Why the tick waits for the next pass: Qt's Unix loop runs the timers that
// are due between its poll of the watched files and its handling of the
// window system's events. A tick run right there would have to run the loop
// once more to handle the input waiting beside it, a second poll of every
// watched file in every tick. At the start of the next pass that input has
// been handled already, and what can still wait is only the events posted
// since, which are sent without a system call (processWaitingMessages).
#include "QtTimer.h"

#include <QAbstractEventDispatcher>
#include <QBasicTimer>
#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QTimerEvent>

namespace tavrin {

namespace {

// Ticks being delivered at the start of a loop pass, nested or not.
int g_passStartTicks = 0;

class PassStartTick {
public:
    PassStartTick() { ++g_passStartTicks; }
    ~PassStartTick() { --g_passStartTicks; }
    PassStartTick(const PassStartTick &) = delete;
    PassStartTick &operator=(const PassStartTick &) = delete;
};

class QtTimer final : public QObject, public Timer {
public:
    explicit QtTimer(int interval) : interval_(interval) {}

    void setEnabled(bool enabled) override {
        due_ = false;
        enabled_ = enabled;
        if (enabled)
            start();
        else
            timer_.stop();
    }
    bool enabled() const override { return enabled_; }
    void setInterval(int ms) override {
        interval_ = ms;
        if (timer_.isActive())
            start();
    }
    int interval() const override { return interval_; }

protected:
    void timerEvent(QTimerEvent *e) override {
        if (e->timerId() != timer_.timerId()) {
            QObject::timerEvent(e);
            return;
        }
        // One expiry, one tick: the timer runs again only when the tick is
        // over, so ticks never pile up behind a slow one.
        timer_.stop();
        due_ = true;
    }

private:
    void start() {
        if (!awake_)
            if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
                awake_ = connect(dispatcher, &QAbstractEventDispatcher::awake, this,
                                 [this] { deliver(); });
        timer_.start(interval_, Qt::PreciseTimer, this);
    }

    void deliver() {
        if (!due_)
            return;
        due_ = false;
        const QPointer<QtTimer> alive(this);
        {
            const PassStartTick inTick;
            if (onTimer)
                onTimer();
        }
        // A timer still enabled and not started again by its tick keeps its
        // period, counted from the end of this tick.
        if (alive && enabled_ && !timer_.isActive() && !due_)
            start();
    }

    int interval_;
    bool enabled_ = false;
    bool due_ = false; // the interval ran out; the tick waits for the next pass
    QBasicTimer timer_;
    QMetaObject::Connection awake_;
};

} // namespace

std::unique_ptr<Timer> makeQtTimer(int interval) {
    return std::make_unique<QtTimer>(interval);
}

void processWaitingMessages() {
    if (g_passStartTicks > 0)
        QCoreApplication::sendPostedEvents();
    else
        QCoreApplication::processEvents();
}

} // namespace tavrin
