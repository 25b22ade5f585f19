// The playlist with the real player and the real Timer2 on SDL's disk audio
// driver: the files sound in list order and loop, and the time from the end
// of one file's sound to the start of the next is the one-second pause plus
// little more.
#include "DiskAudio.h"
#include "QtConvert.h"
#include "QtTimer.h"
#include "QtUiThread.h"
#include "SdlMediaPlayer.h"
#include "SoundPlaylist.h"
#include "media/FakeMediaPlayer.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::test;

namespace {

const QString data = QStringLiteral(TAVRIN_TEST_DATA "/media/");

TEST(PlaylistPlayback, FilesSoundInOrderWithTheOneSecondPause) {
    QTemporaryDir dir;
    const QString output = useDiskAudio(dir);
    QtUiThread uiThread;
    auto player = std::make_unique<SdlMediaPlayer>(PlayerLoop{uiThread, makeQtTimer});
    FakeMediaPlayer counting(*player); // counts the plays
    auto timer2 = makeQtTimer(0);
    SoundPlaylist list(counting, *timer2);
    list.fSound = true;
    list.LBoxSound = toU16List({data + "missing.wav", data + "note.mid", data + "quiet.wav"});
    std::vector<std::u16string> errors;
    list.onStartError = [&](const std::u16string &m) { errors.push_back(m); };
    list.Start();
    ASSERT_TRUE(errors.empty());

    ASSERT_TRUE(waitUntil([&] { return counting.played.size() == 4; }, 15000))
        << "plays: " << counting.played.size();
    EXPECT_EQ(counting.played, toU16List({data + "note.mid", data + "quiet.wav", data + "note.mid",
                                          data + "quiet.wav"}));
    ASSERT_TRUE(waitUntil([&] { return player->Mode() != mpPlaying; }, 5000));
    player.reset();

    const std::vector<Sound> sounds = soundsIn(output);
    ASSERT_EQ(sounds.size(), 4u);
    for (std::size_t i = 0; i < sounds.size(); ++i) {
        const bool midi = i % 2 == 0; // note.mid, quiet.wav, note.mid, quiet.wav
        EXPECT_EQ(sounds[i].rms < 0.12, midi) << "sound " << i << " rms " << sounds[i].rms;
        if (i > 0) {
            const double gap = sounds[i].start - sounds[i - 1].end;
            std::printf("end of %s to start of %s: %.3f s\n", midi ? "quiet.wav" : "note.mid",
                        midi ? "note.mid" : "quiet.wav", gap);
            EXPECT_GE(gap, 0.95);
            EXPECT_LT(gap, 2.5) << "far longer than the pause";
        }
    }
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
