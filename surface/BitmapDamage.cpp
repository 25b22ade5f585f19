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

// A scroll repeated many times over reuses its bands this many times, then
// gathers them afresh, so that whatever its piecemeal updates left is undone.
constexpr int BandsReused = 255;

using Span = BitmapDamage::Span;
using Area = BitmapDamage::Area;
using Runs = std::vector<std::pair<int, int>>;

// Gathers the non-empty spans of rows given top to bottom into rectangles
// that cover them, trading pixels against requests: a rectangle takes the
// next row while the pixels it covers beyond its rows' spans (rows between
// two spans included) stay within the cost of one more request, so that a
// run of rows of different widths costs neither a request per row nor the
// widest row's width for all of them.
template <class Out> class Gathering {
public:
    // Rectangles take rows while the pixels they cover beyond them stay
    // within `cost`.
    Gathering(Out out, long long cost) : out_(out), cost_(cost) {}
    // Goes on with a rectangle gathered before, whose rows' spans add up to
    // `needed` pixels.
    void resume(const Area &a, long long needed) {
        a_ = a;
        needed_ = needed;
        open_ = true;
    }
    void add(int y, Span s) {
        if (s.empty())
            return;
        const long long width = s.right - s.left;
        if (open_) {
            const int left = std::min(a_.left, s.left);
            const int right = std::max(a_.right, s.right);
            const long long merged = (long long)(y + 1 - a_.top) * (right - left);
            if (merged - (needed_ + width) <= cost_) {
                a_ = Area{left, a_.top, right, y + 1};
                needed_ += width;
                return;
            }
            out_.emit(a_, needed_);
        }
        a_ = Area{s.left, y, s.right, y + 1};
        needed_ = width;
        open_ = true;
    }
    void close() {
        if (open_)
            out_.emit(a_, needed_);
        open_ = false;
    }

private:
    Out out_;
    long long cost_;
    bool open_ = false;
    Area a_;
    long long needed_ = 0; // pixels of the open rectangle's spans
};

// Where a gathering puts its rectangles: as areas, or as bands that keep
// their rows' needs.
struct AreaList {
    std::vector<Area> *areas;
    void emit(const Area &a, long long) const { areas->push_back(a); }
};
template <class Band> struct BandListOf {
    std::vector<Band> &bands;
    void emit(const Area &a, long long needed) const { bands.push_back(Band{a, needed}); }
};

// Whether `row` lies in one of `runs`.
bool inRuns(const Runs &runs, int row) {
    auto at = std::upper_bound(runs.begin(), runs.end(), row,
                               [](int y, const std::pair<int, int> &r) { return y < r.second; });
    return at != runs.end() && at->first <= row;
}

// Adds rows [first, last) to `runs`, joining the runs it meets or touches.
void addRun(Runs &runs, int first, int last) {
    if (first >= last)
        return;
    // Most rows come after every run so far.
    if (runs.empty() || runs.back().second < first) {
        runs.emplace_back(first, last);
        return;
    }
    auto from = std::lower_bound(runs.begin(), runs.end(), first,
                                 [](const std::pair<int, int> &r, int f) { return r.second < f; });
    auto to = from;
    while (to != runs.end() && to->first <= last) {
        first = std::min(first, to->first);
        last = std::max(last, to->second);
        ++to;
    }
    if (from == to) {
        runs.insert(from, {first, last});
        return;
    }
    *from = {first, last};
    runs.erase(from + 1, to);
}

