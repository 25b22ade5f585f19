// The settings dialog's form, its load from the four settings files, the
// height that follows the sound check box, and OK's check and save.
#include "ScrnSaveSetupDlg.h"

#include "FormStyle.h"
#include "OwnerWindow.h"
#include "QtColors.h"
#include "QtConvert.h"
#include "QtFonts.h"
#include "QtTimer.h"
#include "QtUiThread.h"
#include "SetupForm.h"
#include "ui_TScrnSaveSetupDlg.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTextDocument>

#include <utility>
#include <vector>

namespace tavrin {

namespace {

// The form's sample font: white bold "ＭＳ Ｐ明朝" of 14 points.
TFont formSampleFont() {
    TFont f;
    f.Name = FormSampleFont.name;
    f.Size = FormSampleFont.size;
    f.Color = clWhite;
    f.Bold = FormSampleFont.bold;
    return f;
}

QFont formFont(const QString &face) {
    QFont f(face);
    f.setPixelSize(12);
    return f;
}

// The editor's whole text with CR LF line breaks, and back. Shift+Enter puts
// a line separator into the editor, which it shows as a line break: that is
// written as one too.
QString editorText(const QPlainTextEdit *memo) {
    QString text = memo->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    text.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
    return text;
}

void setEditorText(QPlainTextEdit *memo, QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    memo->setPlainText(text);
}

QStringList listEntries(const QListWidget *list) {
    QStringList entries;
    for (int i = 0; i < list->count(); ++i)
        entries << list->item(i)->text();
    return entries;
}

void setListEntries(QListWidget *list, const QStringList &entries) {
    list->clear();
    list->addItems(entries);
}

// Ctrl+Tab in the typed text: Tab and Shift+Tab move the focus there, as in
// the rest of the form, so this is the way to type a tab.
bool isCtrlTab(const QKeyEvent *key) {
    return key->key() == Qt::Key_Tab &&
           (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
}

// The program's test player: its notices and its timer on Qt's event loop.
std::unique_ptr<MediaPlayer> makeTestPlayer() {
    static QtUiThread uiThread;
    return makeMediaPlayer(PlayerLoop{uiThread, makeQtTimer}, soundModulePaths(ExeName()));
}

} // namespace

TScrnSaveSetupDlg::TScrnSaveSetupDlg(QWidget *parent, DialogServices &dialogs,
                                     OsServices &osServices, std::unique_ptr<MediaPlayer> player,
                                     const SettingsLocation &location)
    : QDialog(parent), MPSound(player ? std::move(player) : makeTestPlayer()), dialogs(dialogs),
      osServices(osServices), paths(location.read), savePaths(location.write),
      form(std::make_unique<Ui::TScrnSaveSetupDlg>()), ui(*form) {
    InstallFontSubstitutions();
    ui.setupUi(this);

    // A fixed dialog frame with a close box only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(size());

    // The form's faces at their pixel heights; the group box's face goes to
    // its children.
    setFont(formFont(QStringLiteral("ＭＳ Ｐゴシック")));
    ui.GroupBox1->setFont(formFont(QStringLiteral("ＭＳ Ｐ明朝")));
    // The style fitted to the form's small controls, for the form and every
    // control on it (a widget's style does not pass to its children).
    auto *style = new FormStyle();
    style->setParent(this);
    setStyle(style);
    for (QWidget *child : findChildren<QWidget *>())
        child->setStyle(style);
    ui.PnlSamp->setBackgroundRole(QPalette::Window);
    ui.PnlSamp->setForegroundRole(QPalette::WindowText);
    setSampleFont(formSampleFont());
    setSampleColor(clBlack);

    connectHandlers();
    hwndParent = takeOwnerWindow(osServices);
    FormCreate();
}

TScrnSaveSetupDlg::~TScrnSaveSetupDlg() {
    // Deleted while shown, the dialog is hidden by the base class after this
    // body has run, which moves the focus and lets its controls signal: none
    // of this class's handlers may run on the half-destroyed object then.
    QObject::disconnect(qApp, nullptr, this, nullptr);
    for (QObject *child : findChildren<QObject *>()) {
        QObject::disconnect(child, nullptr, this, nullptr);
        child->removeEventFilter(this);
    }
    FormDestroy();
}

void TScrnSaveSetupDlg::setSampleFont(const TFont &font) {
    sampFont = font;
    ui.PnlSamp->setFont(toQFont(font));
    QPalette pal = ui.PnlSamp->palette();
    pal.setColor(QPalette::WindowText, colorFromWin(font.Color));
    ui.PnlSamp->setPalette(pal);
}

void TScrnSaveSetupDlg::setSampleColor(qint32 color) {
    sampColor = color;
    QPalette pal = ui.PnlSamp->palette();
    pal.setColor(QPalette::Window, colorFromWin(color));
    ui.PnlSamp->setPalette(pal);
}

void TScrnSaveSetupDlg::connectHandlers() {
    const auto click = [this](QAbstractButton *button, void (TScrnSaveSetupDlg::*handler)()) {
        connect(button, &QAbstractButton::clicked, this, [this, handler] { (this->*handler)(); });
    };
    click(ui.BtnFSel, &TScrnSaveSetupDlg::BtnFSelClick);
    click(ui.BtnFDel, &TScrnSaveSetupDlg::BtnFDelClick);
    click(ui.BtnFont, &TScrnSaveSetupDlg::BtnFontClick);
    click(ui.BtnBackColor, &TScrnSaveSetupDlg::BtnBackColorClick);
    click(ui.BtnPlay, &TScrnSaveSetupDlg::BtnPlayClick);
    click(ui.BtnStop, &TScrnSaveSetupDlg::BtnStopClick);
    click(ui.BtnAdd, &TScrnSaveSetupDlg::BtnAddClick);
    click(ui.BtnDel, &TScrnSaveSetupDlg::BtnDelClick);
    click(ui.BtnOK, &TScrnSaveSetupDlg::BtnOKClick);
    click(ui.BtnCancel, &TScrnSaveSetupDlg::BtnCancelClick);
    click(ui.BtnHelp, &TScrnSaveSetupDlg::BtnHelpClick);

    // A radio button's handler runs when it becomes checked, by the user or
    // by the load; a check box's on every change of its tick.
    connect(ui.RBtnFile, &QAbstractButton::toggled, this, [this](bool on) {
        if (on)
            RBtnFileClick();
    });
    connect(ui.RBtnText, &QAbstractButton::toggled, this, [this](bool on) {
        if (on)
            RBtnTextClick();
    });
    // Of the two source buttons only the checked one is a tab stop, so Tab
    // lands on the source in use.
    for (QRadioButton *radio : {ui.RBtnFile, ui.RBtnText}) {
        const auto tabStop = [radio](bool on) {
            radio->setFocusPolicy(on ? Qt::StrongFocus : Qt::ClickFocus);
        };
        tabStop(radio->isChecked());
        connect(radio, &QAbstractButton::toggled, this, tabStop);
    }
    connect(ui.CBoxSound, &QAbstractButton::toggled, this, [this] { CBoxSoundClick(); });
    connect(ui.ScrollBar1, &QScrollBar::valueChanged, this, [this] { ScrollBar1Change(); });

    // Enter and exit follow the control that has the focus within the
    // dialog: a message box or another window taking the focus for a while
    // is neither.
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget *, QWidget *now) { activeControlChanged(now); });

