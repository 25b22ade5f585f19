// The core's picture in memory: rows of 32-bit xRGB pixels (0xFFRRGGBB, the
// top byte always set), a width, a height and a row stride. A PixelImage is a
// handle: copies share the pixels and keep their memory alive, so a window
// can hold on to a picture while the bitmap draws on; copy() makes one of its
// own. The memory is either the image's own or lent by its owner (the
// bitmap's page store), kept alive by a shared holder.
#pragma once

#include "Geometry.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

namespace tavrin {

class PixelImage {
public:
    // No picture: 0 x 0, no pixels.
    PixelImage() = default;
    // A width x height picture of its own, all pixels 0. Sides below 1 give
    // no picture. Throws std::bad_alloc when the memory cannot be had.
    PixelImage(int width, int height);
    // Pixels that `keep` keeps alive: `stride` pixels from one row to the next.
    PixelImage(std::shared_ptr<const void> keep, std::uint32_t *pixels, int width, int height,
               std::ptrdiff_t stride)
        : keep_(std::move(keep)), pixels_(pixels), width_(width), height_(height), stride_(stride) {
    }

    bool isNull() const { return pixels_ == nullptr; }
    int width() const { return width_; }
    int height() const { return height_; }
    Size size() const { return Size{width_, height_}; }
    Rect rect() const { return Rect{0, 0, width_, height_}; }
    // Pixels from one row to the next, and the same in bytes.
    std::ptrdiff_t stride() const { return stride_; }
    std::ptrdiff_t bytesPerLine() const { return stride_ * 4; }
    std::size_t sizeInBytes() const { return std::size_t(height_) * std::size_t(stride_) * 4; }

    std::uint32_t *pixels() { return pixels_; }
    const std::uint32_t *pixels() const { return pixels_; }
    std::uint32_t *row(int y) { return pixels_ + std::ptrdiff_t(y) * stride_; }
    const std::uint32_t *row(int y) const { return pixels_ + std::ptrdiff_t(y) * stride_; }
    std::uint32_t pixel(int x, int y) const { return row(y)[x]; }

    void fill(std::uint32_t pixel);
    // A picture of its own holding `area` (clipped to this one); no picture
    // when nothing of it is inside.
    PixelImage copy(const Rect &area) const;
    PixelImage copy() const { return copy(rect()); }

    // How many handles share the memory (with the owner's own holders).
    long holders() const { return keep_.use_count(); }

    // Same size and the same pixels.
    bool operator==(const PixelImage &other) const;

private:
    std::shared_ptr<const void> keep_;
    std::uint32_t *pixels_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    std::ptrdiff_t stride_ = 0;
};

} // namespace tavrin
