// A Timer fake driven by hand: it keeps its state in plain fields the test can
// read, records every switch on or off in order, and ticks only when the test
// calls fire(), which fails the test if the timer is disabled at that moment.
#pragma once

#include "Timer.h"

#include <gtest/gtest.h>

#include <vector>

namespace tavrin::test {

class FakeTimer : public Timer {
public:
    void setEnabled(bool enabled) override {
        on = enabled;
        switches.push_back(enabled);
    }
    bool enabled() const override { return on; }
    void setInterval(int interval) override { ms = interval; }
    int interval() const override { return ms; }

    // One tick, as the real timer would deliver it: only while enabled.
    void fire() {
        ASSERT_TRUE(on) << "the timer fired while disabled";
        onTimer();
    }

    bool on = false;
    int ms = 0;
    std::vector<bool> switches; // every setEnabled argument, in order
};

} // namespace tavrin::test
