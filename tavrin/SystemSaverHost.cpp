// The program's saver host.
#include "SystemSaverHost.h"

#include "DisplayLock.h"
#include "EventLoop.h"
#include "QtConvert.h"
#include "QtDateTimeFormat.h"
#include "QtFonts.h"
#include "QtTimer.h"
#include "QtUiThread.h"
#include "SystemDateTimeFormat.h"

#include <QGuiApplication>

#include <cstdio>

namespace tavrin {

namespace {

// The Qt application the text drawing needs, on the platform that opens no
// window and no display connection.
std::unique_ptr<QGuiApplication> makeFontApplication() {
    if (QCoreApplication::instance())
        return nullptr;
    static int argc = 3;
    static char name[] = "tavrin";
    static char platformOption[] = "-platform";
    static char platform[] = "offscreen";
    static char *argv[] = {name, platformOption, platform, nullptr};
    // The environment is left as it is: the start's warm-up thread may be
    // reading it (fontconfig's FcInit).
    auto app = std::make_unique<QGuiApplication>(argc, argv);
    InstallFontSubstitutions();
    return app;
}

} // namespace

SystemSaverHost::SystemSaverHost(OsServices &os)
    : os_(os), timers_(makeQtTimer), ownPump_(std::make_unique<QtMessagePump>()),
      ownUiThread_(std::make_unique<QtUiThread>()), dateTime_(std::make_unique<QtDateTimeFormat>()),
      rasterizer_(std::make_unique<QtTextRasterizer>()) {
    pump_ = ownPump_.get();
    uiThread_ = ownUiThread_.get();
}

SystemSaverHost::SystemSaverHost(OsServices &os, EventLoop &loop)
    : os_(os), timers_(loop.timerFactory()), pump_(&loop), uiThread_(&loop),
      dateTime_(std::make_unique<SystemDateTimeFormat>()), fontApplication_(makeFontApplication()),
      rasterizer_(std::make_unique<QtTextRasterizer>()) {}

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
