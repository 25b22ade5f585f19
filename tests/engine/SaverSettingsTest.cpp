// The settings the saver window reads: its defaults, the font styles, the
// list files each source calls for, unreadable files, and the pruning of the
// file list.
#include "SaverSettings.h"
#include "settings/SettingsTestUtil.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

using namespace tavrin;
using Lines = std::vector<std::u16string>;

namespace {

using test::SettingsFiles;

// A file of the settings folder that exists, named `name`, as a source line.
std::u16string existing(const SettingsFiles &files, const char *name) {
    // The file has to be on disk before PruneFileList runs, since pruning keeps a line only if it
    // names an existing file. The path comes back as UTF-16 because source lines are held that
    // way.
    const std::filesystem::path p = files.dir.filePath(name);
    SettingsFiles::write(p, "x\r\n");
    return p.u16string();
}

// GoogleTest builds a new fixture for each test, so files and newFont start afresh every time. A
// test first writes the files it needs and then calls read(), which sees what is on disk at that
// moment.
class SaverSettingsTest : public ::testing::Test {
protected:
    SaverSettings read() { return ReadSaverSettings(files.paths, newFont); }
    // Replaces the whole settings file, so a key from an earlier call is gone and falls back to
    // its default.
    void ini(const std::string &text) { SettingsFiles::write(files.paths.settingsFile, text); }

