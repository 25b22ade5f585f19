// The settings the saver window reads: its defaults, the font styles, the
// list files each source calls for, unreadable files, and the pruning of the
// file list.
#include "SaverSettings.h"
#include "QtConvert.h"
#include "settings/SettingsFolder.h"

#include <gtest/gtest.h>

using namespace tavrin;
using tavrin::test::SettingsFolder;

namespace {

class SaverSettingsTest : public ::testing::Test {
protected:
    SaverSettings read() { return ReadSaverSettings(files.paths, newFont); }
    void ini(const QByteArray &text) { SettingsFolder::write(files.paths.settingsFile, text); }

    SettingsFolder files;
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
        ini(QByteArray("[Font]\r\n") + c.font);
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
    SettingsFolder::write(files.paths.textList,
                          "\x93\xfa\x96\x7b\x8c\xea\r\n\r\n" + QByteArray(5000, 'a') + "\r\n");
    SettingsFolder::write(files.paths.fileList, "\r\n/a/one.txt\r\n\r\n/a/two.txt\r\n\n");
    struct Case {
        const char *type;
        qint32 sourcetype;
        QStringList lines;
    } cases[] = {
        {"1", 1, {QStringLiteral("日本語"), QString(), QString(MaxSourceLineLength, u'a')}},
        {"0", 0, {QStringLiteral("/a/one.txt"), QStringLiteral("/a/two.txt")}},
        // Every value but 1 is the file list, as in the settings dialog.
        {"7", 0, {QStringLiteral("/a/one.txt"), QStringLiteral("/a/two.txt")}},
        {"-1", 0, {QStringLiteral("/a/one.txt"), QStringLiteral("/a/two.txt")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        ini(QByteArray("[Source]\r\nType=") + c.type + "\r\n");
        const SaverSettings s = read();
        EXPECT_EQ(s.sourcetype, c.sourcetype);
        EXPECT_EQ(toQStringList(s.sourceLines), c.lines);
    }
}

TEST_F(SaverSettingsTest, SoundNeedsTheSoundListFile) {
    ini("[Sound]\r\nSW=1\r\n");
    EXPECT_FALSE(read().fSound);

    SettingsFolder::write(files.paths.soundList, "/m/a.mid\r\n\r\n/m/b.wav\r\n");
    const SaverSettings s = read();
    EXPECT_TRUE(s.fSound);
    EXPECT_EQ(toQStringList(s.soundList),
              (QStringList{QStringLiteral("/m/a.mid"), QStringLiteral("/m/b.wav")}));

    ini("[Sound]\r\nSW=2\r\n");
    EXPECT_FALSE(read().fSound);
}

TEST_F(SaverSettingsTest, AnUnreadableListFileIsReportedAndTheRestIsRead) {
    SettingsFolder::makeUnreadable(files.paths.textList);
    SettingsFolder::makeUnreadable(files.paths.soundList);
    ini("[Sound]\r\nSW=1\r\n[Etc]\r\nTab=3\r\nInterval=40\r\n");
    const SaverSettings s = read();
    ASSERT_EQ(s.errors.size(), 2);
    EXPECT_EQ(s.errors[0].fileName(), files.paths.soundList);
    EXPECT_EQ(s.errors[1].fileName(), files.paths.textList);
    EXPECT_FALSE(s.errors[1].reason().empty());
    EXPECT_FALSE(s.fSound);
    EXPECT_TRUE(s.sourceLines.empty());
    EXPECT_EQ(s.Tab, 3);
    EXPECT_EQ(s.Interval, 40);
}

TEST_F(SaverSettingsTest, PruningKeepsExistingFilesInOrder) {
    const QString a = files.existing(QStringLiteral("a.txt"));
    const QString b = files.existing(QStringLiteral("b.txt"));
    const QString missing = files.dir.filePath(QStringLiteral("missing.txt"));
    const QString folder = files.dir.path();
    struct Case {
        const char *name;
        qint32 sourcetype;
        QStringList lines;
        qint32 sourcetypeAfter;
        QStringList linesAfter;
    } cases[] = {
        {"missing ones dropped", 0, {missing, b, folder, a}, 0, {b, a}},
        {"only missing: the clock", 0, {missing, folder}, 1, {}},
        {"empty list left alone", 0, {}, 0, {}},
        {"typed text untouched", 1, {missing}, 1, {missing}},
        {"other types untouched", 7, {missing}, 7, {missing}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        qint32 type = c.sourcetype;
        std::vector<std::u16string> lines = toU16List(c.lines);
        PruneFileList(type, lines);
        EXPECT_EQ(type, c.sourcetypeAfter);
        EXPECT_EQ(toQStringList(lines), c.linesAfter);
    }
}

} // namespace
