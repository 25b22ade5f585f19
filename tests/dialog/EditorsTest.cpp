// The settings dialog's editors on the offscreen platform: the numeric fields
// with their bounds and Enter, the scroll bar, both lists and the views, the
// font and colour boxes, the sound test and Help. Boxes are answered in
// advance, the player is a fake unless a test says otherwise.
#include "EditorsFakes.h"
#include "HelpAddress.h"
#include "QtPrinters.h"
#include "ScrnSaveSetupDlg.h"
#include "TestFiles.h"
#include "platform/FakeOsServices.h"

#include "FontColorDialog.h"
#include "QtColors.h"
#include "QtConvert.h"
#include "QtTimer.h"
#include "QtUiThread.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Compared with the whole message, so the full stop is part of what the missing-file test checks.
const QString NoFile = QStringLiteral("No File.");
// Stands as the first line of the message when Help fails. The tests compare it with that line or
// as a prefix, since the reason follows it. The message box test only borrows it as sample text.
const QString HelpFailed = QStringLiteral("エラー：繰り返し発生する場合作者へご連絡下さい");

// Gives the rows in display order with repeats kept, so one comparison with a string list checks
// content, order and duplicates together.
QStringList entries(const QListWidget *list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Each test gets a fresh dialog wired to fakes, with its settings paths built from a file name in
// a temporary folder. The dialog is handed `boxes` and `osFake`, and the fake player holds the
// address of `playerDestroyed`. Members are destroyed in reverse order, so `dlg` must stay last:
// the dialog and its player then go while everything they were given still exists.
class EditorsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    FakeOsServices osFake;
    AnsweringDialogServices boxes;
    // Borrowed from the dialog, which takes over the player. It is null when the dialog was made
    // with a player that is not the fake, and must not be used after `dlg.reset()`.
    FakeMediaPlayer *player = nullptr;
    // Lives in the fixture and not in the player, so it can still be read once the player is gone.
    bool playerDestroyed = false;
    std::unique_ptr<TScrnSaveSetupDlg> dlg;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        makeDialog(std::make_unique<FakeMediaPlayer>(&playerDestroyed));
    }

    // Can be called again in a test to swap in another player. The new dialog is built completely
    // before the assignment deletes the old one, so both exist for a moment.
    void makeDialog(std::unique_ptr<MediaPlayer> mp) {
        // Has to come before the move below, which leaves `mp` empty. The cast gives null for any
        // player but the fake.
        player = dynamic_cast<FakeMediaPlayer *>(mp.get());
        dlg = std::make_unique<TScrnSaveSetupDlg>(
            nullptr, boxes, osFake, std::move(mp),
            SettingsPaths::forExe(test::fsPath(dir.filePath(QStringLiteral("tavrin.scr")))));
    }

    // Shown and active, so that focus changes run the enter and exit handlers.
    void showActive() {
        // In a window that is not active, `setFocus` only notes the wish and
        // `QApplication::focusWidget()` does not change. Tests that rely on focus therefore wait
        // here, for up to five seconds.
        dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get(), 5000));
    }

    // Searches the whole tree below the dialog by object name and type. A wrong name or type is
    // reported with the name before null is returned. The default type is enough for callers that
    // only move the focus.
    template <class T = QWidget> T *control(const char *name) {
        T *w = dlg->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // Only builds a name inside the temporary folder. Nothing is created, so a test that needs the
    // file to exist has to write it.
    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
};

// --- The form -----------------------------------------------------------------

