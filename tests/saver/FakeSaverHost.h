// The saver window's host for tests: the test's OS services and settings
// folder, timers driven by hand, a recording player (or the real one), errors
// kept in a list, preview hosts, monitors and the device pixel ratio as the
// test sets them, and the music's turn always granted.
#pragma once

#include "SaverHost.h"
#include "media/FakeMediaPlayer.h"
#include "platform/FakeTimer.h"

#include <QHash>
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
    std::optional<QSize> parentSize(qint32 window) override {
        if (!parents.contains(window))
            return std::nullopt;
        return parents.value(window);
    }
    ScreenLayout screens() override { return layout; }
    std::optional<qreal> devicePixelRatio() override { return ratio; }
    bool musicTurn() override { return true; }

    SettingsPaths paths;
    // Where a recording player writes its commands; null: the real player.
    QStringList *playerLog = nullptr;
    QStringList errors;
    // Preview host windows by id, in device pixels.
    QHash<qint32, QSize> parents;
    ScreenLayout layout{Rect{0, 0, 320, 240}, {}};
    std::optional<qreal> ratio;

private:
    OsServices &os_;
};

} // namespace tavrin::test
