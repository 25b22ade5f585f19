// The per-display lock: one holder per lock file at a time, released when the
// holder goes, and the file's name for a display.
#include "DisplayLock.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

using namespace tavrin;

namespace {

TEST(DisplayLock, OneHolderAtATimeAndTheNextTakesOverWhenItGoes) {
    QTemporaryDir dir;
    const QString path = dir.filePath("music.lock");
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
    const QString path = dir.filePath("music.lock");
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
    DisplayLock lock(QStringLiteral("/nonexistent-folder/for/sure/music.lock"));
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
        EXPECT_EQ(DisplayLock::pathFor("/run", "music", c.display).toStdString(), c.file)
            << c.display;
}

} // namespace