// The caption `text` drawn by the control's style into `box` on a canvas
// reaching well past the control's right edge.
QImage caption(const QWidget *w, const QRect &box, const QString &text) {
    // The 40 extra pixels match the 40 by which EveryCaptionFitsItsControl widens the box for its
    // natural drawing. Change both together, or the wide caption would be cut by the canvas.
    QImage canvas(w->width() + 40, w->height(), QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter p(&canvas);
    p.setFont(w->font());
    // Black text on a white canvas makes every pixel that is not white count as ink, whatever
    // colours the control itself uses.
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    // Drawn through the control's own style, because any narrowing done by the style's text
    // drawing is exactly what is being measured.
    w->style()->drawItemText(&p, box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, pal,
                             true, text, QPalette::WindowText);
    return canvas;
}

// The x just after the rightmost ink of `image`, or -1 without ink.
int inkRight(const QImage &image) {
    // Scans columns from the right and stops at the first one with ink. The result is exclusive:
    // ink up to column 59 gives 60. That is why callers compare it with `box.right() + 1`, as
    // `QRect::right()` is the last column inside.
    for (int x = image.width() - 1; x >= 0; --x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                return x + 1;
    return -1;
}

// Every caption is readable at the size the form gives its control: the
// style's indicators leave room for the text, and a caption that still does
// not fit is drawn a little narrower instead of being cut off.
TEST_F(EditorsTest, EveryCaptionFitsItsControl) {
    // The loop skips controls that are not visible, and a child counts as visible only once its
    // window is shown.
    showActive();
    int checked = 0;
    for (QWidget *w : dlg->findChildren<QWidget *>()) {
        // Stays empty for any widget that is not a radio button, check box or label, and the
        // emptiness check further down then skips that widget.
        QString text;
        QRect box;
        QStyleOptionButton opt;
        opt.initFrom(w);
        if (auto *radio = qobject_cast<QRadioButton *>(w)) {
            text = radio->text();
            box = w->style()->subElementRect(QStyle::SE_RadioButtonContents, &opt, w);
        } else if (auto *check = qobject_cast<QCheckBox *>(w)) {
            text = check->text();
            box = w->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, w);
        } else if (auto *label = qobject_cast<QLabel *>(w)) {
            // `caption` draws with left alignment, so a centred label could not be compared with
            // its drawing.
            if (!(label->alignment() & Qt::AlignLeft))
                continue; // the centred sample
            text = label->text();
            box = label->contentsRect();
        }
        if (text.isEmpty() || !w->isVisible())
            continue;
        SCOPED_TRACE(w->objectName().toStdString() + " " + text.toStdString());
        ++checked;
        // The contents box may reach past the control, but nothing painted there would show. The
        // usable width therefore ends at the control's last column.
        box.setRight(std::min(box.right(), w->width() - 1));
        // The same caption with 40 more pixels of room gives the width it takes when the style has
        // less reason to squeeze it. `shown` is the drawing in the real box.
        const QImage natural = caption(w, box.adjusted(0, 0, 40, 0), text);
        const QImage shown = caption(w, box, text);
        const int naturalRight = inkRight(natural);
        const int right = inkRight(shown);
        EXPECT_LE(right, box.right() + 1);
        // With a box ending at column 99 the limit is 100. A natural right edge of 90 fits, and
        // the shown caption must then reach at least 89.
        if (naturalRight <= box.right() + 1) {
            // At most a pixel narrower where the font's measure rounds up.
            EXPECT_GE(right, naturalRight - 1) << "a caption that fits is drawn as it is";
        } else {
            // A caption that was merely cut off would have the same pixels inside the box as the
            // wide drawing. Any difference shows that it was redrawn narrower.
            EXPECT_NE(shown.copy(box), natural.copy(box)) << "cut off at " << box.right() + 1;
            // Widths are measured from the left of the box. With the box at 20 and a natural edge
            // of 120 the width is 100, so the shown text must reach at least 105.
            EXPECT_GE(right - box.left(), (naturalRight - box.left()) * 85 / 100)
                << "squeezed too far";
        }
    }
    // Without this the test would pass even if the loop skipped every control.
    EXPECT_GE(checked, 10);
}

// --- The numeric fields ----------------------------------------------------

struct NumberCase {
    const char *field;
    const char *onEntry; // the text when the field gets the focus
    const char *typed;   // the text when it loses it
    // Holds the text expected after the field is left, which may be the typed number, a bound, or
    // the entry text put back.
    const char *result;
    // A value of -1 means the scroll bar has to stay where it was, as for the fields that are not
    // tied to it.
    int scroll; // ScrollBar1's position afterwards (interval only)
};

// The rows pin three ranges: 10 to 10000 for the interval, 1 to 360 for the tab and 0 to 100 for
// the step. A number outside is moved to the nearer bound. Text that is no number brings back the
// entry text, which is then bounded too, so an entry of 5 followed by "abc" gives 10. Hexadecimal
// with 0x or $, a leading blank and a plus sign are accepted. A number too big for 32 bits counts
// as no number, so 4294967296 gives back 8 and not 360.
const NumberCase numberCases[] = {
    {"EdtIntTime", "1000", "5", "10", 10},
    {"EdtIntTime", "1000", "20000", "10000", 10000},
    {"EdtIntTime", "1500", "abc", "1500", 1500},
    {"EdtIntTime", "5", "abc", "10", 10}, // a loaded number out of range
    {"EdtIntTime", "1000", "0x10", "16", 16},
    {"EdtIntTime", "1000", " +700", "700", 700},
    {"EdtIntTime", "1000", "$3E8", "1000", 1000},
    {"EdtTab", "8", "0", "1", -1},
    {"EdtTab", "8", "-5", "1", -1},
    {"EdtTab", "8", "999", "360", -1},
    {"EdtTab", "8", "abc", "8", -1},
    {"EdtTab", "8", "0x10", "16", -1},
    {"EdtTab", "8", " +7", "7", -1},
    {"EdtTab", "8", "", "8", -1},
    {"EdtTab", "8", "7 ", "8", -1},         // the whole text must be a number
    {"EdtTab", "8", "4294967296", "8", -1}, // beyond 32 bits
    {"EdtTab", "8", "-2147483648", "1", -1},
    {"EdtTab", "0", "abc", "1", -1}, // a loaded 0 becomes 1 on leaving
    {"EdtStep", "0", "-1", "0", -1},
    {"EdtStep", "0", "101", "100", -1},
    {"EdtStep", "3", "x", "3", -1},
    {"EdtStep", "0", "$64", "100", -1},
};

// Each row of the table runs as a test of its own with a new dialog, so no row sees the text or
// scroll position left by another.
class NumberFieldTest : public EditorsTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(NumberFieldTest, LeavingNormalisesTheNumber) {
    const NumberCase &c = GetParam();
    showActive();
    auto *edit = control<QLineEdit>(c.field);
    auto *scroll = control<QScrollBar>("ScrollBar1");
    // The focus must start outside the field. Otherwise setting it below would be no change, and
    // the entry text would not be met by the enter handler.
    control("BtnCancel")->setFocus();
    edit->setText(QString::fromLatin1(c.onEntry));
    // Read after the entry text is set and before the field is entered, so it is the baseline for
    // both scroll checks.
    const int scrollBefore = scroll->value();

    edit->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), edit);
    // The text is replaced while the field has the focus, so the handler that runs on leaving is
    // the one that has to judge it.
    edit->setText(QString::fromLatin1(c.typed));
    EXPECT_EQ(scroll->value(), scrollBefore) << "the scroll bar waits for the field to be left";
    // Moving the focus to any other control is what makes the field be left. No key or button
    // press is involved.
    control("BtnFont")->setFocus();

    EXPECT_EQ(edit->text(), QString::fromLatin1(c.result));
    EXPECT_EQ(scroll->value(), c.scroll < 0 ? scrollBefore : c.scroll);
}

INSTANTIATE_TEST_SUITE_P(Table, NumberFieldTest, ::testing::ValuesIn(numberCases));

struct EnterCase {
    const char *field;
    bool consumed; // only the interval field swallows the key
};

class EnterKeyTest : public EditorsTest, public ::testing::WithParamInterface<EnterCase> {};

// The text 500 is within the interval's range but above the other two. After Enter it stays 500
// there, while the tab field is cut to 360 and the step field to 100.
TEST_P(EnterKeyTest, EnterMovesToOkWithoutPressingIt) {
    const EnterCase &c = GetParam();
    showActive();
    auto *edit = control<QLineEdit>(c.field);
    edit->setFocus();
    edit->setText(QStringLiteral("500"));
    // `returnPressed` comes from the line edit's own key handling. A key swallowed before it gets
    // there leaves the count at 0, which is how the test tells a consumed Enter from one passed
    // on.
    QSignalSpy reached(edit, &QLineEdit::returnPressed);

    QTest::keyClick(edit, Qt::Key_Return);

    EXPECT_EQ(QApplication::focusWidget(), control("BtnOK"));
    EXPECT_EQ(reached.count(), c.consumed ? 0 : 1);
    // Leaving the field normalised it; OK was not pressed.
    EXPECT_EQ(edit->text(), QString::fromLatin1(
                                c.consumed ? "500" : (edit == control("EdtTab") ? "360" : "100")));
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_FALSE(QFile::exists(dlg->paths.settingsFile));
}

