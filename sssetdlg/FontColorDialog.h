// The font box of the settings dialog: Qt's font chooser (face, size, style,
// underline, strike-out) with a colour button added, since Qt's own has no
// colour, so that one box edits the whole look of the text.
#pragma once

#include "DialogServices.h"

#include <QDialog>

class QFontDialog;
class QPushButton;

namespace tavrin {

class FontColorDialog : public QDialog {
    Q_OBJECT
public:
    explicit FontColorDialog(const FontChoice &initial, QWidget *parent = nullptr);

    FontChoice choice() const;
    void setColor(const QColor &color);

    // Shows the box modally; nullopt on Cancel.
    static std::optional<FontChoice> getFont(QWidget *parent, const FontChoice &initial);

private:
    void chooseColor();

    QFontDialog *fontBox;
    QPushButton *colorButton;
    QColor color;
};

} // namespace tavrin
