// The editors of the settings dialog: text source, font and background,
// the numeric fields, the sound list with its test player, and Help.
// None of them writes a file; OK saves what they leave in the controls.
#include "ScrnSaveSetupDlg.h"

#include "EditorRules.h"
#include "HelpAddress.h"
#include "QtColors.h"
#include "QtConvert.h"
#include "QtFonts.h"
#include "RegularFile.h"
#include "SetupForm.h"
#include "ui_TScrnSaveSetupDlg.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>
#include <cmath>

namespace tavrin {

namespace {

const QString HelpResource = QStringLiteral(":/help/tavrin000.htm");

// The one file-open box serves both lists and keeps the folder, the name of
// the file and the position of the filter last chosen in it, whichever list
// it was used for.
// It lives as the dialog's child `OpenDialog1`, created on first use.
class OpenDialogState : public QObject {
public:
    explicit OpenDialogState(QObject *parent) : QObject(parent) {
        setObjectName(QStringLiteral("OpenDialog1"));
    }

    std::optional<QString> execute(DialogServices &dialogs, QWidget *parent,
                                   const QStringList &filters) {
        OpenFileRequest request;
        request.filters = filters;
        request.selectedFilter = filters.value(qMin(filterIndex, int(filters.size()) - 1));
        request.directory = directory;
        request.fileName = fileName;
        auto chosen = dialogs.openFile(parent, request);
        if (!request.directory.isEmpty())
            directory = request.directory;
        if (const qsizetype i = filters.indexOf(request.selectedFilter); i >= 0)
            filterIndex = int(i);
        if (chosen) {
            directory = QFileInfo(*chosen).absolutePath();
            fileName = QFileInfo(*chosen).fileName();
            return QFileInfo(*chosen).absoluteFilePath();
        }
        return std::nullopt;
    }

private:
    QString directory;
    QString fileName;
    int filterIndex = 0;
};

// The filters' descriptions: Qt's box reads the patterns from them.
template <std::size_t N> QStringList filterNames(const FileFilter (&filters)[N]) {
    QStringList names;
    for (const FileFilter &f : filters)
        names << toQString(f.description);
    return names;
}
const QStringList TextFilterNames = filterNames(TextFileFilters);
const QStringList SoundFilterNames = filterNames(SoundFileFilters);

OpenDialogState &openDialog(QObject *dialog) {
    if (auto *state = dialog->findChild<OpenDialogState *>(QStringLiteral("OpenDialog1"),
                                                           Qt::FindDirectChildrenOnly))
        return *state;
    return *new OpenDialogState(dialog);
}

// The selected entry of a single-selection list; -1 when none is.
int selectedRow(const QListWidget *list) {
    const QList<QListWidgetItem *> items = list->selectedItems();
    return items.isEmpty() ? -1 : list->row(items.first());
}

void deleteSelected(QListWidget *list) {
    const int row = selectedRow(list);
    if (row < 0)
        return;
    delete list->takeItem(row);
    // Nothing stays selected, so a second click cannot take another entry.
    list->clearSelection();
    list->setCurrentItem(nullptr, QItemSelectionModel::NoUpdate);
}

void setNumber(QLineEdit *edit, qint32 n) {
    edit->setText(QString::number(n));
}

QFont fontForBox(const TFont &font) {
    QFont f(toQString(font.Name));
    if (font.Size > 0)
        f.setPointSize(font.Size);
    else
        f.setPixelSize(fontPixelSize(font.Size));
    f.setBold(font.Bold);
    f.setItalic(font.Italic);
    f.setUnderline(font.Underline);
    f.setStrikeOut(font.StrikeOut);
    return f;
}

// The sample font after the font box: the face keeps its stored name while
// the box still shows the installed font that name stands for.
TFont fontFromBox(const FontChoice &choice, const TFont &before) {
    TFont f = before;
    const QString family = choice.font.family();
    if (family != toQString(before.Name) && family != QFontInfo(fontForBox(before)).family())
        f.Name = toU16(family);
    if (choice.font.pointSize() > 0)
        f.Size = choice.font.pointSize();
    else
        f.Size = qint32(std::lround(choice.font.pixelSize() * 72.0 / FontPixelsPerInch));
    f.Color = winFromColor(choice.color);
    f.Bold = choice.font.bold();
    f.Italic = choice.font.italic();
    f.Underline = choice.font.underline();
    f.StrikeOut = choice.font.strikeOut();
    return f;
}

// The help page shipped with tavrin, written from the program's resources
// into the user's cache folder so that a browser can open it. The page goes
// into a new file of its own that is then renamed over the page's name
// (QSaveFile), so a reader never sees half a page. A symbolic link found in
// the page's or the folder's place is refused, never written through.
struct HelpPage {
    QString path;  // where the page is (or would be)
    QString error; // why it could not be written; empty on success
};

HelpPage shippedHelpPage() {
    QFile source(HelpResource);
    if (!source.open(QIODevice::ReadOnly))
        return {{}, QStringLiteral("ヘルプのページが組み込まれていません")};
    const QByteArray page = source.readAll();
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (cache.isEmpty())
        return {{}, QStringLiteral("キャッシュのフォルダがありません")};
    const QString dir = cache + QStringLiteral("/help");
    const QString path = dir + QStringLiteral("/tavrin000.htm");
    if (QFileInfo(dir).isSymLink() || QFileInfo(path).isSymLink())
        return {path, QStringLiteral("シンボリックリンクには書き込みません：%1")
                          .arg(QDir::toNativeSeparators(path))};
    if (!QDir().mkpath(dir))
        return {path,
                QStringLiteral("フォルダを作れません：%1").arg(QDir::toNativeSeparators(dir))};
    const auto cannotWrite = [&path](const QString &reason) {
        return HelpPage{path, QStringLiteral("ページを書き込めません：%1（%2）")
                                  .arg(QDir::toNativeSeparators(path), reason)};
    };
    // A FIFO, a device or a folder at the page's path is refused without
    // waiting on it; only a plain file there is read and then replaced.
    const RegularFileRead existing = ReadRegularFile(toPath(path));
    if (existing.status == RegularFileRead::NotRegular)
        return cannotWrite(QString::fromLocal8Bit(existing.reason));
    if (existing.status == RegularFileRead::Read && QByteArrayView(existing.bytes) == page)
        return {path, {}};
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(page) != page.size() || !out.commit())
        return cannotWrite(out.errorString());
    return {path, {}};
}

} // namespace