INSTANTIATE_TEST_SUITE_P(Fields, EnterKeyTest,
                         ::testing::Values(EnterCase{"EdtIntTime", true},
                                           EnterCase{"EdtTab", false},
                                           EnterCase{"EdtStep", false}));

// The steps are traced from the default of 1000. An arrow adds 10 and gives 1010, then a page step
// takes off 1 and gives 1009, so the page step is the smaller one. The field follows without
// having the focus.
TEST_F(EditorsTest, IntervalFieldFollowsTheScrollBarAtOnce) {
    showActive();
    auto *scroll = control<QScrollBar>("ScrollBar1");
    auto *edit = control<QLineEdit>("EdtIntTime");
    ASSERT_EQ(scroll->value(), 1000);

    scroll->triggerAction(QAbstractSlider::SliderSingleStepAdd); // an arrow
    EXPECT_EQ(edit->text(), QStringLiteral("1010"));
    scroll->triggerAction(QAbstractSlider::SliderPageStepSub); // beside the thumb
    EXPECT_EQ(edit->text(), QStringLiteral("1009"));
    scroll->setSliderPosition(4321); // dragging
    EXPECT_EQ(edit->text(), QStringLiteral("4321"));
}

TEST_F(EditorsTest, TypingMovesTheScrollBarOnlyWhenTheFieldIsLeft) {
    showActive();
    auto *scroll = control<QScrollBar>("ScrollBar1");
    auto *edit = control<QLineEdit>("EdtIntTime");
    edit->setFocus();
    // Selecting everything makes the typed digits replace the old number instead of being added to
    // it.
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("2000"));
    EXPECT_EQ(scroll->value(), 1000);
    control("BtnHelp")->setFocus();
    EXPECT_EQ(scroll->value(), 2000);
    EXPECT_EQ(edit->text(), QStringLiteral("2000"));
}

// --- The lists and the views ------------------------------------------------

struct SoundAddCase {
    const char *name;
    bool added;
};

class SoundAddTest : public EditorsTest, public ::testing::WithParamInterface<SoundAddCase> {};

// The rows show that the extension after the last dot decides and that case does not matter:
// "a.b.MID" is taken. "song.midi" is refused, and so is "mid", which has no dot.
TEST_P(SoundAddTest, OnlyMidiAndWaveFilesAreAdded) {
    // The file is never created. The name alone decides here, and adding does not need the file to
    // exist.
    const QString file = path("sounds.d/") + QString::fromLatin1(GetParam().name);
    boxes.files.push_back(file);
    control<QPushButton>("BtnAdd")->click();

    EXPECT_EQ(entries(control<QListWidget>("LBoxSound")),
              GetParam().added ? QStringList{file} : QStringList{});
    // A refused file is dropped without a message, and the single request checked next shows that
    // the box is not opened again.
    EXPECT_TRUE(boxes.messages.isEmpty());
    ASSERT_EQ(boxes.fileRequests.size(), 1u);
    EXPECT_EQ(boxes.fileRequests[0].filters, (QStringList{QStringLiteral("Midi files (*.mid)"),
                                                          QStringLiteral("Wave files (*.wav)")}));
}

INSTANTIATE_TEST_SUITE_P(Names, SoundAddTest,
                         ::testing::Values(SoundAddCase{"song.mid", true},
                                           SoundAddCase{"Song.Wav", true},
                                           SoundAddCase{"a.b.MID", true},
                                           SoundAddCase{"song.midi", false},
                                           SoundAddCase{"song", false}, SoundAddCase{"mid", false},
                                           SoundAddCase{"song.mp3", false}));

TEST_F(EditorsTest, TheSameTextFileIsListedTwice) {
    const QString file = path("a.txt");
    // One answer is used up by each click. A further box would find the queue empty and fail the
    // test.
    boxes.files = {file, file};
    control<QPushButton>("BtnFSel")->click();
    control<QPushButton>("BtnFSel")->click();
    EXPECT_EQ(entries(control<QListWidget>("LBoxFile")), (QStringList{file, file}));
    EXPECT_EQ(boxes.fileRequests[0].filters, (QStringList{QStringLiteral("Text files (*.txt)"),
                                                          QStringLiteral("All files (*.*)")}));
}

TEST_F(EditorsTest, CancelAddsNothing) {
    boxes.files = {std::nullopt, std::nullopt};
    control<QPushButton>("BtnFSel")->click();
    control<QPushButton>("BtnAdd")->click();
    EXPECT_EQ(control<QListWidget>("LBoxFile")->count(), 0);
    EXPECT_EQ(control<QListWidget>("LBoxSound")->count(), 0);
}

// The first box is left at the second filter and gives texts/b.txt. The sound list has other
// filters, so what carries over is the position: the second box starts at its own second filter,
// the Wave one. Folder and name carry over as well, although the button is a different one.
TEST_F(EditorsTest, TheOpenBoxKeepsItsFolderFileAndFilterPositionForBothLists) {
    boxes.userFilter = QStringLiteral("All files (*.*)");
    boxes.files = {path("texts/b.txt"), std::nullopt, std::nullopt};
    control<QPushButton>("BtnFSel")->click();
    // With this empty the fake leaves the filter alone, so the second box returns the one the
    // dialog asked for.
    boxes.userFilter.clear();
    control<QPushButton>("BtnAdd")->click();
    // The fake records a request before it applies this folder, so the third recorded request
    // shows what the dialog passed in.
    boxes.userDirectory = path("elsewhere");
    control<QPushButton>("BtnFSel")->click();

    ASSERT_EQ(boxes.fileRequests.size(), 3u);
    EXPECT_TRUE(boxes.fileRequests[0].fileName.isEmpty());
    EXPECT_EQ(boxes.fileRequests[1].directory, path("texts"));
    EXPECT_EQ(boxes.fileRequests[1].fileName, QStringLiteral("b.txt"));
    EXPECT_EQ(boxes.fileRequests[1].selectedFilter, QStringLiteral("Wave files (*.wav)"));
    // Cancel keeps the name; the folder is where the user left the box.
    EXPECT_EQ(boxes.fileRequests[2].fileName, QStringLiteral("b.txt"));
    EXPECT_EQ(boxes.fileRequests[2].directory, path("texts"));
}

struct DeleteCase {
    const char *list;
    const char *button;
};

