// What changed in a bitmap since a window last took a copy of it, so that the
// window can bring its own picture up to date without a whole copy: the
// moves of pixels within the bitmap, in order (the window repeats them on
// itself), and the rows whose pixels cannot be had from such a move and must
// be sent again. A row is clean when the window, after repeating the moves,
// shows exactly what the bitmap holds in that row.
#pragma once

#include <cstdint>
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

    // Nothing is known: the window must copy everything.
    bool whole = true;
    std::vector<Move> moves;
    // One flag per row of the bitmap; empty when whole.
    std::vector<std::uint8_t> dirtyRows;

    // Runs of dirty rows as [first, last) pairs.
    std::vector<std::pair<int, int>> dirtyRuns() const;
    bool empty() const;
};

// Kept by the bitmap: every write and move is reported to it.
class DamageLog {
public:
    // Moves kept at most; beyond that a whole copy is cheaper to describe.
    static constexpr std::size_t MaxMoves = 64;

    // Forgets everything: the next take says whole.
    void reset(int height);
    void markRows(int top, int bottom);
    void moved(const BitmapDamage::Move &move, int width);
    // Hands over what happened since the last take and starts afresh.
    BitmapDamage take();
    const BitmapDamage &pending() const { return d_; }

private:
    int height_ = 0;
    BitmapDamage d_;
};

} // namespace tavrin
