// A text rasterizer for tests of the canvas that draw no real glyphs: a
// monospaced cell that follows the font's pixel size, each text unit drawn as
// a solid block inside its cell, no fonts and no toolkit. The system colours
// are a table in which every index has a colour of its own.
#pragma once

#include "TextRasterizer.h"

#include <algorithm>
#include <memory>

namespace tavrin::test {

class PlainRasterizer final : public TextRasterizer {
public:
    class PlainFont final : public Font {
    public:
        explicit PlainFont(int pixels) : height_(pixels), unit_(std::max(1, pixels / 2)) {}
        int height() const override { return height_; }
        int ascent() const override { return height_ * 4 / 5; }
        int advance(std::u16string_view text) const override { return unit_ * int(text.size()); }
        Rect ink(std::u16string_view text) const override {
            return Rect{0, -ascent(), advance(text), height_};
        }
        void draw(PixelImage &target, int x, int y, std::u16string_view text,
                  std::uint32_t color) override {
            for (std::size_t i = 0; i < text.size(); ++i) {
                const int left = x + unit_ * int(i) + 1, right = left + unit_ - 2;
                for (int row = std::max(y + 1, 0); row < std::min(y + height_ - 1, target.height());
                     ++row)
                    for (int col = std::max(left, 0); col < std::min(right, target.width()); ++col)
                        target.row(row)[col] = color;
            }
        }
        void begin(PixelImage &) override {}
        void end() override {}

    private:
        int height_;
        int unit_;
    };

    std::unique_ptr<Font> font(const TFont &font, double scale) const override {
        return std::make_unique<PlainFont>(scaledFontPixelSize(font.Size, scale));
    }
    std::u16string defaultFace() const override { return u"Plain Test Face"; }
    SystemColors systemColors() const override { return colors(); }

    // Index i is 0x0A0B0C times (i + 1).
    static SystemColors colors() {
        SystemColors table{};
        for (int i = 0; i < SystemColorCount; ++i)
            table[std::size_t(i)] = 0x0A0B0Cu * std::uint32_t(i + 1);
        return table;
    }
};

inline TextRasterizer &plainRasterizer() {
    static PlainRasterizer rasterizer;
    return rasterizer;
}

} // namespace tavrin::test
