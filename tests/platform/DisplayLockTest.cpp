// The per-display lock: one holder per lock file at a time, released when the
// holder goes, and the file's name for a display.
#include "DisplayLock.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tavrin;

namespace {

TEST(DisplayLock, OneHolderAtATimeAndTheNextTakesOverWhenItGoes) {
    test::TempDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::filesystem::path path = dir.filePath("music.lock");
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
    test::TempDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::filesystem::path path = dir.filePath("music.lock");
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
    test::TempDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const std::string own = tmp.filePath("tavrin-" + std::to_string(getuid())).string();
    test::TempDir elsewhere; // a private folder of the user's, reached by a link
    ASSERT_TRUE(elsewhere.isValid());
    ASSERT_EQ(chmod(elsewhere.path().c_str(), 0700), 0);
    const bool root = geteuid() == 0;
    const struct {
        const char *name;
        std::function<void()> make; // what is at the path before the run
        bool used;
    } cases[] = {
        {"missing: made private", [] {}, true},
        {"private", [&] { mkdir(own.c_str(), 0700); }, true},
        {"open to all",
         [&] {
             mkdir(own.c_str(), 0700);
             chmod(own.c_str(), 0777);
         },
         false},
        {"a link to a private folder",
         [&] { ASSERT_EQ(symlink(elsewhere.path().c_str(), own.c_str()), 0); }, false},
        {"a file", [&] { close(open(own.c_str(), O_CREAT | O_WRONLY, 0600)); }, false},
        {"another user's",
         [&] {
             mkdir(own.c_str(), 0700);
             if (root) {
                 ASSERT_EQ(chown(own.c_str(), 12345, 12345), 0);
             }
         },
         !root},
    };
    const char *runtimeValue = std::getenv("XDG_RUNTIME_DIR");
    const std::optional<std::string> runtime =
        runtimeValue ? std::optional<std::string>(runtimeValue) : std::nullopt;
    ::setenv("TMPDIR", tmp.path().c_str(), 1);
    ::unsetenv("XDG_RUNTIME_DIR");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ignored;
        std::filesystem::remove_all(own, ignored); // a link goes, not what it names
        c.make();
        const std::string path = DisplayLock::musicPath().string();
        if (c.used) {
            EXPECT_TRUE(path.starts_with(own + '/')) << path;
            struct stat st {};
            ASSERT_EQ(lstat(own.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0700u);
        } else {
            EXPECT_TRUE(path.empty()) << path;
            DisplayLock none(path);
            EXPECT_TRUE(none.tryAcquire()) << "no lock: the music plays";
        }
    }
    if (runtime)
        ::setenv("XDG_RUNTIME_DIR", runtime->c_str(), 1);
    ::unsetenv("TMPDIR");
}

} // namespace