class DeleteTest : public EditorsTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteTest, DeletesOnlyTheSelectedEntry) {
    auto *list = control<QListWidget>(GetParam().list);
    auto *del = control<QPushButton>(GetParam().button);
    // The rows go in before the window is shown, so the first delete meets a list that has been
    // shown but where no row was chosen.
    list->addItems({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
    showActive();

    del->click(); // nothing selected
    EXPECT_EQ(entries(list), (QStringList{"one", "two", "three"}));

    // Removing the middle row leaves a neighbour on both sides. If the selection slid to either
    // one, the next click would delete it and the last check would fail.
    list->setCurrentRow(1);
    del->click();
    EXPECT_EQ(entries(list), (QStringList{"one", "three"}));
    del->click(); // nothing is selected after a delete
    EXPECT_EQ(entries(list), (QStringList{"one", "three"}));
}

INSTANTIATE_TEST_SUITE_P(Lists, DeleteTest,
                         ::testing::Values(DeleteCase{"LBoxFile", "BtnFDel"},
                                           DeleteCase{"LBoxSound", "BtnDel"}));

// The typed text and the file list are two separate stores behind one pair of radio buttons. The
// test fills both, goes back and forth, and then expects OK to write each to its own file,
// whichever view is on show.
TEST_F(EditorsTest, SwitchingViewsKeepsBothAndOkSavesBoth) {
    showActive();
    const QString file = path("a.txt");
    writeFile(file, "text\r\n");
    boxes.files = {file};
    auto *label = control<QLabel>("LblType");
    auto *memo = control<QPlainTextEdit>("MemoText");
    auto *files = control<QListWidget>("LBoxFile");
    auto *sel = control<QPushButton>("BtnFSel");
    auto *del = control<QPushButton>("BtnFDel");
    memo->setPlainText(QStringLiteral("hello"));

    control<QRadioButton>("RBtnFile")->click();
    EXPECT_EQ(label->text(), QStringLiteral("ファイル"));
    EXPECT_TRUE(files->isVisible());
    EXPECT_FALSE(memo->isVisible());
    EXPECT_TRUE(sel->isVisible() && sel->isEnabled());
    EXPECT_TRUE(del->isVisible() && del->isEnabled());
    sel->click();

    control<QRadioButton>("RBtnText")->click();
    EXPECT_EQ(label->text(), QStringLiteral("テキスト"));
    EXPECT_TRUE(memo->isVisible());
    EXPECT_FALSE(files->isVisible());
    EXPECT_FALSE(sel->isVisible());
    EXPECT_FALSE(del->isVisible());

    control<QRadioButton>("RBtnFile")->click();
    EXPECT_EQ(entries(files), QStringList{file});
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("hello"));

    control<QPushButton>("BtnOK")->click();
    // Only the start is compared, so this test does not fix how the saved files end.
    EXPECT_TRUE(readFile(dlg->paths.textList).startsWith("hello"));
    EXPECT_TRUE(readFile(dlg->paths.fileList).startsWith(file.toUtf8()));
}

// In the typed text Tab and Shift+Tab move the focus, as everywhere in the
// form; Ctrl+Tab types a tab where the cursor is, which OK saves.
TEST_F(EditorsTest, CtrlTabTypesATabInTheTextWhileTabAndShiftTabMoveTheFocus) {
    showActive();
    control<QRadioButton>("RBtnText")->click();
    auto *memo = control<QPlainTextEdit>("MemoText");
    memo->setPlainText(QStringLiteral("ab\ncd"));
    // Both directions are tried with the focus put back first. The text is compared each time, as
    // a key that moved the focus and also typed a tab would otherwise go unnoticed.
    for (const Qt::KeyboardModifiers modifiers : {Qt::NoModifier, Qt::ShiftModifier}) {
        SCOPED_TRACE(modifiers == Qt::NoModifier ? "Tab" : "Shift+Tab");
        memo->setFocus();
        QTest::keyClick(memo, Qt::Key_Tab, modifiers);
        EXPECT_NE(QApplication::focusWidget(), memo);
        EXPECT_EQ(memo->toPlainText(), QStringLiteral("ab\ncd"));
    }

    memo->setFocus();
    // `textCursor()` returns a copy, so moving it does nothing to the editor until it is handed
    // back with `setTextCursor`.
    QTextCursor cursor = memo->textCursor();
    cursor.setPosition(1);
    memo->setTextCursor(cursor);
    QTest::keyClick(memo, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), memo);
    // The first tab has made the text "a, tab, b, newline, c, d", so offset 4 is the c and offset
    // 5 lies between c and d.
    cursor.setPosition(5); // after the "c" of the second line
    memo->setTextCursor(cursor);
    // Pressing it twice also shows that the cursor moves past the tab it has just typed.
    QTest::keyClick(memo, Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("a\tb\nc\t\td"));
    EXPECT_EQ(QApplication::focusWidget(), memo);

    control<QPushButton>("BtnOK")->click();
    // Compared in full: line breaks are saved as CR LF, the tabs are kept, and no line break is
    // added after the last line.
    EXPECT_EQ(readFile(dlg->paths.textList), QByteArray("a\tb\r\nc\t\td"));
}

// --- Font and background ----------------------------------------------------

TEST_F(EditorsTest, FontBoxStartsFromTheSampleAndCancelKeepsIt) {
    // The whole font is compared at the end. The checks between show what the box starts from: 14
    // points, bold and white.
    const TFont before = dlg->sampleFont();
    boxes.fonts = {std::nullopt};
    control<QPushButton>("BtnFont")->click();

    ASSERT_EQ(boxes.fontRequests.size(), 1u);
    EXPECT_EQ(boxes.fontRequests[0].font.pointSize(), 14);
    EXPECT_TRUE(boxes.fontRequests[0].font.bold());
    EXPECT_EQ(winFromColor(boxes.fontRequests[0].color), clWhite);
    EXPECT_EQ(dlg->sampleFont(), before);
}

