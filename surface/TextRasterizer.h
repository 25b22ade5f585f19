// What the canvas needs from whatever turns text into pixels: a font made
// from a TFont, its cell metrics, the advance and ink of a piece of text,
// and drawing a piece into a pixel store. The canvas measures and draws each
// short piece once through it and keeps the result; the rasterizer is asked
// again only for pieces it has not seen or cannot keep. Also what the system
// colour values look like where the text is shown.
#pragma once

#include "Colors.h"
#include "Fonts.h"
#include "Geometry.h"
#include "PixelImage.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tavrin {

class TextRasterizer {
public:
    // One font at one scale.
    class Font {
    public:
        virtual ~Font() = default;
        // The cell height and the baseline's distance from the cell's top.
        virtual int height() const = 0;
        virtual int ascent() const = 0;
        // The advance width of `text`, in pixels.
        virtual int advance(std::u16string_view text) const = 0;
        // Covers every pixel the glyphs of `text` draw, relative to the left
        // end of its baseline.
        virtual Rect ink(std::u16string_view text) const = 0;
        // Draws `text` in `color` (0xFFRRGGBB) over the pixels of `target`,
        // blending with them, with the top-left of its cell at (x, y); clipped
        // to the target. The cell is not filled.
        virtual void draw(PixelImage &target, int x, int y, std::u16string_view text,
                          std::uint32_t color) = 0;
        // Between begin and end, draws on `target` may keep what drawing on it
        // needs open, for a run of draws; draws on another image are made on
        // their own. The target's memory must stay until end.
        virtual void begin(PixelImage &target) = 0;
        virtual void end() = 0;
    };

    virtual ~TextRasterizer() = default;
    // The font that draws `font` at `scale` device pixels per layout pixel:
    // its pixel size is scaledFontPixelSize(font.Size, scale).
    virtual std::unique_ptr<Font> font(const TFont &font, double scale) const = 0;
    // The face a new canvas draws with.
    virtual std::u16string defaultFace() const = 0;
    // The colours the system colour values stand for.
    virtual SystemColors systemColors() const = 0;
};

} // namespace tavrin
