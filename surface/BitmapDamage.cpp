// The damage log's bookkeeping: a move carries the dirtiness of its source
// rows to its destination rows, since the window repeats the same move on
// its own picture.
#include "BitmapDamage.h"

#include <algorithm>

namespace tavrin {

std::vector<std::pair<int, int>> BitmapDamage::dirtyRuns() const {
    std::vector<std::pair<int, int>> runs;
    const int n = int(dirtyRows.size());
    for (int y = 0; y < n;) {
        if (!dirtyRows[size_t(y)]) {
            ++y;
            continue;
        }
        const int first = y;
        while (y < n && dirtyRows[size_t(y)])
            ++y;
        runs.emplace_back(first, y);
    }
    return runs;
}

bool BitmapDamage::empty() const {
    return !whole && moves.empty() &&
           std::none_of(dirtyRows.begin(), dirtyRows.end(), [](std::uint8_t d) { return d != 0; });
}

void DamageLog::reset(int height) {
    height_ = std::max(height, 0);
    d_ = BitmapDamage{};
}

void DamageLog::markRows(int top, int bottom) {
    if (d_.whole)
        return;
    top = std::clamp(top, 0, height_);
    bottom = std::clamp(bottom, top, height_);
    std::fill(d_.dirtyRows.begin() + top, d_.dirtyRows.begin() + bottom, std::uint8_t(1));
}

void DamageLog::moved(const BitmapDamage::Move &m, int width) {
    if (d_.whole)
        return;
    if (d_.moves.size() >= MaxMoves || m.top < 0 || m.bottom > height_ || m.top + m.dy < 0 ||
        m.bottom + m.dy > height_) {
        d_ = BitmapDamage{};
        return;
    }
    d_.moves.push_back(m);
    // A destination row is wholly replaced only when the move spans the row.
    const bool wholeRows = m.left + m.dx <= 0 && m.right + m.dx >= width;
    const std::vector<std::uint8_t> source(d_.dirtyRows.begin() + m.top,
                                           d_.dirtyRows.begin() + m.bottom);
    for (int y = m.top; y < m.bottom; ++y) {
        const int to = y + m.dy;
        std::uint8_t &dest = d_.dirtyRows[size_t(to)];
        const std::uint8_t from = source[size_t(y - m.top)];
        dest = wholeRows ? from : std::uint8_t(dest | from);
    }
}

BitmapDamage DamageLog::take() {
    BitmapDamage taken = std::move(d_);
    d_ = BitmapDamage{};
    d_.whole = false;
    d_.dirtyRows.assign(size_t(height_), 0);
    return taken;
}

} // namespace tavrin
