// What changed in a bitmap since a window last took a copy of it, so that the
// window can bring its own picture up to date without a whole copy: the
// moves of pixels within the bitmap, in order (the window repeats them on
// itself), and for each row the columns whose pixels cannot be had from such
// a move and must be sent again. The log knows, for the bitmap and for the
// window, which columns of each row may differ from the row's background
// colour, so that moves and sends cover only those: a screen of short lines
// moves a narrow band, an empty screen moves nothing.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace tavrin {

struct BitmapDamage {
    // A move of the rectangle (left, top, right, bottom) of the bitmap by
    // (dx, dy), already clipped so that source and destination lie inside.
    struct Move {
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;
        int dx = 0;
        int dy = 0;
        bool operator==(const Move &) const = default;
    };
    // Columns [left, right) of a row; empty when right <= left.
    struct Span {
        int left = 0;
        int right = 0;
        bool empty() const { return right <= left; }
        bool operator==(const Span &) const = default;
        // The least span holding both.
        static Span hull(Span a, Span b) {
            if (a.empty())
                return b;
            if (b.empty())
                return a;
            return Span{a.left < b.left ? a.left : b.left, a.right > b.right ? a.right : b.right};
        }
    };
    // A rectangle (left, top, right, bottom) of the bitmap to send.
    struct Area {
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;
        bool operator==(const Area &) const = default;
    };

    // The columns of one row to send after the moves.
    struct DirtyRow {
        int y = 0;
        Span span;
        bool operator==(const DirtyRow &) const = default;
    };

    // Nothing is known: the window must copy everything.
    bool whole = true;
    // The height of the bitmap described; a reader whose picture has another
    // height copies everything.
    int height = 0;
    // To be repeated in order; a scroll may come as several bands.
    std::vector<Move> moves;
    // The rows with something to send after the moves, by row, each once;
    // every other row the moves left right. Empty when whole.
    std::vector<DirtyRow> dirty;

    // The columns of row `y` to send: empty for a row not in `dirty`.
    Span dirtyAt(int y) const;
    // The dirty spans gathered into a few rectangles that cover them.
    std::vector<Area> sendAreas() const;
    bool empty() const;
};

// Kept by the bitmap: every write and move is reported to it.
class DamageLog {
public:
    // Moves (as the bitmap made them) kept at most between two takes; beyond
    // that a whole copy is cheaper to describe.
    static constexpr std::size_t MaxMoves = 64;

    // The bitmap's pixels are undefined: the next take says whole.
    void reset(int width, int height);
    // Rows [top, bottom), columns [left, right) were filled with `pixel`.
    void filled(int left, int top, int right, int bottom, std::uint32_t pixel);
    // Rows [top, bottom), columns [left, right) may now hold any colour.
    void drawn(int left, int top, int right, int bottom);
    void moved(const BitmapDamage::Move &move);
    // The pixels of `row` outside columns [left, right), which lie within
    // its ink, were found to be its background: the ink narrows to them.
    void trimmed(int row, int left, int right);
    // Hands over what happened since the last take and starts afresh.
    BitmapDamage take();

    // The columns of `row` that may differ from its background colour; the
    // whole row while its pixels are undefined. The bitmap holds pixels only
    // there: outside them the row is its background.
    BitmapDamage::Span inkOf(int row) const;
    // The colour of `row` outside inkOf(row).
    std::uint32_t backgroundOf(int row) const;

private:
    // A row is `background` outside [left, right).
    struct RowInk {
        std::uint32_t background = 0;
        int left = 0;
        int right = 0;
    };
    // The records of a picture's rows. A scroll of nearly all of them up
    // moves where the first is kept instead of every record; there is room
    // for as many scrolls again before the records go back to the start.
    class Rows {
    public:
        void assign(int height, RowInk value);
        RowInk &operator[](int y) { return store_[std::size_t(offset_) + std::size_t(y)]; }
        const RowInk &operator[](int y) const {
            return store_[std::size_t(offset_) + std::size_t(y)];
        }
        // The same records as `other`.
        void copy(const Rows &other);
        // Rows [top, bottom) take the place of the rows dy away.
        void move(int top, int bottom, int dy);

    private:
        std::vector<RowInk> store_;
        int offset_ = 0;
        int height_ = 0;
    };
    // Rows as sorted, disjoint, non-adjacent [first, last) runs.
    using Runs = std::vector<std::pair<int, int>>;
    // A rectangle of a scroll repeated on the window, and the pixels of its
    // rows' own needs (what gathering more rows into it weighs against).
    struct Band {
        BitmapDamage::Area area;
        long long needed = 0;
    };

    void widen(RowInk &row, int left, int right) const;
    void narrow(RowInk &row, int left, int right) const;
    void markDirty(int top, int bottom);
    // Carries the rows of a move in one picture's description, whatever the
    // columns actually copied.
    void moveInk(Rows &rows, const BitmapDamage::Move &m) const;
    // Appends the bands that repeat whole-row move `m` on the window: only
    // the columns where its source or destination rows may differ from
    // their background.
    void addWindowMoves(const BitmapDamage::Move &m);
    // The bands of `m` from those of the same scroll made last, where only
    // the rows the window changed since need looking at again.
    void reuseBands(const BitmapDamage::Move &m);
    // Row `t` of the rows in the order a whole-row move `m` moves them, and
    // rows [first, last) of one order as rows of the other.
    int scrollRow(const BitmapDamage::Move &m, int t) const;
    std::pair<int, int> scrollRows(const BitmapDamage::Move &m, int first, int last) const;
    // The columns destination row `y` of whole-row move `m` must be copied
    // in: where it or the row it takes may differ from their common
    // background, as the window holds them.
    BitmapDamage::Span needOf(const BitmapDamage::Move &m, int y) const;

    int width_ = 0;
    int height_ = 0;
    std::size_t movesMade_ = 0;
    Rows ink_;   // the bitmap's rows
    Rows shown_; // the window's rows after the moves so far
    BitmapDamage d_;
    Runs dirtyRows_; // rows written since the last take
    // The bands of the last whole-row scroll, as the rows they wrote, in
    // the order it moved them (see scrollRow); valid while the window's rows changed since only in
    // shownChanged_.
    std::vector<Band> bands_;
    BitmapDamage::Move bandsMove_;
    bool bandsKept_ = false;
    int bandsAge_ = 0;
    Runs shownChanged_;
    // Reused between calls, for their capacity.
    Runs scratch_;
    Runs redo_;
    std::vector<Band> nextBands_;
};

inline BitmapDamage::Span DamageLog::inkOf(int row) const {
    if (row < 0 || row >= height_)
        return {};
    const RowInk &r = ink_[row];
    return BitmapDamage::Span{r.left, r.right};
}

inline std::uint32_t DamageLog::backgroundOf(int row) const {
    if (row < 0 || row >= height_)
        return 0;
    return ink_[row].background;
}

} // namespace tavrin
