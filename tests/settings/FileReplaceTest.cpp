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

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tavrin {
namespace {

using test::folderEntries;
using test::journalAround;
using test::qBytes;
using test::readBytes;
using test::writeBytes;

class FileReplaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        for (const char *name : {"tavrin.T", "tavrin.F", "tavrin.S", "tavrin.ini"}) {
            const QString p = dir.filePath(QString::fromLatin1(name));
            writeBytes(p, QByteArray("old ") + name);
            files.push_back({test::fsPath(p), std::string("new ") + name});
        }
    }
    void expectUnchanged() {
        for (const PendingFile &f : files)
            EXPECT_EQ(readBytes(f.path), "old " + QFileInfo(f.path).fileName().toUtf8());
        EXPECT_EQ(test::folderEntries(dir.path()).size(), 4);
    }
    void expectNew() {
        for (const PendingFile &f : files)
            EXPECT_EQ(readBytes(f.path), qBytes(f.bytes));
    }
    // Gives every file a second name in a subfolder, so that it must be
    // written in place to stay the same file.
    void linkEachFile() {
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("links")));
        for (const PendingFile &f : files)
            ASSERT_TRUE(::link(f.path.c_str(), linkOf(f.path).c_str()) == 0);
    }
    std::filesystem::path linkOf(const std::filesystem::path &path) const {
        return test::fsPath(dir.filePath(QStringLiteral("links"))) / path.filename();
    }
    SettingsPaths paths() const {
        return SettingsPaths::inFolder(test::fsPath(dir.path()), "tavrin");
    }
    QString journalPath() const { return dir.filePath(QStringLiteral(".tavrin-save.journal")); }
    // The kept copies of old contents in the folder, with their bytes.
    std::map<QString, QByteArray> keptCopies() const {
        std::map<QString, QByteArray> kept;
        for (const QString &name : folderEntries(dir.path()))
            if (name.contains(QStringLiteral(".old-")))
                kept[name] = readBytes(dir.filePath(name));
        return kept;
    }
    void killSaveAt(ReplaceStep step, int index);
    QTemporaryDir dir;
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
    const pid_t pid = fork();
    if (pid == 0) {
        try {
            body();
        } catch (const SettingsError &e) {
            fprintf(stderr, "%s\n", e.what());
            _exit(3);
        }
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
std::pair<int, QStringList> runGuarded(const std::function<QStringList()> &body) {
    int out[2];
    if (pipe(out) != 0)
        return {-1, {}};
    const pid_t pid = fork();
    if (pid == 0) {
        alarm(10);
        ::close(out[0]);
        const QByteArray text = body().join(u'\n').toUtf8();
        (void)!write(out[1], text.constData(), size_t(text.size()));
        _exit(0);
    }
    ::close(out[1]);
    QByteArray text;
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, n);
    ::close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return {status, QString::fromUtf8(text).split(u'\n', Qt::SkipEmptyParts)};
}