TEST_F(EditorsTest, FontBoxResultGoesToTheSample) {
    const TFont before = dlg->sampleFont();
    // The box shows the installed font the stored face stands for.
    QFont shown(toQString(before.Name));
    shown.setPointSize(20);
    // The family is looked up through `QFontInfo`, which names the font really used for the stored
    // face. Building a new font from that name loses the size, so it is set again.
    shown = QFont(QFontInfo(shown).family());
    shown.setPointSize(20);
    shown.setItalic(true);
    shown.setStrikeOut(true);
    QFont other(QStringLiteral("IPAGothic"));
    other.setPointSize(9);
    boxes.fonts = {FontChoice{shown, QColor(255, 0, 0)}, FontChoice{other, QColor(0, 0, 255)}};

    control<QPushButton>("BtnFont")->click();
    TFont f = dlg->sampleFont();
    // The chosen family is the one the stored face resolves to, so the stored name has to stay.
    // Writing the installed name instead would change the setting although the user kept the face.
    EXPECT_EQ(f.Name, before.Name);
    EXPECT_EQ(f.Size, 20);
    // The sample was bold before. The chosen font never had bold set, so the style has to be
    // cleared and not just added to.
    EXPECT_FALSE(f.Bold);
    EXPECT_TRUE(f.Italic && f.StrikeOut && !f.Underline);
    EXPECT_EQ(f.Color, clRed);
    EXPECT_EQ(control("PnlSamp")->palette().color(QPalette::WindowText), QColor(255, 0, 0));

    control<QPushButton>("BtnFont")->click();
    f = dlg->sampleFont();
    // This family is picked as a different face, so now its name does replace the stored one.
    EXPECT_EQ(f.Name, u"IPAGothic");
    EXPECT_EQ(f.Size, 9);
    EXPECT_EQ(f.Color, clBlue);
}

// The real font box confirmed without a change gives the sample back as it
// was: the stored face name, size and styles survive the round trip.
TEST_F(EditorsTest, RealFontBoxConfirmedUnchangedKeepsTheSample) {
    // Builds the real dialog and reads its choice at once, without running it. That equals
    // pressing OK with nothing touched.
    struct ConfirmingBoxes : AnsweringDialogServices {
        std::optional<FontChoice> chooseFont(QWidget *parent, const FontChoice &initial) override {
            FontColorDialog box(initial, parent);
            return box.choice();
        }
    } realFont;
    dlg = std::make_unique<TScrnSaveSetupDlg>(
        nullptr, realFont, osFake, std::make_unique<FakeMediaPlayer>(),
        SettingsPaths::forExe(test::fsPath(dir.filePath(QStringLiteral("tavrin.scr")))));
    // The second start differs from the default in face, size, colour and styles, so a value that
    // the box fills with a fixed default cannot pass in both rounds.
    for (const TFont &start :
         {dlg->sampleFont(), TFont{u"IPAGothic", 9, clRed, false, true, true, true}}) {
        dlg->setSampleFont(start);
        control<QPushButton>("BtnFont")->click();
        EXPECT_EQ(dlg->sampleFont(), start) << qPrintable(toQString(dlg->sampleFont().Name));
    }
}

// The dialog is never shown. Its controls are found by object name and changed directly, and
// `choice()` has to reflect them. Italic and strike-out are left alone, which shows that setting
// two styles does not turn on the others.
TEST(FontColorDialogTest, EditsFaceSizeStylesAndColour) {
    QFont start(QStringLiteral("IPAGothic"));
    start.setPointSize(9);
    FontColorDialog box(FontChoice{start, Qt::white});
    box.findChild<QFontComboBox *>(QStringLiteral("faceBox"))
        ->setCurrentFont(QFont(QStringLiteral("IPAMincho")));
    box.findChild<QComboBox *>(QStringLiteral("sizeBox"))->setCurrentText(QStringLiteral("20"));
    box.findChild<QCheckBox *>(QStringLiteral("boldBox"))->setChecked(true);
    box.findChild<QCheckBox *>(QStringLiteral("underlineBox"))->setChecked(true);
    box.setColor(Qt::red);

    const FontChoice c = box.choice();
    EXPECT_EQ(c.font.family(), QStringLiteral("IPAMincho"));
    EXPECT_EQ(c.font.pointSize(), 20);
    EXPECT_TRUE(c.font.bold() && c.font.underline());
    EXPECT_FALSE(c.font.italic() || c.font.strikeOut());
    EXPECT_EQ(c.color, QColor(Qt::red));
}

TEST(FontColorDialogTest, CancelGivesNothing) {
    bool rejected = false;
    // Queued before `getFont` blocks, so it runs inside the event loop of the modal box, when
    // there is a box to close.
    QTimer::singleShot(0, [&] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            static_cast<QDialog *>(modal)->reject();
            rejected = true;
        }
    });
    // Should the box not be found, it is closed anyway instead of hanging.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QDialog *>(w))
                d->reject();
    });
    guard.start(5000);
    EXPECT_FALSE(FontColorDialog::getFont(nullptr, FontChoice{QFont(), Qt::black}).has_value());
    EXPECT_TRUE(rejected);
}

// After the cancel the second request must still start from black, which shows that the refused
// choice was not kept anywhere.
TEST_F(EditorsTest, ColourBoxCancelKeepsTheSampleAndOkChangesIt) {
    boxes.colors = {std::nullopt, QColor(0, 128, 0)};
    control<QPushButton>("BtnBackColor")->click();
    EXPECT_EQ(dlg->sampleColor(), clBlack);
    EXPECT_EQ(control("PnlSamp")->palette().color(QPalette::Window), QColor(0, 0, 0));

    control<QPushButton>("BtnBackColor")->click();
    EXPECT_EQ(winFromColor(boxes.colorRequests[1]), clBlack);
    EXPECT_EQ(dlg->sampleColor(), clGreen);
    EXPECT_EQ(control("PnlSamp")->palette().color(QPalette::Window), QColor(0, 128, 0));
}

// --- The sound test ---------------------------------------------------------

class SoundTestTest : public EditorsTest {
protected:
    QListWidget *sounds = nullptr;
    QPushButton *play = nullptr;
    QPushButton *stop = nullptr;

    // The base set-up has to run first, because `control` searches the dialog that it creates.
    void SetUp() override {
        EditorsTest::SetUp();
        sounds = control<QListWidget>("LBoxSound");
        play = control<QPushButton>("BtnPlay");
        stop = control<QPushButton>("BtnStop");
        // A few bytes are enough, as the fake does not decode anything. The files only have to
        // exist, while the third entry, gone.wav, is deliberately not written.
        writeFile(path("a.wav"), "RIFF");
        writeFile(path("b.mid"), "MThd");
        sounds->addItems({path("a.wav"), path("b.mid"), path("gone.wav")});
    }
};

TEST_F(SoundTestTest, NothingSelectedDoesNothing) {
    play->click();
    EXPECT_TRUE(player->calls.empty());
    EXPECT_TRUE(boxes.messages.isEmpty());
    EXPECT_FALSE(stop->isEnabled());
}

