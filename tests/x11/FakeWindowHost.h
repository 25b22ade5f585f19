// The X11 window's host for tests: the test's OS services, and preview
// hosts, monitors and the scale as the test sets them; timers that tick
// only by hand.
#pragma once

#include "X11SaverWindow.h"
#include "platform/FakeTimer.h"

#include <map>

namespace tavrin::test {

class FakeWindowHost final : public X11WindowHost {
public:
    explicit FakeWindowHost(OsServices &os) : os_(os) {}

    OsServices &os() override { return os_; }
    std::optional<Size> parentSize(std::int32_t window) override {
        const auto it = parents.find(window);
        if (it == parents.end())
            return std::nullopt;
        return it->second;
    }
    ScreenLayout screens() override { return layout; }
    double scale() override { return ratio; }
    std::unique_ptr<Timer> makeTimer(int) override { return std::make_unique<FakeTimer>(); }

    // Preview host windows by id, in device pixels.
    std::map<std::int32_t, Size> parents;
    ScreenLayout layout{Rect{0, 0, 320, 240}, {}};
    double ratio = 1.0;

private:
    OsServices &os_;
};

} // namespace tavrin::test
