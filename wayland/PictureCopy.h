// A copy of the picture kept outside the bitmap: a buffer shared with the
// compositor, or the compositor's own copy of the surface. Besides the rows
// it lacks (StaleRows) it remembers how each row looked when it was last
// brought up to date, a background colour and the columns that may differ
// from it, so that bringing it up to date again touches only the columns
// where the old row or the new one may differ from their common background:
// a blank row that stays blank costs nothing, however much damage passed
// over it, and neither does the blank end of a line.
#pragma once

#include "BitmapDamage.h"
#include "Geometry.h"
#include "PictureView.h"
#include "StaleRows.h"

#include <cstdint>
#include <vector>

namespace tavrin {

// The picture as a surface shows it: the top-left `image` of the bitmap,
// and the surface's own background colour wherever the bitmap does not
// reach (all of a surface without the text).
class SurfacePicture {
public:
    // A surface of `size` in `background` (0xAARRGGBB as the buffer holds it).
    SurfacePicture(Size size, std::uint32_t background) : size_(size), background_(background) {}
    SurfacePicture(Size size, std::uint32_t background, const PictureView &picture, Size image);

    int width() const { return size_.width; }
    int height() const { return size_.height; }

    // A row is `background` outside `ink`.
    struct Look {
        std::uint32_t background = 0;
        BitmapDamage::Span ink;
    };
    // Row `y` (inside the surface): how it looks, and where its pixels come
    // from: before `end` the bitmap's row, `pixels` inside `bitmapInk` and
    // the row's background outside; from `end` on the surface's background.
    struct Row {
        Look look;
        const std::uint32_t *pixels = nullptr;
        BitmapDamage::Span bitmapInk;
        int end = 0;
    };
    Row row(int y) const;
    // Writes columns [left, right) of `r` to `dest`, a whole row of pixels.
    void write(const Row &r, int left, int right, std::uint32_t *dest) const;

private:
    Size size_;
    std::uint32_t background_ = 0;
    PictureView picture_;
    int imageWidth_ = 0;
    int imageHeight_ = 0;
};

class PictureCopy {
public:
    // A copy of `width` x `height` that lacks everything and holds nothing
    // known.
    void reset(int width, int height);
    // What changed in the bitmap since the copy was last brought up to date.
    void add(const BitmapDamage &damage) { stale_.add(damage); }
    // Everything may have changed (the surface's background colour).
    void addAll() { stale_.addAll(); }
    bool upToDate() const { return stale_.empty(); }

    // Brings `pixels` (rows of `stride` bytes, what this copy describes) up
    // to date with `picture`.
    void fill(const SurfacePicture &picture, unsigned char *pixels, int stride);
    // Takes `picture` as held without writing a pixel, and gives the areas
    // where it may differ from what was held: for the compositor's copy,
    // which a commit with that damage brings up to date.
    std::vector<BitmapDamage::Area> take(const SurfacePicture &picture);

private:
    struct Held {
        SurfacePicture::Look look;
        bool known = false;
    };
    // Calls write(y, row, left, right) for every row with columns to write
    // and records what every stale row now holds; nothing is stale after.
    template <class Write> void update(const SurfacePicture &picture, Write write);

    StaleRows stale_;
    std::vector<Held> held_;
    BitmapDamage needed_; // take's spans, kept to spare an allocation a commit
};

} // namespace tavrin
