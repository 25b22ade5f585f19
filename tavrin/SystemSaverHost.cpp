// The program's saver host.
#include "SystemSaverHost.h"

#include "DisplayLock.h"
#include "EventLoop.h"
#include "QtConvert.h"
#include "QtDateTimeFormat.h"
#include "QtFonts.h"
#include "QtTimer.h"
#include "QtUiThread.h"
#include "SaverStartEnvironment.h"
#include "SystemDateTimeFormat.h"

#include <QGuiApplication>

#include <cstdio>

namespace tavrin {

// Qt's fonts need a QGuiApplication. A run on the program's own loop has
// none: this one is made on the offscreen platform for the text drawing
// alone. It never runs its loop and shows no window.
class SystemSaverHost::FontApplication {
public:
    FontApplication() {
        if (QCoreApplication::instance())
            return;
        const SaverStartEnvironment environment; // no GLib loop, no input method
        app_ = std::make_unique<QGuiApplication>(argc_, argv_);
        InstallFontSubstitutions();
    }

private:
    int argc_ = 3;
    char name_[7] = "tavrin";
    char option_[10] = "-platform";
    char platform_[10] = "offscreen";
    char *argv_[4] = {name_, option_, platform_, nullptr};
    std::unique_ptr<QGuiApplication> app_;
};

SystemSaverHost::SystemSaverHost(OsServices &os)
    : os_(os), ownPump_(std::make_unique<QtMessagePump>()),
      ownThread_(std::make_unique<QtUiThread>()), pump_(ownPump_.get()),
      uiThread_(ownThread_.get()), timers_(makeQtTimer),
      dateTime_(std::make_unique<QtDateTimeFormat>()) {}

SystemSaverHost::SystemSaverHost(OsServices &os, EventLoop &loop)
    : os_(os), pump_(&loop), uiThread_(&loop), timers_(loop.timerFactory()),
      dateTime_(std::make_unique<SystemDateTimeFormat>()),
      fontApplication_(std::make_unique<FontApplication>()) {}

SystemSaverHost::~SystemSaverHost() = default;

std::unique_ptr<MediaPlayer> SystemSaverHost::makePlayer() {
    return makeMediaPlayer(PlayerLoop{*uiThread_, timers_}, soundModulePaths(ExeName()));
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
