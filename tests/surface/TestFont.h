// The font the drawing tests print with: white IPAGothic (fonts-ipafont-gothic)
// at 12 points. Its Latin letters and digits share one advance, so columns are
// easy to place.
#pragma once

#include "Colors.h"
#include "Fonts.h"

namespace tavrin::test {

inline TFont testFont() {
    TFont f;
    f.Name = QStringLiteral("IPAGothic");
    f.Size = 12;
    f.Color = clWhite;
    return f;
}

} // namespace tavrin::test