TEST_F(SoundTestTest, MissingFileSaysNoFile) {
    sounds->setCurrentRow(2);
    play->click();
    EXPECT_EQ(boxes.messages, QStringList{NoFile});
    EXPECT_EQ(boxes.errorBoxes, std::vector<bool>{false}) << "a plain message";
    // The missing file is noticed before the player is asked, so not even an "Open" is recorded.
    EXPECT_TRUE(player->calls.empty());
    EXPECT_FALSE(stop->isEnabled());
}

TEST_F(SoundTestTest, PlayerErrorIsShownAndStopStaysAsItWas) {
    // The fake refuses this path and supplies the message text. The dialog has to pass that text
    // on unchanged and must not go on to "Play" after the failed "Open".
    player->unopenable = {toU16(path("a.wav"))};
    sounds->setCurrentRow(0);
    play->click();
    EXPECT_EQ(boxes.messages, QStringList{"cannot open " + path("a.wav")});
    EXPECT_EQ(boxes.errorBoxes, std::vector<bool>{true}) << "the error box";
    EXPECT_EQ(player->calls, toU16List({"Open " + path("a.wav")}));
    EXPECT_FALSE(stop->isEnabled());
}

TEST_F(SoundTestTest, PlayReplaceStopAndEnd) {
    showActive();
    sounds->setCurrentRow(0);
    play->click();
    EXPECT_EQ(player->FileName(), toPath(path("a.wav")));
    EXPECT_EQ(player->DeviceType(), dtAutoSelect);
    EXPECT_TRUE(stop->isEnabled());

    sounds->setCurrentRow(1);
    play->click(); // the second test replaces the first
    // No "Stop" appears between the two sounds: opening the second file is all that is asked of
    // the player to replace the first.
    EXPECT_EQ(player->calls,
              toU16List({"Open " + path("a.wav"), "Play", "Open " + path("b.mid"), "Play"}));
    EXPECT_TRUE(stop->isEnabled());

    stop->click();
    EXPECT_EQ(player->calls.back(), u"Stop");
    EXPECT_FALSE(stop->isEnabled());

    play->click();
    // Makes the fake report that the sound reached its end. The button must go grey just as after
    // a click on it, and without a message.
    player->finish();
    EXPECT_FALSE(stop->isEnabled());
    EXPECT_TRUE(boxes.messages.isEmpty());
}

TEST_F(SoundTestTest, StopWhenNotPlayingDoesNothing) {
    // The button is normally disabled in this state, and a click on it would not reach the
    // handler. Enabling it by hand shows that the handler itself checks the mode and leaves
    // everything alone.
    stop->setEnabled(true);
    player->mode = mpStopped;
    stop->click();
    EXPECT_TRUE(player->calls.empty());
    EXPECT_TRUE(stop->isEnabled());
}

// The dialog is deleted while a sound is playing. Afterwards `player` points to nothing valid, so
// only the fixture's flag is read.
TEST_F(SoundTestTest, ThePlayerGoesWithTheDialog) {
    sounds->setCurrentRow(0);
    play->click();
    dlg.reset();
    EXPECT_TRUE(playerDestroyed);
}

// A real WAVE file through the program's player, its output going to SDL's
// disk driver instead of a sound card.
QByteArray waveFile(double seconds) {
    const int rate = 22050;
    // At 22050 frames a second, 10 seconds give 220500 frames and, at two bytes each, 441000 bytes
    // of samples.
    const int frames = int(seconds * rate);
    QByteArray pcm;
    for (int i = 0; i < frames; ++i) {
        // The sign changes every 25 frames, so a full period is 50 frames and the square wave has
        // 441 Hz.
        const qint16 s = qint16(8000 * ((i / 25) % 2 ? 1 : -1));
        pcm.append(char(s & 0xff)).append(char((s >> 8) & 0xff));
    }
    // WAVE numbers are stored low byte first. Shifting the bytes out one by one gives that order
    // on any machine.
    auto le32 = [](quint32 v) {
        QByteArray b;
        for (int i = 0; i < 4; ++i)
            b.append(char((v >> (8 * i)) & 0xff));
        return b;
    };
    auto le16 = [](quint16 v) {
        QByteArray b;
        return b.append(char(v & 0xff)).append(char(v >> 8));
    };
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data header make 36, plus the samples. The format is PCM with one channel, 44100
    // bytes a second, 2 bytes a frame and 16 bits a sample.
    return "RIFF" + le32(36 + pcm.size()) + "WAVEfmt " + le32(16) + le16(1) + le16(1) + le32(rate) +
           le32(rate * 2) + le16(2) + le16(16) + "data" + le32(pcm.size()) + pcm;
}

TEST_F(EditorsTest, RealWaveFilePlaysAndASecondTestReplacesIt) {
    // Must be set before the player first opens SDL's audio, since the driver is chosen at that
    // point.
    qputenv("SDL_AUDIODRIVER", "disk");
    qputenv("SDL_DISKAUDIOFILE", QFile::encodeName(path("out.raw")));
    // Static, because the dialog and its player are destroyed with the fixture, after this
    // function has returned, and the player was given this object.
    static QtUiThread uiThread;
    // Replaces the dialog from the set-up. The fixture's `player` is null from here on, so the
    // checks go through `dlg->MPSound`.
    makeDialog(makeMediaPlayer(PlayerLoop{uiThread, makeQtTimer}, {TAVRIN_SOUND_MODULE}));
    // The lengths belong to the 8 second wait below: the long sound lasts 10 seconds, so a Stop
    // button that goes grey within the wait was switched off by the short one.
    writeFile(path("long.wav"), waveFile(10.0));
    writeFile(path("short.wav"), waveFile(0.3));
    auto *sounds = control<QListWidget>("LBoxSound");
    auto *stop = control<QPushButton>("BtnStop");
    sounds->addItems({path("long.wav"), path("short.wav")});
    showActive();

    sounds->setCurrentRow(0);
    control<QPushButton>("BtnPlay")->click();
    ASSERT_TRUE(boxes.messages.isEmpty()) << qPrintable(boxes.messages.join('\n'));
    EXPECT_EQ(dlg->MPSound->Mode(), mpPlaying);
    EXPECT_TRUE(stop->isEnabled());

    sounds->setCurrentRow(1);
    control<QPushButton>("BtnPlay")->click();
    EXPECT_EQ(dlg->MPSound->FileName(), toPath(path("short.wav")));
    EXPECT_EQ(dlg->MPSound->Mode(), mpPlaying);
    // The short sound ends long before the first one would have.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !stop->isEnabled(); }, 8000));
    EXPECT_EQ(dlg->MPSound->Mode(), mpStopped);
    EXPECT_TRUE(boxes.messages.isEmpty());
}

