// The saver's host for tests: the test's OS services and settings folder,
// timers driven by hand, a recording player, errors kept in a list and the
// music's turn always granted; the text drawn by the coded test rasterizer
// (each text unit its own bit pattern), the date and time in a fixed format
// and a message pump with nothing to run. A front end's test may hand out
// the program's pump, text drawing, formats and player instead.
#pragma once

#include "SaverHost.h"
#include "engine/CodedRasterizer.h"
#include "media/FakeMediaPlayer.h"
#include "platform/FakeTimer.h"
#include "platform/FixedDateTimeFormat.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tavrin::test {

class FakeSaverHost final : public SaverHost {
public:
    FakeSaverHost(OsServices &os, SettingsPaths paths) : paths(std::move(paths)), os_(os) {}

    OsServices &os() override { return os_; }
    std::unique_ptr<Timer> makeTimer(int) override { return std::make_unique<FakeTimer>(); }
    MessagePump &pump() override { return *messagePump; }
    std::unique_ptr<MediaPlayer> makePlayer() override {
        if (playerLog)
            return std::make_unique<FakeMediaPlayer>(playerLog);
        if (makeRealPlayer)
            return makeRealPlayer();
        return std::make_unique<FakeMediaPlayer>();
    }
    const DateTimeFormat &dateTime() override { return *dateTimeFormat; }
    TextRasterizer &rasterizer() override { return *textRasterizer; }
    SettingsPaths settingsPaths() override { return paths; }
    void showError(std::u16string_view message) override { errors.emplace_back(message); }
    bool musicTurn() override { return true; }

    SettingsPaths paths;
    // Where a recording player writes its commands; null: the player
    // makeRealPlayer makes, or a silent fake one without it.
    std::vector<std::u16string> *playerLog = nullptr;
    std::function<std::unique_ptr<MediaPlayer>()> makeRealPlayer;
    std::vector<std::u16string> errors;
    // What the host hands out; each must outlive the saver.
    MessagePump *messagePump = &quietPump_;
    TextRasterizer *textRasterizer = &codedRasterizer();
    const DateTimeFormat *dateTimeFormat = &fixedFormat_;

private:
    // The fakes' events are delivered when the test sends them, not by a loop.
    struct QuietPump final : MessagePump {
        void processMessages() override {}
    };

    OsServices &os_;
    QuietPump quietPump_;
    FixedDateTimeFormat fixedFormat_;
};

} // namespace tavrin::test
