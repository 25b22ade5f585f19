// A text rasterizer without a toolkit: faces found by fontconfig, glyphs
// rasterized and cached by fcft (FreeType under it), blended into the pixel
// store by coverage. The face a TFont names comes first; the Japanese Windows
// faces go to their installed substitutes when missing; a character the face
// lacks comes from fontconfig's next face that has it. Bold and italic are
// the face's own styles, or made from its regular style by fontconfig's
// synthetic rules (emboldening, an oblique slant). Underline and strike-out
// are drawn from the face's own line metrics. Linux only.
#pragma once

#include "TextRasterizer.h"

namespace tavrin {

class FcftTextRasterizer : public TextRasterizer {
public:
    std::unique_ptr<Font> font(const TFont &font, double scale) const override;
    // The family fontconfig gives for "sans-serif".
    std::u16string defaultFace() const override;
    // The light palette the toolkit front end shows today.
    SystemColors systemColors() const override;
};

} // namespace tavrin