ino_t inodeOf(const std::filesystem::path &path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST_F(FileReplaceTest, AFailureOnTheThirdFileChangesNothing) {
    // A folder in the third file's place.
    {
        const QString third = test::qPath(files[2].path);
        ASSERT_TRUE(QFile::remove(third));
        ASSERT_TRUE(QDir().mkdir(third));
        try {
            ReplaceFiles(files);
            ADD_FAILURE() << "no error";
        } catch (const SettingsError &e) {
            EXPECT_EQ(test::qPath(e.fileName()), third);
            EXPECT_EQ(e.reason(), strerror(EISDIR));
        }
        EXPECT_TRUE(QFileInfo(third).isDir());
        for (int i : {0, 1, 3})
            EXPECT_EQ(readBytes(files[size_t(i)].path),
                      "old " + QFileInfo(files[size_t(i)].path).fileName().toUtf8());
        ASSERT_TRUE(QDir().rmdir(third));
        writeBytes(third, "old tavrin.S");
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
    EXPECT_EQ(readBytes(files[0].path), QByteArray("new tavrin.T"));
    EXPECT_EQ(readBytes(files[2].path), QByteArray(20000, 's'));
    EXPECT_EQ(test::folderEntries(dir.path()).size(), 4);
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
    EXPECT_EQ(readBytes(files[3].path), QByteArray("new tavrin.ini"));

    // A new file is the saver's own, with the usual mode.
    const mode_t mask = umask(022);
    const QString fresh = dir.filePath(QStringLiteral("fresh.ini"));
    ReplaceFiles({{test::fsPath(fresh), "x"}});
    umask(mask);
    ASSERT_EQ(stat(QFile::encodeName(fresh).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(st.st_uid, geteuid());
}

TEST_F(FileReplaceTest, ALinkStaysAndItsTargetIsWritten) {
    const QString link = dir.filePath(QStringLiteral("link.F"));
    ASSERT_TRUE(QFile::link(test::qPath(files[1].path), link));
    const QString dangling = dir.filePath(QStringLiteral("dangling.S"));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("target.S")), dangling));
    ReplaceFiles({{test::fsPath(link), "via link"}, {test::fsPath(dangling), "made"}});
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readBytes(files[1].path), QByteArray("via link"));
    EXPECT_TRUE(QFileInfo(dangling).isSymLink());
    EXPECT_EQ(readBytes(dir.filePath(QStringLiteral("target.S"))), QByteArray("made"));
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
                EXPECT_EQ(readBytes(f.path), "old " + QFileInfo(f.path).fileName().toUtf8());
            EXPECT_EQ(test::folderEntries(dir.path()).size(), c.hardLinked ? 5 : 4)
                << test::folderEntries(dir.path()).join(u' ').toStdString();
        }
        ReplaceFiles(files);
        expectNew();
        if (c.hardLinked) {
            for (const PendingFile &f : files)
                EXPECT_EQ(readBytes(linkOf(f.path)), qBytes(f.bytes));
        }
        for (PendingFile &f : files)
            writeBytes(f.path, "old " + QFileInfo(f.path).fileName().toUtf8());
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
                EXPECT_EQ(readBytes(files[size_t(i)].path), qBytes(files[size_t(i)].bytes));
            EXPECT_GT(test::folderEntries(dir.path()).size(), 4 + extra);

            RecoverInterruptedSave(paths());
            for (const PendingFile &f : files)
                EXPECT_EQ(readBytes(f.path), "old " + QFileInfo(f.path).fileName().toUtf8());
            EXPECT_EQ(test::folderEntries(dir.path()).size(), 4 + extra)
                << test::folderEntries(dir.path()).join(u' ').toStdString();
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
    EXPECT_EQ(test::folderEntries(dir.path()).size(), 5);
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
        EXPECT_EQ(test::qPath(e.fileName()), dir.path());
        EXPECT_NE(e.reason().find("nothing was saved"), std::string::npos) << e.reason();
    }
    ASSERT_EQ(write(go[1], "g", 1), 1);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    for (const PendingFile &f : files)
        EXPECT_EQ(readBytes(f.path), QByteArray("first"));
    EXPECT_EQ(test::folderEntries(dir.path()).size(), 4);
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
    EXPECT_EQ(test::folderEntries(dir.path()).size(), 4);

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
        EXPECT_EQ(readBytes(f.path), "new " + QFileInfo(f.path).fileName().toUtf8());
    EXPECT_EQ(test::folderEntries(dir.path()).size(), 4);

    // A new file cannot be made in such a folder.
    const QString fresh = dir.filePath(QStringLiteral("fresh.S"));
    try {
        ReplaceFiles({{test::fsPath(fresh), "x"}},
                     [](ReplaceStep s, const std::filesystem::path &) {
                         return s == ReplaceStep::CreateTemporary ? EACCES : 0;
                     });
        ADD_FAILURE() << "no error";
    } catch (const SettingsError &e) {
        EXPECT_EQ(test::qPath(e.fileName()), fresh);
    }
    EXPECT_FALSE(QFileInfo::exists(fresh));
}

