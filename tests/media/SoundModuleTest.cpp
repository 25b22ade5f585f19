// The program's player as makeMediaPlayer() makes it: the sound module is
// loaded at the first Open from the first of its places that holds it; a
// module that is missing, not a library or not a sound module makes every
// Open fail with SoundUnavailable (saying which file and why) and leaves the
// player usable as a closed one. This program links no sound library: a
// sound it plays came through the module.
#include "DiskAudio.h"
#include "MediaPlayer.h"
#include "TestFiles.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <dlfcn.h>

using namespace tavrin;
using namespace tavrin::test;

namespace {

const QString data = QStringLiteral(TAVRIN_TEST_DATA "/media/");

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
        auto player = makeMediaPlayer(c.paths);
        EXPECT_EQ(player->Mode(), mpNotReady);
        EXPECT_THROW(player->Play(), MediaError);
        EXPECT_THROW(player->Stop(), MediaError);
        EXPECT_NO_THROW(player->Close());
        player->setFileName(data + "quiet.wav");
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                player->Open();
                ADD_FAILURE() << "opened without a module";
            } catch (const SoundUnavailable &e) {
                for (const QString &part : c.told)
                    EXPECT_TRUE(e.message().contains(part)) << e.what();
            }
        }
        EXPECT_EQ(player->Mode(), mpNotReady);
    }
}

TEST(SoundModule, TheFirstPlaceHoldingTheModuleIsUsedAndItsPlayerSounds) {
    QTemporaryDir dir;
    const QString output = useDiskAudio(dir);
    auto player = makeMediaPlayer({dir.filePath("missing/tavrin-sound.so"), TAVRIN_SOUND_MODULE});
    std::vector<NotifyValue> notices;
    player->OnNotify = [&](NotifyValue v) { notices.push_back(v); };
    player->setFileName(data + "quiet.wav");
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
    auto second = makeMediaPlayer({TAVRIN_SOUND_MODULE});
    second->setFileName(data + "garbage.mid");
    try {
        second->Open();
        ADD_FAILURE() << "garbage opened";
    } catch (const SoundUnavailable &e) {
        ADD_FAILURE() << e.what();
    } catch (const MediaError &e) {
        EXPECT_TRUE(e.message().contains("garbage.mid")) << e.what();
    }
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
