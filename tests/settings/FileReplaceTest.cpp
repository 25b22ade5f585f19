// Replacing the settings files together: a failure on any file, or a kill
// of the saving process at any point of its commit, leaves every file as it
// was (after the next start's recovery) with no temporary file behind; an
// existing file keeps its owner and mode, a symbolic link stays with its
// target written, a hard link stays a link; one save at a time per folder,
// and a reader sees the files all as before a save or all as after it. A
// journal the recovery cannot trust is never acted on.
#include "FileReplace.h"

#include "SettingsError.h"
#include "SettingsModel.h"
#include "SettingsTestUtil.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tavrin {
namespace {

namespace fs = std::filesystem;
using test::folderEntries;
using test::journalAround;
using test::nameOf;
using test::percentEncoded;
using test::readOrFail;
using test::writeOrFail;

// What the fixture first writes in each file: "old " and its name.
std::string oldOf(const fs::path &path) {
    return "old " + nameOf(path);
}

// The names, each after a space, for a failure message.
std::string joined(const std::vector<std::string> &names) {
    std::string out;
    for (const std::string &name : names)
        out += ' ' + name;
    return out;
}

// `bytes` with every `from` replaced by `to`.
std::string replacedAll(std::string bytes, std::string_view from, std::string_view to) {
    for (std::size_t at = bytes.find(from); at != std::string::npos;
         at = bytes.find(from, at + to.size()))
        bytes.replace(at, from.size(), to);
    return bytes;
}

class FileReplaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        for (const char *name : {"tavrin.T", "tavrin.F", "tavrin.S", "tavrin.ini"}) {
            const fs::path p = dir.filePath(name);
            writeOrFail(p, std::string("old ") + name);
            files.push_back({p, std::string("new ") + name});
        }
    }
    void expectUnchanged() {
        for (const PendingFile &f : files)
            EXPECT_EQ(readOrFail(f.path), oldOf(f.path));
        EXPECT_EQ(folderEntries(dir.path()).size(), 4u);
    }
    void expectNew() {
        for (const PendingFile &f : files)
            EXPECT_EQ(readOrFail(f.path), f.bytes);
    }
    // Gives every file a second name in a subfolder, so that it must be
    // written in place to stay the same file.
    void linkEachFile() {
        ASSERT_TRUE(fs::create_directory(dir.filePath("links")));
        for (const PendingFile &f : files)
            ASSERT_TRUE(::link(f.path.c_str(), linkOf(f.path).c_str()) == 0);
    }
    std::filesystem::path linkOf(const std::filesystem::path &path) const {
        return dir.filePath("links") / path.filename();
    }
    SettingsPaths paths() const { return SettingsPaths::inFolder(dir.path(), "tavrin"); }
    fs::path journalPath() const { return dir.filePath(".tavrin-save.journal"); }
    // The kept copies of old contents in the folder, with their bytes.
    std::map<std::string, std::string> keptCopies() const {
        std::map<std::string, std::string> kept;
        for (const std::string &name : folderEntries(dir.path()))
            if (name.find(".old-") != std::string::npos)
                kept[name] = readOrFail(dir.filePath(name));
        return kept;
    }
    void killSaveAt(ReplaceStep step, int index);
    test::TempDir dir;
    std::vector<PendingFile> files;
};

// A fault that fails the `index`th call of `step` (counting from 0) with `error`.
ReplaceFault failAt(ReplaceStep step, int index, int error) {
    return [step, index, error, seen = 0](ReplaceStep s, const std::filesystem::path &) mutable {
        return s == step && seen++ == index ? error : 0;
    };
}

