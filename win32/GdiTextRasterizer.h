// Text through GDI: a font made with CreateFontIndirectW from the canvas
// font's face, pixel size and styles, measured with GetTextMetricsW and
// GetTextExtentPoint32W, and drawn with ExtTextOutW as white on black into a
// 32-bit DIB section of its own, whose grey levels then blend the text's
// colour into the picture. The system colours are GetSysColor's.
#pragma once

#include "TextRasterizer.h"

namespace tavrin {

class GdiTextRasterizer final : public TextRasterizer {
public:
    std::unique_ptr<Font> font(const TFont &font, double scale) const override;
    // The face of the system's default GUI font.
    std::u16string defaultFace() const override;
    SystemColors systemColors() const override;
};

} // namespace tavrin