// --- Destruction -------------------------------------------------------------

// Deleting a dialog that is shown, with the focus in a numeric field holding
// text its exit handler would correct: the base class hides the window and
// moves the focus after this class is gone, and no handler of it may run then
// (the sanitizer build sees a member call on the dying object otherwise).
TEST_F(EditorsTest, DeletingAShownDialogRunsNoHandlerOfIt) {
    showActive();
    auto *edit = control<QLineEdit>("EdtIntTime");
    edit->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), edit);
    // The digit is added to the number already in the field. The field is still being edited, so
    // the correction on leaving is pending when the dialog is deleted.
    QTest::keyClicks(edit, QStringLiteral("9"));
    // Becomes null when the line edit is destroyed, which proves that the control really went with
    // its dialog.
    QPointer<QLineEdit> watched(edit);
    dlg.reset();
    EXPECT_TRUE(watched.isNull());
    EXPECT_TRUE(boxes.messages.isEmpty());
    EXPECT_TRUE(playerDestroyed);
}

// --- Help ---------------------------------------------------------------------

TEST_F(EditorsTest, HelpOpensTheShippedPage) {
    control<QPushButton>("BtnHelp")->click();
    ASSERT_EQ(osFake.calls.size(), 1u);
    EXPECT_TRUE(boxes.messages.isEmpty());
    const QString call = toQString(osFake.calls[0]);
    ASSERT_TRUE(call.startsWith(QStringLiteral("openDocument(file://"))) << qPrintable(call);
    // "openDocument(" has 13 characters. Taking 14 off the length also drops the closing bracket,
    // which leaves just the address.
    const QString url = call.mid(13, call.size() - 14);
    EXPECT_TRUE(url.endsWith(QStringLiteral("/tavrin000.htm")));
    // Going through `QUrl` turns the address back into a file name, including any escaped
    // characters, so the page is read from where the dialog said it is.
    const QString page = QString::fromUtf8(readFile(QUrl(url).toLocalFile()));
    // The page explains every setting of the dialog.
    for (const char *caption :
         {"ファイル", "テキスト", "選択", "削除", "フォント", "背景色", "タブ", "行間",
          "スムーズスクロール", "更新間隔", "音源選択", "追加", "テスト", "停止"})
        EXPECT_TRUE(page.contains(QString::fromUtf8(caption))) << caption;
}

TEST_F(EditorsTest, HelpWithoutAProgramToOpenPagesGivesTheErrorTheReasonAndThePagesPath) {
    // Makes the fake report that opening failed. The page has been written by then, so its path in
    // the message is of use to the user.
    osFake.openDocumentOk = false;
    control<QPushButton>("BtnHelp")->click();
    ASSERT_EQ(boxes.messages.size(), 1);
    const QString page = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
                         QStringLiteral("/help/tavrin000.htm");
    // The error first, then the reason, then where the page is.
    const QStringList lines = boxes.messages[0].split(u'\n');
    ASSERT_EQ(lines.size(), 3) << qPrintable(boxes.messages[0]);
    EXPECT_EQ(lines[0], HelpFailed);
    EXPECT_TRUE(lines[1].contains(QStringLiteral("開くプログラムが見つかりません")))
        << qPrintable(lines[1]);
    EXPECT_EQ(lines[2], page);
    EXPECT_TRUE(QFileInfo(page).isFile());
    EXPECT_EQ(boxes.errorBoxes, std::vector<bool>{false}) << "a plain message";
}

// The page is written into the user's cache folder; a link planted in place
// of the page or of its folder must not make it write somewhere else.
TEST_F(EditorsTest, HelpRefusesToWriteThePageThroughASymbolicLink) {
    const QString help =
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/help");
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    // Has the same file name as the page, so a write through either link, to the file or to the
    // folder, would end up in this one file.
    const QString victim = elsewhere.filePath("tavrin000.htm");
    for (const bool linkTheFolder : {false, true}) {
        SCOPED_TRACE(linkTheFolder ? "folder linked" : "page linked");
        boxes.messages.clear();
        osFake.calls.clear();
        QFile::remove(help); // a link left by the last round
        // Must come after the line above. If `help` were still a link to the other folder, this
        // would empty that folder instead of removing the link.
        QDir(help).removeRecursively();
        {
            // The inner block closes the file before Help is clicked, so its content is on disk
            // for the comparison.
            QFile f(victim);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("someone's file\n");
        }
        if (linkTheFolder) {
            ASSERT_TRUE(QFile::link(elsewhere.path(), help));
        } else {
            ASSERT_TRUE(QDir().mkpath(help));
            ASSERT_TRUE(QFile::link(victim, help + QStringLiteral("/tavrin000.htm")));
        }
        control<QPushButton>("BtnHelp")->click();
        EXPECT_EQ(readFile(victim), "someone's file\n");
        // Refusing to write also means that nothing is opened, so the user is not shown whatever
        // the link leads to.
        EXPECT_TRUE(osFake.calls.empty()) << qPrintable(toQStringList(osFake.calls).join(' '));
        ASSERT_EQ(boxes.messages.size(), 1);
        EXPECT_TRUE(boxes.messages[0].startsWith(HelpFailed));
        EXPECT_TRUE(boxes.messages[0].contains(QStringLiteral("シンボリックリンク")))
            << qPrintable(boxes.messages[0]);
    }
    // Removes only the link from the last round and leaves its target. The next click can then
    // create a real folder.
    QFile::remove(help);
    // With the link gone the page is written again.
    boxes.messages.clear();
    control<QPushButton>("BtnHelp")->click();
    EXPECT_TRUE(boxes.messages.isEmpty());
    EXPECT_FALSE(QFileInfo(help + QStringLiteral("/tavrin000.htm")).isSymLink());
}

