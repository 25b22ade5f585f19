// The four file names derived from the executable's path, the folder that
// holds them for a copy in a folder of its own and for an installed tavrin,
// and FileExists.
#include "Paths.h"

#include "SettingsError.h"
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
        EXPECT_EQ(toQString(ChangeFileExt(toPath(QString::fromUtf8(c.path)), c.ext)),
                  QString::fromUtf8(c.expected))
            << c.path << " + " << c.ext;
    }
}

TEST(SettingsPaths, AreNamedAfterTheExecutable) {
    const SettingsPaths p = SettingsPaths::forExe("/usr/lib/saver/tavrin.scr");
    EXPECT_EQ(p.settingsFile.native(), "/usr/lib/saver/tavrin.ini");
    EXPECT_EQ(p.textList.native(), "/usr/lib/saver/tavrin.T");
    EXPECT_EQ(p.fileList.native(), "/usr/lib/saver/tavrin.F");
    EXPECT_EQ(p.soundList.native(), "/usr/lib/saver/tavrin.S");
}

// A tree standing for one machine: an install under "usr" (its bin folder
// beside its share/tavrin), a user's own folder with a copy of tavrin, a
// home, an XDG config home and two system config folders. Each case says
// where tavrin runs from, which variables are set, and which folders already
// hold settings.
TEST(SettingsLocation, GivesTheReadAndWriteFoldersForEachWayOfRunning) {
    struct Case {
        const char *name;
        const char *exeFolder;     // where tavrin runs from ("usr/bin" is the install's)
        const char *configHome;    // $XDG_CONFIG_HOME; nullptr: unset
        const char *configDirs;    // $XDG_CONFIG_DIRS; nullptr: unset
        const char *userFile;      // a file already in the user's config folder
        const char *systemFolders; // folders given a system default, ':'-separated
        const char *read;
        const char *write;
    };
    // "xdg" is $XDG_CONFIG_HOME, "home/.config" its default; "etc1" and
    // "etc2" are $XDG_CONFIG_DIRS entries.
    const Case cases[] = {
        {"copy beside the executable", "own", nullptr, nullptr, nullptr, "", "own", "own"},
        {"copy ignores the XDG folders", "own", "xdg", "etc1", "tavrin.ini", "etc1", "own", "own"},
        {"installed, nothing set, no files", "usr/bin", nullptr, nullptr, nullptr, "",
         "home/.config/tavrin", "home/.config/tavrin"},
        {"installed, config home set", "usr/bin", "xdg", nullptr, nullptr, "", "xdg/tavrin",
         "xdg/tavrin"},
        {"relative config home is ignored", "usr/bin", "rel/xdg", nullptr, nullptr, "",
         "home/.config/tavrin", "home/.config/tavrin"},
        {"system default read while the user has none", "usr/bin", "xdg", "etc1:etc2", nullptr,
         "etc2", "etc2/tavrin", "xdg/tavrin"},
        {"first system folder with settings wins", "usr/bin", "xdg", "etc1:etc2", nullptr,
         "etc1:etc2", "etc1/tavrin", "xdg/tavrin"},
        {"system default under the default config home", "usr/bin", nullptr, "etc1", nullptr,
         "etc1", "etc1/tavrin", "home/.config/tavrin"},
        {"user's own settings win over the system's", "usr/bin", "xdg", "etc1", "tavrin.ini",
         "etc1", "xdg/tavrin", "xdg/tavrin"},
        {"any one list file counts as the user's settings", "usr/bin", "xdg", "etc1", "tavrin.S",
         "etc1", "xdg/tavrin", "xdg/tavrin"},
        {"a file of another name does not count", "usr/bin", "xdg", "etc1", "other.ini", "etc1",
         "etc1/tavrin", "xdg/tavrin"},
        {"relative system folder is ignored", "usr/bin", "xdg", "rel:etc2", nullptr, "etc2",
         "etc2/tavrin", "xdg/tavrin"},
        {"system folders without settings", "usr/bin", "xdg", "etc1:etc2", nullptr, "",
         "xdg/tavrin", "xdg/tavrin"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root; // a fresh tree per case
        ASSERT_TRUE(root.isValid());
        const auto at = [&](const QString &name) { return root.filePath(name); };
        const auto putSettings = [&](const QString &folder, const QString &file) {
            ASSERT_TRUE(QDir().mkpath(at(folder)));
            test::writeBytes(QDir(at(folder)).filePath(file), "x");
        };
        ASSERT_TRUE(QDir().mkpath(at(c.exeFolder)));
        ASSERT_TRUE(QDir().mkpath(at("usr/share/tavrin")));
        ASSERT_TRUE(QDir().mkpath(at("home")));
        if (c.userFile)
            putSettings(c.configHome ? "xdg/tavrin" : "home/.config/tavrin", c.userFile);
        for (const QString &f : QString::fromUtf8(c.systemFolders).split(':', Qt::SkipEmptyParts))
            putSettings(f + "/tavrin", "tavrin.ini");

        SettingsLookup lookup;
        lookup.exePath = toPath(QDir(at(c.exeFolder)).filePath("tavrin"));
        lookup.installDataFromBin = "../share/tavrin";
        lookup.home = toPath(at("home"));
        if (c.configHome)
            lookup.xdgConfigHome = toPath(QString::fromUtf8(c.configHome).startsWith("rel/")
                                              ? QString::fromUtf8(c.configHome)
                                              : at(c.configHome));
        if (c.configDirs) {
            QStringList dirs;
            for (const QString &d : QString::fromUtf8(c.configDirs).split(':'))
                dirs << (d == "rel" ? d : at(d));
            lookup.xdgConfigDirs = dirs.join(':').toStdString();
        }

        const SettingsLocation where = SettingsLocation::locate(lookup);
        const SettingsPaths read = SettingsPaths::inFolder(toPath(at(c.read)), "tavrin");
        const SettingsPaths write = SettingsPaths::inFolder(toPath(at(c.write)), "tavrin");
        EXPECT_EQ(where.read.settingsFile, read.settingsFile);
        EXPECT_EQ(where.read.textList, read.textList);
        EXPECT_EQ(where.read.fileList, read.fileList);
        EXPECT_EQ(where.read.soundList, read.soundList);
        EXPECT_EQ(where.write.settingsFile, write.settingsFile);
        EXPECT_EQ(where.write.soundList, write.soundList);
    }
}

// An install is known by its layout, whatever its prefix: the executable's
// folder has the install's data folder beside it.
TEST(SettingsLocation, InstalledMeansABinFolderBesideTheInstallsDataFolder) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const auto at = [&](const QString &name) { return root.filePath(name); };
    for (const char *folder :
         {"usr/bin", "usr/share/tavrin", "home/.local/bin", "home/.local/share/tavrin", "opt/bin",
          "own/bin", "odd/bin", "odd/share"})
        ASSERT_TRUE(QDir().mkpath(at(folder)));
    test::writeBytes(at("odd/share/tavrin"), "x");      // a file, not the data folder
    ASSERT_TRUE(QFile::link(at("usr/bin"), at("bin"))); // a merged /bin
    ASSERT_TRUE(QFile::link(at("usr/bin/tavrin"), at("own/bin/tavrin")));
    test::writeBytes(at("usr/bin/tavrin"), "x");
    const QString data = QStringLiteral("../share/tavrin");
    const struct {
        const char *name;
        QString exe;
        QString dataFromBin;
        bool installed;
    } cases[] = {
        {"the system's install", at("usr/bin/tavrin"), data, true},
        {"an install to another prefix", at("home/.local/bin/tavrin"), data, true},
        {"through a merged /bin", at("bin/tavrin"), data, true},
        {"through a link to the installed executable", at("own/bin/tavrin"), data, true},
        {"a bin folder without the data folder", at("opt/bin/tavrin"), data, false},
        {"a file where the data folder would be", at("odd/bin/tavrin"), data, false},
        {"a folder below the bin folder", at("usr/bin/sub/tavrin"), data, false},
        {"the prefix itself", at("usr/tavrin"), data, false},
        {"a build that cannot be installed", at("usr/bin/tavrin"), QString(), false},
        {"an absolute way to the data folder", at("usr/bin/tavrin"), at("usr/share/tavrin"), false},
        {"no executable path", QString(), data, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsInstalledExe(toPath(c.exe), toPath(c.dataFromBin)), c.installed) << c.name;
}

TEST(SettingsLocation, TheFirstSaveCreatesTheFolderAndABlockedOneIsNamed) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const SettingsPaths fresh =
        SettingsPaths::inFolder(toPath(root.filePath("a/b/tavrin")), "tavrin");
    CreateSettingsFolder(fresh);
    EXPECT_TRUE(QFileInfo(root.filePath("a/b/tavrin")).isDir());
    CreateSettingsFolder(fresh); // already there: nothing to do

    test::writeBytes(root.filePath("file"), "x");
    const SettingsPaths blocked =
        SettingsPaths::inFolder(toPath(root.filePath("file/tavrin")), "tavrin");
    try {
        CreateSettingsFolder(blocked);
        ADD_FAILURE() << "no error for a folder under a file";
    } catch (const SettingsError &e) {
        EXPECT_EQ(toQString(e.fileName()), root.filePath("file/tavrin"));
        EXPECT_FALSE(e.reason().empty());
    }
    EXPECT_TRUE(QFileInfo(root.filePath("file")).isFile()) << "the file in the way is kept";
}

TEST(ExeName, IsTheRunningProgramsFullPath) {
    int argc = 1;
    char arg0[] = "SettingsPathsTest";
    char *argv[] = {arg0, nullptr};
    QCoreApplication app(argc, argv);
    const QString exe = toQString(ExeName());
    EXPECT_TRUE(QFileInfo(exe).isAbsolute()) << exe.toStdString();
    EXPECT_EQ(QFileInfo(exe).fileName(), QStringLiteral("SettingsPathsTest"));
    EXPECT_EQ(SettingsPaths::current().settingsFile, ChangeFileExt(toPath(exe), ".ini"));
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

    EXPECT_TRUE(FileExists(toPath(file)));
    EXPECT_TRUE(FileExists(toPath(dir.filePath(QStringLiteral("link")))));
    EXPECT_FALSE(FileExists(toPath(folder)));
    EXPECT_FALSE(FileExists(toPath(dir.filePath(QStringLiteral("missing.T")))));
    EXPECT_FALSE(FileExists(toPath(dir.filePath(QStringLiteral("dangling")))));
    EXPECT_FALSE(FileExists(std::filesystem::path()));
}

} // namespace
} // namespace tavrin
