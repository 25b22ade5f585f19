// The shared font mapping and the QFont of a canvas font.
#include "QtFonts.h"
#include "QtConvert.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QStringList>

namespace tavrin {

namespace {

struct FaceSubstitution {
    const char16_t *face;
    const char16_t *ipa;
};

// Proportional faces go to the proportional IPA fonts, fixed-pitch ones to
// the fixed-pitch IPA fonts; the other common Japanese faces to the nearest.
constexpr FaceSubstitution substitutions[] = {
    {u"ＭＳ Ｐ明朝", u"IPAPMincho"},      {u"MS PMincho", u"IPAPMincho"},
    {u"ＭＳ Ｐゴシック", u"IPAPGothic"},  {u"MS PGothic", u"IPAPGothic"},
    {u"ＭＳ 明朝", u"IPAMincho"},         {u"MS Mincho", u"IPAMincho"},
    {u"ＭＳ ゴシック", u"IPAGothic"},     {u"MS Gothic", u"IPAGothic"},
    {u"ＭＳ Ｐ ゴシック", u"IPAPGothic"}, {u"ＭＳ Ｐ 明朝", u"IPAPMincho"},
    {u"MS UI Gothic", u"IPAPGothic"},     {u"メイリオ", u"IPAPGothic"},
    {u"Meiryo", u"IPAPGothic"},           {u"Meiryo UI", u"IPAPGothic"},
    {u"游ゴシック", u"IPAPGothic"},       {u"Yu Gothic", u"IPAPGothic"},
    {u"Yu Gothic UI", u"IPAPGothic"},     {u"游明朝", u"IPAPMincho"},
    {u"Yu Mincho", u"IPAPMincho"},        {u"ＭＳ ＵＩ ゴシック", u"IPAPGothic"},
};

} // namespace

void InstallFontSubstitutions() {
    for (const FaceSubstitution &s : substitutions) {
        const QString face = QString::fromUtf16(s.face);
        const QString ipa = QString::fromUtf16(s.ipa);
        // The Gothic faces fall back to each other, then to the Mincho ones.
        QStringList list{ipa};
        for (const char16_t *other : {u"IPAPGothic", u"IPAGothic", u"IPAPMincho", u"IPAMincho"}) {
            const QString o = QString::fromUtf16(other);
            if (o != ipa)
                list << o;
        }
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
