// A text rasterizer for the engine's tests that tell texts apart by their
// pictures, with no fonts and no toolkit: the monospaced cell of the plain
// test rasterizer (its width half the font's pixel size, one cell per text
// unit), but each unit drawn as a pattern of the bits of its code, so that
// two texts differ on screen wherever they differ, also in a single pixel
// row of their cells. A space draws nothing, as a real font's does.
#pragma once

#include "TextRasterizer.h"
#include "surface/PlainRasterizer.h"

#include <algorithm>
#include <memory>

namespace tavrin::test {

class CodedRasterizer final : public TextRasterizer {
public:
    class CodedFont final : public Font {
    public:
        explicit CodedFont(int pixels) : height_(pixels), unit_(std::max(1, pixels / 2)) {}
        int height() const override { return height_; }
        int ascent() const override { return height_ * 4 / 5; }
        int advance(std::u16string_view text) const override { return unit_ * int(text.size()); }
        Rect ink(std::u16string_view text) const override {
            return Rect{0, -ascent(), advance(text), height_};
        }
        // Inside each cell, a box one pixel in from every side; its pixels,
        // row by row, show the code's bits 0 to 15 over and over.
        void draw(PixelImage &target, int x, int y, std::u16string_view text,
                  std::uint32_t color) override {
            const int columns = std::max(1, unit_ - 2);
            for (std::size_t i = 0; i < text.size(); ++i) {
                const unsigned code = text[i];
                if (code == u' ')
                    continue;
                const int left = x + unit_ * int(i) + 1;
                for (int r = 0; r < height_ - 2; ++r) {
                    const int row = y + 1 + r;
                    if (row < 0 || row >= target.height())
                        continue;
                    for (int c = 0; c < columns; ++c) {
                        const int col = left + c;
                        if (col >= 0 && col < target.width() &&
                            (code >> ((r * columns + c) % 16)) & 1u)
                            target.row(row)[col] = color;
                    }
                }
            }
        }
        void begin(PixelImage &) override {}
        void end() override {}

    private:
        int height_;
        int unit_;
    };

    std::unique_ptr<Font> font(const TFont &font, double scale) const override {
        return std::make_unique<CodedFont>(scaledFontPixelSize(font.Size, scale));
    }
    std::u16string defaultFace() const override { return u"Coded Test Face"; }
    SystemColors systemColors() const override { return PlainRasterizer::colors(); }
};

inline TextRasterizer &codedRasterizer() {
    static CodedRasterizer rasterizer;
    return rasterizer;
}

// The font the engine's tests draw with on it: white, 12 points.
inline TFont codedFont() {
    TFont f;
    f.Name = u"Coded Test Face";
    f.Size = 12;
    f.Color = clWhite;
    return f;
}

} // namespace tavrin::test
