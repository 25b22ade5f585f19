// Replacing the settings files together: a failure on any file leaves every
// file as it was with no temporary file behind, an existing file keeps its
// owner and mode, and a symbolic link stays with its target written.
#include "FileReplace.h"

#include "SettingsError.h"
#include "SettingsTestUtil.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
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
    QTemporaryDir dir;
    std::vector<PendingFile> files;
};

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
            EXPECT_EQ(e.fileName(), third);
            EXPECT_EQ(e.reason(), QString::fromLocal8Bit(strerror(EISDIR)));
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
            EXPECT_EQ(e.fileName(), files[2].path);
            EXPECT_EQ(e.reason(), QString::fromLocal8Bit(strerror(EFBIG)));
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

} // namespace
} // namespace tavrin
