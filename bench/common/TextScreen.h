// The benchmarks' screen of text: a renderer with the Japanese gothic at 12
// points, white on navy, on a frame of the benchmarks' size, cleared, its
// row pitch the font's height.
#pragma once

#include "FrameRatios.h"
#include "LineRenderer.h"

#include <QString>

namespace tavrin::bench {

inline void setUpTextScreen(LineRenderer &r) {
    TFont font;
    font.Name = QStringLiteral("IPAGothic");
    font.Size = 12;
    font.Color = clWhite;
    r.Crt1.Canvas().SetFont(font);
    r.Crt1.Canvas().SetBrushColor(clNavy);
    r.dYH = r.Crt1.Canvas().TextHeight(QStringLiteral("H"));
    r.Crt1.SetSize(frameWidth, frameHeight);
    r.ClearScreen();
    r.NumStep = r.dYH + r._Step;
}

} // namespace tavrin::bench
