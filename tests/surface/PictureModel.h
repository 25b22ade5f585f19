// What the bitmap tests compare its picture with, with the standard library
// alone: the picture as a window shows it, a plain pixel store drawn by hand,
// a window that repeats the damage log on its own picture, and ways to tell
// where two pictures or a row's ink go wrong.
#pragma once

#include "Bitmap.h"
#include "Colors.h"
#include "PixelImage.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavrin::test {

// The picture as a window shows it.
inline PixelImage shown(const TBitmap &bitmap) {
    return bitmap.picture().copy();
}

// A plain Windows colour value as the bitmap's pixel.
inline std::uint32_t pixelOf(std::int32_t color) {
    return rgbOfPlain(color) | 0xFF000000u;
}

// Fills `r` (clipped) of a plain store with a plain colour.
inline void fillRect(PixelImage &image, const TRect &r, std::int32_t color) {
    const std::uint32_t p = pixelOf(color);
    for (int y = std::max(r.Top, 0); y < std::min(r.Bottom, image.height()); ++y)
        for (int x = std::max(r.Left, 0); x < std::min(r.Right, image.width()); ++x)
            image.row(y)[x] = p;
}

// A pattern in which every pixel differs, so any misplaced copy shows; drawn
// through the canvas, so that every row of the picture holds ink.
inline void fillPattern(TBitmap &bitmap) {
    TCanvas &c = bitmap.Canvas();
    const std::int32_t brush = c.BrushColor();
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) {
            c.SetBrushColor(std::int32_t((x * 4) | (y * 5) << 8 | ((x * 7 + y * 3) & 0xFF) << 16));
            c.FillRect(x, y, x + 1, y + 1);
        }
    c.SetBrushColor(brush);
}

// The first row in which the colours of two pictures differ; -1 when none
// does, -2 when their sizes differ.
inline int firstDifferentRow(const PixelImage &a, const PixelImage &b) {
    if (a.size() != b.size())
        return -2;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if ((a.pixel(x, y) & 0xffffff) != (b.pixel(x, y) & 0xffffff))
                return y;
    return -1;
}

// Empty when every pixel of each row outside the bitmap's ink span has one
// colour (the ink never hides a pixel that differs from the background);
// else where it does not.
inline std::string inkCovers(const TBitmap &bmp) {
    const PixelImage img = shown(bmp);
    for (int y = 0; y < img.height(); ++y) {
        const BitmapDamage::Span ink = bmp.inkOf(y);
        std::optional<std::uint32_t> background;
        for (int x = 0; x < img.width(); ++x) {
            if (x >= ink.left && x < ink.right)
                continue;
            const std::uint32_t p = img.pixel(x, y) & 0xffffff;
            if (background && *background != p)
                return "row " + std::to_string(y) + ", column " + std::to_string(x);
            background = p;
        }
    }
    return {};
}

// Runs of rows with something to send, as [first, last) pairs.
inline std::vector<std::pair<int, int>> dirtyRuns(const BitmapDamage &d) {
    std::vector<std::pair<int, int>> runs;
    for (const BitmapDamage::DirtyRow &r : d.dirty) {
        if (r.span.empty())
            continue;
        if (!runs.empty() && runs.back().second == r.y)
            runs.back().second = r.y + 1;
        else
            runs.emplace_back(r.y, r.y + 1);
    }
    return runs;
}

// A window's picture, brought up to date the way the X11 presenter does it.
class ModelWindow {
public:
    void update(const TBitmap &bitmap, const BitmapDamage &d) {
        const PixelImage src = shown(bitmap);
        if (d.whole || picture_.size() != src.size()) {
            picture_ = src;
            ++wholeCopies;
            return;
        }
        for (const BitmapDamage::Move &m : d.moves) {
            const PixelImage block =
                picture_.copy(Rect{m.left, m.top, m.right - m.left, m.bottom - m.top});
            for (int y = 0; y < block.height(); ++y)
                std::memcpy(picture_.row(m.top + m.dy + y) + (m.left + m.dx), block.row(y),
                            std::size_t(block.width()) * 4);
        }
        // Only the columns the log names: a wrong span leaves old pixels.
        for (const BitmapDamage::Area &a : d.sendAreas())
            for (int y = a.top; y < a.bottom; ++y)
                std::memcpy(picture_.row(y) + a.left, src.row(y) + a.left,
                            std::size_t(a.right - a.left) * 4);
    }
    const PixelImage &picture() const { return picture_; }
    int wholeCopies = 0;

private:
    PixelImage picture_;
};

} // namespace tavrin::test
