// The settings dialog driven on the offscreen platform: its load from the
// four files with the dialog's defaults, the height by the sound box, the
// keys that do not close it, and OK's check and save, compared byte for byte
// with small fixtures.
#include "ApplicationTestMain.h"
#include "EditorsFakes.h"
#include "IniFile.h"
#include "QtConvert.h"
#include "QtPrinters.h"
#include "ScrnSaveSetupDlg.h"
#include "TestFiles.h"
#include "platform/FakeOsServices.h"
#include "settings/SettingsTestUtil.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

namespace tavrin::test {
namespace {

// Fragment of the message shown when a list file could not be read: it tells the user that even
// pressing OK will not rewrite the file. UnreadableListFileIsKeptAtOK searches for it, so a change
// to the dialog's wording has to be made here as well.
const QString Kept = QStringLiteral("OK を押しても書き換えず");

// The dialog's controls that the tests look at, found by their object names
// (the names of the .ui file); a missing one fails the test.
struct Controls {
    // The lookups run while the object is constructed, and the pointers belong to the dialog, so a
    // Controls must not be used after its dialog is destroyed. Controls(*dlg).X builds a fresh set
    // and drops it at the end of the statement.
    explicit Controls(const QWidget &dlg) : dlg(dlg) {}

    // Searches the whole widget tree below the dialog for both type and name, so a control that
    // has the right name but another class counts as missing.
    template <class T> T *find(const char *name) const {
        T *w = dlg.findChild<T *>(QString::fromLatin1(name));
        // A function that returns a value cannot use ASSERT_NE, since gtest's fatal assertions
        // need a void function. The failure is recorded and the null pointer still goes back to
        // the caller.
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // Must stay declared before the pointers: members are initialised in declaration order, and
    // each find() below already searches through this reference.
    const QWidget &dlg;
    QPushButton *BtnCancel = find<QPushButton>("BtnCancel");
    QPushButton *BtnFDel = find<QPushButton>("BtnFDel");
    QPushButton *BtnFSel = find<QPushButton>("BtnFSel");
    QCheckBox *CBoxSmooth = find<QCheckBox>("CBoxSmooth");
    QCheckBox *CBoxSound = find<QCheckBox>("CBoxSound");
    QLineEdit *EdtIntTime = find<QLineEdit>("EdtIntTime");
    QLineEdit *EdtStep = find<QLineEdit>("EdtStep");
    QLineEdit *EdtTab = find<QLineEdit>("EdtTab");
    QGroupBox *GroupBox1 = find<QGroupBox>("GroupBox1");
    QListWidget *LBoxFile = find<QListWidget>("LBoxFile");
    QListWidget *LBoxSound = find<QListWidget>("LBoxSound");
    QLabel *LblType = find<QLabel>("LblType");
    QPlainTextEdit *MemoText = find<QPlainTextEdit>("MemoText");
    QLabel *PnlSamp = find<QLabel>("PnlSamp");
    QRadioButton *RBtnFile = find<QRadioButton>("RBtnFile");
    QRadioButton *RBtnText = find<QRadioButton>("RBtnText");
    QScrollBar *ScrollBar1 = find<QScrollBar>("ScrollBar1");
};

class SetupDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        paths = SettingsPaths::forExe(toPath(dir.filePath(QStringLiteral("tavrin.scr"))));
    }

    // The raw pointer has to be taken before the move, since fake is empty afterwards. It owns
    // nothing, and a further open() points it at the newer player. Messages collect in the shared
    // dialogs object, which is why tests that open several dialogs and count messages clear it in
    // between.
    std::unique_ptr<TScrnSaveSetupDlg> open(OsServices &osServices) {
        auto fake = std::make_unique<FakeMediaPlayer>();
        player = fake.get();
        return std::make_unique<TScrnSaveSetupDlg>(nullptr, dialogs, osServices, std::move(fake),
                                                   paths);
    }
    std::unique_ptr<TScrnSaveSetupDlg> open() { return open(osFake); }

    // Shows the dialog and waits until it is active, so focus moves as a
    // user's clicks move it.
    static void showActive(TScrnSaveSetupDlg &dlg) {
        dlg.show();
        dlg.activateWindow();
        // On a timeout the fatal assertion leaves this helper, not the test that called it: the
        // failure is recorded and the caller runs on.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg, 5000));
    }

    // Sends a real mouse click instead of calling BtnOKClick, so the focus moves to the button and
    // the field that had it is left first. The interval test depends on that order.
    static void clickOK(TScrnSaveSetupDlg &dlg) {
        QTest::mouseClick(dlg.findChild<QPushButton *>(QStringLiteral("BtnOK")), Qt::LeftButton);
    }

    void writeIni(const char *text) { writeFile(paths.settingsFile, QByteArray(text)); }
    qint32 written(const char *section, const char *key) const {
        return ReadIni(paths.settingsFile)
            .readInteger(toU16(QString::fromLatin1(section)), toU16(QString::fromLatin1(key)),
                         -99999);
    }
    QStringList filesInDir() const {
        return QDir(dir.path()).entryList(QDir::Files | QDir::System);
    }