TEST_F(FileReplaceTest, AFileThatCannotBeGivenBackToItsOwnerIsWrittenInPlace) {
    const ino_t before = inodeOf(files[3].path);
    ReplaceFiles(files, [&](ReplaceStep s, const std::filesystem::path &path) {
        return s == ReplaceStep::KeepOwner && path == files[3].path ? EPERM : 0;
    });
    expectNew();
    EXPECT_EQ(inodeOf(files[3].path), before);
    EXPECT_NE(inodeOf(files[0].path), 0u);
    EXPECT_EQ(test::folderEntries(dir.path()).size(), 4);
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
        ASSERT_EQ(chmod(QFile::encodeName(dir.path()).constData(), c.folderMode), 0);
        for (const PendingFile &f : files) {
            writeBytes(f.path, "old");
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
        EXPECT_EQ(test::folderEntries(dir.path()).size(), 4);
    }
}

TEST_F(FileReplaceTest, ATemporaryHasTheFileModeBeforeItsBytesAreWritten) {
    ASSERT_EQ(chmod(files[3].path.c_str(), 0600), 0);
    const mode_t mask = umask(0);
    mode_t seen = 0;
    ReplaceFiles(files, [&](ReplaceStep s, const std::filesystem::path &path) {
        if (s == ReplaceStep::WriteTemporary && path == files[3].path) {
            for (const QString &name : test::folderEntries(dir.path())) {
                struct stat st {};
                if (name.contains(QStringLiteral("ini")) && name.startsWith(u'.') &&
                    stat(QFile::encodeName(dir.filePath(name)).constData(), &st) == 0)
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
        writeBytes(dir.filePath(QString::fromLatin1(name)), "left");
    // Not ours: a file of the user's, and what a save of other settings files
    // in the same folder keeps.
    writeBytes(dir.filePath(QStringLiteral(".tavrin.ini.keep")), "mine");
    writeBytes(dir.filePath(QStringLiteral(".tavrin-save.other.ini.old-1")), "other");
    RecoverInterruptedSave(paths());
    EXPECT_EQ(folderEntries(dir.path()),
              QStringList({QStringLiteral(".tavrin-save.other.ini.old-1"),
                           QStringLiteral(".tavrin.ini.keep"), QStringLiteral("tavrin.F"),
                           QStringLiteral("tavrin.S"), QStringLiteral("tavrin.T"),
                           QStringLiteral("tavrin.ini")}));
    // A folder that does not exist has nothing to recover.
    EXPECT_NO_THROW(RecoverInterruptedSave(
        SettingsPaths::inFolder(test::fsPath(dir.filePath(QStringLiteral("none"))), "tavrin")));
}

// A save killed after its second file: the journal is then damaged or swapped
// for something else. The recovery, a reader and the next save all leave the
// files as the kill left them, keep every kept copy, touch nothing outside
// the folder, and each says so in one line; none of them waits on a FIFO.
TEST_F(FileReplaceTest, AJournalThatIsNotWholeAndOursIsNeverActedOn) {
    const QString outside = dir.filePath(QStringLiteral("outside"));
    ASSERT_TRUE(QDir().mkdir(outside));
    const QString victim = outside + QStringLiteral("/victim");
    const QString notes = dir.filePath(QStringLiteral("notes.ini"));
    const auto v1 = [](const QString &path) { return path.toUtf8().toPercentEncoding(); };
    const auto put = [&](const QByteArray &bytes) { writeBytes(journalPath(), bytes); };
    const auto replaceWith = [&](const std::function<int(const QByteArray &)> &make) {
        ASSERT_TRUE(QFile::remove(journalPath()));
        ASSERT_EQ(make(QFile::encodeName(journalPath())), 0) << strerror(errno);
    };
    const QByteArray dirName = QFileInfo(dir.path()).fileName().toUtf8();
    struct Case {
        const char *name;
        std::function<void(QByteArray journal)> damage;
        bool rootOnly = false;
    };
    const Case cases[] = {
        {"emptied", [&](const QByteArray &) { put(""); }},
        {"cut to its first line", [&](const QByteArray &j) { put(j.left(j.indexOf('\n') + 1)); }},
        {"cut in half", [&](const QByteArray &j) { put(j.left(j.size() / 2)); }},
        {"cut before its last byte", [&](const QByteArray &j) { put(j.chopped(1)); }},
        {"zeroed", [&](const QByteArray &j) { put(QByteArray(j.size(), '\0')); }},
        {"a NUL in a name",
         [&](QByteArray j) { put(j.replace(".old-", QByteArray(".o\0d-", 5))); }},
        {"a name changed, its checksum not",
         [&](QByteArray j) { put(j.replace("tavrin.S.old-", "tavrin.T.old-")); }},
        {"an old journal removing a file outside",
         [&](const QByteArray &) {
             put("tavrin-save 1\nC\t" + v1(victim) + '\t' +
                 v1(dir.filePath(QStringLiteral(".tavrin-save.victim.new-1"))) + "\t\nend\n");
         }},
        {"an old journal renaming another file over one",
         [&](const QByteArray &) {
             put("tavrin-save 1\nR\t" + v1(test::qPath(files[3].path)) + '\t' +
                 v1(dir.filePath(QStringLiteral(".tavrin-save.tavrin.ini.new-1"))) + '\t' +
                 v1(notes) + "\nend\n");
         }},
        {"a whole journal naming ../ a file",
         [&](const QByteArray &) {
             put(QByteArray::fromStdString(
                 journalAround("C\t..%2F" + dirName.toStdString() +
                                   "%2Foutside%2Fvictim\t.tavrin-save.victim.new-1\t\n",
                               1)));
         }},
        {"a whole journal naming an absolute path",
         [&](const QByteArray &) {
             put(QByteArray::fromStdString(journalAround(
                 "C\t" + v1(victim).toStdString() + "\t.tavrin-save.victim.new-1\t\n", 1)));
         }},
        {"a whole journal naming a file not ours",
         [&](const QByteArray &) {
             put(QByteArray::fromStdString(
                 journalAround("C\tnotes.ini\t.tavrin-save.notes.ini.new-1\t\n", 1)));
         }},
        {"a link to the whole journal elsewhere",
         [&](const QByteArray &j) {
             writeBytes(outside + QStringLiteral("/journal"), j);
             replaceWith([&](const QByteArray &at) {
                 return symlink(QFile::encodeName(outside + QStringLiteral("/journal")).constData(),
                                at.constData());
             });
         }},
        {"a second name of the whole journal",
         [&](const QByteArray &) {
             ASSERT_EQ(link(QFile::encodeName(journalPath()).constData(),
                            QFile::encodeName(outside + QStringLiteral("/journal")).constData()),
                       0);
         }},
        {"a FIFO",
         [&](const QByteArray &) {
             replaceWith([](const QByteArray &at) { return mkfifo(at.constData(), 0600); });
         }},
        {"a link to a FIFO",
         [&](const QByteArray &) {
             const QByteArray fifo = QFile::encodeName(outside + QStringLiteral("/fifo"));
             ASSERT_EQ(mkfifo(fifo.constData(), 0600), 0);
             replaceWith(
                 [&](const QByteArray &at) { return symlink(fifo.constData(), at.constData()); });
         }},
        {"a folder",
         [&](const QByteArray &) {
             replaceWith([](const QByteArray &at) { return mkdir(at.constData(), 0700); });
         }},
        {"another user's whole journal",
         [&](const QByteArray &) {
             ASSERT_EQ(chown(QFile::encodeName(journalPath()).constData(), 65534, 65534), 0);
         },
         true},
    };
    for (const Case &c : cases) {
        if (c.rootOnly && geteuid() != 0)
            continue;
        SCOPED_TRACE(c.name);
        for (const QString &name :
             QDir(dir.path())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            ASSERT_TRUE(QFileInfo(dir.filePath(name)).isDir()
                            ? QDir(dir.filePath(name)).removeRecursively()
                            : QFile::remove(dir.filePath(name)));
        ASSERT_TRUE(QDir().mkdir(outside));
        writeBytes(victim, "victim");
        writeBytes(notes, "notes");
        for (const PendingFile &f : files)
            writeBytes(f.path, "old " + QFileInfo(f.path).fileName().toUtf8());
        killSaveAt(ReplaceStep::Rename, 1);
        const std::map<QString, QByteArray> kept = keptCopies();
        ASSERT_EQ(kept.size(), 4u);
        c.damage(readBytes(journalPath()));
        const QStringList entries = folderEntries(dir.path());
        const QStringList outsideEntries = folderEntries(outside);

        const auto [status, said] = runGuarded([&] {
            QStringList lines;
            try {
                RecoverInterruptedSave(paths());
                lines << QStringLiteral("recovered");
            } catch (const SettingsError &e) {
                lines << QString::fromStdString(e.message());
            }
            {
                const SettingsReadLock reader(paths());
                for (const SettingsError &e : reader.notes())
                    lines << QString::fromStdString(e.message());
            }
            try {
                ReplaceFiles(files);
                lines << QStringLiteral("saved");
            } catch (const SettingsError &e) {
                lines << QString::fromStdString(e.message());
            }
            return lines;
        });
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "hung or crashed: " << status;
        EXPECT_EQ(said.size(), 3) << said.join(u'|').toStdString();
        for (const QString &line : said) {
            EXPECT_TRUE(line.startsWith(journalPath() + QStringLiteral(": ")))
                << line.toStdString();
            EXPECT_TRUE(line.contains(QStringLiteral("not acted on"))) << line.toStdString();
            for (const auto &[name, bytes] : kept)
                EXPECT_TRUE(line.contains(name)) << line.toStdString();
        }
        EXPECT_EQ(folderEntries(dir.path()), entries);
        EXPECT_EQ(folderEntries(outside), outsideEntries);
        EXPECT_EQ(keptCopies(), kept);
        EXPECT_EQ(readBytes(files[0].path), qBytes(files[0].bytes));
        for (size_t i = 1; i < files.size(); ++i)
            EXPECT_EQ(readBytes(files[i].path),
                      "old " + QFileInfo(files[i].path).fileName().toUtf8());
        EXPECT_EQ(readBytes(victim), "victim");
        EXPECT_EQ(readBytes(notes), "notes");
    }
}

// A journal the build before wrote, with paths, of a save killed after its
// first file: the next start still undoes it.
TEST_F(FileReplaceTest, AnOldFormatJournalOfAKilledSaveIsUndone) {
    const auto v1 = [](const QString &path) { return path.toUtf8().toPercentEncoding(); };
    QByteArray journal = "tavrin-save 1\n";
    for (const PendingFile &f : files) {
        const QString name = QFileInfo(f.path).fileName();
        const QString temp =
            dir.filePath(QStringLiteral(".tavrin-save.") + name + QStringLiteral(".new-1"));
        const QString kept =
            dir.filePath(QStringLiteral(".tavrin-save.") + name + QStringLiteral(".old-1"));
        ASSERT_EQ(::link(f.path.c_str(), QFile::encodeName(kept).constData()), 0);
        writeBytes(temp, qBytes(f.bytes));
        journal += "R\t" + v1(test::qPath(f.path)) + '\t' + v1(temp) + '\t' + v1(kept) + '\n';
    }
    writeBytes(journalPath(), journal + "end\n");
    ASSERT_EQ(
        ::rename(QFile::encodeName(dir.filePath(QStringLiteral(".tavrin-save.tavrin.T.new-1")))
                     .constData(),
                 files[0].path.c_str()),
        0);
    ASSERT_EQ(readBytes(files[0].path), qBytes(files[0].bytes));
    RecoverInterruptedSave(paths());
    expectUnchanged();
}

// While a save runs the reader waits for it, and a save a kill interrupted is
// undone before the files are read; a save that outlasts the wait is said in
// one line, and the files are read anyway.
TEST_F(FileReplaceTest, AReaderSeesTheFilesAllAsBeforeOrAllAsAfterASave) {
    writeBytes(files[3].path, "[Etc]\r\nTab=3\r\n");
    files[3].bytes = "[Etc]\r\nTab=5\r\n";
    const auto load = [&] {
        return LoadSettings(paths(), SettingsReader::Dialog, {14, u"x", false});
    };

    killSaveAt(ReplaceStep::Rename, 1);
    ASSERT_EQ(readBytes(files[0].path), qBytes(files[0].bytes));
    SettingsModel s = load();
    EXPECT_EQ(s.text, u"old tavrin.T");
    EXPECT_EQ(s.tab, 3);
    EXPECT_TRUE(s.notes.empty());
    EXPECT_EQ(folderEntries(dir.path()).size(), 4);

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

    const int held = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    {
        const SettingsReadLock reader(paths(), std::chrono::milliseconds(50));
        ASSERT_EQ(reader.notes().size(), 1);
        EXPECT_EQ(test::qPath(reader.notes()[0].fileName()), dir.path());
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
    const QString other = dir.filePath(QStringLiteral("other"));
    ASSERT_TRUE(QDir().mkdir(other));
    const QString real = other + QStringLiteral("/real.ini");
    writeBytes(real, "old tavrin.ini");
    ASSERT_TRUE(QFile::remove(test::qPath(files[3].path)));
    ASSERT_TRUE(QFile::link(real, test::qPath(files[3].path)));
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
        EXPECT_EQ(folderEntries(other), QStringList{QStringLiteral("real.ini")});
        const std::map<QString, QByteArray> kept = keptCopies();
        try {
            RecoverInterruptedSave(paths());
            EXPECT_FALSE(k.journalled);
        } catch (const SettingsError &e) {
            EXPECT_TRUE(k.journalled);
            EXPECT_NE(e.reason().find("tavrin.ini is a symbolic link"), std::string::npos)
                << e.message();
            for (const auto &[name, bytes] : kept)
                EXPECT_NE(e.reason().find(name.toStdString()), std::string::npos) << e.message();
            EXPECT_EQ(keptCopies(), kept);
            bool iniKept = false;
            for (const auto &[name, bytes] : kept)
                iniKept = iniKept || (name.contains(QStringLiteral("tavrin.ini")) &&
                                      bytes == "old tavrin.ini");
            EXPECT_TRUE(iniKept);
            // As the line says: without the journal the next start tidies up.
            ASSERT_TRUE(QFile::remove(journalPath()));
            RecoverInterruptedSave(paths());
        }
        EXPECT_EQ(folderEntries(other), QStringList{QStringLiteral("real.ini")});
        EXPECT_EQ(folderEntries(dir.path()).size(), 5);
        EXPECT_TRUE(QFileInfo(files[3].path).isSymLink());
        EXPECT_EQ(readBytes(real), "old tavrin.ini");
        for (const PendingFile &f : files)
            writeBytes(f.path, "old " + QFileInfo(f.path).fileName().toUtf8());
    }
    ReplaceFiles(files);
    expectNew();
    EXPECT_TRUE(QFileInfo(files[3].path).isSymLink());
    EXPECT_EQ(folderEntries(other), QStringList{QStringLiteral("real.ini")});
    EXPECT_EQ(folderEntries(dir.path()).size(), 5);
}

} // namespace
} // namespace tavrin
