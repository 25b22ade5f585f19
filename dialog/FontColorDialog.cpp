// The font box with its style check boxes and colour button.
#include "FontColorDialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFontInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrin {

namespace {

// The box belongs to `parent`, which deletes it. Its tick is set before the constructor connects
// `toggled`, so the starting state triggers no sample update.
QCheckBox *styleBox(const QString &text, const char *name, bool on, QWidget *parent) {
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setChecked(on);
    return box;
}

} // namespace

FontColorDialog::FontColorDialog(const FontChoice &initial, QWidget *parent)
    : QDialog(parent), faceBox(new QFontComboBox(this)), sizeBox(new QComboBox(this)),
      boldBox(styleBox(tr("太字(&B)"), "boldBox", initial.font.bold(), this)),
      italicBox(styleBox(tr("斜体(&I)"), "italicBox", initial.font.italic(), this)),
      underlineBox(styleBox(tr("下線(&U)"), "underlineBox", initial.font.underline(), this)),
      strikeOutBox(styleBox(tr("取り消し線(&K)"), "strikeOutBox", initial.font.strikeOut(), this)),
      colorButton(new QPushButton(tr("色(&C)..."), this)), sample(new QLabel(this)),
      initialFont(initial.font) {
    setWindowTitle(tr("フォント"));

    // A face that is not installed shows as the installed face that stands
    // for it.
    faceBox->setObjectName(QStringLiteral("faceBox"));
    faceBox->setCurrentFont(QFont(QFontInfo(initial.font).family()));

    sizeBox->setObjectName(QStringLiteral("sizeBox"));
    sizeBox->setEditable(true);
    // The validator still lets the field be empty while it is being edited, so choice() has to
    // cope with a text that gives no size.
    sizeBox->setValidator(new QIntValidator(1, 999, sizeBox));
    for (int points : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        sizeBox->addItem(QString::number(points));
    // A font sized in pixels reports a point size of -1; QFontInfo then supplies the size in
    // points that the box shows.
    int points = initial.font.pointSize();
    if (points <= 0)
        points = QFontInfo(initial.font).pointSize();
    // The field is editable, so a size that is not in the list, such as 13, is shown as well.
    sizeBox->setCurrentText(QString::number(points));

    colorButton->setObjectName(QStringLiteral("colorButton"));
    connect(colorButton, &QPushButton::clicked, this, &FontColorDialog::chooseColor);

    sample->setObjectName(QStringLiteral("sample"));
    sample->setText(tr("表示サンプル AaBb"));
    sample->setAlignment(Qt::AlignCenter);
    sample->setFrameShape(QFrame::StyledPanel);
    sample->setMinimumSize(280, 72);
    // Without this the label would not paint the Window colour that updateSample() chooses as its
    // background.
    sample->setAutoFillBackground(true);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *styles = new QHBoxLayout;
    for (QCheckBox *box : {boldBox, italicBox, underlineBox, strikeOutBox})
        styles->addWidget(box);
    auto *form = new QFormLayout;
    form->addRow(tr("フォント名(&F):"), faceBox);
    form->addRow(tr("サイズ(&S):"), sizeBox);
    form->addRow(tr("スタイル:"), styles);
    form->addRow(tr("文字の色:"), colorButton);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(sample);
    layout->addWidget(buttons);

    // Connected only after the controls hold their starting values, because updateSample() reads
    // all of them through choice().
    connect(faceBox, &QFontComboBox::currentFontChanged, this, &FontColorDialog::updateSample);
    connect(sizeBox, &QComboBox::currentTextChanged, this, &FontColorDialog::updateSample);
    for (QCheckBox *box : {boldBox, italicBox, underlineBox, strikeOutBox})
        connect(box, &QCheckBox::toggled, this, &FontColorDialog::updateSample);
    // Comes last: it sets the colour, the button's swatch and the first sample, which needs every
    // control in place.
    setColor(initial.color);
}

FontChoice FontColorDialog::choice() const {
    QFont f = initialFont;
    const QString face = faceBox->currentFont().family();
    if (face != QFontInfo(initialFont).family())
        f = QFont(face);
    // An empty size field converts to 0, and the initial size is kept: in points if it has one,
    // otherwise in pixels. A font that came in pixels but has a number in the field is returned
    // sized in points.
    const int points = sizeBox->currentText().toInt();
    if (points > 0)
        f.setPointSize(points);
    else if (initialFont.pointSize() > 0)
        f.setPointSize(initialFont.pointSize());
    else
        f.setPixelSize(initialFont.pixelSize());
    f.setBold(boldBox->isChecked());
    f.setItalic(italicBox->isChecked());
    f.setUnderline(underlineBox->isChecked());
    f.setStrikeOut(strikeOutBox->isChecked());
    return FontChoice{f, color};
}

// Stores the colour, repaints the swatch on the button and refreshes the sample. The colour is
// taken unchecked; chooseColor() filters out the invalid one.
void FontColorDialog::setColor(const QColor &c) {
    color = c;
    QPixmap swatch(24, 12);
    swatch.fill(color);
    colorButton->setIcon(QIcon(swatch));
    updateSample();
}

void FontColorDialog::updateSample() {
    // The limit applies to this copy only: at 72 points the sample is drawn at 48, while choice()
    // still returns 72.
    QFont f = choice().font;
    if (f.pointSize() > 48)
        f.setPointSize(48);
    sample->setFont(f);
    // The sample stands on black or white, whichever shows its colour.
    QPalette pal = sample->palette();
    pal.setColor(QPalette::WindowText, color);
    // Lightness runs from 0 to 255: a grey of 200 is shown on black, one of 100 on white, and
    // exactly 128 on white.
    pal.setColor(QPalette::Window, color.lightness() > 128 ? Qt::black : Qt::white);
    sample->setPalette(pal);
}

void FontColorDialog::chooseColor() {
    // Cancel yields an invalid colour, which leaves the present colour and sample as they are.
    const QColor c = QColorDialog::getColor(color, this, tr("文字の色"));
    if (c.isValid())
        setColor(c);
}

std::optional<FontChoice> FontColorDialog::getFont(QWidget *parent, const FontChoice &initial) {
    // The box lives on the stack and exec() only hides it on closing, so its controls can still be
    // read for the result.
    FontColorDialog box(initial, parent);
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    return box.choice();
}

} // namespace tavrin