    SettingsFiles files;
    // Supplies the font name and size when the settings give none. Its colour differs from the
    // expected clWhite on purpose, which shows that the default colour does not come from here.
    TFont newFont{u"DejaVu Sans", 8, clWindowText};
};

TEST_F(SaverSettingsTest, WithoutFilesTheSaverDefaultsApply) {
    const SaverSettings s = read();
    EXPECT_FALSE(s.fSound);
    EXPECT_EQ(s.sourcetype, 1);
    EXPECT_TRUE(s.sourceLines.empty());
    EXPECT_EQ(s.font, (TFont{u"DejaVu Sans", 8, clWhite}));
    EXPECT_EQ(s.Tab, 8);
    EXPECT_EQ(s.Step, 0);
    EXPECT_EQ(s.BackColor, clBlack);
    EXPECT_EQ(s.Interval, 1000);
    EXPECT_FALSE(s.fsmooth);
    EXPECT_TRUE(s.errors.empty());
}

TEST_F(SaverSettingsTest, EveryKeyReachesItsField) {
    // Numbers may be decimal or hex. Colours hold red in the lowest byte and blue in the third, so
    // 255 is clRed and 0x800000 is clNavy.
    ini("[Sound]\r\nSW=0\r\n[Source]\r\nType=1\r\n[Font]\r\nColor=255\r\nSize=20\r\n"
        "Name=IPAGothic\r\n[Etc]\r\nTab=4\r\nStep=3\r\nBackColor=0x800000\r\nInterval=25\r\n"
        "Smooth=1\r\n");
    const SaverSettings s = read();
    EXPECT_EQ(s.font, (TFont{u"IPAGothic", 20, clRed}));
    EXPECT_EQ(s.Tab, 4);
    EXPECT_EQ(s.Step, 3);
    EXPECT_EQ(s.BackColor, clNavy);
    EXPECT_EQ(s.Interval, 25);
    EXPECT_TRUE(s.fsmooth);
}

TEST_F(SaverSettingsTest, FontStylesFollowTheirFlags) {
    // Only the value 1 turns a style on: Bold=2 and Italic=-1 both leave theirs off.
    struct Case {
        const char *font;
        bool bold, italic, underline, strikeOut;
    } cases[] = {
        {"Bold=1\r\nItalic=1\r\n", true, true, false, false},
        {"UnderLine=1\r\n", false, false, true, true}, // StrikeOut follows UnderLine
        {"UnderLine=1\r\nStrikeOut=0\r\n", false, false, true, false},
        {"Bold=2\r\nItalic=-1\r\nStrikeOut=1\r\n", false, false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.font);
        ini(std::string("[Font]\r\n") + c.font);
        const TFont f = read().font;
        EXPECT_EQ(f.Bold, c.bold);
        EXPECT_EQ(f.Italic, c.italic);
        EXPECT_EQ(f.Underline, c.underline);
        EXPECT_EQ(f.StrikeOut, c.strikeOut);
    }
}

TEST_F(SaverSettingsTest, TheSourceTypePicksTheListFile) {
    // Shift_JIS typed text: "日本語", an empty line, a 5000-unit line, and a
    // final break. The typed text keeps its empty line; the file list's empty
    // lines name no file and are dropped.
    SettingsFiles::write(files.paths.textList,
                         "\x93\xfa\x96\x7b\x8c\xea\r\n\r\n" + std::string(5000, 'a') + "\r\n");
    // Five breaks, the last a bare line feed, yet only two lines name a file, so two entries are
    // expected.
    SettingsFiles::write(files.paths.fileList, "\r\n/a/one.txt\r\n\r\n/a/two.txt\r\n\n");
    struct Case {
        const char *type;
        std::int32_t sourcetype;
        Lines lines;
    } cases[] = {
        {"1", 1, {u"日本語", u"", std::u16string(MaxSourceLineLength, u'a')}},
        {"0", 0, {u"/a/one.txt", u"/a/two.txt"}},
        // Every value but 1 is the file list, as in the settings dialog.
        {"7", 0, {u"/a/one.txt", u"/a/two.txt"}},
        {"-1", 0, {u"/a/one.txt", u"/a/two.txt"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        ini(std::string("[Source]\r\nType=") + c.type + "\r\n");
        // Both list files exist in every pass, so the type alone decides which one is read.
        const SaverSettings s = read();
        EXPECT_EQ(s.sourcetype, c.sourcetype);
        // For type 1 the 5000 letters come back as MaxSourceLineLength of them, and the final
        // break adds no fourth line.
        EXPECT_EQ(s.sourceLines, c.lines);
    }
}

TEST_F(SaverSettingsTest, SoundNeedsTheSoundListFile) {
    ini("[Sound]\r\nSW=1\r\n");
    // The switch is on, but no sound list has been written yet.
    EXPECT_FALSE(read().fSound);

    SettingsFiles::write(files.paths.soundList, "/m/a.mid\r\n\r\n/m/b.wav\r\n");
    const SaverSettings s = read();
    EXPECT_TRUE(s.fSound);
    EXPECT_EQ(s.soundList, (Lines{u"/m/a.mid", u"/m/b.wav"}));

    // The list is still there, so only the switch value 2 can turn the sound off.
    ini("[Sound]\r\nSW=2\r\n");
    EXPECT_FALSE(read().fSound);
}

TEST_F(SaverSettingsTest, AnUnreadableListFileIsReportedAndTheRestIsRead) {
    SettingsFiles::makeUnreadable(files.paths.textList);
    SettingsFiles::makeUnreadable(files.paths.soundList);
    // No source type is given, so the default 1 applies and the unreadable text list is the one
    // tried.
    ini("[Sound]\r\nSW=1\r\n[Etc]\r\nTab=3\r\nInterval=40\r\n");
    const SaverSettings s = read();
    ASSERT_EQ(s.errors.size(), 2u);
    // Errors stand in reading order, the sound list before the source list.
    EXPECT_EQ(s.errors[0].fileName(), files.paths.soundList);
    EXPECT_EQ(s.errors[1].fileName(), files.paths.textList);
    EXPECT_FALSE(s.errors[1].reason().empty());
    EXPECT_FALSE(s.fSound);
    EXPECT_TRUE(s.sourceLines.empty());
    EXPECT_EQ(s.Tab, 3);
    EXPECT_EQ(s.Interval, 40);
}

TEST_F(SaverSettingsTest, PruningKeepsExistingFilesInOrder) {
    const std::u16string a = existing(files, "a.txt");
    const std::u16string b = existing(files, "b.txt");
    const std::u16string missing = files.dir.filePath("missing.txt").u16string();
    // A folder exists but is not a file, so it must be dropped like a missing path.
    const std::u16string folder = files.dir.path().u16string();
    // The kept lines stay in list order, not sorted: b comes before a. Type 0 turns to 1 only when
    // pruning removes the last line; a list that was empty from the start keeps type 0.
    struct Case {
        const char *name;
        std::int32_t sourcetype;
        Lines lines;
        std::int32_t sourcetypeAfter;
        Lines linesAfter;
    } cases[] = {
        {"missing ones dropped", 0, {missing, b, folder, a}, 0, {b, a}},
        {"only missing: the clock", 0, {missing, folder}, 1, {}},
        {"empty list left alone", 0, {}, 0, {}},
        {"typed text untouched", 1, {missing}, 1, {missing}},
        {"other types untouched", 7, {missing}, 7, {missing}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // PruneFileList changes both arguments in place, so it works on copies and the case keeps
        // its input.
        std::int32_t type = c.sourcetype;
        Lines lines = c.lines;
        PruneFileList(type, lines);
        EXPECT_EQ(type, c.sourcetypeAfter);
        EXPECT_EQ(lines, c.linesAfter);
    }
}

} // namespace
