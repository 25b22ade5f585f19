// Fonts by name and size in points, shared by the saver and the settings
// dialog: the font value a canvas carries and the pixel size of a point
// size. How a font is found and drawn is the text rasterizer's business.
#pragma once

#include "Colors.h"

#include <cstdint>
#include <string>

namespace tavrin {

// A canvas font: face name, size in points, colour (a Windows colour value)
// and style.
struct TFont {
    std::u16string Name;
    std::int32_t Size = 8;
    std::int32_t Color = clWindowText;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;

    bool operator==(const TFont &) const = default;
};

// Text is laid out at 96 pixels per inch, whatever the screen says, so that a
// size in points gives the same cell on every machine.
inline constexpr int FontPixelsPerInch = 96;

// Pixel height of a font of `points` points: rounded as the system does;
// a negative size already counts pixels; 0 gives the default 8 points.
// The result is kept between 1 and 2048 pixels.
int fontPixelSize(std::int32_t points);

// The pixel size a rasterizer gives a font drawn at `scale` device pixels per
// layout pixel: fontPixelSize times the scale, rounded, at least 1 (a scale
// of 0 or less counts as 1).
int scaledFontPixelSize(std::int32_t points, double scale);

// The font a new canvas carries: `face` (the default face of the toolkit that
// draws the text) at 8 points, in the window-text colour.
TFont defaultCanvasFont(std::u16string face);

} // namespace tavrin
