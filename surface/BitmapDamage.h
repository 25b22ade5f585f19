// What changed in a bitmap since a window last took a copy of it, so that the
// window can bring its own picture up to date without a whole copy: the
// moves of pixels within the bitmap, in order (the window repeats them on
// itself), and for each row the columns whose pixels cannot be had from such
// a move and must be sent again. The log knows, for the bitmap and for the
// window, which columns of each row may differ from the row's background
// colour, so that moves and sends cover only those: a screen of short lines
// moves a narrow band, an empty screen moves nothing.
#pragma once

#include <climits>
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
    };
    // A rectangle (left, top, right, bottom) of the bitmap to send.
    struct Area {
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;
        bool operator==(const Area &) const = default;
    };

    // Nothing is known: the window must copy everything.
    bool whole = true;
    // To be repeated in order; a scroll may come as several bands.
    std::vector<Move> moves;
    // One span per row of the bitmap: the columns to send after the moves,
    // empty for a row the moves left right. Empty when whole.
    std::vector<Span> dirty;
    // Every span outside rows [dirtyFirst, dirtyLast) is empty: the log
    // says so, so that a reader need not walk the whole height. All rows
    // unless set.
    int dirtyFirst = 0;
    int dirtyLast = INT_MAX;

    // Runs of rows with something to send, as [first, last) pairs.
    std::vector<std::pair<int, int>> dirtyRuns() const;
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
    void widen(RowInk &row, int left, int right) const;
    void narrow(RowInk &row, int left, int right) const;
    void markDirty(int top, int bottom);
    // Carries the rows of a move in one picture's description, whatever the
    // columns actually copied.
    void moveInk(std::vector<RowInk> &rows, const BitmapDamage::Move &m) const;
    // Appends the bands that repeat whole-row move `m` on the window: only
    // the columns where its source or destination rows may differ from
    // their background.
    void addWindowMoves(const BitmapDamage::Move &m);

    int width_ = 0;
    int height_ = 0;
    std::size_t movesMade_ = 0;
    std::vector<RowInk> ink_;   // the bitmap's rows
    std::vector<RowInk> shown_; // the window's rows after the moves so far
    BitmapDamage d_;
    std::vector<std::uint8_t> dirtyRows_;
};

} // namespace tavrin