    // Removes the folder and its contents together with the fixture. The dialogs are local to the
    // tests, so they are gone before this folder and the fakes they work with.
    QTemporaryDir dir;
    SettingsPaths paths;
    AnsweringDialogServices dialogs;
    FakeOsServices osFake;
    FakeMediaPlayer *player = nullptr;
};

TEST_F(SetupDlgTest, NoFilesOpensWithTheFormsDefaults) {
    auto dlg = open();
    showActive(*dlg);
    const Controls ui(*dlg);

    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("設定画面"));
    EXPECT_EQ(dlg->size(), QSize(576, 274));
    EXPECT_TRUE(ui.RBtnText->isChecked());
    EXPECT_EQ(ui.LblType->text(), QStringLiteral("テキスト"));
    EXPECT_TRUE(ui.MemoText->isVisible());
    EXPECT_FALSE(ui.BtnFSel->isVisible());
    EXPECT_FALSE(ui.BtnFDel->isVisible());
    EXPECT_TRUE(ui.MemoText->toPlainText().isEmpty());
    EXPECT_EQ(ui.LBoxFile->count(), 0);
    EXPECT_EQ(ui.LBoxSound->count(), 0);
    EXPECT_FALSE(ui.CBoxSound->isChecked());
    EXPECT_FALSE(ui.CBoxSmooth->isChecked());

    TFont samp;
    samp.Name = u"ＭＳ Ｐ明朝";
    samp.Size = 14;
    samp.Color = clWhite;
    samp.Bold = true;
    EXPECT_EQ(dlg->sampleFont(), samp);
    EXPECT_EQ(dlg->sampleColor(), clBlack);
    EXPECT_EQ(ui.PnlSamp->text(), QStringLiteral("表示サンプル"));
    EXPECT_TRUE(ui.PnlSamp->font().bold());
    EXPECT_EQ(ui.PnlSamp->font().pixelSize(), 19);
    EXPECT_EQ(ui.PnlSamp->palette().color(QPalette::Window), QColor(Qt::black));
    EXPECT_EQ(ui.PnlSamp->palette().color(QPalette::WindowText), QColor(Qt::white));

    EXPECT_EQ(ui.EdtTab->text(), QStringLiteral("8"));
    EXPECT_EQ(ui.EdtStep->text(), QStringLiteral("0"));
    EXPECT_EQ(ui.EdtIntTime->text(), QStringLiteral("1000"));
    EXPECT_EQ(ui.ScrollBar1->value(), 1000);
    // The interval edit is first in the tab order and takes the first focus.
    EXPECT_EQ(QApplication::focusWidget(), ui.EdtIntTime);
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_EQ(dlg->hwndParent, 0u);
}

// Positions are relative to the parent. PnlSamp's 121, 127 are also window coordinates because
// Panel0 sits at 0, 0, whereas LBoxSound at 150, 6 in Panel1 lies at 274 + 6 = 280 in the window,
// below the edge of the small window. DialogProcessTest.cpp aims its clicks and its look at the
// sample by these numbers, so moving a control here means changing them there.
TEST_F(SetupDlgTest, EveryControlSitsWhereTheFormPutsIt) {
    struct Place {
        const char *name;
        const char *parent;
        QRect geometry;
    };
    const Place places[] = {
        {"Panel0", "TScrnSaveSetupDlg", {0, 0, 490, 274}},
        {"EdtIntTime", "Panel0", {318, 220, 49, 20}},
        {"GroupBox1", "Panel0", {14, 8, 459, 113}},
        {"LBoxFile", "GroupBox1", {136, 13, 233, 84}},
        {"MemoText", "GroupBox1", {136, 13, 233, 84}},
        {"PnlSamp", "Panel0", {121, 127, 219, 57}},
        {"ScrollBar1", "Panel0", {216, 246, 249, 16}},
        {"Panel1", "TScrnSaveSetupDlg", {0, 274, 490, 114}},
        {"LBoxSound", "Panel1", {150, 6, 233, 91}},
        {"BtnOK", "TScrnSaveSetupDlg", {496, 8, 75, 25}},
        {"CBoxSound", "TScrnSaveSetupDlg", {496, 246, 73, 17}},
    };
    // The dialog is not shown in this test: the layout has to be in place as soon as the
    // constructor returns.
    auto dlg = open();
    for (const Place &p : places) {
        SCOPED_TRACE(p.name);
        auto *w = dlg->findChild<QWidget *>(QString::fromLatin1(p.name));
        // Fatal, because the next lines use the pointer.
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->parentWidget()->objectName(), QString::fromLatin1(p.parent));
        EXPECT_EQ(w->geometry(), p.geometry);
    }
    // No button is pressed by Enter unless it has the focus.
    for (auto *b : dlg->findChildren<QPushButton *>()) {
        // Qt makes a push button inside a QDialog autoDefault unless told otherwise, so a newly
        // added button fails here until that is switched off.
        EXPECT_FALSE(b->autoDefault()) << b->objectName().toStdString();
        EXPECT_FALSE(b->isDefault()) << b->objectName().toStdString();
    }
    // The text editor lies above the file list it covers.
    const QObjectList &kids = Controls(*dlg).GroupBox1->children();
    // Both have the rectangle 136, 13, 233 x 84 in the group box, and Qt draws later siblings over
    // earlier ones, so the higher index is the one seen. kids refers to the group box's own list
    // and outlives the temporary Controls.
    EXPECT_GT(kids.indexOf(Controls(*dlg).MemoText), kids.indexOf(Controls(*dlg).LBoxFile));
}

