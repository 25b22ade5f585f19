// The font box with its colour button.
#include "FontColorDialog.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrin {

// Embeds a QFontDialog as an ordinary child widget above a colour button and its own OK and Cancel
// buttons. The font lives in the embedded box and the colour in the color member; choice joins the
// two, and getFont runs the dialog and returns that result.
FontColorDialog::FontColorDialog(const FontChoice &initial, QWidget *parent)
    : QDialog(parent), fontBox(new QFontDialog(initial.font, this)),
      colorButton(new QPushButton(tr("色(&C)..."), this))
{
    setWindowTitle(tr("フォント"));
    // The outer button box ends the dialog, so the inner one shows no buttons. A native font
    // dialog could not be placed in this layout.
    fontBox->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    // Replaces the dialog's window flag, without which it would be a separate top-level window.
    fontBox->setWindowFlags(Qt::Widget);
    fontBox->setObjectName(QStringLiteral("fontBox"));
    colorButton->setObjectName(QStringLiteral("colorButton"));
    connect(colorButton, &QPushButton::clicked, this, &FontColorDialog::chooseColor);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *colorRow = new QHBoxLayout;
    colorRow->addWidget(new QLabel(tr("文字の色:"), this));
    colorRow->addWidget(colorButton);
    colorRow->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(fontBox);
    layout->addLayout(colorRow);
    layout->addWidget(buttons);

    // Goes through setColor so that the button's swatch matches the colour from the start.
    setColor(initial.color);
}

FontChoice FontColorDialog::choice() const
{
    return FontChoice{fontBox->currentFont(), color};
}

void FontColorDialog::setColor(const QColor &c)
{
    color = c;
    QPixmap swatch(24, 12);
    swatch.fill(color);
    colorButton->setIcon(QIcon(swatch));
}

void FontColorDialog::chooseColor()
{
    const QColor c = QColorDialog::getColor(color, this, tr("文字の色"));
    // Cancelling the colour box gives an invalid colour, and the old one is kept.
    if (c.isValid())
        setColor(c);
}

std::optional<FontChoice> FontColorDialog::getFont(QWidget *parent, const FontChoice &initial)
{
    FontColorDialog box(initial, parent);
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    return box.choice();
}

} // namespace tavrin
