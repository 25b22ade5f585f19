// The saver's host for tests: the test's OS services and settings folder,
// timers driven by hand, a recording player (or the real one), errors kept in
// a list and the music's turn always granted.
#pragma once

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
    std::unique_ptr<MediaPlayer> makePlayer() override {
        if (playerLog)
            return std::make_unique<FakeMediaPlayer>(playerLog);
        return makeMediaPlayer();
    }
    SettingsPaths settingsPaths() override { return paths; }
    void showError(const QString &message) override { errors << message; }
    bool musicTurn() override { return true; }

    SettingsPaths paths;
    // Where a recording player writes its commands; null: the real player.
    QStringList *playerLog = nullptr;
    QStringList errors;

private:
    OsServices &os_;
};

} // namespace tavrin::test
