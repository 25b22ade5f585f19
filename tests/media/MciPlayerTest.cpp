// The MCI player on real files made here (a WAVE file, MIDI files), under
// the thread's own message loop: the device chosen from the file, what
// opening reports for files it cannot play, the mode, and exactly one notice
// per play whether it ends, is stopped, closed or replaced, and none once the
// player is gone. Then the playlist over it, as the saver drives it.
#include "SoundPlaylist.h"
#include "TempDir.h"
#include "Win32MciPlayer.h"
#include "media/SmfBuilder.h"
#include "platform/FakeTimer.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <mmsystem.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Dispatches the thread's messages until `done` or `ms` have passed; false
// on the timeout.
bool pumpUntil(const std::function<bool()> &done, DWORD ms) {
    const ULONGLONG end = GetTickCount64() + ms;
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (done())
            return true;
        const ULONGLONG now = GetTickCount64();
        if (now >= end)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, DWORD(end - now), QS_ALLINPUT);
    }
}

std::string utf8(const std::filesystem::path &path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

void pumpFor(DWORD ms) {
    pumpUntil([] { return false; }, ms);
}

// 8 kHz mono 8-bit PCM silence lasting `ms`.
std::string waveFile(int ms) {
    const std::uint32_t samples = std::uint32_t(8 * ms);
    auto le = [](std::uint32_t v, int n) {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += char((v >> (8 * i)) & 0xFF);
        return out;
    };
    return "RIFF" + le(36 + samples, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) +
           le(8000, 4) + le(8000, 4) + le(1, 2) + le(8, 2) + "data" + le(samples, 4) +
           std::string(samples, char(0x80));
}

// One note held for `ms` (120 beats a minute, 96 ticks a beat).
Bytes midiSong(int ms) {
    return smf(0, 96,
               {cat({tempo(500000),
                     {0x00, 0x90, 60, 100},
                     vlq(std::uint32_t(ms * 96 / 500)),
                     {0x80, 60, 0},
                     endOfTrack})});
}

class MciPlayerTest : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        write("short.wav", waveFile(300));
        write("long.wav", waveFile(20000));
        write("short.mid", q(midiSong(300)));
        write(u8"曲 ２.mid", q(midiSong(300)));
        write("long.mid", q(midiSong(20000)));
        player = std::make_unique<MciPlayer>();
        player->OnNotify = [this](NotifyValue v) { notices->push_back(v); };
    }

    void write(const std::filesystem::path &name, const std::string &bytes) {
        ASSERT_TRUE(writeBytes(dir.path() / name, bytes)) << utf8(name);
    }
    void open(const std::filesystem::path &name) {
        player->setFileName(dir.path() / name);
        player->Open();
    }
    // Waits up to 10 s for the notices to reach `count`, then a little more
    // to see that no other follows.
    std::vector<NotifyValue> settle(std::size_t count) {
        pumpUntil([&] { return notices->size() >= count; }, 10000);
        pumpFor(300);
        return *notices;
    }

    TempDir dir;
    std::unique_ptr<MciPlayer> player;
    // Shared, so that a notice after the player's end would still be counted.
    std::shared_ptr<std::vector<NotifyValue>> notices =
        std::make_shared<std::vector<NotifyValue>>();
};

