// Point sizes as pixels, the Japanese face substitutions and the default
// canvas font.
#include "Fonts.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tavrin {

namespace {

// The first matching row wins. Full-width and ASCII spellings of a face need rows of their own,
// since sameFace folds only A to Z.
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

bool sameFace(std::u16string_view a, std::u16string_view b) {
    auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; };
    // The four-iterator form also compares lengths, so "Meiryo" does not match "Meiryo UI".
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](char16_t x, char16_t y) { return fold(x) == fold(y); });
}

} // namespace

int fontPixelSize(std::int32_t points) {
    // 64 bits hold both the product and the negation of the lowest 32-bit value.
    std::int64_t pixels;
    // Adding 36, half of 72, rounds to the nearest pixel: 8 points are 10.67 and give 11, 10
    // points are 13.33 and give 13.
    if (points > 0)
        pixels = (std::int64_t(points) * FontPixelsPerInch + 36) / 72;
    else if (points < 0)
        pixels = -std::int64_t(points);
    else
        pixels = (8 * FontPixelsPerInch + 36) / 72;
    return int(std::clamp<std::int64_t>(pixels, 1, 2048));
}

int scaledFontPixelSize(std::int32_t points, double scale) {
    // Scales the pixel size already rounded, not the points: 8 points at 1.5 are 11 * 1.5 = 16.5,
    // so 17, where 10.67 * 1.5 would give 16.
    const double scaled = fontPixelSize(points) * (scale > 0 ? scale : 1.0);
    return std::max(1, int(std::lround(scaled)));
}

std::span<const FaceSubstitution> faceSubstitutions() {
    return substitutions;
}

std::vector<std::u16string> faceSubstitutes(std::u16string_view face) {
    for (const FaceSubstitution &s : substitutions) {
        if (!sameFace(s.face, face))
            continue;
        std::vector<std::u16string> list{std::u16string(s.ipa)};
        // The order here is the fallback order; the nearest face is skipped as it already leads.
        // MS Mincho gives IPAMincho, IPAPGothic, IPAGothic, IPAPMincho.
        for (std::u16string_view other : {u"IPAPGothic", u"IPAGothic", u"IPAPMincho", u"IPAMincho"})
            if (other != s.ipa)
                list.emplace_back(other);
        return list;
    }
    return {};
}

TFont defaultCanvasFont(std::u16string face) {
    TFont f;
    f.Name = std::move(face);
    f.Size = 8;
    f.Color = clWindowText;
    return f;
}

} // namespace tavrin
