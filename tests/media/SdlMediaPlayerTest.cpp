// The SDL_mixer player against SDL's disk audio driver: what it writes to the
// output for each file, the one notice per Play and when it comes, and the
// files and outputs it cannot open.
#include "SdlMediaPlayer.h"
#include "DiskAudio.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace tavrin;
using namespace tavrin::test;

namespace {

const QString data = QStringLiteral(TAVRIN_TEST_DATA "/media/");

class SdlMediaPlayerTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString output;
    std::unique_ptr<SdlMediaPlayer> player;
    std::vector<NotifyValue> notices;
    std::vector<double> noticeAt; // output seconds written when each notice came

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        output = useDiskAudio(dir);
        player = std::make_unique<SdlMediaPlayer>();
        player->OnNotify = [this](NotifyValue v) {
            EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
            notices.push_back(v);
            noticeAt.push_back(writtenSeconds(output));
        };
    }

    void play(const QString &file) {
        player->setFileName(file);
        player->setDeviceType(dtAutoSelect);
        player->Open();
        EXPECT_EQ(player->Mode(), mpStopped);
        player->Play();
        EXPECT_EQ(player->Mode(), mpPlaying);
    }

    bool waitForNotices(std::size_t n, int ms = 6000) {
        return waitUntil([&] { return notices.size() >= n; }, ms);
    }

    // Runs the event loop until the output holds `seconds` more than at `from`
    // (seconds written): the output grows in real time, sound or silence.
    bool waitForOutput(double from, double seconds) {
        return waitUntil([&] { return writtenSeconds(output) >= from + seconds; });
    }

    // Runs the event loop until a sound starts in the output after `from`.
    bool waitForSound(double from) {
        return waitUntil([&] {
            const std::vector<Sound> sounds = soundsIn(output);
            return !sounds.empty() && sounds.back().start >= from;
        });
    }

    // Closes the output so the file holds everything played.
    std::vector<Sound> finishOutput() {
        player.reset();
        return soundsIn(output);
    }
};

TEST_F(SdlMediaPlayerTest, EachFileSoundsInOrderAndItsNoticeComesAtItsEnd) {
    const struct {
        const char *file;
        double seconds;        // length of the sound
        double rmsMin, rmsMax; // its level
    } files[] = {
        {"quiet.wav", 0.4, 0.15, 0.20},
        {"loud.wav", 0.4, 0.38, 0.46},
        {"note.mid", 0.6, 0.005, 1.0},
        {"quiet.wav", 0.4, 0.15, 0.20},
    };
    for (const auto &f : files) {
        const double t0 = writtenSeconds(output);
        player->setFileName(data + f.file);
        player->Open();
        const double t1 = writtenSeconds(output);
        player->Play();
        std::printf("%s: open at %.3f took %.3f s\n", f.file, t0, t1 - t0);
        EXPECT_TRUE(notices.empty() || notices.size() < std::size(files))
            << "no notice inside Play";
        const std::size_t before = notices.size();
        ASSERT_TRUE(waitForNotices(before + 1)) << f.file << ": no notice";
        EXPECT_EQ(notices.back(), nvSuccessful) << f.file;
        EXPECT_EQ(player->Mode(), mpStopped) << f.file;
        player->Close();
        EXPECT_EQ(player->Mode(), mpNotReady);
        // A gap of silence between two files in the output.
        ASSERT_TRUE(waitForOutput(writtenSeconds(output), 0.3));
    }
    // Room for a wrong second notice of the last file.
    ASSERT_TRUE(waitForOutput(noticeAt.back(), 0.2));
    EXPECT_EQ(notices.size(), std::size(files)) << "one notice per Play";

    const std::vector<Sound> sounds = finishOutput();
    for (const Sound &s : sounds)
        std::printf("sound %.3f..%.3f rms %.3f\n", s.start, s.end, s.rms);
    for (double t : noticeAt)
        std::printf("notice at %.3f\n", t);
    ASSERT_EQ(sounds.size(), std::size(files));
    for (std::size_t i = 0; i < sounds.size(); ++i) {
        const auto &f = files[i];
        const Sound &s = sounds[i];
        EXPECT_GE(s.rms, f.rmsMin) << f.file;
        EXPECT_LE(s.rms, f.rmsMax) << f.file;
        EXPECT_GE(s.end - s.start, f.seconds - 0.05) << f.file;
        EXPECT_LE(s.end - s.start, f.seconds + 0.5) << f.file;
        const double late = noticeAt[i] - s.end;
        std::printf("%s: sound %.3f s, notice %.3f s after its end\n", f.file, s.end - s.start,
                    late);
        EXPECT_LT(late, 0.5) << f.file << ": the notice comes well after the sound ended";
        EXPECT_GT(late, -0.15) << f.file << ": the notice comes before the sound ended";
    }
}

