// The real saver under Xvfb with SDL's disk audio driver: full screen it
// plays its sound list in order (a copy of the executable with its own
// settings and sound list runs until three files have sounded), and of two
// hosted copies only one plays at a time.
#include "DenseMidi.h"
#include "DiskAudio.h"
#include "TestFiles.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <unistd.h>

using namespace tavrin::test;

namespace {

const QString data = QStringLiteral(TAVRIN_TEST_DATA "/media/");

TEST(SaverMusic, FullScreenRunPlaysTheSoundListInOrder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The settings files sit beside the executable and are named after it.
    const QString exe = copyTavrin(dir.path());
    writeFile(dir.filePath("tavrin.ini"), "[Sound]\r\nSW=1\r\n");
    writeFile(dir.filePath("tavrin.S"),
              QFile::encodeName(dir.filePath("missing.mid") + "\r\n" + data + "note.mid\r\n" +
                                data + "quiet.wav\r\n"));
    const QString output = dir.filePath("out.raw");

    // The pointer away from the top row and left column, where a run ends at once.
    ASSERT_EQ(QProcess::execute("xdotool", {"mousemove", "960", "540"}), 0);

    QProcess saver;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("SDL_AUDIODRIVER", "disk");
    env.insert("SDL_DISKAUDIOFILE", output);
    saver.setProcessEnvironment(env);
    saver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    saver.start(exe, {"/s"});
    ASSERT_TRUE(saver.waitForStarted(5000));

    // Three sounds and the start of the silence after the third.
    const bool heard = waitUntil(
        [&] {
            const auto sounds = soundsIn(output);
            return saver.state() != QProcess::Running ||
                   (sounds.size() >= 3 && writtenSeconds(output) > sounds[2].end + 0.3);
        },
        20000);
    const bool ranOn = saver.state() == QProcess::Running;
    saver.terminate();
    if (!saver.waitForFinished(5000)) {
        saver.kill();
        saver.waitForFinished(2000);
    }
    ASSERT_TRUE(heard) << "sounds so far: " << soundsIn(output).size();
    ASSERT_TRUE(ranOn) << "the saver ended by itself, exit code " << saver.exitCode();

    const std::vector<Sound> sounds = soundsIn(output);
    ASSERT_GE(sounds.size(), 3u);
    const bool expectMidi[] = {true, false, true}; // note.mid, quiet.wav, note.mid
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(sounds[i].rms < 0.12, expectMidi[i]) << "sound " << i << " rms " << sounds[i].rms;
        if (i > 0)
            std::printf("gap before sound %zu: %.3f s\n", i, sounds[i].start - sounds[i - 1].end);
    }
}

// A window of the test's own connection for a hosted copy to draw in.
class Host {
public:
    Host(int x) : c_(xcb_connect(nullptr, nullptr)), id(xcb_generate_id(c_)) {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        const uint32_t values[] = {1};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, id, screen->root, int16_t(x), 100, 300, 200, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                          XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(c_, id);
        free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    }
    ~Host() { xcb_disconnect(c_); }
    xcb_connection_t *c_;
    xcb_window_t id;
};

// True while process `pid` holds a file open whose path starts with `prefix`.
bool holdsOpen(qint64 pid, const QString &prefix) {
    namespace fs = std::filesystem;
    std::error_code error;
    for (const fs::directory_entry &fd :
         fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        const fs::path target = fs::read_symlink(fd.path(), error);
        if (!error && QString::fromStdString(target.string()).startsWith(prefix))
            return true;
    }
    return false;
}