    for (QLineEdit *edit : {ui.EdtIntTime, ui.EdtTab, ui.EdtStep})
        edit->installEventFilter(this);
    ui.MemoText->installEventFilter(this);
    // Enter on a focused button presses it (no button is the default one).
    for (QPushButton *button : findChildren<QPushButton *>())
        button->installEventFilter(this);

    if (MPSound)
        MPSound->OnNotify = [this](NotifyValue) { MPSoundNotify(); };
}

void TScrnSaveSetupDlg::activeControlChanged(QWidget *now) {
    if (!now || now == activeControl || now->window() != this)
        return;
    QWidget *previous = activeControl;
    activeControl = now;
    if (previous)
        exitControl(previous);
    enterControl(now);
}

void TScrnSaveSetupDlg::enterControl(QWidget *control) {
    if (control == ui.EdtIntTime)
        EdtIntTimeEnter();
    else if (control == ui.EdtTab)
        EdtTabEnter();
    else if (control == ui.EdtStep)
        EdtStepEnter();
}

void TScrnSaveSetupDlg::exitControl(QWidget *control) {
    if (control == ui.EdtIntTime)
        EdtIntTimeExit();
    else if (control == ui.EdtTab)
        EdtTabExit();
    else if (control == ui.EdtStep)
        EdtStepExit();
}