TEST_F(SdlMediaPlayerTest, EveryPlayGetsExactlyOneNotice) {
    const struct {
        const char *name;
        std::function<void(SdlMediaPlayer &)> interrupt;
        std::vector<NotifyValue> expected;
        MPModes modeAfter;
    } cases[] = {
        // First: the note played to its end.
        {"Stop after the end",
         [](SdlMediaPlayer &p) {
             waitUntil([&] { return p.Mode() == mpStopped; });
             p.Stop();
         },
         {nvSuccessful},
         mpStopped},
        {"Stop", [](SdlMediaPlayer &p) { p.Stop(); }, {nvAborted}, mpStopped},
        {"Close", [](SdlMediaPlayer &p) { p.Close(); }, {nvAborted}, mpNotReady},
        {"Open of another file",
         [](SdlMediaPlayer &p) {
             p.setFileName(data + "quiet.wav");
             p.Open();
         },
         {nvAborted},
         mpStopped},
        {"Play again",
         [](SdlMediaPlayer &p) { p.Play(); },
         {nvSuperseded, nvSuccessful},
         mpStopped},
    };
    // A wrong notice of an interrupted Play would come at the latest when the
    // note would have ended: where the first case's notice came, counted from
    // its Play in output seconds.
    double noteEnd = 0;
    for (const auto &c : cases) {
        notices.clear();
        noticeAt.clear();
        const double openAt = writtenSeconds(output);
        play(data + "note.mid");
        const double playAt = writtenSeconds(output);
        ASSERT_TRUE(waitForSound(openAt)) << c.name;
        c.interrupt(*player);
        EXPECT_TRUE(notices.size() <= 1) << c.name << ": notices are delivered from the event loop";
        ASSERT_TRUE(waitForNotices(c.expected.size())) << c.name;
        if (&c == &cases[0]) {
            noteEnd = noticeAt.back() - playAt;
            std::printf("note.mid: notice %.3f s after Play\n", noteEnd);
        }
        // Room for a wrong second notice to arrive: past the end the note
        // would have had, and past the last notice.
        ASSERT_TRUE(waitForOutput(std::max(playAt + noteEnd, noticeAt.back()), 0.3)) << c.name;
        EXPECT_EQ(notices, c.expected) << c.name;
        EXPECT_EQ(player->Mode(), c.modeAfter) << c.name;
        player->Close();
    }
}

TEST_F(SdlMediaPlayerTest, FilesThatCannotBeOpenedRaiseWithTheLibrarysText) {
    QFile text(dir.filePath("notes.wav"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a sound\r\n");
    text.close();
    QFile empty(dir.filePath("empty.mid"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();

    const QString files[] = {dir.filePath("missing.wav"), data + "garbage.mid", text.fileName(),
                             empty.fileName(), dir.path()};
    for (const QString &file : files) {
        play(data + "quiet.wav");
        player->setFileName(file);
        try {
            player->Open();
            ADD_FAILURE() << file.toStdString() << " opened";
        } catch (const MediaError &e) {
            EXPECT_FALSE(e.message().isEmpty()) << file.toStdString();
        }
        EXPECT_EQ(player->Mode(), mpNotReady) << file.toStdString();
        EXPECT_THROW(player->Play(), MediaError);
        EXPECT_THROW(player->Stop(), MediaError);
        player->Close();
    }
    ASSERT_TRUE(waitForNotices(std::size(files)));
    EXPECT_EQ(notices, std::vector<NotifyValue>(std::size(files), nvAborted))
        << "the open device is closed before the failing open";
}

TEST_F(SdlMediaPlayerTest, AFileNameOutsideAsciiPlays) {
    const QString copy = dir.filePath(QStringLiteral("音楽 1.wav"));
    ASSERT_TRUE(QFile::copy(data + "loud.wav", copy));
    play(copy);
    ASSERT_TRUE(waitForNotices(1));
    EXPECT_EQ(notices[0], nvSuccessful);
    EXPECT_EQ(finishOutput().size(), 1u);
}

TEST_F(SdlMediaPlayerTest, DestroyingAPlayingPlayerEndsTheSoundWithoutANotice) {
    play(data + "note.mid");
    ASSERT_TRUE(waitForSound(0));
    player.reset(); // closes the output: no sound and no notice can follow
    QCoreApplication::processEvents();
    EXPECT_TRUE(notices.empty());
    const std::vector<Sound> sounds = soundsIn(output);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_LT(sounds[0].end - sounds[0].start, 0.5) << "the note went on to its end";
}

TEST(SdlMediaPlayerNoOutput, OpenRaisesWhenThereIsNoAudioOutputAndRecoversLater) {
    QTemporaryDir dir;
    qputenv("SDL_AUDIODRIVER", "no-such-driver");
    {
        SdlMediaPlayer player;
        player.setFileName(data + "quiet.wav");
        try {
            player.Open();
            ADD_FAILURE() << "opened without an audio output";
        } catch (const MediaError &e) {
            EXPECT_FALSE(e.message().isEmpty());
        }
        EXPECT_EQ(player.Mode(), mpNotReady);
    }
    useDiskAudio(dir);
    SdlMediaPlayer player;
    player.setFileName(data + "quiet.wav");
    EXPECT_NO_THROW(player.Open());
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
