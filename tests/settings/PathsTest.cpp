// The four file names derived from the executable's path, the folder that
// holds them for a copy in a folder of its own and for an installed tavrin,
// and FileExists.
#include "Paths.h"

#include "SettingsError.h"
#include "SettingsTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace tavrin {
namespace {

namespace fs = std::filesystem;
using test::writeOrFail;

// A path from UTF-8 text, and a path's text in UTF-8, the same on every
// system (Windows keeps its paths in UTF-16).
fs::path u8(const char *text) {
    return fs::path(std::u8string(reinterpret_cast<const char8_t *>(text)));
}
std::string text(const fs::path &path) {
    const std::u8string s = path.u8string();
    return {s.begin(), s.end()};
}

// The non-empty parts of a ':'-separated list.
std::vector<std::string> splitColons(std::string_view list) {
    std::vector<std::string> parts;
    for (std::size_t start = 0; start <= list.size();) {
        const std::size_t end = std::min(list.find(':', start), list.size());
        if (end > start)
            parts.emplace_back(list.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Path and extension are kept as UTF-8 literals and converted in the loop with QString::fromUtf8,
// so that the row with a Japanese folder name arrives intact.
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
        EXPECT_EQ(text(ChangeFileExt(u8(c.path), c.ext)), c.expected) << c.path << " + " << c.ext;
    }
}

TEST(SettingsPaths, AreNamedAfterTheExecutable) {
    const SettingsPaths p = SettingsPaths::forExe("/usr/lib/saver/tavrin.scr");
    EXPECT_EQ(text(p.settingsFile), "/usr/lib/saver/tavrin.ini");
    EXPECT_EQ(text(p.textList), "/usr/lib/saver/tavrin.T");
    EXPECT_EQ(text(p.fileList), "/usr/lib/saver/tavrin.F");
    EXPECT_EQ(text(p.soundList), "/usr/lib/saver/tavrin.S");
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
#ifdef _WIN32
        // $XDG_CONFIG_DIRS is a ':'-separated list, which the drive letters of
        // Windows' paths cut apart.
        if (c.configDirs)
            continue;
#endif
        test::TempDir root; // a fresh tree per case
        ASSERT_TRUE(root.isValid());
        const auto at = [&](const std::string &name) { return root.path() / name; };
        const auto putSettings = [&](const std::string &folder, const char *file) {
            fs::create_directories(at(folder));
            ASSERT_TRUE(fs::is_directory(at(folder)));
            writeOrFail(at(folder) / file, "x");
        };
        ASSERT_TRUE(fs::create_directories(at(c.exeFolder)));
        ASSERT_TRUE(fs::create_directories(at("usr/share/tavrin")));
        ASSERT_TRUE(fs::create_directories(at("home")));
        if (c.userFile)
            putSettings(c.configHome ? "xdg/tavrin" : "home/.config/tavrin", c.userFile);
        for (const std::string &f : splitColons(c.systemFolders))
            putSettings(f + "/tavrin", "tavrin.ini");

        SettingsLookup lookup;
        lookup.exePath = at(c.exeFolder) / "tavrin";
        lookup.installDataFromBin = "../share/tavrin";
        lookup.home = at("home");
        if (c.configHome)
            lookup.xdgConfigHome = std::string_view(c.configHome).starts_with("rel/")
                                       ? fs::path(c.configHome)
                                       : at(c.configHome);
        if (c.configDirs) {
            std::string dirs;
            for (const std::string &d : splitColons(c.configDirs))
                dirs += (dirs.empty() ? "" : ":") + (d == "rel" ? d : at(d).string());
            lookup.xdgConfigDirs = dirs;
        }

        const SettingsLocation where = SettingsLocation::locate(lookup);
        const SettingsPaths read = SettingsPaths::inFolder(at(c.read), "tavrin");
        const SettingsPaths write = SettingsPaths::inFolder(at(c.write), "tavrin");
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
#ifdef _WIN32
    GTEST_SKIP() << "the installed layout and its symbolic links are Linux's";
#else
    test::TempDir root;
    ASSERT_TRUE(root.isValid());
    const auto at = [&](const char *name) { return root.path() / name; };
    for (const char *folder :
         {"usr/bin", "usr/share/tavrin", "home/.local/bin", "home/.local/share/tavrin", "opt/bin",
          "own/bin", "odd/bin", "odd/share"})
        ASSERT_TRUE(fs::create_directories(at(folder)));
    writeOrFail(at("odd/share/tavrin"), "x"); // a file, not the data folder
    ASSERT_EQ(::symlink(at("usr/bin").c_str(), at("bin").c_str()), 0); // a merged /bin
    ASSERT_EQ(::symlink(at("usr/bin/tavrin").c_str(), at("own/bin/tavrin").c_str()), 0);
    writeOrFail(at("usr/bin/tavrin"), "x");
    const fs::path data = "../share/tavrin";
    const struct {
        const char *name;
        fs::path exe;
        fs::path dataFromBin;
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
        {"a build that cannot be installed", at("usr/bin/tavrin"), fs::path(), false},
        {"an absolute way to the data folder", at("usr/bin/tavrin"), at("usr/share/tavrin"), false},
        {"no executable path", fs::path(), data, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsInstalledExe(c.exe, c.dataFromBin), c.installed) << c.name;
#endif
}

TEST(SettingsLocation, TheFirstSaveCreatesTheFolderAndABlockedOneIsNamed) {
    test::TempDir root;
    ASSERT_TRUE(root.isValid());
    const SettingsPaths fresh = SettingsPaths::inFolder(root.path() / "a/b/tavrin", "tavrin");
    CreateSettingsFolder(fresh);
    EXPECT_TRUE(fs::is_directory(root.path() / "a/b/tavrin"));
    CreateSettingsFolder(fresh); // already there: nothing to do

    writeOrFail(root.path() / "file", "x");
    const SettingsPaths blocked = SettingsPaths::inFolder(root.path() / "file/tavrin", "tavrin");
    try {
        CreateSettingsFolder(blocked);
        ADD_FAILURE() << "no error for a folder under a file";
    } catch (const SettingsError &e) {
        EXPECT_EQ(e.fileName(), root.path() / "file/tavrin");
        EXPECT_FALSE(e.reason().empty());
    }
    EXPECT_TRUE(fs::is_regular_file(root.path() / "file")) << "the file in the way is kept";
}

TEST(ExeName, IsTheRunningProgramsFullPath) {
    const fs::path exe = ExeName();
    EXPECT_TRUE(exe.is_absolute()) << exe;
    EXPECT_EQ(exe.stem(), "SettingsPathsTest");
    EXPECT_EQ(SettingsPaths::current().settingsFile, ChangeFileExt(exe, ".ini"));
}

TEST(FileExists, IsTrueOnlyForAnExistingFileThatIsNotAFolder) {
    test::TempDir dir;
    ASSERT_TRUE(dir.isValid());
    const fs::path file = dir.filePath("tavrin.ini");
    const fs::path folder = dir.filePath("tavrin.F");
    writeOrFail(file, "x");
    ASSERT_TRUE(fs::create_directory(folder));
    EXPECT_TRUE(FileExists(file));
    EXPECT_FALSE(FileExists(folder));
    EXPECT_FALSE(FileExists(dir.filePath("missing.T")));
    EXPECT_FALSE(FileExists(fs::path()));
#ifndef _WIN32
    // Symbolic links (on Windows they need a privilege).
    ASSERT_EQ(::symlink(file.c_str(), dir.filePath("link").c_str()), 0);
    ASSERT_EQ(::symlink(dir.filePath("gone").c_str(), dir.filePath("dangling").c_str()), 0);
    EXPECT_TRUE(FileExists(dir.filePath("link")));
    EXPECT_FALSE(FileExists(dir.filePath("dangling")));
#endif
}

} // namespace
} // namespace tavrin
