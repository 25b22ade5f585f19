// The settings model: what each reader takes from the four files, and the
// plan of a save (which files, which bytes, which notes) without a dialog.
#include "SettingsModel.h"

#include "FileReplace.h"
#include "IniFile.h"
#include "SettingsTestUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string_view>
#include <tuple>

using namespace tavrin;
using tavrin::test::SettingsFiles;

namespace {

const FontAtHand kAtHand{14, u"ＭＳ Ｐ明朝", true};

class SettingsModelTest : public ::testing::Test {
protected:
    SettingsModel load(SettingsReader reader) { return LoadSettings(files.paths, reader, kAtHand); }
    void write(const std::filesystem::path &path, std::string_view bytes) {
        SettingsFiles::write(path, bytes);
    }

    SettingsFiles files;
};

TEST_F(SettingsModelTest, WithoutFilesEveryKeyTakesItsDefault) {
    for (SettingsReader reader : {SettingsReader::Saver, SettingsReader::Dialog}) {
        const SettingsModel s = load(reader);
        const bool dialog = reader == SettingsReader::Dialog;
        EXPECT_FALSE(s.sound);
        EXPECT_TRUE(s.typedText);
        EXPECT_EQ(s.font, (FontSetting{16777215, 14, kAtHand.name, dialog}));
        EXPECT_EQ(s.tab, 8);
        EXPECT_EQ(s.step, 0);
        EXPECT_EQ(s.interval, 1000);
        EXPECT_EQ(s.backColor, 0);
        EXPECT_FALSE(s.smooth);
        EXPECT_TRUE(s.text.empty() && s.files.empty() && s.sounds.empty());
        EXPECT_EQ(s.textState, ListFileState{});
        EXPECT_TRUE(s.errors.empty());
    }
}

// The keys whose default or meaning is not the plain one, for both readers.
TEST_F(SettingsModelTest, KeysWithQuirksReadTheSameForBothReaders) {
    struct Case {
        const char *ini;
        bool typedText, underline, strikeOut;
    } cases[] = {
        {"[Source]\r\nType=7\r\n", false, false, false}, // only 1 is the typed text
        {"[Font]\r\nUnderLine=1\r\n", true, true, true}, // StrikeOut follows UnderLine
        {"[Font]\r\nUnderLine=1\r\nStrikeOut=0\r\n", true, true, false},
        {"[Font]\r\nUnderLine=2\r\nStrikeOut=1\r\n", true, false, true},
    };
    for (const Case &c : cases) {
        write(files.paths.settingsFile, c.ini);
        for (SettingsReader reader : {SettingsReader::Saver, SettingsReader::Dialog}) {
            const SettingsModel s = load(reader);
            EXPECT_EQ(s.typedText, c.typedText) << c.ini;
            EXPECT_EQ(s.font.underline, c.underline) << c.ini;
            EXPECT_EQ(s.font.strikeOut, c.strikeOut) << c.ini;
        }
    }
}

// The saver plays sound only from a sound list it could read; the dialog
// ticks its box for a sound list that exists, and keeps an unreadable one.
TEST_F(SettingsModelTest, SoundNeedsAReadableListForTheSaverAndAnExistingOneForTheDialog) {
    write(files.paths.settingsFile, "[Sound]\r\nSW=1\r\n");
    EXPECT_FALSE(load(SettingsReader::Saver).sound);
    EXPECT_FALSE(load(SettingsReader::Dialog).sound);

    SettingsFiles::makeUnreadable(files.paths.soundList);
    const SettingsModel saver = load(SettingsReader::Saver);
    EXPECT_FALSE(saver.sound);
    ASSERT_EQ(saver.errors.size(), 1U);
    EXPECT_EQ(saver.errors[0].fileName(), files.paths.soundList);
    const SettingsModel dialog = load(SettingsReader::Dialog);
    EXPECT_TRUE(dialog.sound);
    EXPECT_TRUE(dialog.soundState.unreadable);
    EXPECT_EQ(dialog.errors.size(), 1U);
}

// The saver reads only the lists in use, so an unreadable list it does not
// use is no error for it; the dialog reads and reports all three.
TEST_F(SettingsModelTest, TheSaverReadsOnlyTheListsInUse) {
    write(files.paths.settingsFile, "[Sound]\r\nSW=0\r\n[Source]\r\nType=1\r\n");
    write(files.paths.textList, "line\r\n");
    SettingsFiles::makeUnreadable(files.paths.fileList);
    SettingsFiles::makeUnreadable(files.paths.soundList);

    const SettingsModel saver = load(SettingsReader::Saver);
    EXPECT_TRUE(saver.errors.empty());
    EXPECT_EQ(saver.text, u"line\r\n");

    const SettingsModel dialog = load(SettingsReader::Dialog);
    ASSERT_EQ(dialog.errors.size(), 2U);
    EXPECT_EQ(dialog.errors[0].fileName(), files.paths.fileList);
    EXPECT_EQ(dialog.errors[1].fileName(), files.paths.soundList);
    EXPECT_TRUE(dialog.textState.existed);
    EXPECT_TRUE(dialog.fileState.unreadable && dialog.soundState.unreadable);
}

// A save of edited values reads back as those values, and the settings
// file keeps what it held besides the keys.
TEST_F(SettingsModelTest, ASavedModelReadsBackTheSame) {
    write(files.paths.settingsFile, "; mine\r\n[Etc]\r\nOwn=kept\r\nTab=3\r\n");
    const SettingsModel before = load(SettingsReader::Dialog);
    SettingsModel after = before;
    after.sound = true;
    after.typedText = false;
    after.font = {255, 20, u"IPAGothic", false, true, true, false};
    after.tab = -4;
    after.step = 2;
    after.interval = 50;
    after.backColor = 0x800000;
    after.smooth = true;
    after.text = u"一行目\r\n二行目\r\n";
    after.files = {u"/a.txt", u"/b.txt"};
    after.sounds = {u"/c.wav"};

    const SavePlan plan = PlanSave(before, after, ReadSaveTarget(files.paths));
    EXPECT_TRUE(plan.notes.empty());
    std::vector<PendingFile> pending;
    for (const PlannedFile &f : plan.files)
        pending.push_back({f.path, f.bytes});
    ReplaceFiles(pending);

    const SettingsModel again = load(SettingsReader::Dialog);
    EXPECT_EQ(again.sound, after.sound);
    EXPECT_EQ(again.typedText, after.typedText);
    EXPECT_EQ(again.font, after.font);
    EXPECT_EQ(std::tuple(again.tab, again.step, again.interval, again.backColor, again.smooth),
              std::tuple(after.tab, after.step, after.interval, after.backColor, after.smooth));
    EXPECT_EQ(again.text, after.text);
    EXPECT_EQ(again.files, after.files);
    EXPECT_EQ(again.sounds, after.sounds);
    const IniDocument ini = ReadIni(files.paths.settingsFile);
    EXPECT_TRUE(ini.bytes().starts_with("; mine\r\n[Etc]\r\nOwn=kept\r\nTab=-4\r\n"));
    EXPECT_EQ(ini.keys().size(), SettingKeys.size() + 1);
}

// Which list files a save writes, and when it warns first. Pure: the state
// of the load, the target's files and the edit are given.
TEST(SavePlanTest, ListFilesAreWrittenOnlyWhenNewMissingOrEdited) {
    const SettingsPaths to = SettingsPaths::forExe("/nowhere/tavrin");
    struct Case {
        const char *name;
        ListFileState state;
        bool exists, edited;
        bool written, noted;
    } cases[] = {
        {"new", {}, false, false, true, false},
        {"unreadable", {false, true}, true, true, false, false},
        {"gone since the load", {true}, false, false, true, false},
        {"not edited", {true}, true, false, false, false},
        {"not edited, lossy", {true, false, LossNul}, true, false, false, false},
        {"edited", {true}, true, true, true, false},
        {"edited, lossy",
         {true, false, LossUndecodable | LossEmptyEntries},
         true,
         true,
         true,
         true},
        {"edited, empty lines only", {true, false, LossEmptyEntries}, true, true, true, false},
    };
    for (const Case &c : cases) {
        SettingsModel before;
        before.fileState = c.state;
        before.files = {u"/a"};
        SettingsModel after = before;
        if (c.edited)
            after.files.push_back(u"/b");
        // The other lists are unreadable, so only the file list can be written.
        before.textState.unreadable = before.soundState.unreadable = true;
        SaveTarget target{to, IniDocument()};
        target.fileExists = c.exists;

        const SavePlan plan = PlanSave(before, after, target);
        ASSERT_FALSE(plan.files.empty()) << c.name;
        EXPECT_EQ(plan.files.back().path, to.settingsFile) << c.name;
        EXPECT_EQ(plan.files.size(), c.written ? 2U : 1U) << c.name;
        if (c.written) {
            EXPECT_EQ(plan.files.front().path, to.fileList) << c.name;
            EXPECT_EQ(plan.files.front().bytes, ListFileBytes(after.files)) << c.name;
        }
        ASSERT_EQ(plan.notes.size(), c.noted ? 1 : 0) << c.name;
        if (c.noted) {
            EXPECT_TRUE(plan.notes[0].starts_with(u"/nowhere/tavrin.F\n")) << c.name;
            EXPECT_NE(plan.notes[0].find(u"文字として読めなかったバイト"), std::u16string::npos);
        }
    }
}

TEST(SavePlanTest, AValueWithALineBreakIsRefusedNamingTheSettingsFile) {
    const SettingsPaths to = SettingsPaths::forExe("/nowhere/tavrin");
    SettingsModel after;
    after.font.name = u"two\nlines";
    try {
        PlanSave(SettingsModel{}, after, SaveTarget{to, IniDocument()});
        FAIL() << "no error";
    } catch (const SettingsError &e) {
        EXPECT_EQ(e.fileName(), to.settingsFile);
    }
}

} // namespace
