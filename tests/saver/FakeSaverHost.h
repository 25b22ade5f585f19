// The saver's host for tests: the test's OS services and settings folder,
// timers driven by hand, a recording player (or the real one), errors kept in
// a list and the music's turn always granted; the message pump, the date and
// time formats and the text drawing are the program's (Qt's).
#pragma once

#include "QtConvert.h"
#include "QtDateTimeFormat.h"
#include "QtTextRasterizer.h"
#include "QtTimer.h"
#include "QtUiThread.h"
#include "SaverHost.h"
#include "media/FakeMediaPlayer.h"
#include "platform/FakeTimer.h"

#include <QStringList>

namespace tavrin::test {

class FakeSaverHost final : public SaverHost {
public:
    FakeSaverHost(OsServices &os, SettingsPaths paths) : paths(std::move(paths)), os_(os) {}

    OsServices &os() override { return os_; }
    std::unique_ptr<Timer> makeTimer(int) override { return std::make_unique<FakeTimer>(); }
    MessagePump &pump() override { return pump_; }
    std::unique_ptr<MediaPlayer> makePlayer() override {
        if (playerLog)
            return std::make_unique<FakeMediaPlayer>(playerLog);
        return makeMediaPlayer(PlayerLoop{uiThread_, makeQtTimer}, {TAVRIN_SOUND_MODULE});
    }
    const DateTimeFormat &dateTime() override { return dateTime_; }
    TextRasterizer &rasterizer() override { return rasterizer_; }
    SettingsPaths settingsPaths() override { return paths; }
    void showError(std::u16string_view message) override { errors << toQString(message); }
    bool musicTurn() override { return true; }

    SettingsPaths paths;
    // Where a recording player writes its commands; null: the real player.
    std::vector<std::u16string> *playerLog = nullptr;
    QStringList errors;

private:
    OsServices &os_;
    QtMessagePump pump_;
    QtUiThread uiThread_;
    QtDateTimeFormat dateTime_;
    QtTextRasterizer rasterizer_;
};

} // namespace tavrin::test
