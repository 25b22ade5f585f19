// The line renderer's operations. Cursor arithmetic saturates at the 32-bit
// range, so a line of many tabs cannot wrap the cursor back into the window.
//
// A piece that would pass the right edge is not drawn: it ends the row and
// stays at the head of CurLine, so the next row starts with it, whole. Only at
// the left edge is a piece wider than the window drawn (cut off) and used up,
// since no row could ever hold it.
#include "LineRenderer.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace tavrin {

namespace {

qint32 saturate(qint64 v) {
    return qint32(std::clamp<qint64>(v, std::numeric_limits<qint32>::min(),
                                     std::numeric_limits<qint32>::max()));
}

bool isHighSurrogate(char16_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}

} // namespace

void LineRenderer::BlitBuffer() {
    ApplyHeldScroll();
    if (target)
        target->bitBlt(Crt1.picture(), W(), H());
}

void LineRenderer::ClearScreen() {
    ApplyHeldScroll();
    _cx = 0;
    _cy = 0;
    _ix = 0;
    Crt1.Canvas().FillRect(0, 0, W(), H());
    BlitBuffer();
}

qint32 RowPitch(qint32 cellHeight, qint32 step) {
    const qint64 pitch = qint64(cellHeight) + step;
    if (pitch >= 1)
        return saturate(pitch);
    return std::max(cellHeight, 1);
}

void LineRenderer::Locate(qint32 col, qint32 row) {
    if (col < 0 || row < 0)
        return;
    const TCanvas &canvas = Crt1.Canvas();
    const qint64 w = canvas.TextWidth(QStringLiteral("0"));
    const qint64 h = RowPitch(canvas.TextHeight(QStringLiteral("WH")), _Step);
    if (col * w >= W() - w - 1)
        return;
    if (row * h >= H())
        return;
    _cx = saturate(col * w);
    _ix = col;
    _cy = saturate(row * h);
}

void LineRenderer::ScrollUp(qint32 n) {
    ApplyHeldScroll();
    scroll(n);
}

void LineRenderer::HoldScroll(qint32 n) {
    ApplyHeldScroll();
    // A pitch below one pixel scrolls one row, and a held scroll is never 0.
    heldScroll_ = std::max<qint32>(n, 1);
}

void LineRenderer::ApplyHeldScroll() {
    if (heldScroll_ == 0)
        return;
    const qint32 n = heldScroll_;
    heldScroll_ = 0;
    scroll(n);
}

void LineRenderer::scroll(qint32 n) {
    // A pitch below one pixel only comes from hand-edited settings.
    const qint64 step = std::max<qint32>(n, 1);
    const qint64 w = W();
    const qint64 h = H();
    TCanvas &canvas = Crt1.Canvas();
    if (step < h - 1)
        canvas.CopyRect(TRect{0, 0, qint32(w), qint32(h - 1 - step)},
                        TRect{0, qint32(step), qint32(w), qint32(h - 1)});
    canvas.FillRect(0, qint32(std::max<qint64>(h - 1 - step, 0)), qint32(w), qint32(h));
}

void LineRenderer::ScrollLine() {
    ScrollUp(NumStep);
}

bool LineRenderer::PutText(QStringView piece) {
    ApplyHeldScroll();
    TCanvas &canvas = Crt1.Canvas();
    const qint32 w = canvas.TextWidth(piece);
    const qint64 end = qint64(_cx) + w;
    if (end > W() && _cx > 0) {
        LineFull = true;
        return false;
    }
    canvas.TextOut(_cx, _cy, piece);
    // A piece ending exactly at the edge is whole but leaves no room: the row
    // ends with it.
    if (end > qint64(W()) - 1) {
        LineFull = true;
        return true;
    }
    _cx = saturate(end);
    _ix = saturate(qint64(_ix) + piece.size());
    return true;
}

void LineRenderer::PrintLine() {
    ApplyHeldScroll();
    TCanvas &canvas = Crt1.Canvas();
    std::optional<TCanvas::PaintBatch> batch(std::in_place, canvas);
    LineFull = false;
    const qint64 w0 = canvas.TextWidth(QStringLiteral("0"));
    const qsizetype n = CurLine.size();
    const char16_t *units = reinterpret_cast<const char16_t *>(CurLine.constData());
    qsizetype i = 0; // 0-based: the unit at position i + 1
    while (i < n && !LineFull) {
        const char16_t u = units[i];
        const qsizetype start = i;
        if (isHighSurrogate(u)) {
            const qsizetype len = (i + 1 < n) ? 2 : 1;
            const QStringView piece(units + i, len);
            i += len;
            if (!PutText(piece))
                i = start;
            continue;
        }
        ++i;
        switch (u) {
        case 7:
            // The bell beeps with its dot, so a dot that waits for the next
            // row beeps there, once.
            if (!PutText(u".")) {
                i = start;
                break;
            }
            if (beeper)
                beeper->beep();
            break;
        case 9: {
            const qint64 tab = std::max<qint32>(_Tab, 1);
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
            if (!PutText(QStringView(units + start, 1)))
                i = start;
            break;
        }
    }
    _cx = 0;
    _ix = 0;
    CurLine = i < n ? CurLine.mid(i) : QString();
    batch.reset();
    BlitBuffer();
}

} // namespace tavrin
