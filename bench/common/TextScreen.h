// The benchmarks' screen of text: a renderer with the Japanese gothic at 12
// points, white on navy, on a frame of the benchmarks' size, cleared, its
// row pitch the font's height.
#pragma once

#include "BenchRasterizer.h"
#include "FrameRatios.h"
#include "LineRenderer.h"

#include <QString>

namespace tavrin::bench {

// The Japanese gothic at 12 points, white on navy, on `canvas`.
inline void setTextLook(TCanvas &canvas) {
    TFont font;
    font.Name = u"IPAGothic";
    font.Size = 12;
    font.Color = clWhite;
    canvas.SetFont(font);
    canvas.SetBrushColor(clNavy);
}

inline void setUpTextScreen(LineRenderer &r) {
    setTextLook(r.Crt1.Canvas());
    r.dYH = r.Crt1.Canvas().TextHeight(u"H");
    r.Crt1.SetSize(frameWidth, frameHeight);
    r.ClearScreen();
    r.NumStep = r.dYH + r._Step;
}

} // namespace tavrin::bench
