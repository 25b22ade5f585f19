// The real message, file, font and colour boxes of the settings dialog:
// Qt's own dialogs.
#include "DialogServices.h"
#include "FontColorDialog.h"

#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>

namespace tavrin {

namespace {

// On Windows "*.*" matches every file; Qt takes it literally and would hide
// files without an extension, so the box gets "*" in its place.
QString toQtFilter(const QString &filter) {
    QString f = filter;
    return f.replace(QStringLiteral("(*.*)"), QStringLiteral("(*)"));
}

// Finds the caller's own spelling by converting each filter and comparing: "All files (*)" from
// the box becomes "All files (*.*)" again. Turning "(*)" back directly would alter a filter that
// was written that way. The first match wins, and a filter that matches none is returned as it is.
QString fromQtFilter(const QString &qtFilter, const QStringList &filters) {
    for (const QString &f : filters)
        if (toQtFilter(f) == qtFilter)
            return f;
    return qtFilter;
}

class QtDialogServices : public DialogServices {
public:
    void showMessage(QWidget *parent, const QString &text, bool error) override {
        QMessageBox box(error ? QMessageBox::Critical : QMessageBox::NoIcon,
                        QGuiApplication::applicationDisplayName(), text, QMessageBox::Ok, parent);
        box.exec();
    }

    std::optional<QString> openFile(QWidget *parent, OpenFileRequest &request) override {
        // QFileDialog never changes the process's current folder.
        QStringList qtFilters;
        for (const QString &f : request.filters)
            qtFilters << toQtFilter(f);
        // Qt expects the filters in one string, separated by ";;".
        QFileDialog box(parent, request.title, request.directory,
                        qtFilters.join(QStringLiteral(";;")));
        box.setFileMode(QFileDialog::ExistingFile);
        box.setAcceptMode(QFileDialog::AcceptOpen);
        // The box knows the filters only in their converted form, so the selected one has to be
        // converted the same way to be found.
        if (!request.selectedFilter.isEmpty())
            box.selectNameFilter(toQtFilter(request.selectedFilter));
        if (!request.fileName.isEmpty())
            box.selectFile(request.fileName);
        // The check for an empty selection guards the first() call below.
        const bool ok = box.exec() == QDialog::Accepted && !box.selectedFiles().isEmpty();
        // Written back before the result is looked at, so the folder and filter the user moved to
        // are kept after Cancel too.
        request.directory = box.directory().absolutePath();
        request.selectedFilter = fromQtFilter(box.selectedNameFilter(), request.filters);
        if (!ok)
            return std::nullopt;
        // The path is returned absolute and with the platform's separators, so it does not depend
        // on the current folder.
        return QDir::toNativeSeparators(QFileInfo(box.selectedFiles().first()).absoluteFilePath());
    }

    std::optional<FontChoice> chooseFont(QWidget *parent, const FontChoice &initial) override {
        return FontColorDialog::getFont(parent, initial);
    }

    std::optional<QColor> chooseColor(QWidget *parent, const QColor &initial) override {
        const QColor color = QColorDialog::getColor(initial, parent);
        // An invalid colour is how Qt reports Cancel.
        if (!color.isValid())
            return std::nullopt;
        return color;
    }
};

} // namespace

// One object, made on the first call and shared by all callers; it holds no state, so nothing
// carries over between boxes.
DialogServices &qtDialogServices() {
    static QtDialogServices services;
    return services;
}

} // namespace tavrin