// Text source.

void TScrnSaveSetupDlg::RBtnFileClick() {
    if (!ui.RBtnFile->isChecked())
        return;
    ui.LblType->setText(toQString(FileSourceCaption));
    ui.LBoxFile->show();
    ui.MemoText->hide();
    for (QPushButton *button : {ui.BtnFSel, ui.BtnFDel}) {
        button->show();
        button->setEnabled(true);
    }
}

void TScrnSaveSetupDlg::RBtnTextClick() {
    if (!ui.RBtnText->isChecked())
        return;
    ui.LblType->setText(toQString(TextSourceCaption));
    ui.MemoText->show();
    ui.LBoxFile->hide();
    ui.BtnFSel->hide();
    ui.BtnFDel->hide();
}

// Text files.

void TScrnSaveSetupDlg::BtnFSelClick() {
    if (auto path = openDialog(this).execute(dialogs, this, TextFilterNames))
        ui.LBoxFile->addItem(*path);
}

void TScrnSaveSetupDlg::BtnFDelClick() {
    deleteSelected(ui.LBoxFile);
}

// Font and background.

void TScrnSaveSetupDlg::BtnFontClick() {
    const FontChoice initial{fontForBox(sampleFont()), colorFromWin(sampleFont().Color)};
    if (auto chosen = dialogs.chooseFont(this, initial))
        setSampleFont(fontFromBox(*chosen, sampleFont()));
}

void TScrnSaveSetupDlg::BtnBackColorClick() {
    if (auto chosen = dialogs.chooseColor(this, colorFromWin(sampleColor())))
        setSampleColor(winFromColor(*chosen));
}

// The numeric fields.

void TScrnSaveSetupDlg::ScrollBar1Change() {
    setNumber(ui.EdtIntTime, ui.ScrollBar1->value());
}

void TScrnSaveSetupDlg::EdtIntTimeEnter() {
    iTmpValue = numberOnEntry(toU16(ui.EdtIntTime->text()),
                              {ui.ScrollBar1->minimum(), ui.ScrollBar1->maximum()});
}

void TScrnSaveSetupDlg::EdtIntTimeExit() {
    const qint32 n = numberOnExit(toU16(ui.EdtIntTime->text()), iTmpValue,
                                  {ui.ScrollBar1->minimum(), ui.ScrollBar1->maximum()});
    ui.ScrollBar1->setValue(n);
    setNumber(ui.EdtIntTime, n);
}