// The runs after a move of rows [top, bottom) by dy: the moved rows' runs
// land on their destination, which they replace when `replace` and join
// otherwise.
void moveRuns(Runs &runs, int top, int bottom, int dy, bool replace, Runs &moved) {
    moved.clear();
    for (const auto &[first, last] : runs) {
        const int a = std::max(first, top);
        const int b = std::min(last, bottom);
        if (a < b)
            moved.emplace_back(a + dy, b + dy);
    }
    if (replace) {
        // Takes rows [top + dy, bottom + dy) out. Only a run that reaches
        // past both ends of them leaves two pieces; its lower one is added
        // after the others.
        const int cutFirst = top + dy;
        const int cutLast = bottom + dy;
        std::pair<int, int> below{0, 0};
        size_t kept = 0;
        for (size_t i = 0; i < runs.size(); ++i) {
            const auto [first, last] = runs[i]; // a copy: its place may be written below
            if (last <= cutFirst || first >= cutLast) {
                runs[kept++] = {first, last};
                continue;
            }
            if (first < cutFirst)
                runs[kept++] = {first, cutFirst};
            if (last > cutLast)
                below = {cutLast, last};
        }
        runs.resize(kept);
        addRun(runs, below.first, below.second);
    }
    for (const auto &[first, last] : moved)
        addRun(runs, first, last);
}

} // namespace

BitmapDamage::Span BitmapDamage::dirtyAt(int y) const {
    auto at = std::lower_bound(dirty.begin(), dirty.end(), y,
                               [](const DirtyRow &r, int row) { return r.y < row; });
    return at != dirty.end() && at->y == y ? at->span : Span{};
}

std::vector<BitmapDamage::Area> BitmapDamage::sendAreas() const {
    std::vector<Area> areas;
    Gathering<AreaList> g(AreaList{&areas}, RequestCost);
    for (const DirtyRow &r : dirty)
        g.add(r.y, r.span);
    g.close();
    return areas;
}

bool BitmapDamage::empty() const {
    return !whole && moves.empty() &&
           std::all_of(dirty.begin(), dirty.end(),
                       [](const DirtyRow &r) { return r.span.empty(); });
}

void DamageLog::reset(int width, int height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    movesMade_ = 0;
    ink_.assign(height_, RowInk{0, 0, width_});
    shown_.copy(ink_);
    d_ = BitmapDamage{};
    dirtyRows_.clear();
    bandsKept_ = false;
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
    if (!d_.whole)
        addRun(dirtyRows_, top, bottom);
}

