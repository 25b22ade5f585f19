// The real saver, full screen under Xvfb with SDL's disk audio driver, plays
// its sound list in order: a copy of the executable with its own settings
// and sound list runs until three files have sounded.
#include "DiskAudio.h"
#include "TestFiles.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>

using namespace tavrin::test;

namespace {

const QString data = QStringLiteral(TAVRIN_TEST_DATA "/media/");

TEST(SaverMusic, FullScreenRunPlaysTheSoundListInOrder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The settings files sit beside the executable and are named after it.
    const QString exe = dir.filePath("tavrin");
    ASSERT_TRUE(QFile::copy(QStringLiteral(TAVRIN_EXE), exe));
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

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
