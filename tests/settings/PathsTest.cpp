// The four file names derived from the executable's path, and FileExists.
#include "Paths.h"

#include "SettingsTestUtil.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tavrin {
namespace {

struct ExtCase {
    const char *path;
    const char *ext;
    const char *expected;
};

TEST(ChangeFileExt, ReplacesFromTheLastDotOfTheFileName) {
    const ExtCase cases[] = {
        {"/opt/saver/tavrin.scr", ".ini", "/opt/saver/tavrin.ini"},
        {"/opt/saver/tavrin", ".T", "/opt/saver/tavrin.T"},
        {"/opt/sav.er/tavrin", ".F", "/opt/sav.er/tavrin.F"},          // dot in a folder name
        {"/opt/saver/tavrin.tar.gz", ".S", "/opt/saver/tavrin.tar.S"}, // last dot only
        {"/opt/saver/tavrin.", ".ini", "/opt/saver/tavrin.ini"},
        {"/opt/saver/.tavrin", ".ini", "/opt/saver/.ini"},
        {"/opt/saver/", ".ini", "/opt/saver/.ini"},
        {"tavrin.scr", ".ini", "tavrin.ini"},
        {"C:\\Saver\\tavrin.scr", ".ini", "C:\\Saver\\tavrin.ini"},
        {"", ".ini", ".ini"},
        {"/opt/セーバー/tavrin.scr", ".T", "/opt/セーバー/tavrin.T"},
    };
    for (const ExtCase &c : cases) {
        EXPECT_EQ(ChangeFileExt(QString::fromUtf8(c.path), QString::fromUtf8(c.ext)),
                  QString::fromUtf8(c.expected))
            << c.path << " + " << c.ext;
    }
}

TEST(SettingsPaths, AreNamedAfterTheExecutable) {
    const SettingsPaths p = SettingsPaths::forExe(QStringLiteral("/usr/lib/saver/tavrin.scr"));
    EXPECT_EQ(p.settingsFile, QStringLiteral("/usr/lib/saver/tavrin.ini"));
    EXPECT_EQ(p.textList, QStringLiteral("/usr/lib/saver/tavrin.T"));
    EXPECT_EQ(p.fileList, QStringLiteral("/usr/lib/saver/tavrin.F"));
    EXPECT_EQ(p.soundList, QStringLiteral("/usr/lib/saver/tavrin.S"));
}

TEST(ExeName, IsTheRunningProgramsFullPath) {
    int argc = 1;
    char arg0[] = "SettingsPathsTest";
    char *argv[] = {arg0, nullptr};
    QCoreApplication app(argc, argv);
    const QString exe = ExeName();
    EXPECT_TRUE(QFileInfo(exe).isAbsolute()) << exe.toStdString();
    EXPECT_EQ(QFileInfo(exe).fileName(), QStringLiteral("SettingsPathsTest"));
    EXPECT_EQ(SettingsPaths::current().settingsFile, ChangeFileExt(exe, QStringLiteral(".ini")));
}

TEST(FileExists, IsTrueOnlyForAnExistingFileThatIsNotAFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("tavrin.ini"));
    const QString folder = dir.filePath(QStringLiteral("tavrin.F"));
    test::writeBytes(file, "x");
    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_TRUE(QFile::link(file, dir.filePath(QStringLiteral("link"))));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("gone")),
                            dir.filePath(QStringLiteral("dangling"))));

    EXPECT_TRUE(FileExists(file));
    EXPECT_TRUE(FileExists(dir.filePath(QStringLiteral("link"))));
    EXPECT_FALSE(FileExists(folder));
    EXPECT_FALSE(FileExists(dir.filePath(QStringLiteral("missing.T"))));
    EXPECT_FALSE(FileExists(dir.filePath(QStringLiteral("dangling"))));
    EXPECT_FALSE(FileExists(QString()));
}

} // namespace
} // namespace tavrin
