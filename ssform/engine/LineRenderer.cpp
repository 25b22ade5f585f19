// The line renderer's operations. Cursor arithmetic saturates at the 32-bit
// range, so a line of many tabs cannot wrap the cursor back into the window.
#include "LineRenderer.h"

#include "EngineGlobals.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace tavrin {

namespace {

// Draws a line of text piece by piece into an offscreen bitmap, then copies the whole bitmap to
// the target. PrintLine takes CurLine apart by UTF-16 units and surrogate pairs, and PutText draws
// each piece and advances the pixel cursor _cx and the column _ix. A piece that passes the right
// edge sets LineFull, which ends the loop and leaves the rest in CurLine for the next call. Locate
// and the scroll methods do not copy to the target themselves.
qint32 saturate(qint64 v) {
    return qint32(std::clamp<qint64>(v, std::numeric_limits<qint32>::min(),
                                     std::numeric_limits<qint32>::max()));
}

bool isHighSurrogate(char16_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}

} // namespace

void LineRenderer::BlitBuffer() {
    if (target)
        target->bitBlt(Crt1.image(), W(), H());
}

void LineRenderer::ClearScreen() {
    _cx = 0;
    _cy = 0;
    _ix = 0;
    Crt1.Canvas().FillRect(0, 0, W(), H());
    BlitBuffer();
}

void LineRenderer::Locate(qint32 col, qint32 row) {
    if (col < 0 || row < 0)
        return;
    const TCanvas &canvas = Crt1.Canvas();
    const qint64 w = canvas.TextWidth(QStringLiteral("0"));
    const qint64 h = qint64(canvas.TextHeight(QStringLiteral("WH"))) + _Step;
    // A position out of range leaves the cursor where it was. With w = 10 and W() = 640 the limit
    // is 629, so column 62 (620) is accepted and column 63 (630) is refused.
    if (col * w >= W() - w - 1)
        return;
    if (row * h >= H())
        return;
    _cx = saturate(col * w);
    _ix = col;
    _cy = saturate(row * h);
}

void LineRenderer::ScrollUp(qint32 n) {
    // A pitch below one pixel only comes from hand-edited settings.
    const qint64 step = std::max<qint32>(n, 1);
    const qint64 w = W();
    const qint64 h = H();
    TCanvas &canvas = Crt1.Canvas();
    // The bottom pixel row is not moved. With h = 480 and n = 20, rows 20 to 478 go to 0 to 458,
    // and the fill clears 459 to 479. A step of h - 1 or more skips the copy and clears
    // everything.
    if (step < h - 1)
        canvas.CopyRect(TRect{0, 0, qint32(w), qint32(h - 1 - step)},
                        TRect{0, qint32(step), qint32(w), qint32(h - 1)});
    canvas.FillRect(0, qint32(std::max<qint64>(h - 1 - step, 0)), qint32(w), qint32(h));
}

void LineRenderer::ScrollLine() {
    ScrollUp(NumStep);
}

void LineRenderer::PutText(const QString &piece) {
    TCanvas &canvas = Crt1.Canvas();
    const qint32 w = canvas.TextWidth(piece);
    canvas.TextOut(_cx, _cy, piece);
    // The test follows the drawing, so a piece crossing the edge is cut there and still counts as
    // consumed.
    if (qint64(_cx) + w > qint64(W()) - 1) {
        LineFull = true;
        return;
    }
    _cx = saturate(qint64(_cx) + w);
    _ix = saturate(qint64(_ix) + piece.size());
}

void LineRenderer::PrintLine() {
    TCanvas &canvas = Crt1.Canvas();
    std::optional<TCanvas::PaintBatch> batch(std::in_place, canvas);
    LineFull = false;
    const qint64 w0 = canvas.TextWidth(QStringLiteral("0"));
    const qsizetype n = CurLine.size();
    const char16_t *units = reinterpret_cast<const char16_t *>(CurLine.constData());
    qsizetype i = 0; // 0-based: the unit at position i + 1
    while (i < n && !LineFull) {
        const char16_t u = units[i];
        if (isHighSurrogate(u)) {
            // A high surrogate at the very end goes out alone and leaves i at n + 1, which the i <
            // n test below allows for.
            const qsizetype len = (i + 1 < n) ? 2 : 1;
            const QString piece(reinterpret_cast<const QChar *>(units + i), len);
            i += 2;
            PutText(piece);
            continue;
        }
        ++i;
        switch (u) {
        case 7:
            PutText(QStringLiteral("."));
            if (beeper)
                beeper->beep();
            break;
        case 9: {
            const qint64 tab = std::max<qint32>(_Tab, 1);
            // The distance to the next tab stop, at least one column: with tab = 8, column 3 moves
            // by 5 and column 8 by 8. A tab does not set LineFull itself.
            const qint64 k = (_ix / tab + 1) * tab - _ix;
            _ix = saturate(_ix + k);
            _cx = saturate(_cx + k * w0);
            break;
        }
        case 10:
            if (qint64(_cy) + 2 * qint64(dYH) > H())
                ScrollLine();
            else
                _cy = saturate(qint64(_cy) + NumStep);
            break;
        case 13:
            _cx = 0;
            _ix = 0;
            break;
        default:
            PutText(QString(QChar(u)));
            break;
        }
    }
    _cx = 0;
    _ix = 0;
    CurLine = i < n ? CurLine.mid(i) : QString();
    // Ending the batch closes the painter and trims the ink of the drawn rows, so it comes before
    // the image is handed on.
    batch.reset();
    BlitBuffer();
}

} // namespace tavrin
