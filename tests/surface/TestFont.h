// The font the drawing tests print with: white IPAGothic (fonts-ipafont-gothic)
// at 12 points. Its Latin letters and digits share one advance, so columns are
// easy to place. And the rasterizer the tests' bitmaps draw their text with:
// the Qt one the saver uses.
#pragma once

#include "Colors.h"
#include "Fonts.h"
#include "QtTextRasterizer.h"

namespace tavrin::test {

inline TFont testFont() {
    TFont f;
    f.Name = u"IPAGothic";
    f.Size = 12;
    f.Color = clWhite;
    return f;
}

inline TextRasterizer &testRasterizer() {
    static QtTextRasterizer rasterizer;
    return rasterizer;
}

} // namespace tavrin::test
