/*
 * Keeps one span of stale columns for each row, and a range of rows outside which every span is
 * empty. add() turns damage into calls of widen(), which clips to the picture and grows both, and
 * clear() and areas() then visit that range alone. reset() has to come first, since it sizes the
 * rows.
 */
#include "StaleRows.h"

#include <algorithm>

namespace tavrin {

void StaleRows::reset(int width, int height) {
    width_ = std::max(width, 0);
    rows_.assign(size_t(std::max(height, 0)), BitmapDamage::Span{});
    addAll();
}

void StaleRows::addAll() {
    all_ = true;
    std::fill(rows_.begin(), rows_.end(), BitmapDamage::Span{0, width_});
    first_ = 0;
    last_ = width_ > 0 ? height() : 0;
}

void StaleRows::clear() {
    all_ = false;
    std::fill(rows_.begin() + first_, rows_.begin() + last_, BitmapDamage::Span{});
    first_ = last_ = 0;
}

void StaleRows::widen(int top, int bottom, int left, int right) {
    top = std::max(top, 0);
    bottom = std::min(bottom, height());
    left = std::max(left, 0);
    right = std::min(right, width_);
    if (left >= right || top >= bottom)
        return;
    // An empty range is replaced, not widened: its 0, 0 would pull in every row from the top.
    if (first_ >= last_) {
        first_ = top;
        last_ = bottom;
    } else {
        first_ = std::min(first_, top);
        last_ = std::max(last_, bottom);
    }
    for (int y = top; y < bottom; ++y) {
        BitmapDamage::Span &s = rows_[size_t(y)];
        // A row has one span: stale columns 2 to 5 and 10 to 12 become 2 to 12, with those
        // between.
        if (s.empty())
            s = {left, right};
        else
            s = {std::min(s.left, left), std::max(s.right, right)};
    }
}

void StaleRows::add(const BitmapDamage &damage) {
    if (all_)
        return;
    if (damage.whole || damage.height != height()) {
        addAll();
        return;
    }
    for (const BitmapDamage::Move &m : damage.moves)
        widen(m.top + m.dy, m.bottom + m.dy, m.left + m.dx, m.right + m.dx);
    for (const BitmapDamage::DirtyRow &r : damage.dirty)
        widen(r.y, r.y + 1, r.span.left, r.span.right);
}

BitmapDamage::Span StaleRows::row(int y) const {
    if (y < 0 || y >= height())
        return {};
    return rows_[size_t(y)];
}

std::vector<BitmapDamage::Area> StaleRows::areas() const {
    // The bitmap's own gathering of dirty rows into rectangles.
    BitmapDamage d;
    d.whole = false;
    d.height = height();
    for (int y = std::max(first_, 0); y < std::min(last_, height()); ++y)
        if (!rows_[size_t(y)].empty())
            d.dirty.push_back(BitmapDamage::DirtyRow{y, rows_[size_t(y)]});
    return d.sendAreas();
}

} // namespace tavrin
