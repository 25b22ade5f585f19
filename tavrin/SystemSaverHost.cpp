// The program's saver host.
#include "SystemSaverHost.h"

#include "DisplayLock.h"
#include "QtConvert.h"

#include <cstdio>

namespace tavrin {

SystemSaverHost::SystemSaverHost(OsServices &os) : os_(os) {}

SystemSaverHost::~SystemSaverHost() = default;

std::unique_ptr<Timer> SystemSaverHost::makeTimer(int interval) {
    return makeQtTimer(interval);
}

std::unique_ptr<MediaPlayer> SystemSaverHost::makePlayer() {
    return makeMediaPlayer(PlayerLoop{uiThread_, makeQtTimer}, soundModulePaths(ExeName()));
}

SettingsPaths SystemSaverHost::settingsPaths() {
    return SettingsPaths::current();
}

void SystemSaverHost::showError(std::u16string_view message) {
    std::fprintf(stderr, "tavrin: %s\n", toQString(message).toLocal8Bit().constData());
}

bool SystemSaverHost::musicTurn() {
    if (!musicLock_)
        musicLock_ = std::make_unique<DisplayLock>(DisplayLock::musicPath());
    return musicLock_->tryAcquire();
}

} // namespace tavrin
