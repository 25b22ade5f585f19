// The per-display lock: one holder per lock file at a time, released when the
// holder goes, and the file's name for a display.
#include "DisplayLock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tavrin;

namespace {

TEST(DisplayLock, OneHolderAtATimeAndTheNextTakesOverWhenItGoes) {
    QTemporaryDir dir;
    const std::filesystem::path path = dir.filePath("music.lock").toStdString();
    auto first = std::make_unique<DisplayLock>(path);
    DisplayLock second(path);
    EXPECT_TRUE(first->tryAcquire());
    EXPECT_TRUE(first->tryAcquire()) << "asking again keeps it";
    EXPECT_FALSE(second.tryAcquire());
    EXPECT_FALSE(second.held());
    first.reset();
    EXPECT_TRUE(second.tryAcquire());
    EXPECT_TRUE(second.held());
}

// Another process holds the lock until it ends, however it ends.
TEST(DisplayLock, ALockHeldByAProcessIsFreedWhenTheProcessIsKilled) {
    QTemporaryDir dir;
    const std::filesystem::path path = dir.filePath("music.lock").toStdString();
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        DisplayLock held(path);
        const char byte = held.tryAcquire() ? 1 : 0;
        [[maybe_unused]] const ssize_t n = write(ready[1], &byte, 1);
        pause();
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, 1);
    DisplayLock mine(path);
    EXPECT_FALSE(mine.tryAcquire());
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_TRUE(mine.tryAcquire());
    close(ready[0]);
    close(ready[1]);
}

TEST(DisplayLock, AFileThatCannotBeMadeLeavesNothingToShare) {
    DisplayLock lock("/nonexistent-folder/for/sure/music.lock");
    EXPECT_TRUE(lock.tryAcquire());
}

TEST(DisplayLock, OneFileNamePerDisplay) {
    const struct {
        const char *display;
        const char *file;
    } cases[] = {
        {":0", "/run/tavrin-music-display_0.lock"},
        {":0.0", "/run/tavrin-music-display_0.lock"},
        {":12.1", "/run/tavrin-music-display_12.lock"},
        {"host.example:1.0", "/run/tavrin-music-displayhost.example_1.lock"},
        {"../x/:3", "/run/tavrin-music-display.._x__3.lock"},
        {"", "/run/tavrin-music-displaynone.lock"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DisplayLock::pathFor("/run", "music", c.display).string(), c.file) << c.display;
}

// Without $XDG_RUNTIME_DIR the lock lives in a folder of the user's in the
// shared temporary folder; one that another user made, opened to others or
// pointed elsewhere with a link is not used, and the music goes on unlocked.
TEST(DisplayLock, TheFallbackFolderIsUsedOnlyWhenItIsPrivate) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString own = tmp.filePath(QStringLiteral("tavrin-%1").arg(getuid()));
    const QByteArray ownName = QFile::encodeName(own);
    QTemporaryDir elsewhere; // a private folder of the user's, reached by a link
    ASSERT_EQ(chmod(QFile::encodeName(elsewhere.path()).constData(), 0700), 0);
    const bool root = geteuid() == 0;
    const struct {
        const char *name;
        std::function<void()> make; // what is at the path before the run
        bool used;
    } cases[] = {
        {"missing: made private", [] {}, true},
        {"private", [&] { mkdir(ownName.constData(), 0700); }, true},
        {"open to all",
         [&] {
             mkdir(ownName.constData(), 0700);
             chmod(ownName.constData(), 0777);
         },
         false},
        {"a link to a private folder",
         [&] {
             ASSERT_EQ(
                 symlink(QFile::encodeName(elsewhere.path()).constData(), ownName.constData()), 0);
         },
         false},
        {"a file", [&] { close(open(ownName.constData(), O_CREAT | O_WRONLY, 0600)); }, false},
        {"another user's",
         [&] {
             mkdir(ownName.constData(), 0700);
             if (root) {
                 ASSERT_EQ(chown(ownName.constData(), 12345, 12345), 0);
             }
         },
         !root},
    };
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    qunsetenv("XDG_RUNTIME_DIR");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(own);
        QDir(own).removeRecursively();
        c.make();
        const QString path = QString::fromStdString(DisplayLock::musicPath().string());
        if (c.used) {
            EXPECT_TRUE(path.startsWith(own + QLatin1Char('/'))) << path.toStdString();
            struct stat st {};
            ASSERT_EQ(lstat(ownName.constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0700u);
        } else {
            EXPECT_TRUE(path.isEmpty()) << path.toStdString();
            DisplayLock none(path.toStdString());
            EXPECT_TRUE(none.tryAcquire()) << "no lock: the music plays";
        }
    }
    qputenv("XDG_RUNTIME_DIR", runtime);
    qunsetenv("TMPDIR");
}

} // namespace
