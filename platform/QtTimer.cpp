// The program's timer over QTimer.
#include "Timer.h"

#include <QTimer>

namespace tavrin {

namespace {

// Runs the Timer interface on a QTimer. It begins stopped, and setEnabled starts or stops it; each
// timeout calls whatever onTimer holds at that moment, or nothing when it is empty.
class QtTimer final : public Timer {
public:
    explicit QtTimer(int interval) {
        timer_.setInterval(interval);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (onTimer)
                onTimer();
        });
    }
    void setEnabled(bool enabled) override {
        // Starting a QTimer that already runs begins its interval anew.
        if (enabled)
            timer_.start();
        else
            timer_.stop();
    }
    bool enabled() const override { return timer_.isActive(); }
    void setInterval(int ms) override { timer_.setInterval(ms); }
    int interval() const override { return timer_.interval(); }

private:
    QTimer timer_;
};

} // namespace

std::unique_ptr<Timer> makeQtTimer(int interval) {
    return std::make_unique<QtTimer>(interval);
}

} // namespace tavrin
