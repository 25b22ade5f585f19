// Replacing the settings files together: a failure on any file, or a kill
// of the saving process at any point of its commit, leaves every file as it
// was (after the next start's recovery) with no temporary file behind; an
// existing file keeps its owner and mode, a symbolic link stays with its
// target written, a hard link stays a link; one save at a time per folder.
#include "FileReplace.h"

#include "SettingsError.h"
#include "SettingsTestUtil.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tavrin {
namespace {

using test::readBytes;
using test::writeBytes;

class FileReplaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        for (const char *name : {"tavrin.T", "tavrin.F", "tavrin.S", "tavrin.ini"}) {
            const QString p = dir.filePath(QString::fromLatin1(name));
            writeBytes(p, QByteArray("old ") + name);
            files.push_back({p, QByteArray("new ") + name});
        }
    }
    void expectUnchanged() {
        for (const PendingFile &f : files)
            EXPECT_EQ(readBytes(f.path), "old " + QFileInfo(f.path).fileName().toUtf8());
        EXPECT_EQ(test::folderEntries(dir.path()).size(), 4);
    }
    void expectNew() {
        for (const PendingFile &f : files)
            EXPECT_EQ(readBytes(f.path), f.bytes);
    }
    // Gives every file a second name in a subfolder, so that it must be
    // written in place to stay the same file.
    void linkEachFile() {
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("links")));
        for (const PendingFile &f : files)
            ASSERT_TRUE(::link(QFile::encodeName(f.path).constData(),
                               QFile::encodeName(linkOf(f.path)).constData()) == 0);
    }
    QString linkOf(const QString &path) const {
        return dir.filePath(QStringLiteral("links/") + QFileInfo(path).fileName());
    }
    QTemporaryDir dir;
    std::vector<PendingFile> files;
};

// A fault that fails the `index`th call of `step` (counting from 0) with `error`.
ReplaceFault failAt(ReplaceStep step, int index, int error) {
    return [step, index, error, seen = 0](ReplaceStep s, const QString &) mutable {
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

ino_t inodeOf(const QString &path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

TEST_F(FileReplaceTest, AFailureOnTheThirdFileChangesNothing) {
    // A folder in the third file's place.
    {
        const QString third = files[2].path;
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
    files[2].bytes = QByteArray(20000, 's');
    {
        test::FileSizeLimit limit(4096);
        try {
            ReplaceFiles(files);
            ADD_FAILURE() << "no error";
        } catch (const SettingsError &e) {
            EXPECT_EQ(test::qPath(e.fileName()), files[2].path);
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
    const QByteArray p = QFile::encodeName(files[3].path);
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(p.constData(), 12345, 23456), 0) << strerror(errno);
    }
    ASSERT_EQ(chmod(p.constData(), 0640), 0);
    ReplaceFiles(files);
    struct stat st {};
    ASSERT_EQ(stat(p.constData(), &st), 0);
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
    ReplaceFiles({{fresh, "x"}});
    umask(mask);
    ASSERT_EQ(stat(QFile::encodeName(fresh).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(st.st_uid, geteuid());
}

TEST_F(FileReplaceTest, ALinkStaysAndItsTargetIsWritten) {
    const QString link = dir.filePath(QStringLiteral("link.F"));
    ASSERT_TRUE(QFile::link(files[1].path, link));
    const QString dangling = dir.filePath(QStringLiteral("dangling.S"));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("target.S")), dangling));
    ReplaceFiles({{link, "via link"}, {dangling, "made"}});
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
                EXPECT_EQ(test::qPath(e.fileName()), files[size_t(index)].path);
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
                EXPECT_EQ(readBytes(linkOf(f.path)), f.bytes);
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
                ReplaceFiles(files, [&, seen = 0](ReplaceStep s, const QString &) mutable {
                    if (s == c.step && seen++ == index)
                        ::kill(::getpid(), SIGKILL);
                    return 0;
                });
            });
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
            // The files before `index` are new; the journal and the old
            // contents are in the folder.
            for (int i = 0; i < index; ++i)
                EXPECT_EQ(readBytes(files[size_t(i)].path), files[size_t(i)].bytes);
            EXPECT_GT(test::folderEntries(dir.path()).size(), 4 + extra);

            RecoverInterruptedSave(dir.path());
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
        ReplaceFiles(files, [](ReplaceStep s, const QString &) {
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
        ReplaceFiles(first, [&, held = false](ReplaceStep s, const QString &) mutable {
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
    ReplaceFiles(files, [](ReplaceStep s, const QString &) {
        return s == ReplaceStep::CreateTemporary ? EACCES : 0;
    });
    expectNew();
    EXPECT_EQ(inodeOf(files[1].path), before);
    EXPECT_EQ(test::folderEntries(dir.path()).size(), 4);

    // A write that still fails names its file, and the others are put back
    // from what was read before the first byte was written.
    for (PendingFile &f : files)
        f.bytes = QByteArray(20000, 'n');
    {
        test::FileSizeLimit limit(4096);
        try {
            ReplaceFiles(files, [](ReplaceStep s, const QString &) {
                return s == ReplaceStep::CreateTemporary ? EACCES : 0;
            });
            ADD_FAILURE() << "no error";
        } catch (const SettingsError &e) {
            EXPECT_EQ(test::qPath(e.fileName()), files[0].path);
            EXPECT_EQ(e.reason(), strerror(EFBIG));
        }
    }
    for (const PendingFile &f : files)
        EXPECT_EQ(readBytes(f.path), "new " + QFileInfo(f.path).fileName().toUtf8());
    EXPECT_EQ(test::folderEntries(dir.path()).size(), 4);

    // A new file cannot be made in such a folder.
    const QString fresh = dir.filePath(QStringLiteral("fresh.S"));
    try {
        ReplaceFiles({{fresh, "x"}}, [](ReplaceStep s, const QString &) {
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
    ReplaceFiles(files, [&](ReplaceStep s, const QString &path) {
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
            ASSERT_EQ(chmod(QFile::encodeName(f.path).constData(), 0666), 0);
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
            ASSERT_EQ(stat(QFile::encodeName(f.path).constData(), &st), 0);
            EXPECT_EQ(st.st_uid, 0u) << f.path.toStdString();
            EXPECT_EQ(st.st_mode & 07777, 0666u);
        }
        EXPECT_EQ(test::folderEntries(dir.path()).size(), 4);
    }
}

TEST_F(FileReplaceTest, ATemporaryHasTheFileModeBeforeItsBytesAreWritten) {
    ASSERT_EQ(chmod(QFile::encodeName(files[3].path).constData(), 0600), 0);
    const mode_t mask = umask(0);
    mode_t seen = 0;
    ReplaceFiles(files, [&](ReplaceStep s, const QString &path) {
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
    writeBytes(dir.filePath(QStringLiteral(".tavrin.ini.keep")), "mine");
    // A journal that is not whole was never put in place by a save.
    writeBytes(dir.filePath(QStringLiteral(".tavrin-save.journal")), "tavrin-save 1\nR\t");
    RecoverInterruptedSave(dir.path());
    EXPECT_EQ(test::folderEntries(dir.path()),
              QStringList({QStringLiteral(".tavrin.ini.keep"), QStringLiteral("tavrin.F"),
                           QStringLiteral("tavrin.S"), QStringLiteral("tavrin.T"),
                           QStringLiteral("tavrin.ini")}));
    // A folder that does not exist has nothing to recover.
    EXPECT_NO_THROW(RecoverInterruptedSave(dir.filePath(QStringLiteral("none"))));
}

} // namespace
} // namespace tavrin
