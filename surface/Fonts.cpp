// Point sizes as pixels, and the default canvas font.
#include "Fonts.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tavrin {

int fontPixelSize(std::int32_t points) {
    std::int64_t pixels;
    if (points > 0)
        pixels = (std::int64_t(points) * FontPixelsPerInch + 36) / 72;
    else if (points < 0)
        pixels = -std::int64_t(points);
    else
        pixels = (8 * FontPixelsPerInch + 36) / 72;
    return int(std::clamp<std::int64_t>(pixels, 1, 2048));
}

int scaledFontPixelSize(std::int32_t points, double scale) {
    const double scaled = fontPixelSize(points) * (scale > 0 ? scale : 1.0);
    return std::max(1, int(std::lround(scaled)));
}

TFont defaultCanvasFont(std::u16string face) {
    TFont f;
    f.Name = std::move(face);
    f.Size = 8;
    f.Color = clWindowText;
    return f;
}

} // namespace tavrin
