// The settings dialog's form, its load from the four settings files, the
// height that follows the sound check box, and OK's check and save.
#include "ScrnSaveSetupDlg.h"

#include "Colors.h"
#include "FileReplace.h"
#include "FormStyle.h"
#include "IniFile.h"
#include "ListFile.h"
#include "OwnerWindow.h"
#include "SettingsError.h"
#include "ui_TScrnSaveSetupDlg.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTextDocument>

namespace tavrin {

namespace {

const QString TextSourceCaption = QStringLiteral("テキスト");
const QString FileSourceCaption = QStringLiteral("ファイル");

// Told with the error of a list file that could not be read.
const QString KeptNote = QStringLiteral(
    "このファイルは読み込めなかったため、OK を押しても書き換えずにそのまま残します。");

// Told before OK replaces an edited list file that the dialog could not show
// whole: what of the file's content will be gone.
QString replacedNote(const QString &path, unsigned losses) {
    QStringList what;
    if (losses & LossNul)
        what << QStringLiteral("NUL 文字とそれより後ろの内容");
    if (losses & LossUndecodable)
        what << QStringLiteral("文字として読めなかったバイト");
    if (losses & LossLoneSurrogate)
        what << QStringLiteral("対になっていないサロゲート");
    return path + QStringLiteral("\nこのファイルの次の内容は画面に表示できませんでした: ") +
           what.join(QStringLiteral("、")) +
           QStringLiteral("。\n内容が編集されたため、表示されている内容でファイルを置き換えます。");
}

// Losses that the user is told of before a save; empty lines of a list are
// dropped without a word.
constexpr unsigned kToldLosses = LossNul | LossUndecodable | LossLoneSurrogate;

const SettingKey &key(SettingId id) {
    return settingKey(id);
}

// The form's sample font: white bold "ＭＳ Ｐ明朝" of 14 points.
TFont formSampleFont() {
    TFont f;
    f.Name = QStringLiteral("ＭＳ Ｐ明朝");
    f.Size = 14;
    f.Color = clWhite;
    f.Bold = true;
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

} // namespace

TScrnSaveSetupDlg::TScrnSaveSetupDlg(QWidget *parent, DialogServices &dialogs,
                                     OsServices &osServices, std::unique_ptr<MediaPlayer> player,
                                     const SettingsLocation &location)
    : QDialog(parent), MPSound(player ? std::move(player) : makeMediaPlayer()), dialogs(dialogs),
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

void TScrnSaveSetupDlg::reportUnreadable(const QString &message) {
    dialogs.showMessage(this, message + QStringLiteral("\n") + KeptNote, true);
}

// A list file that exists but cannot be read is reported and kept out of the
// next save; the other files are still loaded, so that OK writes back only
// what was read.
void TScrnSaveSetupDlg::loadList(ListState &state, const QString &path, bool entries) {
    if (!FileExists(path))
        return;
    try {
        const LoadedListFile loaded = entries ? LoadListFile(path) : LoadTextFile(path);
        state.existed = true;
        state.losses = loaded.losses;
        if (entries) {
            QListWidget *list = &state == &soundList ? ui.LBoxSound : ui.LBoxFile;
            setListEntries(list, loaded.entries);
            state.entries = loaded.entries;
        } else {
            setEditorText(ui.MemoText, loaded.text);
            // As the editor holds it, so that only the user's edits differ.
            state.text = editorText(ui.MemoText);
        }
    } catch (const SettingsError &e) {
        state.kept = true;
        reportUnreadable(e.message());
    }
}

void TScrnSaveSetupDlg::FormCreate() {
    loadList(textList, paths.textList, false);
    loadList(fileList, paths.fileList, true);
    loadList(soundList, paths.soundList, true);

    const TIniFile ini(paths.settingsFile);

    if (ini.ReadFlag(key(SettingId::SW))) {
        ui.CBoxSound->setChecked(true);
        if (FileExists(paths.soundList)) {
            if (!soundList.kept)
                loadList(soundList, paths.soundList, true);
        } else {
            ui.CBoxSound->setChecked(false);
        }
    } else {
        ui.CBoxSound->setChecked(false);
    }

    const qint32 type = ini.ReadInteger(key(SettingId::Type));

    // Each style is set exactly from its flag; the form's sample is bold, so
    // a missing "Bold" keeps it bold.
    TFont samp = sampFont;
    samp.Color = ini.ReadInteger(key(SettingId::Color));
    samp.Size = ini.ReadInteger(key(SettingId::Size), samp.Size);
    samp.Name = ini.ReadString(key(SettingId::Name), samp.Name);
    samp.Bold = ini.ReadInteger(key(SettingId::Bold), samp.Bold ? 1 : 0) == 1;
    samp.Italic = ini.ReadInteger(key(SettingId::Italic), samp.Italic ? 1 : 0) == 1;
    const qint32 underline = ini.ReadInteger(key(SettingId::UnderLine));
    samp.Underline = underline == 1;
    samp.StrikeOut = ini.ReadInteger(key(SettingId::StrikeOut), underline) == 1;
    setSampleFont(samp);

    ui.EdtTab->setText(QString::number(ini.ReadInteger(key(SettingId::Tab))));
    ui.EdtStep->setText(QString::number(ini.ReadInteger(key(SettingId::Step))));
    // The scroll bar takes the interval within its range (its change handler
    // copies that into the edit); the edit then shows the number as read.
    const qint32 interval = ini.ReadInteger(key(SettingId::Interval));
    ui.ScrollBar1->setValue(interval);
    ui.EdtIntTime->setText(QString::number(interval));
    setSampleColor(ini.ReadInteger(key(SettingId::BackColor), sampColor));
    ui.CBoxSmooth->setChecked(ini.ReadFlag(key(SettingId::Smooth)));

    if (type == 1) {
        ui.RBtnText->setChecked(true);
        ui.LblType->setText(TextSourceCaption);
        ui.MemoText->show();
        ui.BtnFSel->hide();
        ui.BtnFDel->hide();
    } else {
        ui.RBtnFile->setChecked(true);
        ui.LblType->setText(FileSourceCaption);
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

    for (int i = 0; i < ui.LBoxFile->count(); ++i) {
        const QString entry = ui.LBoxFile->item(i)->text();
        if (!FileExists(entry)) {
            dialogs.showMessage(this, QStringLiteral("File is not exists! ") + entry, false);
            return;
        }
    }
    if (saveAll())
        accept();
}

// Whether OK writes a list file, and the note to give first when it replaces
// content the dialog could not show. A file that could not be read is kept,
// and so is one whose text or entries the user did not change.
bool TScrnSaveSetupDlg::shouldWrite(const ListState &state, const QString &path, bool edited,
                                    QStringList &notes) const {
    if (state.kept)
        return false;
    // A list nobody edited keeps its bytes, whatever encoding or line breaks
    // it was written with.
    if (!state.existed || !FileExists(path))
        return true;
    if (!edited)
        return false;
    if (state.losses & kToldLosses)
        notes << replacedNote(path, state.losses & kToldLosses);
    return true;
}

// Prepares the three list files and the settings file (its keys in their
// fixed order), then replaces them together: a failure names the file and
// the reason, and leaves every file as it was.
bool TScrnSaveSetupDlg::saveAll() {
    // The numbers are converted before anything is written, so a text that
    // is none leaves every file as it was.
    struct Number {
        SettingId id;
        QLineEdit *edit;
        qint32 value;
    };
    Number numbers[] = {{SettingId::Tab, ui.EdtTab, 0},
                        {SettingId::Step, ui.EdtStep, 0},
                        {SettingId::Interval, ui.EdtIntTime, 0}};
    for (Number &n : numbers) {
        if (!StrToIntChecked(n.edit->text(), n.value)) {
            dialogs.showMessage(
                this, QStringLiteral("'%1' is not a valid integer value").arg(n.edit->text()),
                true);
            return false;
        }
    }
    const auto number = [&numbers](SettingId id) {
        for (const Number &n : numbers)
            if (n.id == id)
                return n.value;
        return 0;
    };
    const auto flag = [](bool on) { return on ? 1 : 0; };
    const auto valueOf = [&](SettingId id) -> QString {
        switch (id) {
        case SettingId::SW:
            return QString::number(flag(ui.CBoxSound->isChecked()));
        case SettingId::Type:
            return QString::number(flag(ui.RBtnText->isChecked()));
        case SettingId::Color:
            return QString::number(sampFont.Color);
        case SettingId::Size:
            return QString::number(sampFont.Size);
        case SettingId::Name:
            return sampFont.Name;
        case SettingId::Bold:
            return QString::number(flag(sampFont.Bold));
        case SettingId::Italic:
            return QString::number(flag(sampFont.Italic));
        case SettingId::UnderLine:
            return QString::number(flag(sampFont.Underline));
        case SettingId::StrikeOut:
            return QString::number(flag(sampFont.StrikeOut));
        case SettingId::Tab:
        case SettingId::Step:
        case SettingId::Interval:
            return QString::number(number(id));
        case SettingId::BackColor:
            return QString::number(sampColor);
        case SettingId::Smooth:
            return QString::number(flag(ui.CBoxSmooth->isChecked()));
        }
        return QString();
    };

    try {
        CreateSettingsFolder(savePaths);
        std::vector<PendingFile> files;
        QStringList notes;
        const QString text = editorText(ui.MemoText);
        if (shouldWrite(textList, savePaths.textList, text != textList.text, notes))
            files.push_back({savePaths.textList, EncodeListFileBytes(text)});
        const QStringList fileEntries = listEntries(ui.LBoxFile);
        if (shouldWrite(fileList, savePaths.fileList, fileEntries != fileList.entries, notes))
            files.push_back({savePaths.fileList, ListFileBytes(fileEntries)});
        const QStringList soundEntries = listEntries(ui.LBoxSound);
        if (shouldWrite(soundList, savePaths.soundList, soundEntries != soundList.entries, notes))
            files.push_back({savePaths.soundList, ListFileBytes(soundEntries)});

        IniDocument ini = ReadIniForWriting(savePaths.settingsFile);
        for (const SettingKey &k : SettingKeys) {
            if (!ini.setValue(k, valueOf(k.id)))
                throw SettingsError(savePaths.settingsFile,
                                    QStringLiteral("a value cannot hold a line break"));
        }
        files.push_back({savePaths.settingsFile, ini.bytes()});

        for (const QString &note : notes)
            dialogs.showMessage(this, note, false);
        ReplaceFiles(files);
    } catch (const SettingsError &e) {
        dialogs.showMessage(this, e.message(), true);
        return false;
    }
    return true;
}

} // namespace tavrin
