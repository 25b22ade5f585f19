// The offscreen bitmap and its canvas over a 32-bit xRGB pixel store. Fills
// and copies write the pixels directly; only text goes through the text
// rasterizer, once per piece where its pixels can be kept.
//
// The picture is sparse: the damage log's record of each row (its background
// colour and the columns that may differ from it) is the truth outside those
// columns, and only the columns inside are ever written or read. A fill of
// whole rows, the first fill of a picture included, changes the record only;
// a move carries the records and copies the ink; the pages of rows without
// ink and of the parts of rows right of it are never touched.
#include "Bitmap.h"
#include "PageMemory.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

namespace tavrin {

namespace {

// The store is a ring of rows: the picture and a third of a picture (at least
// SpareRows rows) below it, all kept, so that a scroll never faults pages in
// once the view has gone round; the view moves back to the top once it has
// scrolled through the spare rows, copying only the ink. Small pages: a row's
// ink takes the pages it touches, not a huge page each. (Giving passed rows
// back and faulting them in again costs more, in a virtual machine several
// times more, than the copy to the top.)
constexpr int SpareShare = 3;
constexpr int SpareRows = 64;
// The pieces' ready cells hold at most this many bytes together; pieces
// beyond it (a text of many different ideographs) are drawn by the painter.
constexpr size_t CellBudget = size_t(2) << 20;

using Span = BitmapDamage::Span;

// Writes `value` into the columns of `area` outside `a` and `b`.
void fillOutside(std::uint32_t *row, Span area, Span a, Span b, std::uint32_t value) {
    if (a.empty())
        std::swap(a, b);
    if (!b.empty() && b.left < a.left)
        std::swap(a, b);
    int x = area.left;
    for (const Span &e : {a, b}) {
        if (e.empty())
            continue;
        const int end = std::min(e.left, area.right);
        if (x < end)
            std::fill(row + x, row + end, value);
        x = std::max(x, e.right);
    }
    if (x < area.right)
        std::fill(row + x, row + area.right, value);
}

// Copies columns `ink` of one row to another.
void copyInk(std::uint32_t *dest, const std::uint32_t *source, Span ink) {
    if (!ink.empty())
        std::memmove(dest + ink.left, source + ink.left, size_t(ink.right - ink.left) * 4);
}

// The part of `r` inside a width x height image.
TRect clipped(const TRect &r, int width, int height) {
    TRect c{std::max(r.Left, 0), std::max(r.Top, 0), std::min(r.Right, width),
            std::min(r.Bottom, height)};
    if (c.Right < c.Left)
        c.Right = c.Left;
    if (c.Bottom < c.Top)
        c.Bottom = c.Top;
    return c;
}

} // namespace

TCanvas::TCanvas(TBitmap &owner, TextRasterizer &rasterizer)
    : owner_(owner), rasterizer_(rasterizer) {
    SetBrushColor(clWhite);
    SetFont(defaultCanvasFont(rasterizer_.defaultFace()));
}

TCanvas::~TCanvas() {
    closePainter();
}

void TCanvas::SetBrushColor(std::int32_t color) {
    brushColor_ = color;
    brushPixel_ = pixelOf(color);
}

std::uint32_t TCanvas::pixelOf(std::int32_t color) const {
    // The brush changes several times a tick: only system colours ask the
    // rasterizer.
    const std::uint32_t rgb =
        color & clSystemColor ? rgbFromWin(color, rasterizer_.systemColors()) : rgbOfPlain(color);
    return rgb | 0xFF000000u;
}

void TCanvas::SetFont(const TFont &font) {
    closePainter();
    font_ = font;
    raster_ = rasterizer_.font(font, fontScale_);
    fontPixel_ = pixelOf(font.Color);
    height_ = raster_->height();
    ascent_ = raster_->ascent();
    pieceCache_.clear();
    cellBytes_ = 0;
}

void TCanvas::SetFontScale(double scale) {
    fontScale_ = scale > 0 ? scale : 1.0;
    SetFont(font_);
}

std::uint64_t TCanvas::pieceKey(std::u16string_view s) {
    const std::uint64_t first = s.empty() ? 0 : s[0];
    const std::uint64_t second = s.size() > 1 ? s[1] : 0;
    return std::uint64_t(s.size()) << 32 | second << 16 | first;
}

TCanvas::Piece &TCanvas::piece(std::u16string_view s) const {
    const std::uint64_t key = pieceKey(s);
    auto it = pieceCache_.find(key);
    if (it == pieceCache_.end()) {
        if (pieceCache_.size() >= 4096) {
            pieceCache_.clear();
            cellBytes_ = 0;
        }
        Piece p;
        p.width = raster_->advance(s);
        p.ink = raster_->ink(s);
        it = pieceCache_.emplace(key, std::move(p)).first;
    }
    return it->second;
}

const PixelImage *TCanvas::readyPixels(Piece &p, std::u16string_view s, std::uint32_t background) {
    if (p.readyFor == background)
        return p.ready.isNull() ? nullptr : &p.ready;
    if (!p.ready.isNull())
        cellBytes_ -= p.ready.sizeInBytes();
    p.ready = PixelImage();
    p.readyFor = background;
    const int w = p.width;
    const int h = height_;
    if (w <= 0 || h <= 0)
        return nullptr;
    // The glyphs are drawn over the brush on an area that holds the cell and
    // all their ink with room for antialiasing. Over a plain brush, what
    // TextOut leaves is these pixels wherever it draws the piece.
    const Rect cellRect{0, 0, w, h};
    const Rect room = Rect::fromEdges(p.ink.left() - 2, p.ink.top() + ascent_ - 2,
                                      p.ink.right() + 2, p.ink.bottom() + ascent_ + 2);
    const Rect area = Rect::fromEdges(
        std::min(cellRect.left(), room.left()), std::min(cellRect.top(), room.top()),
        std::max(cellRect.right(), room.right()), std::max(cellRect.bottom(), room.bottom()));
    const size_t bytes = size_t(area.width) * size_t(area.height) * 4;
    if (cellBytes_ + bytes > CellBudget)
        return nullptr;
    PixelImage canvas;
    try {
        canvas = PixelImage(area.width, area.height);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
    canvas.fill(background);
    raster_->draw(canvas, -area.left(), -area.top(), s, fontPixel_);
    // The pixels the glyphs changed, and the cell: when nothing outside the
    // cell changed, the cell alone is the piece, whatever lies around it.
    const Rect inCanvas = cellRect.translated(-area.left(), -area.top());
    int left = inCanvas.left();
    int top = inCanvas.top();
    int right = inCanvas.right();
    int bottom = inCanvas.bottom();
    for (int y = 0; y < canvas.height(); ++y) {
        const std::uint32_t *row = canvas.row(y);
        for (int x = 0; x < canvas.width(); ++x)
            if (row[x] != background) {
                left = std::min(left, x);
                right = std::max(right, x + 1);
                top = std::min(top, y);
                bottom = std::max(bottom, y + 1);
            }
    }
    const Rect changed = Rect::fromEdges(left, top, right, bottom);
    p.inkInCell = changed == inCanvas;
    p.ready = canvas.copy(changed);
    p.readyAt = Point{changed.x + area.x, changed.y + area.y};
    cellBytes_ += p.ready.sizeInBytes();
    return &p.ready;
}

int TCanvas::TextWidth(std::u16string_view s) const {
    if (s.empty())
        return 0;
    return s.size() <= 2 ? piece(s).width : raster_->advance(s);
}

PictureView TCanvas::picture() const {
    return owner_.picture();
}

void TCanvas::openPainter() {
    closePainter();
    if (owner_.image_.isNull())
        return;
    // Detach from any handle a window kept now, not while drawing: a later
    // direct write would otherwise leave the drawing on the old memory.
    owner_.prepareWrite();
    raster_->begin(owner_.image_);
    painting_ = true;
}

void TCanvas::closePainter() {
    if (!painting_)
        return;
    raster_->end();
    painting_ = false;
}

void TCanvas::beginPaint() {
    ++batchDepth_;
}

void TCanvas::endPaint() {
    if (--batchDepth_ != 0)
        return;
    closePainter();
    if (textTop_ < textBottom_)
        owner_.trimInk(textTop_, textBottom_);
    textTop_ = textBottom_ = 0;
}

TCanvas::PaintBatch::PaintBatch(TCanvas &canvas) : canvas_(canvas) {
    canvas_.beginPaint();
}

TCanvas::PaintBatch::~PaintBatch() {
    canvas_.endPaint();
}

void TCanvas::TextOut(int x, int y, std::u16string_view s) {
    if (s.empty() || owner_.image_.isNull())
        return;
    Piece *p = s.size() <= 2 ? &piece(s) : nullptr;
    const int w = p ? p->width : raster_->advance(s);
    const int h = height_;
    if (x >= owner_.image_.width() || y >= owner_.image_.height() || std::int64_t(x) + w <= 0 ||
        std::int64_t(y) + h <= 0)
        return;
    if (p) {
        // A piece whose glyphs stay inside the cell replaces the cell whole:
        // one copy, with no fill before it and no room around it.
        const PixelImage *ready = readyPixels(*p, s, brushPixel_);
        if (ready && p->inkInCell) {
            PaintBatch batch(*this);
            noteText(y, y + h);
            owner_.placeCell(*ready, x, y);
            return;
        }
    }
    FillRect(x, y, int(std::min<std::int64_t>(std::int64_t(x) + w, INT_MAX)), y + h);
    // The glyphs change their cell and whatever their ink reaches beyond it
    // (accents, italics, fallback fonts); the font's bounding rectangle
    // covers every pixel they draw, and one more on each side leaves room
    // for antialiasing. That area joins the rows' ink before anything is
    // drawn: the rasterizer blends over the pixels it finds there, and the
    // plainness check below reads them.
    const Rect ink = p ? p->ink : raster_->ink(s);
    const std::int64_t baseline = std::int64_t(y) + ascent_;
    auto clamp = [](std::int64_t v) { return int(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX)); };
    const int top = clamp(std::min<std::int64_t>(y, baseline + ink.top() - 1));
    const int bottom =
        clamp(std::max<std::int64_t>(std::int64_t(y) + h, baseline + ink.bottom() + 1));
    owner_.widenInk(
        clamp(std::min<std::int64_t>(x, std::int64_t(x) + ink.left() - 1)), top,
        clamp(std::max<std::int64_t>(std::int64_t(x) + w, std::int64_t(x) + ink.right() + 1)),
        bottom);
    // The rows are trimmed once the batch, and with it the drawing, ends.
    PaintBatch batch(*this);
    noteText(top, bottom);
    if (p) {
        const std::uint32_t background = brushPixel_;
        if (const PixelImage *ready = readyPixels(*p, s, background)) {
            // The cell was just filled; the ink around it is copied only
            // onto the plain brush colour, where it is what the rasterizer
            // leaves.
            const std::int64_t left = std::int64_t(x) + p->readyAt.x;
            const std::int64_t top = std::int64_t(y) + p->readyAt.y;
            if (left >= INT_MIN && top >= INT_MIN && left + ready->width() <= INT_MAX &&
                top + ready->height() <= INT_MAX &&
                isPlain(Rect{int(left), int(top), ready->width(), ready->height()}, background)) {
                copyPixels(*ready, int(left), int(top));
                return;
            }
        }
    }
    if (!painting_)
        openPainter();
    if (!painting_)
        return;
    raster_->draw(owner_.image_, x, y, s, fontPixel_);
}

void TCanvas::noteText(int top, int bottom) {
    if (textTop_ >= textBottom_) {
        textTop_ = top;
        textBottom_ = bottom;
    } else {
        textTop_ = std::min(textTop_, top);
        textBottom_ = std::max(textBottom_, bottom);
    }
}

void TCanvas::copyPixels(const PixelImage &from, int x, int y) {
    PixelImage &img = owner_.image_;
    const TRect c =
        clipped(TRect{x, y, int(std::min<std::int64_t>(std::int64_t(x) + from.width(), INT_MAX)),
                      int(std::min<std::int64_t>(std::int64_t(y) + from.height(), INT_MAX))},
                img.width(), img.height());
    if (c.Width() <= 0 || c.Height() <= 0)
        return;
    owner_.prepareWrite();
    const size_t rowBytes = size_t(c.Width()) * 4;
    for (int row = c.Top; row < c.Bottom; ++row)
        std::memcpy(owner_.row(row) + c.Left, from.row(row - y) + (c.Left - x), rowBytes);
}

bool TCanvas::isPlain(const Rect &r, std::uint32_t pixel) const {
    const PixelImage &img = owner_.image_;
    const Rect c = r.intersected(img.rect());
    for (int y = c.top(); y < c.bottom(); ++y) {
        const std::uint32_t *row = img.row(y);
        for (int x = c.left(); x < c.right(); ++x)
            if (row[x] != pixel)
                return false;
    }
    return true;
}

void TCanvas::FillRect(const TRect &r) {
    PixelImage &img = owner_.image_;
    const TRect c = clipped(r, img.width(), img.height());
    if (c.Width() <= 0 || c.Height() <= 0)
        return;
    const std::uint32_t pixel = brushPixel_;
    DamageLog &log = owner_.damage_;
    if (c.Left == 0 && c.Right == img.width()) {
        // Whole rows become their new background: the record says it all.
        log.filled(c.Left, c.Top, c.Right, c.Bottom, pixel);
        return;
    }
    owner_.prepareWrite();
    std::vector<Span> &before = owner_.before_;
    before.resize(size_t(c.Height()));
    for (int y = c.Top; y < c.Bottom; ++y)
        before[size_t(y - c.Top)] = log.inkOf(y);
    log.filled(c.Left, c.Top, c.Right, c.Bottom, pixel);
    const Span fill{c.Left, c.Right};
    for (int y = c.Top; y < c.Bottom; ++y) {
        // A fill of another colour than the background joins the ink, with
        // the columns between it and the old ink; one of the background
        // colour may take an end off the ink and is written inside it only.
        const Span ink = log.inkOf(y);
        const int left = std::max(fill.left, ink.left);
        const int right = std::min(fill.right, ink.right);
        if (left >= right)
            continue;
        std::uint32_t *row = owner_.row(y);
        fillOutside(row, ink, before[size_t(y - c.Top)], fill, log.backgroundOf(y));
        std::fill(row + left, row + right, pixel);
    }
}

void TCanvas::CopyRect(const TRect &dest, const TRect &source) {
    PixelImage &img = owner_.image_;
    const int width = img.width();
    const int height = img.height();
    const std::int64_t dx = std::int64_t(dest.Left) - source.Left;
    const std::int64_t dy = std::int64_t(dest.Top) - source.Top;
    // Source pixels whose place in dest lies inside dest and inside the image.
    const std::int64_t w = std::min<std::int64_t>(std::int64_t(dest.Right) - dest.Left,
                                                  std::int64_t(source.Right) - source.Left);
    const std::int64_t h = std::min<std::int64_t>(std::int64_t(dest.Bottom) - dest.Top,
                                                  std::int64_t(source.Bottom) - source.Top);
    const std::int64_t left = std::max<std::int64_t>({source.Left, 0, -dx});
    const std::int64_t top = std::max<std::int64_t>({source.Top, 0, -dy});
    const std::int64_t right =
        std::min<std::int64_t>({std::int64_t(source.Left) + w, width, width - dx});
    const std::int64_t bottom =
        std::min<std::int64_t>({std::int64_t(source.Top) + h, height, height - dy});
    if (right <= left || bottom <= top || (dx == 0 && dy == 0))
        return;
    const BitmapDamage::Move move{int(left), int(top), int(right), int(bottom), int(dx), int(dy)};
    DamageLog &log = owner_.damage_;
    owner_.prepareWrite();
    const bool wholeRows = dx == 0 && left == 0 && right == width;
    // The view move reads the log as it was before this move.
    if (wholeRows && dy < 0 && owner_.scrollRows(int(top), int(bottom), int(-dy))) {
        log.moved(move);
        return;
    }
    if (wholeRows) {
        // Each row takes its source's record and ink; what lies outside the
        // ink is never read. Rows are visited so that none is written before
        // it has been read.
        auto copyRow = [&](int y) {
            copyInk(owner_.row(y + int(dy)), owner_.row(y), log.inkOf(y));
        };
        if (dy <= 0) {
            for (int y = int(top); y < int(bottom); ++y)
                copyRow(y);
        } else {
            for (int y = int(bottom) - 1; y >= int(top); --y)
                copyRow(y);
        }
        log.moved(move);
        return;
    }
    // Part of each row: the source as the picture shows it is read first;
    // each destination row's ink then takes in the copy (with the columns
    // between) as the log says.
    const PictureView picture = owner_.picture();
    const int cols = int(right - left);
    const int rows = int(bottom - top);
    std::vector<std::uint32_t> read(size_t(cols) * size_t(rows));
    for (int y = 0; y < rows; ++y)
        picture.readRow(int(top) + y, int(left), int(right),
                        read.data() + size_t(y) * size_t(cols));
    std::vector<Span> &before = owner_.before_;
    before.resize(size_t(rows));
    for (int y = 0; y < rows; ++y)
        before[size_t(y)] = log.inkOf(int(top + dy) + y);
    log.moved(move);
    const Span to{int(left + dx), int(right + dx)};
    for (int y = 0; y < rows; ++y) {
        const int d = int(top + dy) + y;
        const Span ink = log.inkOf(d);
        std::uint32_t *row = owner_.row(d);
        fillOutside(row, ink, before[size_t(y)], to, log.backgroundOf(d));
        const int first = std::max(to.left, ink.left);
        const int end = std::min(to.right, ink.right);
        if (first < end)
            std::memcpy(row + first, read.data() + size_t(y) * size_t(cols) + (first - to.left),
                        size_t(end - first) * 4);
    }
}

TBitmap::TBitmap(TextRasterizer &rasterizer) : canvas_(*this, rasterizer) {}

TBitmap::~TBitmap() = default;

bool TBitmap::SetSize(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == width_ && height == height_)
        return true;
    canvas_.closePainter();
    offset_ = 0;
    // The old picture goes first, so that its memory can be had again.
    image_ = PixelImage();
    store_.reset();
    storeRows_ = 0;
    bool held = width <= kMaxSide && height <= kMaxSide;
    if (held && width != 0 && height != 0) {
        const int rows = height + std::max(height / SpareShare, SpareRows);
        try {
            store_ = std::make_shared<Store>(size_t(width) * 4 * size_t(rows));
            storeRows_ = rows;
        } catch (const std::bad_alloc &) {
            held = false;
        }
    }
    width_ = held ? width : 0;
    height_ = held ? height : 0;
    setView();
    damage_.reset(width_, height_);
    return held;
}