// The Windows dialog's form (win32/SetupDialog.rc, positions in the form's
// pixels within the window) holds exactly this form's controls, each where
// this form puts it and with its caption, so that the two cannot drift.
TEST_F(SetupDlgTest, TheWindowsFormHasEveryControlOfThisFormInItsPlace) {
    QFile rc(QStringLiteral(TAVRIN_WIN32_FORM));
    ASSERT_TRUE(rc.open(QIODevice::ReadOnly));
    const QString script = QString::fromUtf8(rc.readAll());
    static const QRegularExpression control(QString::fromUtf8(
        R"re(CONTROL "([^"]*)", IDC_(\w+), "\w+", [^,]*, (\d+), (\d+), (\d+), (\d+))re"));
    auto dlg = open();
    QStringList seen;
    for (const QRegularExpressionMatch &m : control.globalMatch(script)) {
        const QString name = m.captured(2);
        SCOPED_TRACE(name.toStdString());
        seen << name;
        auto *w = dlg->findChild<QWidget *>(name);
        ASSERT_NE(w, nullptr);
        const QRect place(w->mapTo(dlg.get(), QPoint(0, 0)), w->size());
        EXPECT_EQ(QRect(m.captured(3).toInt(), m.captured(4).toInt(), m.captured(5).toInt(),
                        m.captured(6).toInt()),
                  place);
        QString caption;
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            caption = b->text();
        else if (auto *g = qobject_cast<QGroupBox *>(w))
            caption = g->title();
        else if (auto *l = qobject_cast<QLabel *>(w); l && name != QStringLiteral("LblType"))
            caption = l->text();
        else
            continue; // the edits and LblType hold what the load put there
        EXPECT_EQ(m.captured(1), caption);
    }
    // Every control of this form but the media player, which has no window.
    QStringList controls;
    for (QWidget *w : dlg->findChildren<QWidget *>())
        if (w->objectName().contains(QRegularExpression(QStringLiteral("^(Btn|Edt|Lbl|Label|LBox|"
                                                                       "Memo|Pnl|Panel|RBtn|CBox|"
                                                                       "GroupBox|ScrollBar)"))))
            controls << w->objectName();
    controls.sort();
    seen.sort();
    EXPECT_EQ(seen, controls);
}

struct SoundCase {
    // Becomes the suffix of the test's name, where gtest allows letters, digits and underscores
    // but no spaces.
    const char *name;
    bool soundListExists;
    bool ticked;
    int height;
    // The SW value expected in the file after OK, which can differ from the 1 that the test puts
    // there.
    qint32 writtenSW;
};

class SoundSwitchTest : public SetupDlgTest, public ::testing::WithParamInterface<SoundCase> {};

// SW=1 stands in the file in both cases, so the sound list alone makes the difference. Without it
// the box stays clear, the window stays small, and OK replaces the 1 with 0, because it saves the
// state of the box and not the number it read.
TEST_P(SoundSwitchTest, SWOneTicksTheBoxOnlyWithASoundList) {
    const SoundCase &c = GetParam();
    writeIni("[Sound]\r\nSW=1\r\n");
    if (c.soundListExists)
        writeFile(paths.soundList, "/a/one.mid\r\n/a/two.wav\r\n");
    auto dlg = open();
    showActive(*dlg);
    EXPECT_EQ(Controls(*dlg).CBoxSound->isChecked(), c.ticked);
    EXPECT_EQ(dlg->size(), QSize(576, c.height));
    EXPECT_EQ(Controls(*dlg).LBoxSound->count(), c.soundListExists ? 2 : 0);
    clickOK(*dlg);
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(written("Sound", "SW"), c.writtenSW);
}

INSTANTIATE_TEST_SUITE_P(Cases, SoundSwitchTest,
                         ::testing::Values(SoundCase{"WithList", true, true, 388, 1},
                                           SoundCase{"WithoutList", false, false, 274, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SetupDlgTest, TickingTheSoundBoxGrowsAndShrinksTheWindow) {
    writeFile(paths.soundList, "/a/one.mid\r\n");
    auto dlg = open();
    showActive(*dlg);
    Controls(*dlg).CBoxSound->click();
    // Panel1 starts at 274 and is 114 high, so the full window is 274 + 114 = 388.
    EXPECT_EQ(dlg->size(), QSize(576, 388));
    Controls(*dlg).CBoxSound->click();
    EXPECT_EQ(dlg->size(), QSize(576, 274));
    // Cut off, not hidden: the lower panel's controls stay in the tab order.
    EXPECT_FALSE(Controls(*dlg).LBoxSound->isHidden());
    // The entry outlives the shrinking: clearing the box does not empty the list.
    EXPECT_EQ(Controls(*dlg).LBoxSound->count(), 1);
}

class SourceTypeTest : public SetupDlgTest, public ::testing::WithParamInterface<const char *> {};

// The parameter is the text after "Type=". 7 selects the file source just as 0 does and comes back
// as 0, since what OK writes follows from the checked button and the number read is not kept.
TEST_P(SourceTypeTest, AnyTypeButOneShowsTheFileListAndWritesZero) {
    // The joined QByteArray lives until writeIni returns, and writeIni makes its own copy, so the
    // pointer from constData() stays valid long enough.
    writeIni((QByteArray("[Source]\r\nType=") + GetParam() + "\r\n").constData());
    auto dlg = open();
    showActive(*dlg);
    const Controls ui(*dlg);
    EXPECT_TRUE(ui.RBtnFile->isChecked());
    EXPECT_FALSE(ui.RBtnText->isChecked());
    EXPECT_EQ(ui.LblType->text(), QStringLiteral("ファイル"));
    EXPECT_TRUE(ui.LBoxFile->isVisible());
    EXPECT_FALSE(ui.MemoText->isVisible()); // hidden by RBtnFileClick
    EXPECT_TRUE(ui.BtnFSel->isVisible() && ui.BtnFSel->isEnabled());
    EXPECT_TRUE(ui.BtnFDel->isVisible() && ui.BtnFDel->isEnabled());
    clickOK(*dlg);
    EXPECT_EQ(written("Source", "Type"), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, SourceTypeTest, ::testing::Values("0", "7"));

// Tab from the interval field lands on the source button that is checked,
// also after the user has switched the source.
TEST_F(SetupDlgTest, TabReachesTheCheckedSourceButton) {
    const struct {
        const char *type;
        const char *checked;
        const char *other;
    } cases[] = {{"1", "RBtnText", "RBtnFile"}, {"0", "RBtnFile", "RBtnText"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        writeIni((QByteArray("[Source]\r\nType=") + c.type + "\r\n").constData());
        auto dlg = open();
        showActive(*dlg);
        // Puts the focus back on the interval edit at each call, so the second result does not
        // depend on where the mouse click left it. "none" stands for no focus at all and spares a
        // null dereference.
        const auto tabFromInterval = [&] {
            Controls(*dlg).EdtIntTime->setFocus();
            QTest::keyClick(Controls(*dlg).EdtIntTime, Qt::Key_Tab);
            QWidget *focus = QApplication::focusWidget();
            return focus ? focus->objectName().toStdString() : std::string("none");
        };
        EXPECT_EQ(tabFromInterval(), c.checked);
        QTest::mouseClick(dlg->findChild<QRadioButton *>(QString::fromLatin1(c.other)),
                          Qt::LeftButton);
        EXPECT_EQ(tabFromInterval(), c.other);
    }
}

TEST_F(SetupDlgTest, IntervalOutOfRangeIsBroughtIntoRangeByTheClickOnOK) {
    writeIni("[Etc]\r\nInterval=5\r\n");
    auto dlg = open();
    // The scroll bar's range ends at 10, so it shows 10 for a stored 5, while the edit keeps the
    // number as it was read. The two disagree until the edit is left.
    EXPECT_EQ(Controls(*dlg).ScrollBar1->value(), 10);
    EXPECT_EQ(Controls(*dlg).EdtIntTime->text(), QStringLiteral("5"));
    showActive(*dlg);
    // A precondition of the test: if the focus were elsewhere, the click on OK would not leave the
    // edit, and its exit handler would not turn 5 into 10.
    ASSERT_EQ(QApplication::focusWidget(), Controls(*dlg).EdtIntTime);
    clickOK(*dlg); // takes the focus from the edit first: its exit handler runs
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(written("Etc", "Interval"), 10);
}

// Unlike the interval, these two fields are not brought into a range when they are left: 0 and -3
// pass through the edits and back into the file.
TEST_F(SetupDlgTest, TabAndStepOutOfRangeAreWrittenBackUnchanged) {
    writeIni("[Etc]\r\nTab=0\r\nStep=-3\r\n");
    auto dlg = open();
    showActive(*dlg);
    EXPECT_EQ(Controls(*dlg).EdtTab->text(), QStringLiteral("0"));
    clickOK(*dlg);
    EXPECT_EQ(written("Etc", "Tab"), 0);
    EXPECT_EQ(written("Etc", "Step"), -3);
}

// Each style follows its own flag; a missing "Bold" keeps the form's bold
// and a missing "StrikeOut" follows "UnderLine".
TEST_F(SetupDlgTest, FontStylesAreSetExactlyFromTheirFlags) {
    struct Case {
        // The lines put below [Font]; the flags that follow are the state expected in the font, in
        // the sample panel and in the file after OK.
        const char *keys;
        bool bold, italic, underline, strikeOut;
    };
    // A style is on for the value 1, not for any non-zero number: Bold=2 gives a plain font and is
    // saved as 0. In the fourth row StrikeOut is absent and takes over UnderLine=1; in the fifth
    // its own 0 wins over that.
    const Case cases[] = {
        {"", true, false, false, false},
        {"Bold=0\r\n", false, false, false, false},
        {"Bold=2\r\nItalic=1\r\n", false, true, false, false},
        {"Bold=1\r\nUnderLine=1\r\n", true, false, true, true},
        {"UnderLine=1\r\nStrikeOut=0\r\n", true, false, true, false},
        {"Bold=0\r\nStrikeOut=1\r\n", false, false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keys);
        writeIni((QByteArray("[Font]\r\n") + c.keys).constData());
        {
            auto dlg = open();
            const TFont &f = dlg->sampleFont();
            EXPECT_EQ(f.Bold, c.bold);
            EXPECT_EQ(f.Italic, c.italic);
            EXPECT_EQ(f.Underline, c.underline);
            EXPECT_EQ(f.StrikeOut, c.strikeOut);
            const QFont shown = Controls(*dlg).PnlSamp->font();
            EXPECT_EQ(shown.bold(), c.bold);
            EXPECT_EQ(shown.italic(), c.italic);
            EXPECT_EQ(shown.underline(), c.underline);
            EXPECT_EQ(shown.strikeOut(), c.strikeOut);
            // Called directly, since the dialog is not shown here and no field has to lose the
            // focus first.
            dlg->BtnOKClick();
        }
        // All four keys are written as 0 or 1, including those the case left out, so a default
        // becomes an explicit value after the first OK.
        EXPECT_EQ(written("Font", "Bold"), c.bold ? 1 : 0);
        EXPECT_EQ(written("Font", "Italic"), c.italic ? 1 : 0);
        EXPECT_EQ(written("Font", "UnderLine"), c.underline ? 1 : 0);
        EXPECT_EQ(written("Font", "StrikeOut"), c.strikeOut ? 1 : 0);
        // OK has just added all four keys. The next case must begin without them, or a leftover
        // StrikeOut would hide the rule for a missing one.
        QFile::remove(paths.settingsFile);
    }
}

TEST_F(SetupDlgTest, FileListWithAMissingEntryIsRefusedAndNothingIsWritten) {
    const QString present = dir.filePath(QStringLiteral("present.txt"));
    const QString missing = dir.filePath(QStringLiteral("消えた.txt"));
    writeFile(present, "x");
    // The missing file stands between two good entries, so the check has to go past the first
    // line, and the message must name the second.
    const QByteArray list = (present + "\r\n" + missing + "\r\n" + present + "\r\n").toUtf8();
    writeFile(paths.fileList, list);
    // Type=1 selects the text as the source, so the file list is checked even while it is not the
    // one in use. The other keys are left out because a save would add them, which the byte
    // comparison at the end would reveal.
    writeIni("[Source]\r\nType=1\r\n[Etc]\r\nTab=4\r\n");
    const QStringList before = filesInDir();

    auto dlg = open();
    showActive(*dlg);
    // tavrin.T does not exist yet, so a text list saved before the file list was checked would
    // turn up as a new name in filesInDir().
    Controls(*dlg).MemoText->setPlainText(QStringLiteral("changed"));
    clickOK(*dlg);

    EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("File is not exists! ") + missing});
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(filesInDir(), before);
    EXPECT_EQ(readFile(paths.fileList), list);
    EXPECT_EQ(readFile(paths.settingsFile), QByteArray("[Source]\r\nType=1\r\n[Etc]\r\nTab=4\r\n"));
}

TEST_F(SetupDlgTest, EmptyTextAndListsAreWrittenAsEmptyFiles) {
    auto dlg = open();
    showActive(*dlg);
    clickOK(*dlg);
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    for (const std::filesystem::path &path : {paths.textList, paths.fileList, paths.soundList}) {
        SCOPED_TRACE(path.string());
        EXPECT_TRUE(QFileInfo(path).isFile());
        EXPECT_EQ(QFileInfo(path).size(), 0);
    }
    EXPECT_EQ(written("Font", "Bold"), 1);
    EXPECT_EQ(written("Etc", "Interval"), 1000);
    EXPECT_EQ(written("Etc", "BackColor"), 0);
    EXPECT_EQ(written("Font", "Color"), 16777215);
    // A new settings file holds the dialog's defaults, key by key in the
    // fixed order, in code page 932.
    EXPECT_EQ(readFile(paths.settingsFile),
              readFile(QStringLiteral(TAVRIN_TEST_DATA "/settings/created.ini")));
    // The package's system default settings are these same bytes, so that an
    // installed saver looks like the dialog until the user saves.
    EXPECT_EQ(readFile(paths.settingsFile), readFile(QStringLiteral(TAVRIN_SYSTEM_SETTINGS)));
}

// Every way of breaking a line in the text editor is written as CR LF, so
// the file stays in code page 932 and the saver sees the same lines.
TEST_F(SetupDlgTest, LineBreaksTypedInTheEditorAreWrittenAsCrLf) {
    auto dlg = open();
    showActive(*dlg);
    QPlainTextEdit *memo = Controls(*dlg).MemoText;
    memo->setFocus();
    QTest::keyClicks(memo, QStringLiteral("ab"));
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, QStringLiteral("cd"));
    // In a QPlainTextEdit, Shift with Return inserts the line separator U+2028 instead of starting
    // a new paragraph. Code page 932 has no such character, so it has to be turned into CR LF
    // before the text is encoded.
    QTest::keyClick(memo, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(memo, QStringLiteral("ef"));
    QTest::keyClick(memo, Qt::Key_Enter, Qt::KeypadModifier | Qt::ShiftModifier);
    clickOK(*dlg);
    ASSERT_EQ(dlg->result(), QDialog::Accepted);
    // Three breaks give three CR LF: the empty line after the last one adds nothing more.
    EXPECT_EQ(readFile(paths.textList), QByteArray("ab\r\ncd\r\nef\r\n"));
}

// OK without changes writes back exactly what it read: the saver then reads
// the same settings.
TEST_F(SetupDlgTest, OKWithoutChangesWritesTheSameBytes) {
    const QByteArray dirBytes = dir.path().toUtf8();
    QDir().mkpath(dir.filePath(QStringLiteral("音楽")));
    for (const char *name : {"読み物.txt", "notes.txt"})
        writeFile(dir.filePath(QString::fromUtf8(name)), "text");

    const QString fixtures = QStringLiteral(TAVRIN_TEST_DATA "/dialog/roundtrip/");
    const QStringList names{QStringLiteral("tavrin.ini"), QStringLiteral("tavrin.T"),
                            QStringLiteral("tavrin.F"), QStringLiteral("tavrin.S")};
    QList<QByteArray> expected;
    for (const QString &name : names) {
        QByteArray bytes = readFile(fixtures + name);
        ASSERT_NE(bytes, QByteArray("<missing>")) << name.toStdString();
        bytes.replace("%DIR%", dirBytes);
        expected << bytes;
        writeFile(dir.filePath(name), bytes);
    }

    auto dlg = open();
    showActive(*dlg);
    EXPECT_EQ(Controls(*dlg).LBoxFile->count(), 3);
    EXPECT_EQ(Controls(*dlg).LBoxSound->item(0)->text(),
              dir.path() + QStringLiteral("/音楽/曲.mid"));
    EXPECT_TRUE(
        Controls(*dlg).MemoText->toPlainText().startsWith(QStringLiteral("こんにちは、世界\n")));
    EXPECT_EQ(dlg->sampleFont().Name, u"ＭＳ Ｐ明朝");
    clickOK(*dlg);
    ASSERT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('\n').toStdString();

    for (int i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i].toStdString());
        EXPECT_EQ(readFile(dir.filePath(names[i])), expected[i]);
    }
}

// A list file that exists but cannot be read: reported, and never replaced
// by the empty list the dialog shows for it; the rest is loaded and saved.
TEST_F(SetupDlgTest, UnreadableListFileIsKeptAtOK) {
    // Reading /proc/self/mem from its start fails, also for root.
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/mem"), toQString(paths.fileList)));
    writeFile(paths.soundList, "/a/one.mid\r\n");
    writeIni("[Sound]\r\nSW=1\r\n[Etc]\r\nTab=5\r\n");

    auto dlg = open();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].contains(toQString(paths.fileList)));
    EXPECT_TRUE(dialogs.messages[0].contains(Kept));
    EXPECT_TRUE(dlg->fileListKept());
    EXPECT_EQ(Controls(*dlg).LBoxSound->count(), 1);
    EXPECT_EQ(Controls(*dlg).EdtTab->text(), QStringLiteral("5"));

    showActive(*dlg);
    clickOK(*dlg);
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(QFileInfo(paths.fileList).symLinkTarget(), QStringLiteral("/proc/self/mem"));
    EXPECT_EQ(readFile(paths.soundList), QByteArray("/a/one.mid\r\n"));
    EXPECT_TRUE(QFileInfo(paths.textList).isFile());
    EXPECT_EQ(written("Etc", "Tab"), 5);
    EXPECT_EQ(written("Sound", "SW"), 1);
}

// A file that cannot be written: the message names it with the reason, the
// dialog stays open, and no file is written, before it or after it.
TEST_F(SetupDlgTest, SaveErrorsNameTheFileAndKeepTheDialogOpen) {
    struct Case {
        const char *name;
        std::filesystem::path SettingsPaths::*blocked;
    };
    const Case cases[] = {
        {"text list", &SettingsPaths::textList},
        {"sound list", &SettingsPaths::soundList},
        {"settings", &SettingsPaths::settingsFile},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir caseDir;
        paths = SettingsPaths::forExe(toPath(caseDir.filePath(QStringLiteral("tavrin.scr"))));
        // A folder in the file's place cannot be replaced by a file.
        const QString blocked = toQString(paths.*c.blocked);
        ASSERT_TRUE(QDir().mkdir(blocked));
        dialogs.messages.clear();

        auto dlg = open();
        showActive(*dlg);
        clickOK(*dlg);
        ASSERT_EQ(dialogs.messages.size(), 1);
        EXPECT_TRUE(dialogs.messages[0].startsWith(blocked + QStringLiteral(": ")))
            << dialogs.messages[0].toStdString();
        EXPECT_GT(dialogs.messages[0].size(), blocked.size() + 2); // the reason
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(QDir(caseDir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
}

// OK never changes bytes nobody edited: a file the dialog could not hold
// exactly stays as it is unless its content is edited (and then the user is
// told what goes), the settings file keeps every line OK does not write, and
// a failure on one file leaves all four as they were.
TEST_F(SetupDlgTest, OKKeepsWhatNobodyEdited) {
    const QByteArray nulText("abc\r\n\0\x01\x02 binary tail", 20);
    const QByteArray utf16Sound("/\0m\0.\0m\0i\0d\0\r\0\n\0", 16); // UTF-16LE without a mark
    const QByteArray latinIni = "; caf\xE9\r\n[Etc]\r\nTab=4\r\n";
    const QString present = dir.filePath(QStringLiteral("present.txt"));
    writeFile(present, "x");
    const QByteArray gappedList = (present + "\r\n\r\n" + present + "\r\n").toUtf8();
    const QByteArray same = "<same>";

    struct Case {
        const char *name;
        QByteArray text, list, sound, ini;
        std::function<void(TScrnSaveSetupDlg &)> edit;
        QByteArray textAfter, listAfter, soundAfter;
        QString message; // part of the one message shown, or empty for none
        bool accepted;
    };
    const Case cases[] = {
        {"NUL in the text, unedited", nulText, "", "", "", nullptr, same, same, same, {}, true},
        {"NUL in the text, edited", nulText, "", "", "",
         [](TScrnSaveSetupDlg &d) { Controls(d).MemoText->appendPlainText(QStringLiteral("def")); },
         "abc\r\n\r\ndef", same, same, QStringLiteral("NUL"), true},
        {"UTF-16 without a mark, unedited",
         "",
         "",
         utf16Sound,
         "",
         nullptr,
         same,
         same,
         same,
         {},
         true},
        {"UTF-16 without a mark, entry added", "", "", utf16Sound, "",
         [](TScrnSaveSetupDlg &d) { Controls(d).LBoxSound->addItem(QStringLiteral("/b.wav")); },
         same, same, "/\r\n/b.wav\r\n", QStringLiteral("NUL"), true},
        {"Latin-1 byte in the text",
         "caf\xE9\r\n",
         "",
         "",
         "",
         nullptr,
         same,
         same,
         same,
         {},
         true},
        {"empty lines in the file list",
         "",
         gappedList,
         "",
         "",
         nullptr,
         same,
         same,
         same,
         {},
         true},
        {"Latin-1 comment in the settings",
         "",
         "",
         "",
         latinIni,
         nullptr,
         same,
         same,
         same,
         {},
         true},
        {"failure on the third file", "t\r\n", "", "/a.mid\r\n", latinIni,
         [](TScrnSaveSetupDlg &d) {
             Controls(d).MemoText->setPlainText(QStringLiteral("new"));
             for (int i = 0; i < 500; ++i)
                 Controls(d).LBoxSound->addItem(QStringLiteral("/music/%1.mid").arg(i));
         },
         same, same, same, QStringLiteral("<sound list too large>"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir caseDir;
        paths = SettingsPaths::forExe(toPath(caseDir.filePath(QStringLiteral("tavrin.scr"))));
        dialogs.messages.clear();
        const QByteArray before[] = {c.text, c.list, c.sound, c.ini};
        const QString files[] = {toQString(paths.textList), toQString(paths.fileList),
                                 toQString(paths.soundList), toQString(paths.settingsFile)};
        for (int i = 0; i < 4; ++i)
            writeFile(files[i], before[i]);

        auto dlg = open();
        showActive(*dlg);
        ASSERT_TRUE(dialogs.messages.isEmpty());
        if (c.edit)
            c.edit(*dlg);
        {
            std::optional<FileSizeLimit> limit;
            if (!c.accepted)
                limit.emplace(4096);
            clickOK(*dlg);
        }
        EXPECT_EQ(dlg->result() == QDialog::Accepted, c.accepted);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('\n').toStdString();
        } else {
            const QString expected = c.accepted
                                         ? c.message
                                         : toQString(paths.soundList) + QStringLiteral(": ") +
                                               QString::fromLocal8Bit(strerror(EFBIG));
            ASSERT_EQ(dialogs.messages.size(), 1);
            EXPECT_TRUE(dialogs.messages[0].contains(expected))
                << dialogs.messages[0].toStdString();
        }
        const QByteArray after[] = {c.textAfter, c.listAfter, c.soundAfter};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(readFile(files[i]), after[i] == same ? before[i] : after[i])
                << files[i].toStdString();
        const QByteArray ini = readFile(paths.settingsFile);
        if (c.accepted) {
            // Every line OK does not write keeps its bytes.
            EXPECT_TRUE(ini.startsWith(c.ini)) << ini.toStdString();
            EXPECT_EQ(ReadIni(paths.settingsFile).readInteger(u"Etc", u"Interval", 0), 1000);
        } else {
            EXPECT_EQ(ini, c.ini);
        }
        EXPECT_EQ(QDir(caseDir.path()).entryList(QDir::Files | QDir::Hidden).size(), 4);
    }
}

// An installed tavrin reads the system's default and saves into the user's
// own folder, which the first OK creates; the default stays as it was.
TEST_F(SetupDlgTest, ReadsOneFolderAndSavesIntoAnotherCreatedAtOK) {
    SettingsLocation where;
    where.read = SettingsPaths::inFolder(toPath(dir.filePath(QStringLiteral("etc"))), "tavrin");
    where.write = SettingsPaths::inFolder(
        toPath(dir.filePath(QStringLiteral("home/.config/tavrin"))), "tavrin");
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("etc"))));
    writeFile(where.read.settingsFile, "[Etc]\r\nTab=5\r\n");
    writeFile(where.read.textList, "system text\r\n");

    auto dlg = std::make_unique<TScrnSaveSetupDlg>(nullptr, dialogs, osFake,
                                                   std::make_unique<FakeMediaPlayer>(), where);
    EXPECT_EQ(Controls(*dlg).EdtTab->text(), QStringLiteral("5"));
    showActive(*dlg);
    clickOK(*dlg);
    ASSERT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('\n').toStdString();

    EXPECT_EQ(readFile(where.write.textList), QByteArray("system text\r\n"));
    EXPECT_EQ(readFile(where.write.fileList), QByteArray());
    EXPECT_EQ(readFile(where.write.soundList), QByteArray());
    EXPECT_EQ(ReadIni(where.write.settingsFile).readInteger(u"Etc", u"Tab", 0), 5);
    EXPECT_EQ(readFile(where.read.settingsFile), QByteArray("[Etc]\r\nTab=5\r\n"));
    QStringList systemFiles = QDir(dir.filePath(QStringLiteral("etc"))).entryList(QDir::Files);
    systemFiles.sort();
    EXPECT_EQ(systemFiles, QStringList({QStringLiteral("tavrin.T"), QStringLiteral("tavrin.ini")}));
}

// A settings folder that cannot be created: the message names it with the
// reason, the dialog stays open and nothing is written.
TEST_F(SetupDlgTest, AFolderThatCannotBeCreatedIsNamedAndNothingIsWritten) {
    writeFile(dir.filePath(QStringLiteral("home")), "a file where a folder should be");
    const SettingsPaths user = SettingsPaths::inFolder(
        toPath(dir.filePath(QStringLiteral("home/.config/tavrin"))), "tavrin");
    auto dlg = std::make_unique<TScrnSaveSetupDlg>(nullptr, dialogs, osFake,
                                                   std::make_unique<FakeMediaPlayer>(), user);
    showActive(*dlg);
    clickOK(*dlg);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(
        dialogs.messages[0].startsWith(dir.filePath(QStringLiteral("home/.config/tavrin: "))))
        << dialogs.messages[0].toStdString();
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("home"))),
              QByteArray("a file where a folder should be"));
}

