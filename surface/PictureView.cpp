// Reading a picture whose rows hold pixels only inside their ink.
#include "PictureView.h"

#include <algorithm>
#include <cstring>

namespace tavrin {

BitmapDamage::Span PictureView::inkOf(int y) const {
    if (!rows_)
        return BitmapDamage::Span{0, width()};
    const BitmapDamage::Span ink = rows_->inkOf(y);
    // Ink beyond the image comes out with left past right: columns 120 to 130 at width 100 give
    // {120, 100}. Readers must take left >= right as no ink.
    return BitmapDamage::Span{std::max(ink.left, 0), std::min(ink.right, width())};
}

std::uint32_t PictureView::backgroundOf(int y) const {
    // The 0 of a plain image never shows, because its ink spans the full width.
    return rows_ ? rows_->backgroundOf(y) : 0;
}

PictureView::Row PictureView::row(int y) const {
    return Row{backgroundOf(y), inkOf(y), image_->row(y)};
}

void PictureView::readRow(int y, int left, int right, std::uint32_t *dest) const {
    if (left >= right)
        return;
    const BitmapDamage::Span ink = inkOf(y);
    // Splits the request into background, ink, background. For columns 10 to 20 and ink 12 to 15,
    // that is 2 filled, 3 copied, 5 filled. Using from as the lower bound of to keeps the middle
    // part from going negative, so a row without ink is all background.
    const int from = std::clamp(ink.left, left, right);
    const int to = std::clamp(ink.right, from, right);
    const std::uint32_t background = backgroundOf(y);
    std::fill(dest, dest + (from - left), background);
    if (from < to)
        std::memcpy(dest + (from - left), image_->row(y) + from, size_t(to - from) * 4);
    std::fill(dest + (to - left), dest + (right - left), background);
}

bool PictureView::isUniform(const Rect &area, std::uint32_t &pixel) const {
    if (area.isEmpty())
        return false;
    // Until the first visible pixel is found, `pixel` holds nothing to compare with. It may have
    // been written even when the result is false.
    bool first = true;
    for (int y = area.top(); y < area.bottom(); ++y) {
        const BitmapDamage::Span ink = inkOf(y);
        const int from = std::max(ink.left, area.left());
        const int to = std::min(ink.right, area.right());
        // Background shows where the area reaches outside the ink.
        if (from > area.left() || to < area.right()) {
            const std::uint32_t background = backgroundOf(y);
            if (!first && background != pixel)
                return false;
            pixel = background;
            first = false;
        }
        // No ink inside the area: the background check above has settled this row, and the image's
        // memory must not be read.
        if (from >= to)
            continue;
        const std::uint32_t *row = image_->row(y);
        if (first) {
            pixel = row[from];
            first = false;
        }
        for (int x = from; x < to; ++x)
            if (row[x] != pixel)
                return false;
    }
    return true;
}

PixelImage PictureView::copy(const Rect &area) const {
    const Rect inside = area.intersected(rect());
    if (inside.isEmpty())
        return PixelImage();
    PixelImage out(inside.width, inside.height);
    // Going through readRow puts the background into the copy, so the result needs no row record.
    for (int y = 0; y < inside.height; ++y)
        readRow(inside.top() + y, inside.left(), inside.right(), out.row(y));
    return out;
}

} // namespace tavrin
