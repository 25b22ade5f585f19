#include "PictureCopy.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

namespace tavrin {

namespace {

using Span = BitmapDamage::Span;

// Sets `count` pixels from `dest` to `pixel`. The C library's wide-character
// fill writes whole vector registers where a plain loop stores one pixel at
// a time, and the background fills are most of what a buffer's update writes
// besides the ink.
void fillPixels(std::uint32_t *dest, int count, std::uint32_t pixel) {
    static_assert(sizeof(wchar_t) == sizeof(std::uint32_t));
    if (count > 0)
        std::wmemset(reinterpret_cast<wchar_t *>(dest), static_cast<wchar_t>(pixel),
                     std::size_t(count));
}

} // namespace

SurfacePicture::SurfacePicture(Size size, std::uint32_t background, const PictureView &picture,
                               Size image)
    : size_(size), background_(background), picture_(picture),
      imageWidth_(std::clamp(std::min(image.width, picture.width()), 0, size.width)),
      imageHeight_(std::clamp(std::min(image.height, picture.height()), 0, size.height)) {
    if (imageWidth_ == 0 || imageHeight_ == 0)
        imageWidth_ = imageHeight_ = 0;
}

SurfacePicture::Row SurfacePicture::row(int y) const {
    if (y >= imageHeight_)
        return Row{Look{background_, Span{}}, nullptr, Span{}, 0};
    const PictureView::Row r = picture_.row(y);
    const Span ink{r.ink.left, std::min(r.ink.right, imageWidth_)};
    Row out{Look{0xff000000u | r.background, ink}, r.pixels, ink, imageWidth_};
    // Beyond the bitmap the row is the surface's background: ink, unless
    // that is the row's own colour.
    if (imageWidth_ < width() && background_ != out.look.background)
        out.look.ink = Span::hull(ink, Span{imageWidth_, width()});
    return out;
}

void SurfacePicture::write(const Row &r, int left, int right, std::uint32_t *dest) const {
    const int end = std::clamp(r.end, left, right);
    const int a = std::clamp(r.bitmapInk.left, left, end);
    const int b = std::clamp(r.bitmapInk.right, a, end);
    fillPixels(dest + left, a - left, r.look.background);
    if (a < b)
        std::memcpy(dest + a, r.pixels + a, size_t(b - a) * 4);
    fillPixels(dest + b, end - b, r.look.background);
    fillPixels(dest + end, right - end, background_);
}

void PictureCopy::reset(int width, int height) {
    stale_.reset(width, height);
    held_.assign(size_t(stale_.height()), Held{});
    needed_ = BitmapDamage{};
    needed_.whole = false;
    needed_.height = stale_.height();
}

template <class Write> void PictureCopy::update(const SurfacePicture &picture, Write write) {
    const int last = std::min(stale_.last(), picture.height());
    for (int y = stale_.first(); y < last; ++y) {
        Span span = stale_.row(y);
        if (span.empty())
            continue;
        span.right = std::min(span.right, picture.width());
        const SurfacePicture::Row now = picture.row(y);
        Held &was = held_[size_t(y)];
        // Where both the old row and the new one are their common background
        // the copy already holds what it needs.
        if (was.known && was.look.background == now.look.background) {
            const Span differs = Span::hull(was.look.ink, now.look.ink);
            span = Span{std::max(span.left, differs.left), std::min(span.right, differs.right)};
        }
        if (!span.empty())
            write(y, now, span);
        // Field by field: a copy of the whole record went through a
        // temporary whose overlapping reload waited for the row's writes.
        was.look = now.look;
        was.known = true;
    }
    stale_.clear();
}

void PictureCopy::fill(const SurfacePicture &picture, unsigned char *pixels, int stride) {
    update(picture, [&](int y, const SurfacePicture::Row &row, Span span) {
        auto *dest =
            reinterpret_cast<std::uint32_t *>(pixels + std::size_t(y) * std::size_t(stride));
        picture.write(row, span.left, span.right, dest);
    });
}

std::vector<BitmapDamage::Area> PictureCopy::take(const SurfacePicture &picture) {
    // Rows are visited in order, as the damage's list wants them.
    needed_.dirty.clear();
    update(picture, [&](int y, const SurfacePicture::Row &, Span span) {
        needed_.dirty.push_back(BitmapDamage::DirtyRow{y, span});
    });
    return needed_.sendAreas();
}

} // namespace tavrin
