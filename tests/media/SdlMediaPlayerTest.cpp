// The SDL_mixer player against SDL's disk audio driver: what it writes to the
// output for each file, the one notice per Play and when it comes, the MIDI
// files the synthesizer would mishandle, and the files and outputs it cannot
// open.
#include "SdlMediaPlayer.h"
#include "DenseMidi.h"
#include "DiskAudio.h"
#include "QtConvert.h"
#include "QtTimer.h"
#include "QtUiThread.h"
#include "SmfBuilder.h"

#include <QCoreApplication>
#include <QThread>

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace tavrin;
using namespace tavrin::test;

namespace {

const QString data = QStringLiteral(TAVRIN_TEST_DATA "/media/");

// The player's notices and its timer on Qt's event loop, as in the program.
QtUiThread uiThread;
const PlayerLoop loop{uiThread, makeQtTimer};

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
        player = std::make_unique<SdlMediaPlayer>(loop);
        player->OnNotify = [this](NotifyValue v) {
            EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
            notices.push_back(v);
            noticeAt.push_back(writtenSeconds(output));
        };
    }

    void play(const QString &file) {
        player->setFileName(toPath(file));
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
    // Waits until the output sounds after `from` (a stretch that began just
    // before it counts too); loading the soundfont may take seconds on a busy
    // machine.
    bool waitForSound(double from) {
        return waitUntil(
            [&] {
                const std::vector<Sound> sounds = soundsIn(output);
                return !sounds.empty() && sounds.back().end > from;
            },
            15000);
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
        player->setFileName(toPath(data + f.file));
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
             p.setFileName(toPath(data + "quiet.wav"));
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

TEST_F(SdlMediaPlayerTest, FilesThatCannotBeOpenedRaiseAMessageNamingTheFileAndTheFault) {
    auto write = [&](const char *name, const QByteArray &bytes) {
        QFile f(dir.filePath(QLatin1String(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    // A WAVE header with no channels crashed the audio library; an RMID
    // whose last chunk lacks its pad byte crashed the MIDI length reader.
    QByteArray noChannels("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0\0\0\x44\xAC\0\0\0\0\0\0"
                          "\x04\0\x10\0data\x04\0\0\0abcd",
                          48);
    const struct {
        QString file;
        const char *says;
    } cases[] = {
        {dir.filePath("missing.wav"), "does not exist"},
        {data + "garbage.mid", "not a MIDI file"},
        {write("notes.wav", "not a sound\r\n"), "not a sound file"},
        {write("empty.mid", {}), "empty"},
        {dir.path(), "folder"},
        {write("nochannels.wav", noChannels), "no sound channels"},
        // A song far beyond any real one would take memory many times its size.
        {write("huge.mid", QByteArray("MThd\0\0\0\6\0\0\0\1\0\x60") +
                               QByteArray(qsizetype(17) * 1024 * 1024, '\0')),
         "far larger than any MIDI song"},
        // The synthesizer would be busy for seconds with the audio locked.
        {write("dense.mid", QByteArray::fromStdString(denseMidi(1001))),
         "2002 notes and other events within a tenth"},
    };
    std::size_t opened = 0;
    for (const auto &c : cases) {
        const std::string name = c.file.toStdString();
        play(data + "quiet.wav");
        ++opened;
        player->setFileName(toPath(c.file));
        try {
            player->Open();
            ADD_FAILURE() << name << " opened";
        } catch (const MediaError &e) {
            const QString message = toQString(e.message());
            EXPECT_TRUE(message.contains(c.file)) << e.what();
            EXPECT_TRUE(message.contains(QLatin1String(c.says))) << e.what();
        }
        EXPECT_EQ(player->Mode(), mpNotReady) << name;
        EXPECT_THROW(player->Play(), MediaError);
        EXPECT_THROW(player->Stop(), MediaError);
        player->Close();
    }
    ASSERT_TRUE(waitForNotices(opened));
    EXPECT_EQ(notices, std::vector<NotifyValue>(opened, nvAborted))
        << "the open device is closed before the failing open";

    // Its length cannot be read, which the reader must say without reading
    // past the end; what the synthesiser makes of it is its own affair.
    const QString odd = write("odd.mid", QByteArray("RIFF\0\0\0\0RMIDabcd\1\0\0\0x", 21));
    player->setFileName(toPath(odd));
    try {
        player->Open();
    } catch (const MediaError &e) {
        EXPECT_TRUE(toQString(e.message()).contains(odd)) << e.what();
    }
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

// A song as a sequencer writes it: format 1, a tempo map (a title, a
// copyright, a time and a key signature, markers and a tempo change after
// the first bar) and three instruments with their names, a text and an empty
// lyric, notes ended by note-offs and by note-ons of velocity 0 in running
// status. Two bars of 3/4, the second faster: 2.7 seconds.
Bytes bandSong() {
    const Bytes tempoMap =
        cat({text(0, 0x03, "Little Waltz"), text(0, 0x02, "(c) nobody"),
             meta(0, 0x58, {3, 2, 24, 8}), meta(0, 0x59, {1, 0}), tempo(500000), text(0, 0x06, "A"),
             text(1440, 0x06, "B"), tempo(400000), meta(1440, 0x2F, {})});
    auto notes = [](uint8_t channel, std::initializer_list<std::pair<uint8_t, uint32_t>> seq) {
        Bytes out;
        bool first = true;
        for (const auto &[key, ticks] : seq) {
            out = cat({out, {0x00}});
            if (first)
                out.push_back(uint8_t(0x90 | channel));
            out = cat({out, {key, 96}, vlq(ticks), {key, 0}});
            first = false;
        }
        return out;
    };
    const Bytes piano =
        cat({text(0, 0x03, "Piano"),
             text(0, 0x01, "melody"),
             text(0, 0x05, ""),
             {0x00, 0xC0, 0x00, 0x00, 0xB0, 7, 110},
             notes(0, {{67, 480}, {71, 480}, {74, 480}, {72, 480}, {71, 480}, {67, 480}}),
             endOfTrack});
    const Bytes bass = cat({text(0, 0x03, "Bass"),
                            {0x00, 0xC1, 33},
                            {0x00, 0x91, 43, 100},
                            {0x8B, 0x1F, 0x81, 43, 0},
                            {0x01, 0x91, 40, 100},
                            {0x8B, 0x20, 0x81, 40, 0},
                            endOfTrack});
    Bytes drums = cat({text(0, 0x03, "Drums")});
    for (int beat = 0; beat < 6; ++beat)
        drums = cat({drums,
                     vlq(beat == 0 ? 0 : 400),
                     {0x99, uint8_t(beat % 3 ? 42 : 36), 100},
                     {0x50, 0x89, uint8_t(beat % 3 ? 42 : 36), 0}});
    drums = cat({drums, vlq(400), {0xFF, 0x2F, 0x00}});
    return smf(1, 480, {tempoMap, piano, bass, drums});
}

// MIDI files that other players play and the synthesizer would not: each
// sounds from its start to its length, and then its notice comes.
TEST_F(SdlMediaPlayerTest, MidiFilesTheSynthesizerMishandlesPlayToTheirLength) {
    // A piano note of a second (two quarters at the default tempo).
    const Bytes start{0x00, 0xC0, 0x00, 0x00, 0x90, 60, 110};
    const Bytes end{0x87, 0x40, 0x80, 60, 0};
    const struct {
        const char *name;
        const char *file;
        Bytes bytes;
        double seconds = 1.0;
    } cases[] = {
        // Rosegarden writes them; the synthesizer gets one blank in each.
        {"empty text events", "empty-texts.mid",
         smf(0, 480,
             {cat({text(0, 0x03, ""),
                   text(0, 0x01, ""),
                   start,
                   text(480, 0x05, ""),
                   vlq(480),
                   {0x80, 60, 0},
                   endOfTrack})})},
        // These two made the synthesizer refuse the file.
        {"a key signature of one byte", "key.mid",
         smf(0, 480, {cat({meta(0, 0x59, {0}), start, end, endOfTrack})})},
        {"a time signature of two bytes", "time.mid",
         smf(0, 480, {cat({meta(0, 0x58, {4, 2}), start, end, endOfTrack})})},
        // Karaoke files do this; the synthesizer took the notes after a
        // lyric for meta events and refused the file.
        {"running status after lyrics", "lyrics.kar",
         smf(0, 480,
             {cat({start,
                   text(0, 0x05, "la"),
                   {0x83, 0x60, 60, 0, 0x00, 64, 110},
                   text(0, 0x05, "di"),
                   {0x83, 0x60, 64, 0},
                   endOfTrack})})},
        {"a header counting two tracks for its one", "tracks.mid",
         [&] {
             Bytes f = smf(0, 480, {cat({start, end, endOfTrack})});
             f[11] = 2;
             return f;
         }()},
        {"a RIFF RMID file", "wrapped.rmi", rmid(smf(0, 480, {cat({start, end, endOfTrack})}))},
        // An organ note that is never let go: the synthesizer plays it for
        // ever, and the song's length was unknown.
        {"an organ note held past the end of a track whose length runs past the file", "held.mid",
         [] {
             Bytes f =
                 smf(0, 480, {{0x00, 0xC0, 19, 0x00, 0x90, 60, 110, 0x87, 0x40, 0xFF, 0x2F, 0x00}});
             f[21] += 64;
             return f;
         }()},
        {"a format 1 song of four tracks", "band.mid", bandSong(), 2.7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QLatin1String(c.file));
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray::fromStdString(q(c.bytes)));
        }
        notices.clear();
        noticeAt.clear();
        play(path);
        const double playAt = writtenSeconds(output);
        const bool ended = waitForNotices(1, 15000);
        player->Close();
        // Silence between two songs; the notice of a Play cut short by Close.
        ASSERT_TRUE(waitForOutput(writtenSeconds(output), 0.3));
        if (!ended) {
            ADD_FAILURE() << "the song never ends";
            continue;
        }
        EXPECT_EQ(notices[0], nvSuccessful);
        // Sound until the song's end, not a stretch of silence.
        const std::vector<Sound> sounds = soundsIn(output);
        const auto first = std::find_if(sounds.begin(), sounds.end(),
                                        [&](const Sound &s) { return s.end > playAt; });
        if (first == sounds.end()) {
            ADD_FAILURE() << "silent";
            continue;
        }
        std::printf("%s: sound %.3f..%.3f s after Play, notice at %.3f s\n", c.file,
                    first->start - playAt, sounds.back().end - playAt, noticeAt[0] - playAt);
        EXPECT_LT(first->start - playAt, 0.3) << "the song starts late";
        EXPECT_GT(sounds.back().end - playAt, c.seconds - 0.15) << "the song ends early";
    }
}

// SDL_mixer does not tell which output device it opened; it is the open one.
void pauseOutput(bool pause) {
    for (SDL_AudioDeviceID id = 1; id < 16; ++id)
        if (SDL_GetAudioDeviceStatus(id) != SDL_AUDIO_STOPPED)
            SDL_PauseAudioDevice(id, pause ? 1 : 0);
}

// An output that stops taking sound holds the song where it is, so its end
// never comes: the Play still ends, with its notice, some seconds after its
// length has passed, and a playlist goes on to its next file.
TEST_F(SdlMediaPlayerTest, APlayThatOutlastsItsSoundEndsWithItsNotice) {
    for (const char *file : {"note.mid", "quiet.wav"}) {
        SCOPED_TRACE(file);
        notices.clear();
        const double openAt = writtenSeconds(output);
        play(data + file);
        ASSERT_TRUE(waitForSound(openAt));
        pauseOutput(true);
        const bool ended = waitForNotices(1, 15000);
        pauseOutput(false);
        ASSERT_TRUE(ended) << "the Play never ends";
        EXPECT_EQ(notices, std::vector<NotifyValue>{nvSuccessful});
        EXPECT_EQ(player->Mode(), mpStopped);
        player->Close();
    }
}

// The most events at once the player takes (a thousand note pairs) still play.
TEST_F(SdlMediaPlayerTest, AThousandNotePairsAtOneInstantPlay) {
    QFile f(dir.filePath("dense.mid"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::fromStdString(denseMidi(1000)));
    f.close();
    play(f.fileName());
    ASSERT_TRUE(waitForSound(0));
    ASSERT_TRUE(waitForNotices(1));
    EXPECT_EQ(notices[0], nvSuccessful);
}

// A process ending by SIGTERM abandons its player: no notice comes any more,
// and destroying it leaves the output running to the process's end. Run in a
// child process, which keeps the output open.
TEST_F(SdlMediaPlayerTest, AnAbandonedPlayerSendsNoNoticeAndIsDestroyedWithoutClosingTheOutput) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            play(data + "note.mid");
            if (!waitForSound(0))
                std::_Exit(2);
            player->abandon();
            // The note's end (0.6 s) passes without a notice.
            waitForOutput(writtenSeconds(output), 1.5);
            if (!notices.empty())
                std::_Exit(3);
            player.reset();
            if (!waitForOutput(writtenSeconds(output), 0.3))
                std::_Exit(4); // the output was closed
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(SdlMediaPlayerNoOutput, OpenRaisesWhenThereIsNoAudioOutputAndRecoversLater) {
    QTemporaryDir dir;
    qputenv("SDL_AUDIODRIVER", "no-such-driver");
    {
        SdlMediaPlayer player(loop);
        player.setFileName(toPath(data + "quiet.wav"));
        try {
            player.Open();
            ADD_FAILURE() << "opened without an audio output";
        } catch (const MediaError &e) {
            EXPECT_FALSE(e.message().empty());
        }
        EXPECT_EQ(player.Mode(), mpNotReady);
    }
    useDiskAudio(dir);
    SdlMediaPlayer player(loop);
    player.setFileName(toPath(data + "quiet.wav"));
    EXPECT_NO_THROW(player.Open());
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