TEST_F(SetupDlgTest, EscAndEnterOutsideAButtonDoNotCloseTheDialog) {
    auto dlg = open();
    showActive(*dlg);
    // The interval edit has the focus and lets Esc go up to its parents. QDialog on its own would
    // answer it by rejecting.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(dlg->isVisible());
    Controls(*dlg).CBoxSmooth->setFocus();
    // A check box does not use Return, so the key reaches the dialog, which must neither close nor
    // save.
    QTest::keyClick(Controls(*dlg).CBoxSmooth, Qt::Key_Return);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_TRUE(filesInDir().isEmpty());

    // Enter on a focused button presses that button.
    Controls(*dlg).BtnCancel->setFocus();
    QTest::keyClick(Controls(*dlg).BtnCancel, Qt::Key_Return);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_TRUE(filesInDir().isEmpty());
}

TEST_F(SetupDlgTest, CancelAndTheCloseBoxWriteNothing) {
    writeIni("[Etc]\r\nTab=0\r\n");
    for (bool viaCloseBox : {false, true}) {
        SCOPED_TRACE(viaCloseBox ? "close box" : "Cancel");
        auto dlg = open();
        showActive(*dlg);
        // Gives the dialog something to lose: both ways out drop the typed text without asking and
        // without creating tavrin.T.
        Controls(*dlg).MemoText->setPlainText(QStringLiteral("typed"));
        if (viaCloseBox)
            dlg->close();
        else
            QTest::mouseClick(Controls(*dlg).BtnCancel, Qt::LeftButton);
        EXPECT_FALSE(dlg->isVisible());
        EXPECT_EQ(dlg->result(), QDialog::Rejected);
        EXPECT_EQ(filesInDir(), QStringList{QStringLiteral("tavrin.ini")});
        // OK would have added the other keys to this file, so equal bytes show that no save took
        // place.
        EXPECT_EQ(readFile(paths.settingsFile), QByteArray("[Etc]\r\nTab=0\r\n"));
    }
}

