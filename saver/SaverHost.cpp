// The program's saver host.
#include "SaverHost.h"

#include "DisplayLock.h"
#include "QtTimer.h"
#include "X11Embed.h"
#include "X11Screens.h"

#include <cstdio>

namespace tavrin {

SystemSaverHost::SystemSaverHost(OsServices &os) : os_(os) {}

SystemSaverHost::~SystemSaverHost() = default;

std::unique_ptr<Timer> SystemSaverHost::makeTimer(int interval) {
    return makeQtTimer(interval);
}

std::unique_ptr<MediaPlayer> SystemSaverHost::makePlayer() {
    return makeMediaPlayer();
}

SettingsPaths SystemSaverHost::settingsPaths() {
    return SettingsPaths::current();
}

void SystemSaverHost::showError(const QString &message) {
    // The temporary byte array lives until the end of this full expression, so the pointer from
    // constData() stays good for the whole fprintf call.
    std::fprintf(stderr, "tavrin: %s\n", message.toLocal8Bit().constData());
}

std::optional<QSize> SystemSaverHost::parentSize(qint32 window) {
    // The signed handle is reinterpreted as an unsigned window id: -1 becomes 4294967295.
    return X11WindowSize(quint32(window));
}

ScreenLayout SystemSaverHost::screens() {
    return CurrentScreenLayout();
}

bool SystemSaverHost::musicTurn() {
    // Made at the first request and then kept, so later calls try the same lock object again and
    // the answer can change from one call to the next.
    if (!musicLock_)
        musicLock_ = std::make_unique<DisplayLock>(DisplayLock::musicPath());
    return musicLock_->tryAcquire();
}

} // namespace tavrin
