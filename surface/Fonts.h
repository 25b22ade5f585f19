// Fonts by name and size in points, shared by the saver and the settings
// dialog: the font value a canvas carries and the pixel size of a point
// size. How a font is found and drawn is the text rasterizer's business.
#pragma once

#include "Colors.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// A Japanese Windows face that settings files name, and the installed IPA
// face nearest to it: proportional faces go to the proportional IPA fonts,
// fixed-pitch ones to the fixed-pitch fonts, the other common faces to the
// nearest.
struct FaceSubstitution {
    std::u16string_view face;
    std::u16string_view ipa;
};
std::span<const FaceSubstitution> faceSubstitutions();

// The installed faces that draw `face` when it is missing, nearest first:
// its IPA face, then the other Gothic faces, then the Mincho ones. Empty for
// a face no substitution names. Face names compare ignoring ASCII case.
std::vector<std::u16string> faceSubstitutes(std::u16string_view face);

// The font a new canvas carries: `face` (the default face of the toolkit that
// draws the text) at 8 points, in the window-text colour.
TFont defaultCanvasFont(std::u16string face);

} // namespace tavrin