void DamageLog::filled(int left, int top, int right, int bottom, std::uint32_t pixel) {
    top = std::clamp(top, 0, height_);
    bottom = std::clamp(bottom, top, height_);
    const bool wholeRow = left <= 0 && right >= width_;
    for (int y = top; y < bottom; ++y) {
        RowInk &row = ink_[y];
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
        widen(ink_[y], left, right);
    markDirty(top, bottom);
}

void DamageLog::Rows::assign(int height, RowInk value) {
    height_ = height;
    offset_ = 0;
    store_.assign(std::size_t(height) * 2, value);
}

void DamageLog::Rows::copy(const Rows &other) {
    height_ = other.height_;
    offset_ = 0;
    store_.resize(other.store_.size());
    std::copy_n(other.store_.begin() + other.offset_, height_, store_.begin());
}

void DamageLog::Rows::move(int top, int bottom, int dy) {
    static_assert(std::is_trivially_copyable_v<RowInk>);
    // The rows outside the destination keep their records, so they come
    // along when the first row's place moves.
    const int up = -dy;
    const int keptAbove = std::max(top - up, 0);
    const int keptBelow = height_ - (bottom - up);
    if (up <= 0 || keptAbove + keptBelow >= bottom - top) {
        std::memmove(store_.data() + offset_ + top + dy, store_.data() + offset_ + top,
                     std::size_t(bottom - top) * sizeof(RowInk));
        return;
    }
    if (offset_ + up + height_ > int(store_.size())) {
        std::memmove(store_.data(), store_.data() + offset_, std::size_t(height_) * sizeof(RowInk));
        offset_ = 0;
    }
    // Rows below first: the rows above are written where those are read.
    RowInk *view = store_.data() + offset_;
    for (int y = height_ - 1; y >= height_ - keptBelow; --y)
        view[y + up] = view[y];
    for (int y = keptAbove - 1; y >= 0; --y)
        view[y + up] = view[y];
    offset_ += up;
}

void DamageLog::moveInk(Rows &rows, const BitmapDamage::Move &m) const {
    const bool wholeRows = m.left + m.dx <= 0 && m.right + m.dx >= width_;
    if (wholeRows) {
        rows.move(m.top, m.bottom, m.dy);
        return;
    }
    // Rows are visited so that each is read before it is written.
    const int first = m.dy > 0 ? m.bottom - 1 : m.top;
    const int step = m.dy > 0 ? -1 : 1;
    for (int y = first; y >= m.top && y < m.bottom; y += step) {
        const RowInk from = rows[y];
        const int dest = y + m.dy;
        RowInk &to = rows[dest];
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

// Bands are kept in the order the rows move: row t of that order is row t
// of the bitmap for a scroll up and row height - 1 - t for a scroll down, so
// that the rows always move towards t = 0, by -|dy|.

int DamageLog::scrollRow(const BitmapDamage::Move &m, int t) const {
    return m.dy > 0 ? height_ - 1 - t : t;
}

std::pair<int, int> DamageLog::scrollRows(const BitmapDamage::Move &m, int first, int last) const {
    return m.dy > 0 ? std::pair{height_ - last, height_ - first} : std::pair{first, last};
}

void DamageLog::addWindowMoves(const BitmapDamage::Move &m) {
    nextBands_.clear();
    if (bandsKept_ && bandsMove_ == m && bandsAge_ < BandsReused) {
        reuseBands(m);
        ++bandsAge_;
    } else {
        const auto [first, last] = scrollRows(m, m.top + m.dy, m.bottom + m.dy);
        Gathering<BandListOf<Band>> g(BandListOf<Band>{nextBands_}, MoveCost);
        for (int t = first; t < last; ++t)
            g.add(t, needOf(m, scrollRow(m, t)));
        g.close();
        bandsAge_ = 0;
    }
    bands_.swap(nextBands_);
    bandsMove_ = m;
    bandsKept_ = true;
    shownChanged_.clear();
    // In their order every band reads rows that no band before it has
    // written.
    d_.moves.reserve(d_.moves.size() + bands_.size());
    for (const Band &b : bands_) {
        const auto [top, bottom] = scrollRows(m, b.area.top, b.area.bottom);
        d_.moves.push_back(
            BitmapDamage::Move{b.area.left, top - m.dy, b.area.right, bottom - m.dy, 0, m.dy});
    }
}

void DamageLog::reuseBands(const BitmapDamage::Move &m) {
    // The last scroll moved the window's rows by `step`, and its bands with
    // them: a destination row t now needs what row t - step needed then, so
    // the bands moved by step still cover it, unless the window's row t or
    // t - step changed since, or t - step was not a destination then (the
    // rows at the end that the scroll leaves behind).
    const int step = -std::abs(m.dy);
    const auto [first, last] = scrollRows(m, m.top + m.dy, m.bottom + m.dy);
    Runs &redo = redo_;
    redo.clear();
    addRun(redo, std::max(last + step, first), last);
    for (const auto &[y0, y1] : shownChanged_) {
        const auto [a, b] = scrollRows(m, y0, y1);
        addRun(redo, std::clamp(a, first, last), std::clamp(b, first, last));
        addRun(redo, std::clamp(a + step, first, last), std::clamp(b + step, first, last));
    }
    // The old bands, moved and cut to the destination rows; a band that
    // loses rows loses their share of the pixels needed.
    size_t kept = 0;
    for (const Band &old : bands_) {
        Band b = old;
        const int top = std::max(b.area.top + step, first);
        const int bottom = std::min(b.area.bottom + step, last);
        if (top >= bottom)
            continue;
        const int rows = b.area.bottom - b.area.top;
        if (bottom - top != rows)
            b.needed = b.needed * (bottom - top) / rows;
        b.area.top = top;
        b.area.bottom = bottom;
        bands_[kept++] = b;
    }
    bands_.resize(kept);
    // The rows to gather again grow to whole bands where they meet one.
    Runs &again = scratch_;
    again.clear();
    size_t from = 0;
    for (const auto &[a, b] : redo) {
        int lo = a;
        int hi = b;
        while (from < bands_.size() && bands_[from].area.bottom <= lo)
            ++from;
        for (size_t k = from; k < bands_.size() && bands_[k].area.top < hi; ++k) {
            lo = std::min(lo, bands_[k].area.top);
            hi = std::max(hi, bands_[k].area.bottom);
        }
        if (!again.empty() && again.back().second >= lo)
            again.back().second = std::max(again.back().second, hi);
        else
            again.emplace_back(lo, hi);
    }
    // The bands outside those rows stay; the rows are gathered again, on
    // from the band just before when it ends where they begin.
    size_t k = 0;
    for (const auto &[lo, hi] : again) {
        for (; k < bands_.size() && bands_[k].area.bottom <= lo; ++k)
            nextBands_.push_back(bands_[k]);
        while (k < bands_.size() && bands_[k].area.top < hi)
            ++k;
        Gathering<BandListOf<Band>> g(BandListOf<Band>{nextBands_}, MoveCost);
        if (!nextBands_.empty() && nextBands_.back().area.bottom == lo) {
            g.resume(nextBands_.back().area, nextBands_.back().needed);
            nextBands_.pop_back();
        }
        for (int t = lo; t < hi; ++t)
            g.add(t, needOf(m, scrollRow(m, t)));
        g.close();
    }
    nextBands_.insert(nextBands_.end(), bands_.begin() + std::ptrdiff_t(k), bands_.end());
}

BitmapDamage::Span DamageLog::needOf(const BitmapDamage::Move &m, int y) const {
    // Where the destination row and the row it takes are their common
    // background, the window's row already holds what the copy would bring.
    const RowInk &from = shown_[y - m.dy];
    const RowInk &to = shown_[y];
    if (from.background != to.background)
        return Span{0, width_};
    return Span::hull(Span{from.left, from.right}, Span{to.left, to.right});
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
    if (d_.whole) {
        // The window's rows are not followed until the next take.
        bandsKept_ = false;
        dirtyRows_.clear();
    } else {
        if (wholeRows) {
            addWindowMoves(m);
        } else {
            d_.moves.push_back(m);
            bandsKept_ = false;
        }
        moveInk(shown_, m);
        moveRuns(dirtyRows_, m.top, m.bottom, m.dy, wholeRows, scratch_);
    }
    moveInk(ink_, m);
}

void DamageLog::trimmed(int row, int left, int right) {
    if (row < 0 || row >= height_)
        return;
    RowInk &ink = ink_[row];
    left = std::max(left, ink.left);
    right = std::min(right, ink.right);
    const RowInk was = ink;
    ink = left < right ? RowInk{ink.background, left, right} : RowInk{ink.background, 0, 0};
    // A row not written since the last take shows on the window as it is
    // in the bitmap, so the window's description narrows as well; a written
    // row's is brought up to date at the take. Either way the window's row
    // only narrows, and the bands of a scroll that cover it still do.
    RowInk &shown = shown_[row];
    if (!d_.whole && !inRuns(dirtyRows_, row) && shown.background == was.background &&
        shown.left == was.left && shown.right == was.right)
        shown = ink;
}

BitmapDamage DamageLog::take() {
    BitmapDamage taken = std::move(d_);
    taken.height = height_;
    if (taken.whole) {
        shown_.copy(ink_);
        bandsKept_ = false;
    } else {
        // The window's description follows the bitmap's in every move, so
        // the two differ only in the rows written since the last take.
        taken.dirty.clear();
        for (const auto &[first, last] : dirtyRows_) {
            for (int y = first; y < last; ++y) {
                RowInk &was = shown_[y];
                const RowInk &is = ink_[y];
                const Span send =
                    was.background == is.background
                        ? Span::hull(Span{was.left, was.right}, Span{is.left, is.right})
                        : Span{0, width_};
                was = is;
                if (!send.empty())
                    taken.dirty.push_back(BitmapDamage::DirtyRow{y, send});
            }
            if (bandsKept_)
                addRun(shownChanged_, first, last);
        }
    }
    movesMade_ = 0;
    d_ = BitmapDamage{};
    d_.whole = false;
    dirtyRows_.clear();
    return taken;
}

} // namespace tavrin
