// The damage log's bookkeeping. It describes every row twice, as the bitmap
// holds it and as the window holds it, each as a background colour and the
// columns that may differ from it. A move carries both descriptions and the
// dirtiness of its source rows to its destination rows; the window repeats
// a scroll only in the columns where the rows it reads or overwrites may
// differ from their background, and a dirty row is sent only in the columns
// where either description may hold something else.
#include "BitmapDamage.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace tavrin {

namespace {

// What one more request costs the X server, counted in pixels copied: rows of
// different spans go into one rectangle until it holds more than this many
// pixels that none of its rows needs.
constexpr long long RequestCost = 4096;

// The same for the bands of a scroll, which the window makes as one copy.
constexpr long long MoveCost = 64;

using Span = BitmapDamage::Span;
using Area = BitmapDamage::Area;

// Gathers the non-empty spans of rows [first, last) into rectangles that
// cover them, trading pixels against requests: a rectangle takes the next
// row while the pixels it covers beyond its rows' spans (rows between two
// spans included) stay within the cost of one more request, so that a run
// of rows of different widths costs neither a request per row nor the
// widest row's width for all of them.
template <class SpanOf>
std::vector<Area> gather(int first, int last, SpanOf spanOf, long long cost = RequestCost) {
    std::vector<Area> out;
    bool open = false;
    Area a;
    long long needed = 0; // pixels of the open rectangle's spans
    for (int y = first; y < last; ++y) {
        const Span s = spanOf(y);
        if (s.empty())
            continue;
        if (open) {
            const int left = std::min(a.left, s.left);
            const int right = std::max(a.right, s.right);
            const long long merged = (long long)(y + 1 - a.top) * (right - left);
            if (merged - (needed + (s.right - s.left)) <= cost) {
                a = Area{left, a.top, right, y + 1};
                needed += s.right - s.left;
                continue;
            }
            out.push_back(a);
        }
        a = Area{s.left, y, s.right, y + 1};
        needed = s.right - s.left;
        open = true;
    }
    if (open)
        out.push_back(a);
    return out;
}

Span hull(Span a, Span b) {
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    return Span{std::min(a.left, b.left), std::max(a.right, b.right)};
}

} // namespace

std::vector<std::pair<int, int>> BitmapDamage::dirtyRuns() const {
    std::vector<std::pair<int, int>> runs;
    const int n = std::min(int(dirty.size()), dirtyLast);
    for (int y = std::max(dirtyFirst, 0); y < n;) {
        if (dirty[size_t(y)].empty()) {
            ++y;
            continue;
        }
        const int first = y;
        while (y < n && !dirty[size_t(y)].empty())
            ++y;
        runs.emplace_back(first, y);
    }
    return runs;
}

std::vector<BitmapDamage::Area> BitmapDamage::sendAreas() const {
    return gather(std::max(dirtyFirst, 0), std::min(int(dirty.size()), dirtyLast),
                  [this](int y) { return dirty[size_t(y)]; });
}

bool BitmapDamage::empty() const {
    return !whole && moves.empty() &&
           std::all_of(dirty.begin(), dirty.end(), [](const Span &s) { return s.empty(); });
}

void DamageLog::reset(int width, int height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    movesMade_ = 0;
    ink_.assign(size_t(height_), RowInk{0, 0, width_});
    shown_ = ink_;
    d_ = BitmapDamage{};
    dirtyRows_.assign(size_t(height_), 0);
}

BitmapDamage::Span DamageLog::inkOf(int row) const {
    if (row < 0 || row >= height_)
        return {};
    const RowInk &r = ink_[size_t(row)];
    return Span{r.left, r.right};
}

std::uint32_t DamageLog::backgroundOf(int row) const {
    if (row < 0 || row >= height_)
        return 0;
    return ink_[size_t(row)].background;
}

void DamageLog::widen(RowInk &row, int left, int right) const {
    left = std::max(left, 0);
    right = std::min(right, width_);
    if (left >= right)
        return;
    if (row.left >= row.right) {
        row.left = left;
        row.right = right;
        return;
    }
    row.left = std::min(row.left, left);
    row.right = std::max(row.right, right);
}

void DamageLog::narrow(RowInk &row, int left, int right) const {
    // A fill of the background over one end of the ink takes that end off;
    // one in the middle leaves the ink whole.
    if (left <= row.left && right > row.left)
        row.left = std::min(right, row.right);
    else if (right >= row.right && left < row.right)
        row.right = std::max(left, row.left);
}

void DamageLog::markDirty(int top, int bottom) {
    if (d_.whole)
        return;
    std::fill(dirtyRows_.begin() + top, dirtyRows_.begin() + bottom, std::uint8_t(1));
}

void DamageLog::filled(int left, int top, int right, int bottom, std::uint32_t pixel) {
    top = std::clamp(top, 0, height_);
    bottom = std::clamp(bottom, top, height_);
    const bool wholeRow = left <= 0 && right >= width_;
    for (int y = top; y < bottom; ++y) {
        RowInk &row = ink_[size_t(y)];
        if (wholeRow)
            row = RowInk{pixel, 0, 0};
        else if (pixel != row.background)
            widen(row, left, right);
        else if (row.left < row.right)
            narrow(row, left, right);
    }
    markDirty(top, bottom);
}

void DamageLog::drawn(int left, int top, int right, int bottom) {
    top = std::clamp(top, 0, height_);
    bottom = std::clamp(bottom, top, height_);
    for (int y = top; y < bottom; ++y)
        widen(ink_[size_t(y)], left, right);
    markDirty(top, bottom);
}