// Hosts start one copy per monitor: only one of them plays, and when it ends
// another takes the music over.
TEST(SaverMusic, OfTwoHostedCopiesOnePlaysAndTheOtherTakesOverWhenItEnds) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString exe = copyTavrin(dir.path());
    writeFile(dir.filePath("tavrin.ini"), "[Sound]\r\nSW=1\r\n");
    writeFile(dir.filePath("tavrin.S"), QFile::encodeName(data + "loud.wav\r\n"));

    Host hosts[] = {Host(0), Host(400)};
    QProcess savers[2];
    QString outputs[2];
    for (int i = 0; i < 2; ++i) {
        outputs[i] = dir.filePath(QStringLiteral("out%1.raw").arg(i));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("SDL_AUDIODRIVER", "disk");
        env.insert("SDL_DISKAUDIOFILE", outputs[i]);
        env.insert("XDG_RUNTIME_DIR", dir.path());
        savers[i].setProcessEnvironment(env);
        savers[i].setProcessChannelMode(QProcess::ForwardedChannels);
        savers[i].start(exe, {"/p", QString::number(hosts[i].id)});
        ASSERT_TRUE(savers[i].waitForStarted(5000));
    }
    auto heard = [&](int i) { return !soundsIn(outputs[i]).empty(); };
    ASSERT_TRUE(waitUntil([&] { return heard(0) || heard(1); }, 15000)) << "no copy played";
    // A copy opens the music's lock file when it first asks for its turn and
    // keeps it open: once both have it open, both have had their answer.
    const QString lock = dir.filePath("tavrin-music-display");
    ASSERT_TRUE(waitUntil(
        [&] {
            return holdsOpen(savers[0].processId(), lock) && holdsOpen(savers[1].processId(), lock);
        },
        15000))
        << "a copy never asked for the music";
    // A sound that does not start has no event to wait for: a copy that
    // played despite its answer would open its output at once and write to
    // it within a few audio buffers, well within this.
    QTest::qWait(1000);
    ASSERT_NE(heard(0), heard(1)) << "both copies played";
    const int holder = heard(0) ? 0 : 1;
    const int other = 1 - holder;
    EXPECT_FALSE(QFile::exists(outputs[other])) << "the silent copy opened the audio device";

    savers[holder].terminate();
    ASSERT_TRUE(savers[holder].waitForFinished(5000));
    EXPECT_TRUE(waitUntil([&] { return heard(other); }, 8000))
        << "the other copy did not take over";
    for (QProcess &p : savers) {
        p.terminate();
        if (!p.waitForFinished(5000))
            p.kill();
        p.waitForFinished(2000);
    }
}

// The music's lock file in `folder` (named after the display).
QString musicLockIn(const QString &folder) {
    const QStringList found =
        QDir(folder).entryList({QStringLiteral("tavrin-music-display*.lock")}, QDir::Files);
    return found.isEmpty() ? QString() : QDir(folder).filePath(found.first());
}

// True when no process holds the lock on the file at `path`.
bool lockFree(const QString &path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

// A host ends the saver with SIGTERM whatever its sound list holds: a song of
// a million notes at one instant kept the synthesizer inside the audio
// callback for seconds, so the run's end waited on the audio lock until the
// two-second alarm ended it by SIGALRM instead. Such a song is refused and
// passed over, the next file plays, and SIGTERM ends the run by that signal
// with the music's lock released.
TEST(SaverMusic, SigtermEndsAHostedRunBySigtermWhateverTheSoundListHolds) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString exe = copyTavrin(dir.path());
    writeFile(dir.filePath("tavrin.ini"), "[Sound]\r\nSW=1\r\n");
    writeFile(dir.filePath("dense.mid"), QByteArray::fromStdString(denseMidi(1000000)));
    writeFile(dir.filePath("tavrin.S"),
              QFile::encodeName(dir.filePath("dense.mid") + "\r\n" + data + "note.mid\r\n"));
    const QString output = dir.filePath("out.raw");

    Host host(0);
    QProcess saver;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("SDL_AUDIODRIVER", "disk");
    env.insert("SDL_DISKAUDIOFILE", output);
    env.insert("XDG_RUNTIME_DIR", dir.path());
    saver.setProcessEnvironment(env);
    saver.start(exe, {"--window-id", QString::number(host.id)});
    ASSERT_TRUE(saver.waitForStarted(5000));
    // The music starts when the audio output opens. The synthesizer, given
    // the dense song, took its first instant right after that, for seconds;
    // the signal comes at the first sound or within a second.
    auto running = [&] { return saver.state() == QProcess::Running; };
    const bool started = waitUntil([&] { return !running() || QFile::exists(output); }, 20000);
    waitUntil([&] { return !running() || !soundsIn(output).empty(); }, 1000);
    const QString lock = musicLockIn(dir.path());
    const bool locked = !lockFree(lock);
    const bool ranOn = running();
    ::kill(pid_t(saver.processId()), SIGTERM);
    if (!saver.waitForFinished(10000)) {
        saver.kill();
        saver.waitForFinished(2000);
    }
    const QString err = QString::fromLocal8Bit(saver.readAllStandardError());
    ASSERT_TRUE(ranOn) << "the saver ended by itself: " << err.toStdString();
    EXPECT_TRUE(started) << "no music";
    EXPECT_TRUE(locked) << "the playing copy did not hold the music's lock";
    EXPECT_EQ(saver.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(saver.exitCode(), SIGTERM) << "ended by signal " << saver.exitCode()
                                         << (saver.exitCode() == SIGALRM ? " (the alarm)" : "");
    EXPECT_TRUE(lockFree(lock)) << "the music's lock is still held";
    EXPECT_TRUE(err.contains(QStringLiteral("dense.mid cannot be played"))) << err.toStdString();
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
