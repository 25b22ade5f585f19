// The shared font mapping and the QFont of a canvas font.
#include "QtFonts.h"
#include "QtConvert.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QStringList>

namespace tavrin {

void InstallFontSubstitutions() {
    for (const FaceSubstitution &s : faceSubstitutions()) {
        const QString face = toQString(s.face);
        QStringList list;
        for (const std::u16string &substitute : faceSubstitutes(s.face))
            list << toQString(substitute);
        QFont::removeSubstitutions(face);
        QFont::insertSubstitutions(face, list);
    }
}

QFont toQFont(const TFont &font, qreal scale) {
    QFont f(toQString(font.Name));
    f.setPixelSize(scaledFontPixelSize(font.Size, scale));
    f.setBold(font.Bold);
    f.setItalic(font.Italic);
    f.setUnderline(font.Underline);
    f.setStrikeOut(font.StrikeOut);
    // Pieces are measured alone and placed side by side: no kerning.
    f.setKerning(false);
    return f;
}

TFont defaultCanvasFont() {
    return defaultCanvasFont(
        toU16(qGuiApp ? QGuiApplication::font().family()
                      : QFontDatabase::systemFont(QFontDatabase::GeneralFont).family()));
}

} // namespace tavrin
