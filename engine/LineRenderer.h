// The line renderer: draws CurLine into the offscreen bitmap Crt1 at a text
// cursor, interprets bell, tab, line feed and carriage return, stops at the
// right edge keeping the undrawn rest in CurLine, scrolls the bitmap up and
// copies it to the window. A plain class, tested without a window.
//
// W and H are taken from Crt1, which the sequencer sizes to the window: the
// renderer never reads or writes outside the bitmap, even when the window's
// height changed and the bitmap was not resized.
#pragma once

#include "Beeper.h"
#include "Bitmap.h"
#include "BlitTarget.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tavrin {

// The row pitch for a cell height and an extra step: cellHeight + step. A
// hand-edited step so far below the cell height that the pitch would be zero
// or less counts as no step: a pitch of one pixel would keep every line on the
// bottom pixel row, where a scroll never takes it, and the screen would stay
// blank. Every user of the pitch takes it from here.
std::int32_t RowPitch(std::int32_t cellHeight, std::int32_t step);

class LineRenderer {
public:
    // The bitmap draws its text with `rasterizer`, which must outlive the
    // renderer.
    explicit LineRenderer(TextRasterizer &rasterizer, Beeper *beeper = nullptr,
                          BlitTarget *target = nullptr)
        : Crt1(rasterizer), beeper(beeper), target(target) {}

    // The offscreen bitmap with the text font and the background brush.
    TBitmap Crt1;
    // The part of the current line that is not drawn yet: the sequencer puts
    // a new line in, PrintLine leaves only its undrawn rest.
    std::u16string CurLine;

    // NOLINTBEGIN(bugprone-reserved-identifier): the cursor and layout fields keep their names
    std::int32_t _cx = 0;     // cursor x: pixel column of the next piece
    std::int32_t _cy = 0;     // cursor y: top pixel row of the current text row
    std::int32_t _ix = 0;     // cursor column, counted in text units, for tab stops
    std::int32_t _Tab = 8;    // tab stop spacing in columns (below 1 counts as 1)
    std::int32_t _Step = 0;   // extra pixels between two text rows
    std::int32_t dYH = 0;     // cell height of the font, TextHeight("H")
    std::int32_t NumStep = 0; // row pitch in pixels, RowPitch(dYH, _Step)
    // NOLINTEND(bugprone-reserved-identifier)
    // Set by PutText when the row is full; reset by PrintLine.
    bool LineFull = false;

    // Where the beeps go and where the bitmap is copied; either may be null.
    Beeper *beeper = nullptr;
    BlitTarget *target = nullptr;

    int W() const { return Crt1.Width(); }
    int H() const { return Crt1.Height(); }

    // Copies the whole bitmap to the window.
    void BlitBuffer();
    // Fills the bitmap with the brush colour, homes the cursor, copies.
    void ClearScreen();
    // Moves the cursor to a column and text row; ignored when out of range.
    void Locate(std::int32_t col, std::int32_t row);
    // Moves pixel rows n to H - 2 up by n and fills the bottom n + 1 rows.
    void ScrollUp(std::int32_t n);
    // ScrollUp(n) that the window must not see before the next copy: the
    // bitmap keeps the picture of the last copy until something else touches
    // it (a draw, a scroll, a copy) or ApplyHeldScroll() is called.
    void HoldScroll(std::int32_t n);
    // Makes the held scroll, if any.
    void ApplyHeldScroll();
    // ScrollUp by one row pitch.
    void ScrollLine();
    // Draws CurLine at the cursor, leaves its undrawn rest in CurLine, copies.
    void PrintLine();
    // Draws one piece at the cursor and advances it. Sets LineFull when the
    // row is full: the piece ended at the edge (drawn, true) or would pass it
    // (not drawn, false: it starts the next row). At the left edge a piece
    // wider than the window is drawn cut off.
    bool PutText(std::u16string_view piece);

private:
    void scroll(std::int32_t n);

    std::int32_t heldScroll_ = 0; // the rows of a held ScrollUp; 0: none
};

} // namespace tavrin
