// The X11 window's host for tests: the test's OS services, and preview
// hosts, monitors and the device pixel ratio as the test sets them.
#pragma once

#include "X11SaverWindow.h"

#include <QHash>

namespace tavrin::test {

class FakeWindowHost final : public X11WindowHost {
public:
    explicit FakeWindowHost(OsServices &os) : os_(os) {}

    OsServices &os() override { return os_; }
    std::optional<QSize> parentSize(qint32 window) override {
        if (!parents.contains(window))
            return std::nullopt;
        return parents.value(window);
    }
    ScreenLayout screens() override { return layout; }
    std::optional<qreal> devicePixelRatio() override { return ratio; }

    // Preview host windows by id, in device pixels.
    QHash<qint32, QSize> parents;
    ScreenLayout layout{Rect{0, 0, 320, 240}, {}};
    std::optional<qreal> ratio;

private:
    OsServices &os_;
};

} // namespace tavrin::test