void TBitmap::setView() {
    if (!store_) {
        image_ = PixelImage();
        return;
    }
    // Every view keeps the store alive for as long as it, or a copy, lives.
    image_ = PixelImage(store_,
                        reinterpret_cast<std::uint32_t *>(store_->data()) +
                            size_t(offset_) * size_t(width_),
                        width_, height_, width_);
}

void TBitmap::prepareWrite() {
    // The store is held by us and by the current view; more holders are
    // handles on an earlier picture.
    if (!store_ || store_.use_count() <= 2)
        return;
    auto fresh = std::make_shared<Store>(store_->size());
    for (int y = 0; y < height_; ++y)
        copyInk(reinterpret_cast<std::uint32_t *>(fresh->data()) + size_t(y) * size_t(width_),
                image_.row(y), damage_.inkOf(y));
    store_ = std::move(fresh);
    offset_ = 0;
    canvas_.closePainter();
    setView();
}

bool TBitmap::scrollRows(int top, int bottom, int up) {
    // Rows outside the destination keep their pixels, so they come along.
    const int keptAbove = std::max(top - up, 0);
    const int keptBelow = height_ - (bottom - up);
    if (keptAbove + keptBelow >= bottom - top || up > storeRows_ - height_)
        return false;
    canvas_.closePainter();
    if (offset_ + up + height_ > storeRows_)
        rebase();
    // The rows that leave the view at the top are left as they are; the
    // kept rows take their ink along (their records stay). Rows below first:
    // the rows above are written where those are read.
    auto *view =
        reinterpret_cast<std::uint32_t *>(store_->data()) + size_t(offset_) * size_t(width_);
    auto keep = [&](int y) {
        copyInk(view + size_t(y + up) * size_t(width_), view + size_t(y) * size_t(width_),
                damage_.inkOf(y));
    };
    for (int y = height_ - 1; y >= height_ - keptBelow; --y)
        keep(y);
    for (int y = keptAbove - 1; y >= 0; --y)
        keep(y);
    offset_ += up;
    setView();
    return true;
}

