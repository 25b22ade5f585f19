// The font the drawing tests print with: white IPAGothic (fonts-ipafont-gothic)
// at 12 points. Its Latin letters and digits share one advance, so columns are
// easy to place. And the rasterizer the tests' bitmaps draw their text with:
// the fontconfig and fcft one the saver uses.
#pragma once

#include "Colors.h"
#include "FcftTextRasterizer.h"
#include "Fonts.h"
#include "PixelImage.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace tavrin::test {

inline TFont testFont() {
    TFont f;
    f.Name = u"IPAGothic";
    f.Size = 12;
    f.Color = clWhite;
    return f;
}

inline TextRasterizer &testRasterizer() {
    static FcftTextRasterizer rasterizer;
    return rasterizer;
}

// What drawing `piece` afresh leaves on `image`, to hold the canvas's kept
// pieces against: its cell (the advance by the cell height, clipped to the
// image) in `brush`, then its glyphs in `color` straight from the font, both
// 0xFFRRGGBB.
inline void drawFreshPiece(PixelImage &image, TextRasterizer::Font &font, int x, int y,
                           std::u16string_view piece, std::uint32_t brush, std::uint32_t color) {
    const int right = std::min<long long>(image.width(), (long long)x + font.advance(piece));
    const int bottom = std::min<long long>(image.height(), (long long)y + font.height());
    for (int row = std::max(y, 0); row < bottom; ++row)
        for (int column = std::max(x, 0); column < right; ++column)
            image.row(row)[column] = brush;
    font.draw(image, x, y, piece, color);
}

} // namespace tavrin::test
