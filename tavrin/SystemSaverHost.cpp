// The program's saver host.
#include "SystemSaverHost.h"

#include "DisplayLock.h"
#include "EventLoop.h"
#include "SystemDateTimeFormat.h"
#include "Utf8.h"

#include <cstdio>

namespace tavrin {

// The pump and the UI thread are both the one loop, borrowed and not owned.
SystemSaverHost::SystemSaverHost(OsServices &os, EventLoop &loop)
    : os_(os), pump_(&loop), uiThread_(&loop), timers_(loop.timerFactory()),
      dateTime_(std::make_unique<SystemDateTimeFormat>()) {}

// Defined here, where DisplayLock is a complete type: the header only declares it, and unique_ptr
// needs the whole type to delete it.
SystemSaverHost::~SystemSaverHost() = default;

std::unique_ptr<MediaPlayer> SystemSaverHost::makePlayer() {
    return makeMediaPlayer(PlayerLoop{*uiThread_, timers_}, soundModulePaths(ExeName()));
}

SettingsPaths SystemSaverHost::settingsPaths() {
    return SettingsPaths::current();
}

void SystemSaverHost::showError(std::u16string_view message) {
    std::fprintf(stderr, "tavrin: %s\n", utf16ToUtf8(message).c_str());
}

bool SystemSaverHost::musicTurn() {
    // Made at the first call and kept, so later calls try the same lock object again.
    if (!musicLock_)
        musicLock_ = std::make_unique<DisplayLock>(DisplayLock::musicPath());
    return musicLock_->tryAcquire();
}

} // namespace tavrin
