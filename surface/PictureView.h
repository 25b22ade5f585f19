// The picture as a window shows it. The bitmap keeps pixels only where a row
// holds ink: for each row a record says its background colour and the
// columns its image holds; outside them the row is its background, whatever
// the image's memory there holds (it may be stale, or never written). Every
// reader of the picture goes through this view instead of the raw image.
#pragma once

#include "BitmapDamage.h"
#include "Geometry.h"
#include "PixelImage.h"

#include <cstdint>

namespace tavrin {

class PictureView {
public:
    // No picture.
    PictureView() = default;
    // A plain image: every pixel is as it stands.
    explicit PictureView(const PixelImage &image) : image_(&image) {}
    // A bitmap's image and the record of its rows. The view reads both as
    // they are when it reads, so it stays good for as long as they live.
    PictureView(const PixelImage &image, const DamageLog &rows) : image_(&image), rows_(&rows) {}

    bool isNull() const { return !image_ || image_->isNull(); }
    int width() const { return image_ ? image_->width() : 0; }
    int height() const { return image_ ? image_->height() : 0; }
    Size size() const { return Size{width(), height()}; }
    Rect rect() const { return Rect{0, 0, width(), height()}; }
    // The same image, and so the same picture, as `other`.
    bool sameAs(const PictureView &other) const { return image_ == other.image_; }

    // The columns of row `y` whose pixels the image holds (all of them for
    // a plain image); the row is backgroundOf(y) outside them.
    BitmapDamage::Span inkOf(int y) const;
    std::uint32_t backgroundOf(int y) const;

    // Row `y` (inside the picture) in one call, for readers that walk many
    // rows: its background colour, its ink, and the image's pixels of the
    // row, of which only those inside the ink are the picture's.
    struct Row {
        std::uint32_t background = 0;
        BitmapDamage::Span ink;
        const std::uint32_t *pixels = nullptr;
    };
    Row row(int y) const;

    // Copies columns [left, right) of row `y` (inside the picture) to `dest`.
    void readRow(int y, int left, int right, std::uint32_t *dest) const;
    // True, with the colour in `pixel`, when every pixel of `area` (inside
    // the picture) is the same.
    bool isUniform(const Rect &area, std::uint32_t &pixel) const;
    // A plain image of `area` (clipped to the picture) as a window shows it.
    PixelImage copy(const Rect &area) const;
    PixelImage copy() const { return copy(rect()); }

private:
    const PixelImage *image_ = nullptr;
    const DamageLog *rows_ = nullptr;
};

} // namespace tavrin