void TBitmap::rebase() {
    auto *base = reinterpret_cast<std::uint32_t *>(store_->data());
    // Row by row from the top: a row is written only after the rows that
    // move onto it have been read.
    for (int r = 0; r < height_; ++r)
        copyInk(base + size_t(r) * size_t(width_), base + size_t(offset_ + r) * size_t(width_),
                damage_.inkOf(r));
    offset_ = 0;
}

void TBitmap::trimInk(int top, int bottom) {
    top = std::clamp(top, 0, height_);
    bottom = std::clamp(bottom, top, height_);
    if (image_.isNull())
        return;
    for (int y = top; y < bottom; ++y) {
        const Span ink = damage_.inkOf(y);
        if (ink.empty())
            continue;
        const std::uint32_t background = damage_.backgroundOf(y);
        const std::uint32_t *p = row(y);
        int left = ink.left;
        while (left < ink.right && p[left] == background)
            ++left;
        int right = ink.right;
        while (right > left && p[right - 1] == background)
            --right;
        if (left != ink.left || right != ink.right)
            damage_.trimmed(y, left, right);
    }
}

void TBitmap::placeCell(const PixelImage &cell, int left, int top) {
    const TRect c = clipped(
        TRect{left, top, int(std::min<std::int64_t>(std::int64_t(left) + cell.width(), INT_MAX)),
              int(std::min<std::int64_t>(std::int64_t(top) + cell.height(), INT_MAX))},
        width_, height_);
    if (c.Width() <= 0 || c.Height() <= 0 || image_.isNull())
        return;
    prepareWrite();
    const size_t rowBytes = size_t(c.Width()) * 4;
    for (int y = c.Top; y < c.Bottom; ++y) {
        std::uint32_t *row = image_.row(y);
        // The ink becomes the hull of the old ink and the cell: the columns
        // between them take the background, the cell's are all copied.
        const Span was = damage_.inkOf(y);
        if (!was.empty()) {
            const std::uint32_t background = damage_.backgroundOf(y);
            if (was.right < c.Left)
                std::fill(row + was.right, row + c.Left, background);
            else if (c.Right < was.left)
                std::fill(row + c.Right, row + was.left, background);
        }
        std::memcpy(row + c.Left, cell.row(y - top) + (c.Left - left), rowBytes);
    }
    damage_.drawn(c.Left, c.Top, c.Right, c.Bottom);
}

void TBitmap::widenInk(int left, int top, int right, int bottom) {
    top = std::clamp(top, 0, height_);
    bottom = std::clamp(bottom, top, height_);
    if (top == bottom || image_.isNull())
        return;
    prepareWrite();
    before_.resize(size_t(bottom - top));
    for (int y = top; y < bottom; ++y)
        before_[size_t(y - top)] = damage_.inkOf(y);
    damage_.drawn(left, top, right, bottom);
    for (int y = top; y < bottom; ++y)
        fillOutside(row(y), damage_.inkOf(y), before_[size_t(y - top)], Span{},
                    damage_.backgroundOf(y));
}

} // namespace tavrin
