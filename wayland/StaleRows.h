// What a picture kept outside the bitmap (a buffer shared with the
// compositor, or the compositor's own copy of the surface) lacks compared to
// the bitmap: for each row, the columns that changed since the picture was
// last brought up to date. The bitmap's damage is added to it at every
// present; the pixels are copied, or the compositor told, for these rows only.
#pragma once

#include "BitmapDamage.h"

#include <vector>

namespace tavrin {

class StaleRows {
public:
    // A picture of `width` x `height` that lacks everything.
    void reset(int width, int height);
    int width() const { return width_; }
    int height() const { return int(rows_.size()); }

    // Adds what `damage` says changed: the destinations of its moves and its
    // dirty spans, or everything when it knows nothing (or describes a
    // bitmap of another height).
    void add(const BitmapDamage &damage);
    // Everything is stale.
    void addAll();
    void clear();

    bool empty() const { return first_ >= last_; }
    bool all() const { return all_; }
    // Every row outside [first(), last()) is up to date.
    int first() const { return first_; }
    int last() const { return last_; }
    // The stale columns of row `y`, clipped to the width.
    BitmapDamage::Span row(int y) const;
    // The stale rows gathered into a few rectangles that cover them.
    std::vector<BitmapDamage::Area> areas() const;

private:
    void widen(int top, int bottom, int left, int right);

    int width_ = 0;
    bool all_ = true;
    int first_ = 0;
    int last_ = 0;
    std::vector<BitmapDamage::Span> rows_;
};

} // namespace tavrin
