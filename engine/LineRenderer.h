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

#include <QString>
#include <QStringView>
#include <QtGlobal>

namespace tavrin {

// The row pitch for a cell height and an extra step: cellHeight + step. A
// hand-edited step so far below the cell height that the pitch would be zero
// or less counts as no step: a pitch of one pixel would keep every line on the
// bottom pixel row, where a scroll never takes it, and the screen would stay
// blank. Every user of the pitch takes it from here.
qint32 RowPitch(qint32 cellHeight, qint32 step);

class LineRenderer {
public:
    LineRenderer() = default;
    LineRenderer(Beeper *beeper, BlitTarget *target) : beeper(beeper), target(target) {}

    // The offscreen bitmap with the text font and the background brush.
    TBitmap Crt1;
    // The part of the current line that is not drawn yet: the sequencer puts
    // a new line in, PrintLine leaves only its undrawn rest.
    QString CurLine;

    // NOLINTBEGIN(bugprone-reserved-identifier): the cursor and layout fields keep their names
    qint32 _cx = 0;     // cursor x: pixel column of the next piece
    qint32 _cy = 0;     // cursor y: top pixel row of the current text row
    qint32 _ix = 0;     // cursor column, counted in text units, for tab stops
    qint32 _Tab = 8;    // tab stop spacing in columns (below 1 counts as 1)
    qint32 _Step = 0;   // extra pixels between two text rows
    qint32 dYH = 0;     // cell height of the font, TextHeight("H")
    qint32 NumStep = 0; // row pitch in pixels, RowPitch(dYH, _Step)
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
    void Locate(qint32 col, qint32 row);
    // Moves pixel rows n to H - 2 up by n and fills the bottom n + 1 rows.
    void ScrollUp(qint32 n);
    // ScrollUp(n) that the window must not see before the next copy: the
    // bitmap keeps the picture of the last copy until something else touches
    // it (a draw, a scroll, a copy) or ApplyHeldScroll() is called.
    void HoldScroll(qint32 n);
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
    bool PutText(QStringView piece);

private:
    void scroll(qint32 n);

    qint32 heldScroll_ = 0; // the rows of a held ScrollUp; 0: none
};

} // namespace tavrin
