// The core's picture in memory: allocation, fills, copies and comparison.
#include "PixelImage.h"

#include <algorithm>
#include <cstring>

namespace tavrin {

PixelImage::PixelImage(int width, int height) {
    if (width <= 0 || height <= 0)
        return;
    // Widened before multiplying, so that large sides do not overflow int. make_shared zeroes the
    // array.
    auto memory = std::make_shared<std::uint32_t[]>(std::size_t(width) * std::size_t(height));
    pixels_ = memory.get();
    // The raw pointer is taken first, as the move empties `memory`.
    keep_ = std::move(memory);
    width_ = width;
    height_ = height;
    stride_ = width;
}

void PixelImage::fill(std::uint32_t pixel) {
    // Row by row, since the stride may exceed the width and the pixels between rows are not the
    // picture's. Handles sharing the memory see the fill too.
    for (int y = 0; y < height_; ++y)
        std::fill_n(row(y), width_, pixel);
}

PixelImage PixelImage::copy(const Rect &area) const {
    const Rect inside = area.intersected(rect());
    if (inside.isEmpty() || isNull())
        return PixelImage();
    PixelImage out(inside.width, inside.height);
    for (int y = 0; y < inside.height; ++y)
        std::memcpy(out.row(y), row(inside.y + y) + inside.x, std::size_t(inside.width) * 4);
    return out;
}

bool PixelImage::operator==(const PixelImage &other) const {
    if (width_ != other.width_ || height_ != other.height_)
        return false;
    // Strides may differ between equal pictures, so only the visible width of each row is
    // compared.
    for (int y = 0; y < height_; ++y)
        if (!std::equal(row(y), row(y) + width_, other.row(y)))
            return false;
    return true;
}

} // namespace tavrin
