// The program's own Qt services for the saver host of the X11 window's tests:
// Qt's message pump (a tick handles the window's events, as in a run) and
// date formats, the text drawing of the saver's runs, and the real player over Qt's loop when the
// test records no player. They replace the core fakes of the host they are
// given and must outlive the saver on it.
#pragma once

#include "FcftTextRasterizer.h"
#include "MediaPlayer.h"
#include "QtDateTimeFormat.h"
#include "QtTimer.h"
#include "QtUiThread.h"
#include "saver/FakeSaverHost.h"

namespace tavrin::test {

class QtSaverServices {
public:
    explicit QtSaverServices(FakeSaverHost &host) {
        host.messagePump = &pump_;
        host.textRasterizer = &rasterizer_;
        host.dateTimeFormat = &dateTime_;
        host.makeRealPlayer = [this] {
            return makeMediaPlayer(PlayerLoop{uiThread_, makeQtTimer}, {TAVRIN_SOUND_MODULE});
        };
    }
    QtSaverServices(const QtSaverServices &) = delete;
    QtSaverServices &operator=(const QtSaverServices &) = delete;

private:
    QtMessagePump pump_;
    QtUiThread uiThread_;
    QtDateTimeFormat dateTime_;
    FcftTextRasterizer rasterizer_;
};

} // namespace tavrin::test
