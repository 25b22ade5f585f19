// The program's OS services: the plain Linux answers, with the pointer's
// place and the bell of the X server once an X11 saver run has connected to
// it. A Wayland run has neither: the pointer is not read there and no bell
// rings. The settings dialog's module has OS services of its own, Qt's.
#pragma once

#include "LinuxOsServices.h"

namespace tavrin {

class X11Display;

class EntryOsServices final : public LinuxOsServices {
public:
    static EntryOsServices &instance();
    // From now on the pointer and the bell are `display`'s (null: none
    // again); the display must outlive that.
    void useX11(X11Display *display) { x11_ = display; }

    bool getCursorPos(CursorPoint &pt) override;
    void messageBeep() override;

private:
    X11Display *x11_ = nullptr;
};

} // namespace tavrin
