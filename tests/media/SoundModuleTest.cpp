// The program's player as makeMediaPlayer() makes it: the sound module is
// loaded at the first Open from the first of its places that holds it; a
// module that is missing, not a library or not a sound module makes every
// Open fail with SoundUnavailable (saying which file and why) and leaves the
// player usable as a closed one. This program links no sound library: a
// sound it plays came through the module.
#include "SoundModule.h"
#include "DiskAudio.h"
#include "MediaPlayer.h"
#include "QtConvert.h"
#include "QtTimer.h"
#include "QtUiThread.h"
#include "TestFiles.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

using namespace tavrin;
using namespace tavrin::test;

namespace {

const QString data = QStringLiteral(TAVRIN_TEST_DATA "/media/");

// The program's player with the module looked for at `paths`, its notices
// and timer on Qt's event loop.
std::unique_ptr<MediaPlayer> playerFrom(const QStringList &paths) {
    static QtUiThread uiThread;
    std::vector<std::filesystem::path> modulePaths;
    for (const QString &p : paths)
        modulePaths.push_back(toPath(p));
    return makeMediaPlayer(PlayerLoop{uiThread, makeQtTimer}, modulePaths);
}

// A shared library that is not a sound module: the one holding Qt's core.
QString someOtherLibrary() {
    Dl_info info{};
    EXPECT_NE(dladdr(reinterpret_cast<void *>(&qVersion), &info), 0);
    return QString::fromLocal8Bit(info.dli_fname);
}

TEST(SoundModule, WithoutAUsableModuleEveryOpenFailsAndThePlayerStaysClosed) {
    QTemporaryDir dir;
    const QString missing = dir.filePath("none/tavrin-sound.so");
    const QString text = dir.filePath("tavrin-sound.so");
    writeFile(text, "not a library\n");
    const QString other = someOtherLibrary();
    const struct {
        const char *name;
        QStringList paths;
        QStringList told; // parts of the error
    } cases[] = {
        {"nowhere", {missing, dir.filePath("also-none.so")}, {missing, "also-none.so", "music"}},
        {"not a library", {missing, text}, {text, "music"}},
        {"another library", {other}, {other, "not this version's sound module"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto player = playerFrom(c.paths);
        EXPECT_EQ(player->Mode(), mpNotReady);
        EXPECT_THROW(player->Play(), MediaError);
        EXPECT_THROW(player->Stop(), MediaError);
        EXPECT_NO_THROW(player->Close());
        player->setFileName(toPath(data + "quiet.wav"));
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                player->Open();
                ADD_FAILURE() << "opened without a module";
            } catch (const SoundUnavailable &e) {
                for (const QString &part : c.told)
                    EXPECT_TRUE(toQString(e.message()).contains(part)) << e.what();
            }
        }
        EXPECT_EQ(player->Mode(), mpNotReady);
    }
}

TEST(SoundModule, TheFirstPlaceHoldingTheModuleIsUsedAndItsPlayerSounds) {
    QTemporaryDir dir;
    const QString output = useDiskAudio(dir);
    auto player = playerFrom({dir.filePath("missing/tavrin-sound.so"), TAVRIN_SOUND_MODULE});
    std::vector<NotifyValue> notices;
    player->OnNotify = [&](NotifyValue v) { notices.push_back(v); };
    player->setFileName(toPath(data + "quiet.wav"));
    ASSERT_NO_THROW(player->Open());
    EXPECT_EQ(player->Mode(), mpStopped);
    player->Play();
    EXPECT_EQ(player->Mode(), mpPlaying);
    ASSERT_TRUE(waitUntil([&] { return !notices.empty(); }, 10000));
    EXPECT_EQ(notices, std::vector<NotifyValue>{nvSuccessful});
    EXPECT_EQ(player->Mode(), mpStopped);
    player.reset();
    EXPECT_EQ(soundsIn(output).size(), 1u);

    // A file the module's player refuses is told as such, not as a missing module.
    auto second = playerFrom({TAVRIN_SOUND_MODULE});
    second->setFileName(toPath(data + "garbage.mid"));
    try {
        second->Open();
        ADD_FAILURE() << "garbage opened";
    } catch (const SoundUnavailable &e) {
        ADD_FAILURE() << e.what();
    } catch (const MediaError &e) {
        EXPECT_TRUE(toQString(e.message()).contains("garbage.mid")) << e.what();
    }
}

// A damaged module is refused with the one line a missing one gets, and the
// program goes on without music. Before the check the loader mapped a module
// cut short past its end, and the process died by SIGBUS: each case runs in
// a child process, which has to exit by itself after the line.
TEST(SoundModule, ADamagedModuleGivesItsLineAndNoCrash) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QFile built(QStringLiteral(TAVRIN_SOUND_MODULE));
    ASSERT_TRUE(built.open(QIODevice::ReadOnly));
    const QByteArray so = built.readAll();
    QByteArray otherClass = so;
    otherClass[4] = char(3 - otherClass[4]); // ELFCLASS32 <-> ELFCLASS64
    const struct {
        const char *name;
        QByteArray bytes; // empty with `folder`: a folder at the module's path
        bool folder;
        const char *reason;
    } cases[] = {
        {"cut inside the ELF header", so.left(40), false, "(it is damaged: "},
        {"cut inside the program headers", so.left(200), false, "(it is damaged: "},
        {"cut inside a loaded segment", so.left(so.size() / 100), false, "(it is damaged: "},
        {"cut in half", so.left(so.size() / 2), false, "(it is damaged: "},
        {"another class", otherClass, false, "-bit library"},
        {"not a library", "#!/bin/sh\n", false, "(it is not a shared library)"},
        {"empty", {}, false, "(the file is empty)"},
        {"a folder", {}, true, "(there is none at "},
    };
    // A child (the test run again, in this death-test style) makes its own
    // and removes it before it ends: _Exit runs no destructor.
    QTemporaryDir parent;
    const auto end = [&parent](int code) {
        parent.remove();
        std::_Exit(code);
    };
    int n = 0;
    for (const auto &c : cases) {
        const QString folder = parent.filePath(QString::number(++n));
        QDir().mkpath(folder);
        EXPECT_EXIT(
            {
                const QString path =
                    QDir(folder).filePath(QString::fromLatin1(soundModuleFileName));
                if (c.folder)
                    QDir().mkpath(path);
                else
                    writeFile(path, c.bytes);
                auto player = playerFrom({path});
                player->setFileName(toPath(data + "quiet.wav"));
                try {
                    player->Open();
                } catch (const SoundUnavailable &e) {
                    const QString line = toQString(e.message());
                    std::fprintf(stderr, "%s\n", qPrintable(line));
                    const bool told = line.startsWith(QLatin1String("the sound module ")) &&
                                      line.contains(path) &&
                                      line.contains(QLatin1String(c.reason)) &&
                                      line.endsWith(QLatin1String(", so the music stays off")) &&
                                      !line.contains(QLatin1Char('\n'));
                    end(told ? 0 : 3);
                }
                end(2); // it opened
            },
            ::testing::ExitedWithCode(0), "")
            << c.name;
    }
}

// Abandoning the program's player reaches the module's: no notice comes, and
// destroying it leaves the output running to the end of the process (a child
// process here, which keeps the output open).
TEST(SoundModule, AbandoningThePlayerAbandonsTheModulesPlayer) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir dir;
    const QString output = useDiskAudio(dir);
    EXPECT_EXIT(
        {
            auto player = playerFrom({TAVRIN_SOUND_MODULE});
            bool notified = false;
            player->OnNotify = [&](NotifyValue) { notified = true; };
            player->setFileName(toPath(data + "loud.wav"));
            player->Open();
            player->Play();
            if (!waitUntil([&] { return !soundsIn(output).empty(); }, 15000))
                std::_Exit(2);
            player->abandon();
            // The sound's end passes without a notice.
            const double at = writtenSeconds(output);
            waitUntil([&] { return writtenSeconds(output) > at + 1.5; }, 10000);
            if (notified)
                std::_Exit(3);
            player.reset();
            const double after = writtenSeconds(output);
            if (!waitUntil([&] { return writtenSeconds(output) > after + 0.3; }, 5000))
                std::_Exit(4); // the output was closed
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