// Runs `body` in a forked process and returns its wait status.
int runInChild(const std::function<void()> &body) {
    // The child works on a copy of the test's memory, so only what it does to the disk reaches the
    // parent. The wait status tells the outcomes apart: exit 0 for a finished body, 3 for a
    // SettingsError, or the signal that killed it.
    const pid_t pid = fork();
    if (pid == 0) {
        try {
            body();
        } catch (const SettingsError &e) {
            fprintf(stderr, "%s\n", e.what());
            _exit(3);
        }
        // Leaves without returning into the test framework. Otherwise the child would run on
        // through the remaining tests and delete the temporary folder the parent is still using.
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

void FileReplaceTest::killSaveAt(ReplaceStep step, int index) {
    const int status = runInChild([&] {
        ReplaceFiles(files, [&, seen = 0](ReplaceStep s, const std::filesystem::path &) mutable {
            if (s == step && seen++ == index)
                ::kill(::getpid(), SIGKILL);
            return 0;
        });
    });
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
}

// Runs `body` in a forked process that an alarm ends should it hang; returns
// its wait status and what it returned, one line per thing it was told.
std::pair<int, std::vector<std::string>>
runGuarded(const std::function<std::vector<std::string>()> &body) {
    int out[2];
    if (pipe(out) != 0)
        return {-1, {}};
    const pid_t pid = fork();
    if (pid == 0) {
        alarm(10);
        ::close(out[0]);
        std::string text;
        for (const std::string &line : body())
            text += line + '\n';
        (void)!write(out[1], text.data(), text.size());
        _exit(0);
    }
    ::close(out[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, size_t(n));
    ::close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; start < text.size(); start = end + 1) {
        end = std::min(text.find('\n', start), text.size());
        if (end > start)
            lines.push_back(text.substr(start, end - start));
    }
    return {status, lines};
}

ino_t inodeOf(const std::filesystem::path &path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST_F(FileReplaceTest, AFailureOnTheThirdFileChangesNothing) {
    // A folder in the third file's place.
    {
        const fs::path third = files[2].path;
        ASSERT_TRUE(fs::remove(third));
        ASSERT_TRUE(fs::create_directory(third));
        try {
            ReplaceFiles(files);
            ADD_FAILURE() << "no error";
        } catch (const SettingsError &e) {
            EXPECT_EQ(e.fileName(), third);
            EXPECT_EQ(e.reason(), strerror(EISDIR));
        }
        EXPECT_TRUE(fs::is_directory(third));
        for (int i : {0, 1, 3})
            EXPECT_EQ(readOrFail(files[size_t(i)].path), oldOf(files[size_t(i)].path));
        ASSERT_TRUE(fs::remove(third));
        writeOrFail(third, "old tavrin.S");
    }
    // The third file larger than the file-size limit, as on a full disk.
    files[2].bytes = std::string(20000, 's');
    {
        test::FileSizeLimit limit(4096);
        try {
            ReplaceFiles(files);
            ADD_FAILURE() << "no error";
        } catch (const SettingsError &e) {
            EXPECT_EQ(e.fileName(), files[2].path);
            EXPECT_EQ(e.reason(), strerror(EFBIG));
        }
    }
    expectUnchanged();

    ReplaceFiles(files);
    EXPECT_EQ(readOrFail(files[0].path), "new tavrin.T");
    EXPECT_EQ(readOrFail(files[2].path), std::string(20000, 's'));
    EXPECT_EQ(folderEntries(dir.path()).size(), 4u);
}

TEST_F(FileReplaceTest, AnExistingFileKeepsItsOwnerAndMode) {
    const std::string p = files[3].path.native();
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(p.c_str(), 12345, 23456), 0) << strerror(errno);
    }
    ASSERT_EQ(chmod(p.c_str(), 0640), 0);
    ReplaceFiles(files);
    struct stat st {};
    ASSERT_EQ(stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(st.st_uid, 12345u);
        EXPECT_EQ(st.st_gid, 23456u);
    } else {
        EXPECT_EQ(st.st_uid, geteuid());
    }
    EXPECT_EQ(readOrFail(files[3].path), "new tavrin.ini");

    // A new file is the saver's own, with the usual mode.
    const mode_t mask = umask(022);
    const fs::path fresh = dir.filePath("fresh.ini");
    ReplaceFiles({{fresh, "x"}});
    umask(mask);
    ASSERT_EQ(stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(st.st_uid, geteuid());
}

TEST_F(FileReplaceTest, ALinkStaysAndItsTargetIsWritten) {
    const fs::path link = dir.filePath("link.F");
    ASSERT_EQ(::symlink(files[1].path.c_str(), link.c_str()), 0);
    const fs::path dangling = dir.filePath("dangling.S");
    ASSERT_EQ(::symlink(dir.filePath("target.S").c_str(), dangling.c_str()), 0);
    ReplaceFiles({{link, "via link"}, {dangling, "made"}});
    EXPECT_TRUE(test::isSymlink(link));
    EXPECT_EQ(readOrFail(files[1].path), "via link");
    EXPECT_TRUE(test::isSymlink(dangling));
    EXPECT_EQ(readOrFail(dir.filePath("target.S")), "made");
}

TEST_F(FileReplaceTest, AFailureAtAnyCommitStepPutsBackTheFilesAlreadyReplaced) {
    struct Case {
        const char *name;
        bool hardLinked; // the files are written in place
        ReplaceStep step;
    };
    const Case cases[] = {{"renamed", false, ReplaceStep::Rename},
                          {"in place", true, ReplaceStep::WriteInPlace}};
    for (const Case &c : cases) {
        if (c.hardLinked)
            linkEachFile();
        for (int index = 0; index < 4; ++index) {
            SCOPED_TRACE(std::string(c.name) + ", failing file " + std::to_string(index));
            try {
                ReplaceFiles(files, failAt(c.step, index, EIO));
                ADD_FAILURE() << "no error";
            } catch (const SettingsError &e) {
                EXPECT_EQ(e.fileName(), files[size_t(index)].path);
                EXPECT_EQ(e.reason(), strerror(EIO));
            }
            for (const PendingFile &f : files)
                EXPECT_EQ(readOrFail(f.path), oldOf(f.path));
            EXPECT_EQ(folderEntries(dir.path()).size(), c.hardLinked ? 5u : 4u)
                << joined(folderEntries(dir.path()));
        }
        ReplaceFiles(files);
        expectNew();
        if (c.hardLinked) {
            for (const PendingFile &f : files)
                EXPECT_EQ(readOrFail(linkOf(f.path)), f.bytes);
        }
        for (PendingFile &f : files)
            writeOrFail(f.path, oldOf(f.path));
    }
}

TEST_F(FileReplaceTest, AKillAtAnyCommitStepIsUndoneAtTheNextStart) {
    struct Case {
        const char *name;
        bool hardLinked;
        ReplaceStep step;
    };
    const Case cases[] = {{"renamed", false, ReplaceStep::Rename},
                          {"in place", true, ReplaceStep::WriteInPlace}};
    for (const Case &c : cases) {
        if (c.hardLinked)
            linkEachFile();
        const int extra = c.hardLinked ? 1 : 0;
        for (int index = 0; index < 4; ++index) {
            SCOPED_TRACE(std::string(c.name) + ", killed before file " + std::to_string(index));
            const int status = runInChild([&] {
                ReplaceFiles(files,
                             [&, seen = 0](ReplaceStep s, const std::filesystem::path &) mutable {
                                 if (s == c.step && seen++ == index)
                                     ::kill(::getpid(), SIGKILL);
                                 return 0;
                             });
            });
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
            // The files before `index` are new; the journal and the old
            // contents are in the folder.
            for (int i = 0; i < index; ++i)
                EXPECT_EQ(readOrFail(files[size_t(i)].path), files[size_t(i)].bytes);
            EXPECT_GT(folderEntries(dir.path()).size(), size_t(4 + extra));

            RecoverInterruptedSave(paths());
            for (const PendingFile &f : files)
                EXPECT_EQ(readOrFail(f.path), oldOf(f.path));
            EXPECT_EQ(folderEntries(dir.path()).size(), size_t(4 + extra))
                << joined(folderEntries(dir.path()));
            if (c.hardLinked) {
                EXPECT_EQ(inodeOf(files[0].path), inodeOf(linkOf(files[0].path)));
            }
        }
    }
    // A save after a kill that no start has recovered yet undoes it first.
    const int status = runInChild([&] {
        ReplaceFiles(files, [](ReplaceStep s, const std::filesystem::path &) {
            if (s == ReplaceStep::WriteInPlace)
                ::kill(::getpid(), SIGKILL);
            return 0;
        });
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    files[0].bytes = "newer";
    ReplaceFiles(files);
    expectNew();
    EXPECT_EQ(folderEntries(dir.path()).size(), 5u);
}

TEST_F(FileReplaceTest, ASecondSaveWhileOneRunsSavesNothing) {
    int go[2];
    int ready[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(ready), 0);
    std::vector<PendingFile> first = files;
    for (PendingFile &f : first)
        f.bytes = "first";
    const pid_t pid = fork();
    if (pid == 0) {
        // Holds its save at the first rename until the parent has tried.
        alarm(30);
        ReplaceFiles(first,
                     [&, held = false](ReplaceStep s, const std::filesystem::path &) mutable {
                         if (s == ReplaceStep::Rename && !held) {
                             held = true;
                             char c = 0;
                             (void)!write(ready[1], "r", 1);
                             (void)!read(go[0], &c, 1);
                         }
                         return 0;
                     });
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    try {
        ReplaceFiles(files);
        ADD_FAILURE() << "no error";
    } catch (const SettingsError &e) {
        EXPECT_EQ(e.fileName(), dir.path());
        EXPECT_NE(e.reason().find("nothing was saved"), std::string::npos) << e.reason();
    }
    ASSERT_EQ(write(go[1], "g", 1), 1);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    for (const PendingFile &f : files)
        EXPECT_EQ(readOrFail(f.path), "first");
    EXPECT_EQ(folderEntries(dir.path()).size(), 4u);
    for (int fd : {go[0], go[1], ready[0], ready[1]})
        close(fd);
}

TEST_F(FileReplaceTest, FilesAreWrittenInPlaceWhenTheFolderRefusesNewFiles) {
    const ino_t before = inodeOf(files[1].path);
    ReplaceFiles(files, [](ReplaceStep s, const std::filesystem::path &) {
        return s == ReplaceStep::CreateTemporary ? EACCES : 0;
    });
    expectNew();
    EXPECT_EQ(inodeOf(files[1].path), before);
    EXPECT_EQ(folderEntries(dir.path()).size(), 4u);

    // A write that still fails names its file, and the others are put back
    // from what was read before the first byte was written.
    for (PendingFile &f : files)
        f.bytes = std::string(20000, 'n');
    {
        test::FileSizeLimit limit(4096);
        try {
            ReplaceFiles(files, [](ReplaceStep s, const std::filesystem::path &) {
                return s == ReplaceStep::CreateTemporary ? EACCES : 0;
            });
            ADD_FAILURE() << "no error";
        } catch (const SettingsError &e) {
            EXPECT_EQ(e.fileName(), files[0].path);
            EXPECT_EQ(e.reason(), strerror(EFBIG));
        }
    }
    for (const PendingFile &f : files)
        EXPECT_EQ(readOrFail(f.path), "new " + nameOf(f.path));
    EXPECT_EQ(folderEntries(dir.path()).size(), 4u);

    // A new file cannot be made in such a folder.
    const fs::path fresh = dir.filePath("fresh.S");
    try {
        ReplaceFiles({{fresh, "x"}}, [](ReplaceStep s, const std::filesystem::path &) {
            return s == ReplaceStep::CreateTemporary ? EACCES : 0;
        });
        ADD_FAILURE() << "no error";
    } catch (const SettingsError &e) {
        EXPECT_EQ(e.fileName(), fresh);
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(fresh)));
}

TEST_F(FileReplaceTest, AFileThatCannotBeGivenBackToItsOwnerIsWrittenInPlace) {
    const ino_t before = inodeOf(files[3].path);
    ReplaceFiles(files, [&](ReplaceStep s, const std::filesystem::path &path) {
        return s == ReplaceStep::KeepOwner && path == files[3].path ? EPERM : 0;
    });
    expectNew();
    EXPECT_EQ(inodeOf(files[3].path), before);
    EXPECT_NE(inodeOf(files[0].path), 0u);
    EXPECT_EQ(folderEntries(dir.path()).size(), 4u);
}

// Saved by another user (nobody), as a shared folder is used: where only the
// files are writable, and in a sticky folder open to all whose files belong
// to root.
TEST_F(FileReplaceTest, AnotherUserSavesFilesOfAFolderItCannotWriteOrDoesNotOwn) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    struct Case {
        const char *name;
        mode_t folderMode;
    };
    const Case cases[] = {{"files writable only", 0755}, {"sticky shared folder", 01777}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(chmod(dir.path().c_str(), c.folderMode), 0);
        for (const PendingFile &f : files) {
            writeOrFail(f.path, "old");
            ASSERT_EQ(chmod(f.path.c_str(), 0666), 0);
        }
        const int status = runInChild([&] {
            if (setgid(65534) != 0 || setuid(65534) != 0)
                _exit(4);
            ReplaceFiles(files);
        });
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        expectNew();
        for (const PendingFile &f : files) {
            struct stat st {};
            ASSERT_EQ(stat(f.path.c_str(), &st), 0);
            EXPECT_EQ(st.st_uid, 0u) << f.path;
            EXPECT_EQ(st.st_mode & 07777, 0666u);
        }
        EXPECT_EQ(folderEntries(dir.path()).size(), 4u);
    }
}

TEST_F(FileReplaceTest, ATemporaryHasTheFileModeBeforeItsBytesAreWritten) {
    ASSERT_EQ(chmod(files[3].path.c_str(), 0600), 0);
    const mode_t mask = umask(0);
    mode_t seen = 0;
    ReplaceFiles(files, [&](ReplaceStep s, const std::filesystem::path &path) {
        if (s == ReplaceStep::WriteTemporary && path == files[3].path) {
            for (const std::string &name : folderEntries(dir.path())) {
                struct stat st {};
                if (name.find("ini") != std::string::npos && name.starts_with('.') &&
                    stat(dir.filePath(name).c_str(), &st) == 0)
                    seen = st.st_mode & 07777;
            }
        }
        return 0;
    });
    umask(mask);
    EXPECT_EQ(seen, 0600u);
}

TEST_F(FileReplaceTest, RecoveryRemovesOnlyTheLeftoversOfOurSaves) {
    for (const char *name : {".tavrin-save.tavrin.ini.new-abc", ".tavrin-save.tavrin.T.old-x1",
                             ".tavrin-save.journal.new-77"})
        writeOrFail(dir.filePath(name), "left");
    // Not ours: a file of the user's, and what a save of other settings files
    // in the same folder keeps.
    writeOrFail(dir.filePath(".tavrin.ini.keep"), "mine");
    writeOrFail(dir.filePath(".tavrin-save.other.ini.old-1"), "other");
    RecoverInterruptedSave(paths());
    EXPECT_EQ(folderEntries(dir.path()),
              std::vector<std::string>({".tavrin-save.other.ini.old-1", ".tavrin.ini.keep",
                                        "tavrin.F", "tavrin.S", "tavrin.T", "tavrin.ini"}));
    // A folder that does not exist has nothing to recover.
    EXPECT_NO_THROW(
        RecoverInterruptedSave(SettingsPaths::inFolder(dir.filePath("none"), "tavrin")));
}

// A save killed after its second file: the journal is then damaged or swapped
// for something else. The recovery, a reader and the next save all leave the
// files as the kill left them, keep every kept copy, touch nothing outside
// the folder, and each says so in one line; none of them waits on a FIFO.
TEST_F(FileReplaceTest, AJournalThatIsNotWholeAndOursIsNeverActedOn) {
    const fs::path outside = dir.filePath("outside");
    ASSERT_TRUE(fs::create_directory(outside));
    const fs::path victim = outside / "victim";
    const fs::path notes = dir.filePath("notes.ini");
    const auto v1 = [](const fs::path &path) { return percentEncoded(path.string()); };
    const auto put = [&](const std::string &bytes) { writeOrFail(journalPath(), bytes); };
    const auto replaceWith = [&](const std::function<int(const char *)> &make) {
        ASSERT_TRUE(fs::remove(journalPath()));
        ASSERT_EQ(make(journalPath().c_str()), 0) << strerror(errno);
    };
    const std::string dirName = nameOf(dir.path());
    struct Case {
        const char *name;
        std::function<void(const std::string &journal)> damage;
        bool rootOnly = false;
    };
    const Case cases[] = {
        {"emptied", [&](const std::string &) { put(""); }},
        {"cut to its first line",
         [&](const std::string &j) { put(j.substr(0, j.find('\n') + 1)); }},
        {"cut in half", [&](const std::string &j) { put(j.substr(0, j.size() / 2)); }},
        {"cut before its last byte", [&](const std::string &j) { put(j.substr(0, j.size() - 1)); }},
        {"zeroed", [&](const std::string &j) { put(std::string(j.size(), '\0')); }},
        {"a NUL in a name",
         [&](const std::string &j) { put(replacedAll(j, ".old-", std::string(".o\0d-", 5))); }},
        {"a name changed, its checksum not",
         [&](const std::string &j) { put(replacedAll(j, "tavrin.S.old-", "tavrin.T.old-")); }},
        {"an old journal removing a file outside",
         [&](const std::string &) {
             put("tavrin-save 1\nC\t" + v1(victim) + '\t' +
                 v1(dir.filePath(".tavrin-save.victim.new-1")) + "\t\nend\n");
         }},
        {"an old journal renaming another file over one",
         [&](const std::string &) {
             put("tavrin-save 1\nR\t" + v1(files[3].path) + '\t' +
                 v1(dir.filePath(".tavrin-save.tavrin.ini.new-1")) + '\t' + v1(notes) + "\nend\n");
         }},
        {"a whole journal naming ../ a file",
         [&](const std::string &) {
             put(journalAround(
                 "C\t..%2F" + dirName + "%2Foutside%2Fvictim\t.tavrin-save.victim.new-1\t\n", 1));
         }},
        {"a whole journal naming an absolute path",
         [&](const std::string &) {
             put(journalAround("C\t" + v1(victim) + "\t.tavrin-save.victim.new-1\t\n", 1));
         }},
        {"a whole journal naming a file not ours",
         [&](const std::string &) {
             put(journalAround("C\tnotes.ini\t.tavrin-save.notes.ini.new-1\t\n", 1));
         }},
        {"a link to the whole journal elsewhere",
         [&](const std::string &j) {
             writeOrFail(outside / "journal", j);
             replaceWith(
                 [&](const char *at) { return symlink((outside / "journal").c_str(), at); });
         }},
        {"a second name of the whole journal",
         [&](const std::string &) {
             ASSERT_EQ(link(journalPath().c_str(), (outside / "journal").c_str()), 0);
         }},
        {"a FIFO",
         [&](const std::string &) {
             replaceWith([](const char *at) { return mkfifo(at, 0600); });
         }},
        {"a link to a FIFO",
         [&](const std::string &) {
             const fs::path fifo = outside / "fifo";
             ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
             replaceWith([&](const char *at) { return symlink(fifo.c_str(), at); });
         }},
        {"a folder",
         [&](const std::string &) { replaceWith([](const char *at) { return mkdir(at, 0700); }); }},
        {"another user's whole journal",
         [&](const std::string &) { ASSERT_EQ(chown(journalPath().c_str(), 65534, 65534), 0); },
         true},
    };
    for (const Case &c : cases) {
        if (c.rootOnly && geteuid() != 0)
            continue;
        SCOPED_TRACE(c.name);
        for (const std::string &name : folderEntries(dir.path())) {
            std::error_code error;
            fs::remove_all(dir.filePath(name), error);
            ASSERT_FALSE(error) << name << ": " << error.message();
        }
        ASSERT_TRUE(fs::create_directory(outside));
        writeOrFail(victim, "victim");
        writeOrFail(notes, "notes");
        for (const PendingFile &f : files)
            writeOrFail(f.path, oldOf(f.path));
        killSaveAt(ReplaceStep::Rename, 1);
        const std::map<std::string, std::string> kept = keptCopies();
        ASSERT_EQ(kept.size(), 4u);
        c.damage(readOrFail(journalPath()));
        const std::vector<std::string> entries = folderEntries(dir.path());
        const std::vector<std::string> outsideEntries = folderEntries(outside);

        const auto [status, said] = runGuarded([&] {
            std::vector<std::string> lines;
            try {
                RecoverInterruptedSave(paths());
                lines.emplace_back("recovered");
            } catch (const SettingsError &e) {
                lines.push_back(e.message());
            }
            {
                const SettingsReadLock reader(paths());
                for (const SettingsError &e : reader.notes())
                    lines.push_back(e.message());
            }
            try {
                ReplaceFiles(files);
                lines.emplace_back("saved");
            } catch (const SettingsError &e) {
                lines.push_back(e.message());
            }
            return lines;
        });
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "hung or crashed: " << status;
        EXPECT_EQ(said.size(), 3u) << joined(said);
        for (const std::string &line : said) {
            EXPECT_TRUE(line.starts_with(journalPath().string() + ": ")) << line;
            EXPECT_NE(line.find("not acted on"), std::string::npos) << line;
            for (const auto &[name, bytes] : kept)
                EXPECT_NE(line.find(name), std::string::npos) << line;
        }
        EXPECT_EQ(folderEntries(dir.path()), entries);
        EXPECT_EQ(folderEntries(outside), outsideEntries);
        EXPECT_EQ(keptCopies(), kept);
        EXPECT_EQ(readOrFail(files[0].path), files[0].bytes);
        for (size_t i = 1; i < files.size(); ++i)
            EXPECT_EQ(readOrFail(files[i].path), oldOf(files[i].path));
        EXPECT_EQ(readOrFail(victim), "victim");
        EXPECT_EQ(readOrFail(notes), "notes");
    }
}

// A journal the build before wrote, with paths, of a save killed after its
// first file: the next start still undoes it.
TEST_F(FileReplaceTest, AnOldFormatJournalOfAKilledSaveIsUndone) {
    const auto v1 = [](const fs::path &path) { return percentEncoded(path.string()); };
    std::string journal = "tavrin-save 1\n";
    for (const PendingFile &f : files) {
        const std::string name = nameOf(f.path);
        const fs::path temp = dir.filePath(".tavrin-save." + name + ".new-1");
        const fs::path kept = dir.filePath(".tavrin-save." + name + ".old-1");
        ASSERT_EQ(::link(f.path.c_str(), kept.c_str()), 0);
        writeOrFail(temp, f.bytes);
        journal += "R\t" + v1(f.path) + '\t' + v1(temp) + '\t' + v1(kept) + '\n';
    }
    writeOrFail(journalPath(), journal + "end\n");
    ASSERT_EQ(::rename(dir.filePath(".tavrin-save.tavrin.T.new-1").c_str(), files[0].path.c_str()),
              0);
    ASSERT_EQ(readOrFail(files[0].path), files[0].bytes);
    RecoverInterruptedSave(paths());
    expectUnchanged();
}

// While a save runs the reader waits for it, and a save a kill interrupted is
// undone before the files are read; a save that outlasts the wait is said in
// one line, and the files are read anyway.
TEST_F(FileReplaceTest, AReaderSeesTheFilesAllAsBeforeOrAllAsAfterASave) {
    writeOrFail(files[3].path, "[Etc]\r\nTab=3\r\n");
    files[3].bytes = "[Etc]\r\nTab=5\r\n";
    const auto load = [&] {
        return LoadSettings(paths(), SettingsReader::Dialog, {14, u"x", false});
    };

    killSaveAt(ReplaceStep::Rename, 1);
    ASSERT_EQ(readOrFail(files[0].path), files[0].bytes);
    SettingsModel s = load();
    EXPECT_EQ(s.text, u"old tavrin.T");
    EXPECT_EQ(s.tab, 3);
    EXPECT_TRUE(s.notes.empty());
    EXPECT_EQ(folderEntries(dir.path()).size(), 4u);

    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        // Holds its save with the first file replaced for a while.
        alarm(30);
        ReplaceFiles(files, [&, seen = 0](ReplaceStep step, const std::filesystem::path &) mutable {
            if (step == ReplaceStep::Rename && seen++ == 1) {
                (void)!write(ready[1], "r", 1);
                usleep(300 * 1000);
            }
            return 0;
        });
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    s = load();
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(s.text, u"new tavrin.T");
    EXPECT_EQ(s.tab, 5);
    EXPECT_TRUE(s.notes.empty());
    for (int fd : ready)
        close(fd);

    const int held = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    {
        const SettingsReadLock reader(paths(), std::chrono::milliseconds(50));
        ASSERT_EQ(reader.notes().size(), 1u);
        EXPECT_EQ(reader.notes()[0].fileName(), dir.path());
        EXPECT_NE(reader.notes()[0].reason().find("still running"), std::string::npos);
        EXPECT_EQ(reader.notes()[0].message().find('\n'), std::string::npos);
    }
    ::close(held);
}

// A settings file that is a link into another folder is written through the
// link: a kill at any step leaves nothing beside its target. Should the kill
// come after the journal, the recovery does not write through the link: it
// leaves the files and names the kept copies.
TEST_F(FileReplaceTest, ALinkedFileLeavesNothingBesideItsTarget) {
    const fs::path other = dir.filePath("other");
    ASSERT_TRUE(fs::create_directory(other));
    const fs::path real = other / "real.ini";
    writeOrFail(real, "old tavrin.ini");
    ASSERT_TRUE(fs::remove(files[3].path));
    ASSERT_EQ(::symlink(real.c_str(), files[3].path.c_str()), 0);
    const std::vector<std::string> onlyTheTarget = {"real.ini"};
    const struct {
        ReplaceStep step;
        int index;
        bool journalled;
    } kills[] = {{ReplaceStep::CreateTemporary, 2, false},
                 {ReplaceStep::WriteTemporary, 1, false},
                 {ReplaceStep::Rename, 0, true},
                 {ReplaceStep::Rename, 2, true},
                 {ReplaceStep::WriteInPlace, 0, true}};
    for (const auto &k : kills) {
        SCOPED_TRACE("killed at step " + std::to_string(int(k.step)) + ", " +
                     std::to_string(k.index));
        killSaveAt(k.step, k.index);
        EXPECT_EQ(folderEntries(other), onlyTheTarget);
        const std::map<std::string, std::string> kept = keptCopies();
        try {
            RecoverInterruptedSave(paths());
            EXPECT_FALSE(k.journalled);
        } catch (const SettingsError &e) {
            EXPECT_TRUE(k.journalled);
            EXPECT_NE(e.reason().find("tavrin.ini is a symbolic link"), std::string::npos)
                << e.message();
            for (const auto &[name, bytes] : kept)
                EXPECT_NE(e.reason().find(name), std::string::npos) << e.message();
            EXPECT_EQ(keptCopies(), kept);
            bool iniKept = false;
            for (const auto &[name, bytes] : kept)
                iniKept = iniKept || (name.find("tavrin.ini") != std::string::npos &&
                                      bytes == "old tavrin.ini");
            EXPECT_TRUE(iniKept);
            // As the line says: without the journal the next start tidies up.
            ASSERT_TRUE(fs::remove(journalPath()));
            RecoverInterruptedSave(paths());
        }
        EXPECT_EQ(folderEntries(other), onlyTheTarget);
        EXPECT_EQ(folderEntries(dir.path()).size(), 5u);
        EXPECT_TRUE(test::isSymlink(files[3].path));
        EXPECT_EQ(readOrFail(real), "old tavrin.ini");
        for (const PendingFile &f : files)
            writeOrFail(f.path, oldOf(f.path));
    }
    ReplaceFiles(files);
    expectNew();
    EXPECT_TRUE(test::isSymlink(files[3].path));
    EXPECT_EQ(folderEntries(other), onlyTheTarget);
    EXPECT_EQ(folderEntries(dir.path()).size(), 5u);
}

} // namespace
} // namespace tavrin
