// The program's surroundings of the X11 window: the X server's windows and
// monitors, the desktop's scale and the event loop's timers.
#pragma once

#include "X11SaverWindow.h"

#include <string>

namespace tavrin {

class X11Display;

// Device pixels per logical pixel of the user's desktop. `xftDpi` is the X
// resources' Xft.dpi (as xrdb sets it; empty when unset), the others the
// environment's QT_SCALE_FACTOR and GDK_SCALE (null when unset). Xft.dpi / 96
// when it is set, else GDK_SCALE (a whole number); QT_SCALE_FACTOR, when
// set, multiplies either, as it does for Qt's programs. Values that are not
// positive numbers count as unset; 1 when nothing is set.
double DesktopScale(const std::string &xftDpi, const char *qtScaleFactor, const char *gdkScale);

// The scale of `display`'s desktop from its resources and the environment.
double DesktopScale(X11Display &display);

class SystemX11WindowHost final : public X11WindowHost {
public:
    SystemX11WindowHost(X11Display &display, OsServices &os, TimerFactory timers)
        : display_(display), os_(os), timers_(std::move(timers)) {}
    OsServices &os() override { return os_; }
    std::optional<Size> parentSize(std::int32_t window) override;
    ScreenLayout screens() override;
    double scale() override;
    std::unique_ptr<Timer> makeTimer(int interval) override { return timers_(interval); }

private:
    X11Display &display_;
    OsServices &os_;
    TimerFactory timers_;
};

} // namespace tavrin
