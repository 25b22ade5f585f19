// The line renderer's operations. Cursor arithmetic saturates at the 32-bit
// range, so a line of many tabs cannot wrap the cursor back into the window.
//
// A piece that would pass the right edge is not drawn: it ends the row and
// stays at the head of CurLine, so the next row starts with it, whole. Only at
// the left edge is a piece wider than the window drawn (cut off) and used up,
// since no row could ever hold it.
#include "LineRenderer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

namespace tavrin {

namespace {

std::int32_t saturate(std::int64_t v) {
    return std::int32_t(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                 std::numeric_limits<std::int32_t>::max()));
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

std::int32_t RowPitch(std::int32_t cellHeight, std::int32_t step) {
    const std::int64_t pitch = std::int64_t(cellHeight) + step;
    if (pitch >= 1)
        return saturate(pitch);
    return std::max(cellHeight, 1);
}

void LineRenderer::Locate(std::int32_t col, std::int32_t row) {
    if (col < 0 || row < 0)
        return;
    const TCanvas &canvas = Crt1.Canvas();
    const std::int64_t w = canvas.TextWidth(u"0");
    const std::int64_t h = RowPitch(canvas.TextHeight(u"WH"), _Step);
    if (col * w >= W() - w - 1)
        return;
    if (row * h >= H())
        return;
    _cx = saturate(col * w);
    _ix = col;
    _cy = saturate(row * h);
}

void LineRenderer::ScrollUp(std::int32_t n) {
    ApplyHeldScroll();
    scroll(n);
}

void LineRenderer::HoldScroll(std::int32_t n) {
    ApplyHeldScroll();
    // A pitch below one pixel scrolls one row, and a held scroll is never 0.
    heldScroll_ = std::max<std::int32_t>(n, 1);
}

void LineRenderer::ApplyHeldScroll() {
    if (heldScroll_ == 0)
        return;
    const std::int32_t n = heldScroll_;
    heldScroll_ = 0;
    scroll(n);
}

void LineRenderer::scroll(std::int32_t n) {
    // A pitch below one pixel only comes from hand-edited settings.
    const std::int64_t step = std::max<std::int32_t>(n, 1);
    const std::int64_t w = W();
    const std::int64_t h = H();
    TCanvas &canvas = Crt1.Canvas();
    if (step < h - 1)
        canvas.CopyRect(TRect{0, 0, std::int32_t(w), std::int32_t(h - 1 - step)},
                        TRect{0, std::int32_t(step), std::int32_t(w), std::int32_t(h - 1)});
    canvas.FillRect(0, std::int32_t(std::max<std::int64_t>(h - 1 - step, 0)), std::int32_t(w),
                    std::int32_t(h));
}

void LineRenderer::ScrollLine() {
    ScrollUp(NumStep);
}

bool LineRenderer::PutText(std::u16string_view piece) {
    ApplyHeldScroll();
    TCanvas &canvas = Crt1.Canvas();
    const std::int32_t w = canvas.TextWidth(piece);
    const std::int64_t end = std::int64_t(_cx) + w;
    if (end > W() && _cx > 0) {
        LineFull = true;
        return false;
    }
    canvas.TextOut(_cx, _cy, piece);
    // A piece ending exactly at the edge is whole but leaves no room: the row
    // ends with it.
    if (end > std::int64_t(W()) - 1) {
        LineFull = true;
        return true;
    }
    _cx = saturate(end);
    _ix = saturate(std::int64_t(_ix) + std::int64_t(piece.size()));
    return true;
}

void LineRenderer::PrintLine() {
    ApplyHeldScroll();
    TCanvas &canvas = Crt1.Canvas();
    std::optional<TCanvas::PaintBatch> batch(std::in_place, canvas);
    LineFull = false;
    const std::int64_t w0 = canvas.TextWidth(u"0");
    const std::size_t n = CurLine.size();
    const char16_t *units = CurLine.data();
    std::size_t i = 0; // 0-based: the unit at position i + 1
    while (i < n && !LineFull) {
        const char16_t u = units[i];
        const std::size_t start = i;
        if (isHighSurrogate(u)) {
            const std::size_t len = (i + 1 < n) ? 2 : 1;
            const std::u16string_view piece(units + i, len);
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
            const std::int64_t tab = std::max<std::int32_t>(_Tab, 1);
            const std::int64_t k = (_ix / tab + 1) * tab - _ix;
            _ix = saturate(_ix + k);
            _cx = saturate(_cx + k * w0);
            break;
        }
        case 10:
            if (std::int64_t(_cy) + 2 * std::int64_t(dYH) > H())
                ScrollLine();
            else
                _cy = saturate(std::int64_t(_cy) + NumStep);
            break;
        case 13:
            _cx = 0;
            _ix = 0;
            break;
        default:
            if (!PutText(std::u16string_view(units + start, 1)))
                i = start;
            break;
        }
    }
    _cx = 0;
    _ix = 0;
    CurLine.erase(0, i);
    batch.reset();
    BlitBuffer();
}

} // namespace tavrin
