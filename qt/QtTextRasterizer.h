// The text rasterizer of the Qt build: QFont, QFontMetrics and a QPainter
// over the pixel store, QStaticText for the short pieces the renderer draws
// one at a time. The system colours are the application palette's.
#pragma once

#include "TextRasterizer.h"

namespace tavrin {

class QtTextRasterizer : public TextRasterizer {
public:
    std::unique_ptr<Font> font(const TFont &font, double scale) const override;
    // The application's default face (the platform's general font when there
    // is no application).
    std::u16string defaultFace() const override;
    SystemColors systemColors() const override;
};

} // namespace tavrin
