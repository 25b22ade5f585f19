// The font box of the settings dialog: face, size in points, the four styles
// and the colour of the sample text in one box. Qt's own font box has no
// colour and offers only the styles a font file brings (the installed
// Japanese faces bring none), so the styles here are plain check boxes that
// the renderer synthesises.
#pragma once

#include "DialogServices.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QLabel;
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
    void updateSample();

    QFontComboBox *faceBox;
    QComboBox *sizeBox;
    QCheckBox *boldBox;
    QCheckBox *italicBox;
    QCheckBox *underlineBox;
    QCheckBox *strikeOutBox;
    QPushButton *colorButton;
    QLabel *sample;
    QFont initialFont;
    QColor color;
};

} // namespace tavrin
