// The modal helpers of the settings dialog (message, file, font and colour
// boxes) behind one small interface, so that a test answers them in advance
// and a dialog test never blocks.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace tavrin {

struct OpenFileRequest {
    QString title;
    QStringList filters;    // e.g. "Text files (*.txt)", "All files (*.*)"
    QString selectedFilter; // in/out: the filter in use
    QString directory;      // in/out: the folder shown
    QString fileName;       // the name offered in the box: the file last chosen
};

// A font as the font box edits it: face, size, styles and colour.
struct FontChoice {
    QFont font;
    QColor color;
};

class DialogServices {
public:
    virtual ~DialogServices() = default;
    // A message box with an OK button, captioned with the application's
    // title: a plain one without an icon, or with `error` the error box that
    // reports a failure of the platform (a file, the player).
    virtual void showMessage(QWidget *parent, const QString &text, bool error) = 0;
    // The file-open box for existing files; nullopt on Cancel. Updates the
    // request's directory and selectedFilter to what the user left them at.
    virtual std::optional<QString> openFile(QWidget *parent, OpenFileRequest &request) = 0;
    // The font box with effects and colour; nullopt on Cancel.
    virtual std::optional<FontChoice> chooseFont(QWidget *parent, const FontChoice &initial) = 0;
    // The colour box; nullopt on Cancel.
    virtual std::optional<QColor> chooseColor(QWidget *parent, const QColor &initial) = 0;
};

// The real boxes (Qt's own dialogs).
DialogServices &qtDialogServices();

} // namespace tavrin