void DamageLog::moveInk(std::vector<RowInk> &rows, const BitmapDamage::Move &m) const {
    const bool wholeRows = m.left + m.dx <= 0 && m.right + m.dx >= width_;
    if (wholeRows) {
        // A plain move of the rows' records.
        static_assert(std::is_trivially_copyable_v<RowInk>);
        std::memmove(rows.data() + m.top + m.dy, rows.data() + m.top,
                     size_t(m.bottom - m.top) * sizeof(RowInk));
        return;
    }
    // Rows are visited so that each is read before it is written.
    const int first = m.dy > 0 ? m.bottom - 1 : m.top;
    const int step = m.dy > 0 ? -1 : 1;
    for (int y = first; y >= m.top && y < m.bottom; y += step) {
        const RowInk from = rows[size_t(y)];
        const int dest = y + m.dy;
        RowInk &to = rows[size_t(dest)];
        if (from.background == to.background) {
            // Only the source's own ink can differ from the background.
            const int left = std::max(from.left, m.left);
            const int right = std::min(from.right, m.right);
            if (left < right)
                widen(to, left + m.dx, right + m.dx);
        } else {
            widen(to, m.left + m.dx, m.right + m.dx);
        }
    }
}

void DamageLog::addWindowMoves(const BitmapDamage::Move &m) {
    // Destination row y takes source row y - dy. Where both are their common
    // background, the window's row already holds what the copy would bring.
    auto need = [&](int y) {
        const RowInk &from = shown_[size_t(y - m.dy)];
        const RowInk &to = shown_[size_t(y)];
        if (from.background != to.background)
            return Span{0, width_};
        return hull(Span{from.left, from.right}, Span{to.left, to.right});
    };
    std::vector<Area> bands = gather(m.top + m.dy, m.bottom + m.dy, need, MoveCost);
    // Every band reads rows that no band before it has written.
    if (m.dy > 0)
        std::reverse(bands.begin(), bands.end());
    for (const Area &b : bands)
        d_.moves.push_back(
            BitmapDamage::Move{b.left, b.top - m.dy, b.right, b.bottom - m.dy, 0, m.dy});
}

void DamageLog::moved(const BitmapDamage::Move &m) {
    if (m.top < 0 || m.bottom > height_ || m.top + m.dy < 0 || m.bottom + m.dy > height_ ||
        m.left < 0 || m.right > width_ || m.left + m.dx < 0 || m.right + m.dx > width_ ||
        m.top >= m.bottom || m.left >= m.right) {
        // Not a move the bitmap makes: nothing is known any more.
        reset(width_, height_);
        return;
    }
    const bool wholeRows = m.dx == 0 && m.left == 0 && m.right == width_;
    if (!d_.whole && ++movesMade_ > MaxMoves)
        d_ = BitmapDamage{};
    if (!d_.whole) {
        if (wholeRows)
            addWindowMoves(m);
        else
            d_.moves.push_back(m);
        moveInk(shown_, m);
        if (wholeRows) {
            std::memmove(dirtyRows_.data() + m.top + m.dy, dirtyRows_.data() + m.top,
                         size_t(m.bottom - m.top));
        } else {
            // Rows are visited so that each is read before it is written.
            const int first = m.dy > 0 ? m.bottom - 1 : m.top;
            const int step = m.dy > 0 ? -1 : 1;
            for (int y = first; y >= m.top && y < m.bottom; y += step) {
                const int dest = y + m.dy;
                dirtyRows_[size_t(dest)] |= dirtyRows_[size_t(y)];
            }
        }
    }
    moveInk(ink_, m);
}

void DamageLog::trimmed(int row, int left, int right) {
    if (row < 0 || row >= height_)
        return;
    RowInk &ink = ink_[size_t(row)];
    left = std::max(left, ink.left);
    right = std::min(right, ink.right);
    const RowInk was = ink;
    ink = left < right ? RowInk{ink.background, left, right} : RowInk{ink.background, 0, 0};
    // A row not written since the last take shows on the window as it is
    // in the bitmap, so the window's description narrows as well; a written
    // row's is brought up to date at the take.
    RowInk &shown = shown_[size_t(row)];
    if (!d_.whole && !dirtyRows_[size_t(row)] && shown.background == was.background &&
        shown.left == was.left && shown.right == was.right)
        shown = ink;
}

BitmapDamage DamageLog::take() {
    BitmapDamage taken = std::move(d_);
    if (taken.whole) {
        shown_ = ink_;
    } else {
        // The window's description follows the bitmap's in every move, so
        // the two differ only in the rows written since the last take.
        taken.dirty.assign(size_t(height_), Span{});
        taken.dirtyFirst = height_;
        taken.dirtyLast = 0;
        const std::uint8_t *marks = dirtyRows_.data();
        const std::uint8_t *end = marks + height_;
        for (const std::uint8_t *mark = marks; (mark = std::find(mark, end, 1)) != end; ++mark) {
            const size_t y = size_t(mark - marks);
            RowInk &was = shown_[y];
            const RowInk &is = ink_[y];
            const Span send = was.background == is.background
                                  ? hull(Span{was.left, was.right}, Span{is.left, is.right})
                                  : Span{0, width_};
            was = is;
            if (send.empty())
                continue;
            taken.dirty[y] = send;
            taken.dirtyFirst = std::min(taken.dirtyFirst, int(y));
            taken.dirtyLast = int(y) + 1;
        }
    }
    movesMade_ = 0;
    d_ = BitmapDamage{};
    d_.whole = false;
    dirtyRows_.assign(size_t(height_), 0);
    return taken;
}

} // namespace tavrin
