// The settings dialogs' shared part without a window: the numeric fields'
// bounds and fallback, the sound list's extension check, the form's values
// after a load, and OK's check and save on real files in a folder of their
// own.
#include "SetupForm.h"
#include "EditorRules.h"
#include "TempDir.h"
#include "U16Printers.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace tavrin::test {
namespace {

TEST(EditorRules, ANumberLeavingItsFieldIsBoundedOrFallsBackToItsNumberOnEntry) {
    struct Case {
        std::u16string_view text;
        NumericBounds bounds;
        std::int32_t expected;
    };
    const Case cases[] = {
        {u"5", IntervalBounds, 10},
        {u"20000", IntervalBounds, 10000},
        {u"abc", IntervalBounds, 777},
        {u"", TabBounds, 360},
        {u"0", TabBounds, 1},
        {u"-5", TabBounds, 1},
        {u"999", TabBounds, 360},
        {u"-1", StepBounds, 0},
        {u"101", StepBounds, 100},
        {u" 42", StepBounds, 42},
        {u"$10", StepBounds, 16},
        {u"0x10", StepBounds, 16},
        {u"4294967296", IntervalBounds, 777}, // beyond 32 bits: not a number
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        EXPECT_EQ(numberOnExit(c.text, 777, c.bounds), c.expected);
    }
    EXPECT_EQ(numberOnEntry(u"12", TabBounds), 12);
    EXPECT_EQ(numberOnEntry(u"x", TabBounds), TabBounds.lower);
}

TEST(EditorRules, OnlyMidiAndWaveFilesJoinTheSoundList) {
    const std::pair<std::u16string_view, bool> cases[] = {
        {u"C:\\music\\song.mid", true}, {u"/m/Song.Wav", true},  {u"song.midi", false},
        {u"C:\\a.mid\\noext", false},   {u"/a.wav/b.mid", true}, {u"song", false},
        {u"song.mp3", false},           {u"C:\\x\\.WAV", true},
    };
    for (const auto &[path, sound] : cases) {
        SCOPED_TRACE(std::string(path.begin(), path.end()));
        EXPECT_EQ(isSoundFile(path), sound);
    }
    EXPECT_EQ(extractFileExt(u"/a.b/c"), u"");
    EXPECT_EQ(extractFileExt(u"x.tar.gz"), u".gz");
}

TEST(EditorRules, HelpPageOnTheHost) {
    EXPECT_EQ(helpUrl(u"example.org"), u"http://example.org/Ovla/help/tavrin000.htm");
}

class SetupFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        paths = SettingsPaths::forExe(dir.filePath("tavrin.scr"));
    }
    // OK's save; what it tells is kept in `told`.
    bool save(const SettingsModel &loaded, const SetupForm &form) {
        return SaveSetup(loaded, form, paths, [this](const std::u16string &m, bool error) {
            told.push_back({m, error});
        });
    }
    TempDir dir;
    SettingsPaths paths;
    std::vector<std::pair<std::u16string, bool>> told;
};

TEST_F(SetupFormTest, NoFilesGiveTheFormsDefaults) {
    const SetupLoad load = LoadSetup(paths);
    EXPECT_TRUE(load.errors.empty());
    const SetupForm &f = load.form;
    EXPECT_TRUE(f.typedText);
    EXPECT_FALSE(f.sound);
    EXPECT_FALSE(f.smooth);
    EXPECT_EQ(f.text, u"");
    EXPECT_TRUE(f.files.empty());
    EXPECT_TRUE(f.sounds.empty());
    EXPECT_EQ(f.font, (FontSetting{16777215, 14, u"ＭＳ Ｐ明朝", true, false, false, false}));
    EXPECT_EQ(f.backColor, 0);
    EXPECT_EQ(f.tab, u"8");
    EXPECT_EQ(f.step, u"0");
    EXPECT_EQ(f.interval, u"1000");
    EXPECT_EQ(f.scrollPosition, 1000);
}

// The scroll bar holds the interval within its range, the edit the number
// as read, so that only leaving the edit brings it into range.
TEST_F(SetupFormTest, TheScrollBarTakesTheIntervalWithinItsRangeTheEditAsRead) {
    for (const auto &[interval, position] :
         {std::pair{5, 10}, std::pair{20000, 10000}, std::pair{250, 250}}) {
        SettingsModel s;
        s.interval = interval;
        const SetupForm f = FormOf(s);
        EXPECT_EQ(f.scrollPosition, position) << interval;
        EXPECT_EQ(std::string(f.interval.begin(), f.interval.end()), std::to_string(interval));
    }
}

// Refused saves write nothing at all: a file list entry naming no file (in
// whichever view), or a numeric text that is no number.
TEST_F(SetupFormTest, ARefusedSaveWritesNothing) {
    const SetupLoad load = LoadSetup(paths);
    struct Case {
        const char *name;
        void (*edit)(SetupForm &, const TempDir &);
        std::u16string message;
        bool error;
    };
    const Case cases[] = {
        {"missing text file",
         [](SetupForm &f, const TempDir &) { f.files = {u"/no/such/file.txt"}; },
         u"File is not exists! /no/such/file.txt", false},
        {"tab is no number", [](SetupForm &f, const TempDir &) { f.tab = u"12a"; },
         u"'12a' is not a valid integer value", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        told.clear();
        SetupForm form = load.form;
        c.edit(form, dir);
        EXPECT_FALSE(save(load.loaded, form));
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].first, c.message);
        EXPECT_EQ(told[0].second, c.error);
        for (const auto &path :
             {paths.settingsFile, paths.textList, paths.fileList, paths.soundList})
            EXPECT_FALSE(std::filesystem::exists(path)) << path;
    }
}

// OK rewrites a list file only when it was edited: line breaks and
// encodings that nobody touched stay byte for byte; an edited one is written
// with CR LF; every key of the settings file is written.
TEST_F(SetupFormTest, OKRewritesOnlyTheEditedListFiles) {
    const std::string text = "one\ntwo\n";           // LF only
    const std::string sounds = "/a/x.mid\n/a/y.wav"; // no last line break
    ASSERT_TRUE(writeBytes(paths.textList, text));
    ASSERT_TRUE(writeBytes(paths.soundList, sounds));
    ASSERT_TRUE(writeBytes(paths.fileList, ""));
    ASSERT_TRUE(writeBytes(paths.settingsFile, "[Etc]\r\nTab=4\r\n; a comment\r\n"));

    SetupLoad load = LoadSetup(paths);
    ASSERT_EQ(load.form.sounds, (std::vector<std::u16string>{u"/a/x.mid", u"/a/y.wav"}));
    SetupForm form = load.form;
    form.sounds.pop_back();
    form.tab = u"9";
    ASSERT_TRUE(save(load.loaded, form));
    EXPECT_EQ(readBytes(paths.textList), text);
    EXPECT_EQ(readBytes(paths.soundList), "/a/x.mid\r\n");
    const std::string ini = readBytes(paths.settingsFile);
    EXPECT_NE(ini.find("Tab=9\r\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("; a comment\r\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Smooth=0\r\n"), std::string::npos) << ini;
}

} // namespace
} // namespace tavrin::test
