// The program's OS services: the plain Linux answers, with the pointer's
// place and the bell of the X server once an X11 saver run has connected to
// it (no Qt is started for that run), and otherwise Qt's (QtOsServices), for
// the settings dialog and the Wayland run.
#pragma once

#include "LinuxOsServices.h"

namespace tavrin {

class X11Display;

class EntryOsServices final : public LinuxOsServices {
public:
    static EntryOsServices &instance();
    // From now on the pointer and the bell are `display`'s (null: Qt's
    // again); the display must outlive that.
    void useX11(X11Display *display) { x11_ = display; }

    bool getCursorPos(CursorPoint &pt) override;
    void showCursor(bool show) override;
    void messageBeep() override;
    bool openDocument(const std::u16string &url) override;

private:
    X11Display *x11_ = nullptr;
};

} // namespace tavrin