bool TScrnSaveSetupDlg::eventFilter(QObject *watched, QEvent *event) {
    if (watched == ui.MemoText &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) &&
        isCtrlTab(static_cast<QKeyEvent *>(event))) {
        // Taken before any shortcut of the window can have it.
        event->accept();
        if (event->type() == QEvent::KeyPress)
            ui.MemoText->insertPlainText(QStringLiteral("\t"));
        return true;
    }
    if (event->type() == QEvent::KeyPress && !resendingKey) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (auto *button = qobject_cast<QPushButton *>(watched)) {
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            if (enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
                if (button->isEnabled())
                    button->click();
                return true;
            }
        } else if (auto *edit = qobject_cast<QLineEdit *>(watched)) {
            return keyPressOnEdit(edit, key);
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Hands a typed character to the edit's key-press handler: 0 consumes it,
// another character replaces it.
bool TScrnSaveSetupDlg::keyPressOnEdit(QWidget *edit, QKeyEvent *event) {
    QChar key;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        key = QChar(13);
    else if (!event->text().isEmpty())
        key = event->text().at(0);
    else
        return false;
    const QChar typed = key;
    if (edit == ui.EdtIntTime)
        EdtIntTimeKeyPress(key);
    else if (edit == ui.EdtTab)
        EdtTabKeyPress(key);
    else if (edit == ui.EdtStep)
        EdtStepKeyPress(key);
    if (key.isNull())
        return true;
    if (key != typed) {
        QKeyEvent replaced(QEvent::KeyPress, 0, event->modifiers(), QString(key));
        resendingKey = true;
        QCoreApplication::sendEvent(edit, &replaced);
        resendingKey = false;
        return true;
    }
    return false;
}

void TScrnSaveSetupDlg::keyPressEvent(QKeyEvent *event) {
    // Esc does not close the dialog, and Enter outside a button presses none.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (event->matches(QKeySequence::Cancel) || enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TScrnSaveSetupDlg::setVisible(bool visible) {
    // The height is set before the window is placed in the screen's centre.
    if (visible && !isVisible())
        FormShow();
    QDialog::setVisible(visible);
}

void TScrnSaveSetupDlg::FormCreate() {
    SetupLoad load = LoadSetup(paths, {sampFont.Size, sampFont.Name, sampFont.Bold});
    loaded = std::move(load.loaded);
    for (const std::u16string &message : load.errors)
        dialogs.showMessage(this, toQString(message), true);
    showSettings(load.form);
    // As the editor holds the text, so that only the user's edits differ.
    loaded.text = toU16(editorText(ui.MemoText));
}

void TScrnSaveSetupDlg::showSettings(const SetupForm &s) {
    setEditorText(ui.MemoText, toQString(s.text));
    setListEntries(ui.LBoxFile, toQStringList(s.files));
    setListEntries(ui.LBoxSound, toQStringList(s.sounds));
    ui.CBoxSound->setChecked(s.sound);

    TFont samp = sampFont;
    samp.Color = s.font.color;
    samp.Size = s.font.size;
    samp.Name = s.font.name;
    samp.Bold = s.font.bold;
    samp.Italic = s.font.italic;
    samp.Underline = s.font.underline;
    samp.StrikeOut = s.font.strikeOut;
    setSampleFont(samp);

    ui.EdtTab->setText(toQString(s.tab));
    ui.EdtStep->setText(toQString(s.step));
    // The scroll bar takes the interval within its range (its change handler
    // copies that into the edit); the edit then shows the number as read.
    ui.ScrollBar1->setValue(s.scrollPosition);
    ui.EdtIntTime->setText(toQString(s.interval));
    setSampleColor(s.backColor);
    ui.CBoxSmooth->setChecked(s.smooth);

    if (s.typedText) {
        ui.RBtnText->setChecked(true);
        ui.LblType->setText(toQString(TextSourceCaption));
        ui.MemoText->show();
        ui.BtnFSel->hide();
        ui.BtnFDel->hide();
    } else {
        ui.RBtnFile->setChecked(true);
        ui.LblType->setText(toQString(FileSourceCaption));
        ui.LBoxFile->show();
        ui.BtnFSel->show();
        ui.BtnFSel->setEnabled(true);
        ui.BtnFDel->show();
        ui.BtnFDel->setEnabled(true);
    }
}

void TScrnSaveSetupDlg::FormShow() {
    CBoxSoundClick();
}

// The lower panel lies below the client area while the sound box is
// unticked: cut off, not hidden, so its controls stay in the tab order.
void TScrnSaveSetupDlg::CBoxSoundClick() {
    int height = ui.Panel0->height();
    if (ui.CBoxSound->isChecked())
        height += ui.Panel1->height();
    setFixedSize(width(), height);
}

void TScrnSaveSetupDlg::FormDestroy() {
    if (MPSound) {
        MPSound->OnNotify = nullptr;
        MPSound.reset();
    }
    releaseOwnerWindow(osServices, hwndParent);
    hwndParent = 0;
}

void TScrnSaveSetupDlg::BtnCancelClick() {
    close();
}

void TScrnSaveSetupDlg::BtnOKClick() {
    // A click on OK takes the focus first, so a numeric edit is normalised
    // by its exit handler before anything is checked.
    if (focusWidget() != ui.BtnOK)
        ui.BtnOK->setFocus(Qt::MouseFocusReason);

    const SetupForm form = readControls();
    const auto tell = [this](const std::u16string &message, bool error) {
        dialogs.showMessage(this, toQString(message), error);
    };
    if (SaveSetup(loaded, form, savePaths, tell))
        accept();
}

SetupForm TScrnSaveSetupDlg::readControls() const {
    SetupForm s;
    s.tab = toU16(ui.EdtTab->text());
    s.step = toU16(ui.EdtStep->text());
    s.interval = toU16(ui.EdtIntTime->text());
    s.scrollPosition = ui.ScrollBar1->value();
    s.sound = ui.CBoxSound->isChecked();
    s.typedText = ui.RBtnText->isChecked();
    s.font = {sampFont.Color,  sampFont.Size,      sampFont.Name,     sampFont.Bold,
              sampFont.Italic, sampFont.Underline, sampFont.StrikeOut};
    s.backColor = sampColor;
    s.smooth = ui.CBoxSmooth->isChecked();
    s.text = toU16(editorText(ui.MemoText));
    s.files = toU16List(listEntries(ui.LBoxFile));
    s.sounds = toU16List(listEntries(ui.LBoxSound));
    return s;
}

} // namespace tavrin