// The foreground window, where the system has one, is disabled for the
// dialog's life and enabled again when it is destroyed.
TEST_F(SetupDlgTest, ForegroundOwnerIsDisabledWhileTheDialogExists) {
    struct OwnerOs : FakeOsServices {
        quintptr foreground = 0;
        std::uintptr_t foregroundWindow() override { return foreground; }
        void enableWindow(std::uintptr_t w, bool on) override {
            calls.push_back(toU16(QStringLiteral("enableWindow(%1,%2)").arg(w).arg(on)));
        }
    };
    for (quintptr owner : {quintptr(0), quintptr(4242)}) {
        OwnerOs fakeOs;
        fakeOs.foreground = owner;
        {
            auto dlg = open(fakeOs);
            EXPECT_EQ(dlg->hwndParent, owner);
        }
        const QStringList want = owner ? QStringList{QStringLiteral("enableWindow(4242,0)"),
                                                     QStringLiteral("enableWindow(4242,1)")}
                                       : QStringList{};
        EXPECT_EQ(toQStringList(fakeOs.calls), want);
    }
}

// The edits that scripts/test-windows.sh makes from outside on tavrin.scr's
// dialog, made here on the Qt dialog: both must write the bytes of the same
// fixture files, so the two dialogs cannot drift apart. From no files: a
// typed text of two lines, tab 999 and line spacing 7 typed without entering
// the edits (kept as typed), interval 5 in the focused edit (brought to 10
// when the focus leaves it), smooth scrolling and the sound box ticked, the
// file list chosen as the source, OK.
TEST_F(SetupDlgTest, TheWindowsDialogsEditsWriteTheSharedFixture) {
    auto dlg = open();
    showActive(*dlg);
    const Controls c(*dlg);
    ASSERT_EQ(QApplication::focusWidget(), c.EdtIntTime);
    c.MemoText->setPlainText(QStringLiteral("一行目\nsecond line"));
    c.EdtTab->setText(QStringLiteral("999"));
    c.EdtStep->setText(QStringLiteral("7"));
    c.EdtIntTime->setText(QStringLiteral("5"));
    QTest::mouseClick(c.CBoxSmooth, Qt::LeftButton);
    QTest::mouseClick(c.CBoxSound, Qt::LeftButton);
    QTest::mouseClick(c.RBtnFile, Qt::LeftButton);
    clickOK(*dlg);
    ASSERT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('\n').toStdString();
    for (const char *name : {"tavrin.ini", "tavrin.T", "tavrin.F", "tavrin.S"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(readFile(dir.filePath(QString::fromLatin1(name))),
                  readFile(QStringLiteral(TAVRIN_TEST_DATA "/dialog/edits/") +
                           QString::fromLatin1(name)));
    }
}

} // namespace
} // namespace tavrin::test

// Widgets need a QApplication before the first of them is created, so the program has its own main
// instead of the one gtest offers.
int main(int argc, char **argv) {
    return tavrin::test::runTestsWithApplication(argc, argv);
}