void TScrnSaveSetupDlg::EdtIntTimeKeyPress(QChar &key) {
    if (key == QChar(13)) {
        ui.BtnOK->setFocus(Qt::OtherFocusReason);
        key = QChar(0);
    }
}

void TScrnSaveSetupDlg::EdtTabEnter() {
    iTmpValue = numberOnEntry(toU16(ui.EdtTab->text()), TabBounds);
}

void TScrnSaveSetupDlg::EdtTabExit() {
    setNumber(ui.EdtTab, numberOnExit(toU16(ui.EdtTab->text()), iTmpValue, TabBounds));
}

// Enter moves on to OK; the key still goes on to the edit.
void TScrnSaveSetupDlg::EdtTabKeyPress(QChar &key) {
    if (key == QChar(13))
        ui.BtnOK->setFocus(Qt::OtherFocusReason);
}

void TScrnSaveSetupDlg::EdtStepEnter() {
    iTmpValue = numberOnEntry(toU16(ui.EdtStep->text()), StepBounds);
}

void TScrnSaveSetupDlg::EdtStepExit() {
    setNumber(ui.EdtStep, numberOnExit(toU16(ui.EdtStep->text()), iTmpValue, StepBounds));
}

void TScrnSaveSetupDlg::EdtStepKeyPress(QChar &key) {
    if (key == QChar(13))
        ui.BtnOK->setFocus(Qt::OtherFocusReason);
}

// The sound list.

void TScrnSaveSetupDlg::BtnAddClick() {
    auto path = openDialog(this).execute(dialogs, this, SoundFilterNames);
    if (path && isSoundFile(toU16(*path)))
        ui.LBoxSound->addItem(*path);
}

void TScrnSaveSetupDlg::BtnDelClick() {
    deleteSelected(ui.LBoxSound);
}

void TScrnSaveSetupDlg::BtnPlayClick() {
    const int row = selectedRow(ui.LBoxSound);
    if (row < 0 || !MPSound)
        return;
    const QString path = ui.LBoxSound->item(row)->text();
    if (!FileExists(toPath(path))) {
        dialogs.showMessage(this, toQString(NoFileMessage), false);
        return;
    }
    MPSound->setFileName(toPath(path));
    MPSound->setDeviceType(dtAutoSelect);
    try {
        MPSound->Open();
    } catch (const MediaError &e) {
        dialogs.showMessage(this, toQString(e.message()), true);
        return;
    }
    try {
        MPSound->Play();
    } catch (const MediaError &) {
        // Not reported: the Stop button is enabled all the same.
    }
    ui.BtnStop->setEnabled(true);
}

void TScrnSaveSetupDlg::BtnStopClick() {
    if (!MPSound || MPSound->Mode() != mpPlaying)
        return;
    try {
        MPSound->Stop();
    } catch (const MediaError &e) {
        dialogs.showMessage(this, toQString(e.message()), true);
        return;
    }
    ui.BtnStop->setEnabled(false);
}

void TScrnSaveSetupDlg::MPSoundNotify() {
    if (!MPSound)
        return;
    if (MPSound->Mode() == mpStopped)
        ui.BtnStop->setEnabled(false);
}

// Help: the author's web page when the build names its host, otherwise the
// page shipped with tavrin.

void TScrnSaveSetupDlg::BtnHelpClick() {
    const QString host = QString::fromUtf8(TAVRIN_HELP_HOST);
    HelpPage local;
    if (host.isEmpty()) {
        local = shippedHelpPage();
        if (!local.error.isEmpty()) {
            dialogs.showMessage(
                this, toQString(HelpFailedMessage) + QLatin1Char('\n') + local.error, false);
            return;
        }
    }
    const QString address = helpAddress(host, local.path);
    if (!osServices.openDocument(toU16(address))) {
        // Nothing on this system opens web pages: the error first, then why
        // and where the page is.
        const QString where = host.isEmpty() ? QDir::toNativeSeparators(local.path) : address;
        dialogs.showMessage(this,
                            toQString(HelpFailedMessage) + QLatin1Char('\n') +
                                QStringLiteral("ヘルプのページを開くプログラムが見つかりません。"
                                               "ページはここにあります：\n%1")
                                    .arg(where),
                            false);
    }
}

} // namespace tavrin