TEST_F(MciPlayerTest, ChoosesTheDeviceFromTheExtensionThenFromTheContents) {
    write("song.bin", q(midiSong(100)));
    write("riff.dat", q(rmid(midiSong(100))));
    write("sound", waveFile(10));
    write("text.txt", "hello");
    const struct {
        const char *name;
        MPDeviceTypes type;
        std::u16string device;
    } cases[] = {
        {"a.MID", dtAutoSelect, u"sequencer"},    {"a.midi", dtAutoSelect, u"sequencer"},
        {"a.Rmi", dtAutoSelect, u"sequencer"},    {"a.WAV", dtAutoSelect, u"waveaudio"},
        {"song.bin", dtAutoSelect, u"sequencer"}, {"riff.dat", dtAutoSelect, u"sequencer"},
        {"sound", dtAutoSelect, u"waveaudio"},    {"text.txt", dtAutoSelect, u""},
        {"missing.xyz", dtAutoSelect, u""},       {"a.wav", dtSequencer, u"sequencer"},
        {"a.mid", dtWaveAudio, u"waveaudio"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MciPlayer::deviceTypeFor(dir.filePath(c.name), c.type), c.device) << c.name;
}

// With an output device a play ends with nvSuccessful; without one (as
// under wine with no sound card) MCI fails a WAVE play at once, and a MIDI
// play says it plays but never moves: the stall guard ends it.
TEST_F(MciPlayerTest, APlayEndsWithOneNoticeAndCanBeRepeated) {
    const struct {
        std::filesystem::path name;
        bool hasOutput;
    } cases[] = {{"short.wav", waveOutGetNumDevs() > 0},
                 {"short.mid", midiOutGetNumDevs() > 0},
                 {u8"曲 ２.mid", midiOutGetNumDevs() > 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(utf8(c.name) + (c.hasOutput ? ", with" : ", without") + " an output device");
        const NotifyValue end = c.hasOutput ? nvSuccessful : nvFailure;
        notices->clear();
        open(c.name);
        EXPECT_EQ(player->Mode(), mpStopped);
        player->Play();
        EXPECT_TRUE(notices->empty()) << "Play returns before the end";
        EXPECT_EQ(settle(1), std::vector<NotifyValue>{end});
        EXPECT_EQ(player->Mode(), mpStopped);
        // Played again: a notice of its own.
        player->Play();
        EXPECT_EQ(settle(2), (std::vector<NotifyValue>{end, end}));
        player->Close();
        EXPECT_EQ(player->Mode(), mpNotReady);
        EXPECT_EQ(settle(2).size(), 2u) << "Close after the end adds no notice";
    }
}

TEST_F(MciPlayerTest, StopCloseReplayAndReopenEachEndThePlayWithOneNotice) {
    const struct {
        const char *what;
        std::function<void(MciPlayerTest &)> act;
        std::vector<NotifyValue> expected;
        MPModes mode;
    } cases[] = {
        {"Stop", [](MciPlayerTest &t) { t.player->Stop(); }, {nvAborted}, mpStopped},
        {"Close", [](MciPlayerTest &t) { t.player->Close(); }, {nvAborted}, mpNotReady},
        {"Open", [](MciPlayerTest &t) { t.open("short.wav"); }, {nvAborted}, mpStopped},
        {"Play", [](MciPlayerTest &t) { t.player->Play(); }, {nvSuperseded}, mpPlaying},
        // MCI's own notice for the stopped play comes late; it must not be
        // taken for the notice of the play that follows on the same device.
        {"Stop, Play",
         [](MciPlayerTest &t) {
             t.player->Stop();
             t.player->Play();
         },
         {nvAborted},
         mpPlaying},
        {"Close, Open, Play",
         [](MciPlayerTest &t) {
             t.player->Close();
             t.open("long.mid");
             t.player->Play();
         },
         {nvAborted},
         mpPlaying},
    };
    int played = 0;
    for (const char *name : {"long.wav", "long.mid"}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(name) + ", " + c.what);
            notices->clear();
            open(name);
            player->Play();
            pumpFor(200);
            if (!notices->empty()) {
                std::printf("%s does not keep playing here (no output device): not checked\n",
                            name);
                player->Close();
                settle(1);
                break;
            }
            ++played;
            EXPECT_EQ(player->Mode(), mpPlaying);
            c.act(*this);
            EXPECT_EQ(player->Mode(), c.mode);
            EXPECT_EQ(settle(c.expected.size()), c.expected);
            player->Close();
            pumpFor(100);
        }
    }
    if (played == 0)
        GTEST_SKIP() << "no file keeps playing under this system's MCI";
}

TEST_F(MciPlayerTest, DestroyingThePlayerEndsThePlayWithoutANotice) {
    for (const char *name : {"long.wav", "long.mid"}) {
        SCOPED_TRACE(name);
        player = std::make_unique<MciPlayer>();
        auto seen = notices;
        player->OnNotify = [seen](NotifyValue v) { seen->push_back(v); };
        open(name);
        player->Play();
        pumpFor(200);
        const std::size_t before = notices->size();
        player.reset();
        pumpFor(500);
        EXPECT_EQ(notices->size(), before);
    }
}

TEST_F(MciPlayerTest, FilesThatCannotBePlayedAreRefusedWithAText) {
    std::filesystem::create_directory(dir.filePath("folder.wav"));
    write("garbage.wav", std::string(4000, '\x5a'));
    write("garbage.mid", std::string(4000, '\x5a'));
    write("empty.wav", "");
    write("text.txt", "not a sound");
    for (const char *name :
         {"missing.wav", "folder.wav", "garbage.wav", "garbage.mid", "empty.wav", "text.txt"}) {
        SCOPED_TRACE(name);
        try {
            open(name);
            ADD_FAILURE() << "opened";
        } catch (const MediaError &e) {
            EXPECT_FALSE(e.message().empty());
            std::printf("%s: %s\n", name, e.what());
            EXPECT_EQ(e.message().find(u'\n'), std::u16string::npos) << e.what();
        }
        EXPECT_EQ(player->Mode(), mpNotReady);
        EXPECT_THROW(player->Play(), MediaError);
        EXPECT_THROW(player->Stop(), MediaError);
        EXPECT_NO_THROW(player->Close());
    }
    // The player is whole after the failures.
    open("short.wav");
    player->Play();
    EXPECT_EQ(settle(1), std::vector<NotifyValue>{waveOutGetNumDevs() ? nvSuccessful : nvFailure});
}

TEST_F(MciPlayerTest, ThePlaylistPlaysTheFilesInTurnThroughMci) {
    FakeTimer timer2;
    SoundPlaylist list(*player, timer2);
    std::vector<std::u16string> errors;
    list.onStartError = [&](const std::u16string &m) { errors.push_back(m); };
    list.fSound = true;
    list.LBoxSound = {dir.filePath("short.wav").u16string(), dir.filePath("short.mid").u16string()};
    list.Start();
    std::vector<std::u16string> played;
    for (int i = 0; i < 3; ++i) {
        played.push_back(player->FileName().filename().u16string());
        ASSERT_NE(player->Mode(), mpNotReady);
        ASSERT_TRUE(pumpUntil([&] { return timer2.on; }, 10000)) << "no notice";
        EXPECT_EQ(player->Mode(), mpNotReady);
        timer2.fire();
    }
    EXPECT_EQ(played, (std::vector<std::u16string>{u"short.wav", u"short.mid", u"short.wav"}));
    EXPECT_TRUE(errors.empty());
}

} // namespace