// Something other than a file at the page's path is refused at once (a FIFO
// would block the dialog in open()), with the reason the page cannot be
// written; the thing is left as it is.
TEST_F(EditorsTest, HelpRefusesWhatIsNotAFileAtThePagesPath) {
    const QString help =
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/help");
    const QString page = help + QStringLiteral("/tavrin000.htm");
    struct Case {
        const char *name;
        bool fifo;
        const char *reason;
    };
    // The FIFO is refused by a check of the file type, while the folder brings the system's own
    // error text.
    const Case cases[] = {{"FIFO", true, "not a regular file"},
                          {"folder", false, "Is a directory"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        boxes.messages.clear();
        osFake.calls.clear();
        // Clears the folder between rounds, so the FIFO is gone before a folder is made under the
        // same name.
        QDir(help).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(help));
        if (c.fifo)
            ASSERT_EQ(mkfifo(QFile::encodeName(page).constData(), 0600), 0);
        else
            ASSERT_TRUE(QDir().mkdir(page));
        control<QPushButton>("BtnHelp")->click();
        EXPECT_TRUE(osFake.calls.empty()) << qPrintable(toQStringList(osFake.calls).join(' '));
        ASSERT_EQ(boxes.messages.size(), 1);
        EXPECT_TRUE(boxes.messages[0].startsWith(HelpFailed));
        EXPECT_TRUE(boxes.messages[0].contains(QString::fromLatin1(c.reason)))
            << qPrintable(boxes.messages[0]);
        // `lstat` looks at the entry itself without following a link or opening it, so checking a
        // FIFO this way cannot block.
        struct stat st {};
        ASSERT_EQ(lstat(QFile::encodeName(page).constData(), &st), 0);
        EXPECT_EQ(c.fifo ? S_ISFIFO(st.st_mode) : S_ISDIR(st.st_mode), true);
    }
    // Takes the odd entries away again, so a later test in the same process can write its page.
    QDir(help).removeRecursively();
}

// --- The real boxes -----------------------------------------------------------

// Runs `inspect` on the modal box that `open` shows, which closes it; a box
// that does not show or does not close is closed all the same after a few
// seconds, so the test cannot hang.
template <class Box, class Inspect, class Open> bool whileModal(Inspect inspect, Open open) {
    // `open` blocks in the event loop of the modal box, so the box can only be reached from a
    // timer that fires inside that loop. The return value tells whether a box of the wanted type
    // appeared at all.
    bool seen = false;
    QTimer poll;
    int tries = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Testing `seen` makes `inspect` run once, even if the box is still there at the next
        // tick.
        if (auto *box = qobject_cast<Box *>(QApplication::activeModalWidget()); box && !seen) {
            seen = true;
            inspect(box);
            return;
        }
        // At one tick every 10 ms, 500 ticks are about five seconds. After that each tick rejects
        // whatever dialogs are still visible.
        if (++tries > 500)
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible())
                    d->reject();
    });
    // Must start before `open`, which does not return until the box is closed.
    poll.start(10);
    open();
    return seen;
}

TEST(QtMessageBoxes, CaptionIsTheApplicationTitleAndOnlyErrorsHaveAnIcon) {
    // The title belongs to the whole application, so it is saved here and put back at the end for
    // the other tests.
    const QString savedTitle = QGuiApplication::applicationDisplayName();
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Veltora"));
    QWidget parent;
    // Differs from the application title, so the caption shows which of the two was used.
    parent.setWindowTitle(QStringLiteral("設定"));
    for (bool error : {false, true}) {
        SCOPED_TRACE(error);
        QString caption;
        // Neither round expects this value, so an icon that was never read from the box cannot
        // pass.
        QMessageBox::Icon icon = QMessageBox::Question;
        const bool seen = whileModal<QMessageBox>(
            [&](QMessageBox *box) {
                caption = box->windowTitle();
                icon = box->icon();
                box->accept();
            },
            [&] { qtDialogServices().showMessage(&parent, HelpFailed, error); });
        ASSERT_TRUE(seen);
        EXPECT_EQ(caption, QStringLiteral("Veltora"));
        EXPECT_EQ(icon, error ? QMessageBox::Critical : QMessageBox::NoIcon);
    }
    QGuiApplication::setApplicationDisplayName(savedTitle);
}

TEST(QtOpenBox, OffersTheFileLastChosenInItsFolder) {
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("a.txt")), "a");
    writeFile(dir.filePath(QStringLiteral("b.txt")), "b");
    OpenFileRequest request;
    request.filters = {QStringLiteral("Text files (*.txt)"), QStringLiteral("All files (*.*)")};
    request.directory = dir.path();
    request.fileName = QStringLiteral("b.txt");
    QStringList offered;
    std::optional<QString> chosen;
    const bool seen = whileModal<QFileDialog>(
        [&](QFileDialog *box) {
            // Read before anything is touched, so it is what the box offers by itself from the
            // request's folder and file name.
            offered = box->selectedFiles();
            // `QFileDialog::accept` is protected, while the base class has it public. The call is
            // virtual, so the file dialog's own version still runs.
            static_cast<QDialog *>(box)->accept();
        },
        [&] { chosen = qtDialogServices().openFile(nullptr, request); });
    ASSERT_TRUE(seen);
    EXPECT_EQ(offered, QStringList{dir.filePath(QStringLiteral("b.txt"))});
    EXPECT_EQ(chosen, dir.filePath(QStringLiteral("b.txt")));
}

// With a host only the file name of the local path goes into the web address. With an empty host
// the whole path is kept, and a blank in it stays a blank.
TEST(HelpAddress, HostGivesTheWebPageElseTheLocalFile) {
    EXPECT_EQ(helpAddress(QStringLiteral("example.org"), QStringLiteral("/x/tavrin000.htm")),
              QStringLiteral("http://example.org/Ovla/help/tavrin000.htm"));
    EXPECT_EQ(helpAddress(QString(), QStringLiteral("/x y/tavrin000.htm")),
              QStringLiteral("file:///x y/tavrin000.htm"));
}

} // namespace

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Google Test has already read its flags from the command line by now, so the flag can be
    // tested.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS(); // listing the cases needs no application or display
    // CTest runs each case in a process of its own, several at once. Each
    // process gets XDG folders of its own, so the cases that write the help
    // page into the cache folder cannot meet one another's page there (and
    // none touches the user's own folders).
    QTemporaryDir xdg;
    // Gives up here instead of running on, since the tests would otherwise write into the user's
    // real folders.
    if (!xdg.isValid())
        return 1;
    for (const char *name :
         {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
        qputenv(name, QFile::encodeName(xdg.filePath(QString::fromLatin1(name))));
    // Created after the variables are set, so Qt finds the private folders from the start. It is
    // also destroyed before `xdg`, which removes those folders last.
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
