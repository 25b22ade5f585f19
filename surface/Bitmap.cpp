// The offscreen bitmap and its canvas over a QImage in Format_RGB32. Fills
// and copies write the pixels directly; only text goes through QPainter.
#include "Bitmap.h"
#include "PageMemory.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace tavrin {

namespace {

// A picture of at least this many bytes lives in a store of huge pages that
// holds this many pictures below the first: the view moves back to the top
// once every so many scrolls. It is address space only; the rows the view has
// left are given back. A smaller picture has half a picture of spare rows,
// all of them kept: there a huge page is too coarse to give much back, and
// taking pages back and faulting them in again costs more than it saves.
constexpr size_t GiveBackBytes = size_t(16) << 20;
constexpr int SparePictures = 3;
// A move to the top copies this many rows at a time, giving back behind it.
constexpr int ReleaseRows = 64;
// The pieces' ready cells hold at most this many bytes together; pieces
// beyond it (a text of many different ideographs) are drawn by the painter.
constexpr size_t CellBudget = size_t(2) << 20;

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

TCanvas::TCanvas(TBitmap &owner) : owner_(owner) {
    SetBrushColor(clWhite);
    SetFont(defaultCanvasFont());
}

void TCanvas::SetBrushColor(qint32 color) {
    brushColor_ = color;
    brushQColor_ = colorFromWin(color);
}

void TCanvas::SetFont(const TFont &font) {
    font_ = font;
    qfont_ = toQFont(font, fontScale_);
    fontQColor_ = colorFromWin(font.Color);
    metrics_.emplace(qfont_);
    height_ = metrics_->height();
    ascent_ = metrics_->ascent();
    pieceCache_.clear();
    cellBytes_ = 0;
    if (painter_)
        painter_->setFont(qfont_);
}

void TCanvas::SetFontScale(qreal scale) {
    fontScale_ = scale > 0 ? scale : 1.0;
    SetFont(font_);
}

quint64 TCanvas::pieceKey(QStringView s) {
    const quint64 first = s.isEmpty() ? 0 : s[0].unicode();
    const quint64 second = s.size() > 1 ? s[1].unicode() : 0;
    return quint64(s.size()) << 32 | second << 16 | first;
}

TCanvas::Piece &TCanvas::piece(QStringView s) const {
    const quint64 key = pieceKey(s);
    auto it = pieceCache_.find(key);
    if (it == pieceCache_.end()) {
        if (pieceCache_.size() >= 4096) {
            pieceCache_.clear();
            cellBytes_ = 0;
        }
        const QString units = s.toString();
        it = pieceCache_.insert(key, Piece{metrics_->horizontalAdvance(units), units, std::nullopt,
                                           metrics_->boundingRect(units), QImage(), QPoint(), false,
                                           std::nullopt});
    }
    return *it;
}

QStaticText &TCanvas::staticText(Piece &p) const {
    if (!p.text) {
        p.text.emplace(p.units);
        p.text->setTextFormat(Qt::PlainText);
        p.text->setPerformanceHint(QStaticText::AggressiveCaching);
        p.text->prepare(QTransform(), qfont_);
    }
    return *p.text;
}

const QImage *TCanvas::readyPixels(Piece &p, quint32 background) {
    if (p.readyFor == background)
        return p.ready.isNull() ? nullptr : &p.ready;
    if (!p.ready.isNull())
        cellBytes_ -= size_t(p.ready.sizeInBytes());
    p.ready = QImage();
    p.readyFor = background;
    const int w = p.width;
    const int h = height_;
    if (w <= 0 || h <= 0)
        return nullptr;
    // The glyphs are drawn over the brush on an area that holds the cell and
    // all their ink with room for antialiasing. Over a plain brush, what
    // TextOut leaves is these pixels wherever it draws the piece.
    const QRect cellRect(0, 0, w, h);
    const QRect area = cellRect.united(p.ink.translated(0, ascent_).adjusted(-2, -2, 2, 2));
    const size_t bytes = size_t(area.width()) * size_t(area.height()) * 4;
    if (cellBytes_ + bytes > CellBudget)
        return nullptr;
    QImage canvas(area.size(), QImage::Format_RGB32);
    if (canvas.isNull())
        return nullptr;
    canvas.fill(background);
    {
        QPainter painter(&canvas);
        painter.setFont(qfont_);
        painter.setPen(fontQColor_);
        painter.drawStaticText(-area.left(), -area.top(), staticText(p));
    }
    // The pixels the glyphs changed, and the cell: when nothing outside the
    // cell changed, the cell alone is the piece, whatever lies around it.
    const QRect inCanvas = cellRect.translated(-area.left(), -area.top());
    QRect changed = inCanvas;
    for (int y = 0; y < canvas.height(); ++y) {
        const auto *row = reinterpret_cast<const quint32 *>(canvas.constScanLine(y));
        for (int x = 0; x < canvas.width(); ++x)
            if (row[x] != background && !changed.contains(x, y))
                changed |= QRect(x, y, 1, 1);
    }
    p.inkInCell = changed == inCanvas;
    p.ready = canvas.copy(changed);
    p.readyAt = changed.topLeft() + area.topLeft();
    cellBytes_ += size_t(p.ready.sizeInBytes());
    return &p.ready;
}

int TCanvas::TextWidth(QStringView s) const {
    if (s.isEmpty())
        return 0;
    return s.size() <= 2 ? piece(s).width : metrics_->horizontalAdvance(s.toString());
}

const QImage &TCanvas::image() const {
    return owner_.image_;
}

void TCanvas::openPainter() {
    painter_.reset();
    if (owner_.image_.isNull())
        return;
    // Detach from any shallow copy a window kept now, not under the painter:
    // a later direct write would otherwise leave the painter on the old data.
    owner_.prepareWrite();
    painter_ = std::make_unique<QPainter>(&owner_.image_);
    painter_->setFont(qfont_);
    painter_->setPen(fontQColor_);
}

void TCanvas::beginPaint() {
    ++batchDepth_;
}

void TCanvas::endPaint() {
    if (--batchDepth_ == 0)
        painter_.reset();
}

TCanvas::PaintBatch::PaintBatch(TCanvas &canvas) : canvas_(canvas) {
    canvas_.beginPaint();
}

TCanvas::PaintBatch::~PaintBatch() {
    canvas_.endPaint();
}

void TCanvas::TextOut(int x, int y, QStringView s) {
    if (s.isEmpty() || owner_.image_.isNull())
        return;
    Piece *p = s.size() <= 2 ? &piece(s) : nullptr;
    const QString whole = p ? QString() : s.toString();
    const int w = p ? p->width : metrics_->horizontalAdvance(whole);
    const int h = height_;
    if (x >= owner_.image_.width() || y >= owner_.image_.height() || qint64(x) + w <= 0 ||
        qint64(y) + h <= 0)
        return;
    FillRect(x, y, int(std::min<qint64>(qint64(x) + w, INT_MAX)), y + h);
    // The glyphs change their cell and whatever their ink reaches beyond it
    // (accents, italics, fallback fonts); the font's bounding rectangle
    // covers every pixel they draw, and one more on each side leaves room
    // for antialiasing.
    const QRect ink = p ? p->ink : metrics_->boundingRect(whole);
    const qint64 baseline = qint64(y) + ascent_;
    auto clamp = [](qint64 v) { return int(std::clamp<qint64>(v, INT_MIN, INT_MAX)); };
    owner_.damage_.drawn(clamp(std::min<qint64>(x, qint64(x) + ink.left() - 1)),
                         clamp(std::min<qint64>(y, baseline + ink.top() - 1)),
                         clamp(std::max<qint64>(qint64(x) + w, qint64(x) + ink.right() + 2)),
                         clamp(std::max<qint64>(qint64(y) + h, baseline + ink.bottom() + 2)));
    if (p) {
        const quint32 background = brushPixel();
        if (const QImage *ready = readyPixels(*p, background)) {
            if (p->inkInCell) {
                copyPixels(*ready, x, y);
                return;
            }
            // The cell was just filled; the ink around it is copied only
            // onto the plain brush colour, where it is what a painter leaves.
            const qint64 left = qint64(x) + p->readyAt.x();
            const qint64 top = qint64(y) + p->readyAt.y();
            if (left >= INT_MIN && top >= INT_MIN && left + ready->width() <= INT_MAX &&
                top + ready->height() <= INT_MAX &&
                isPlain(QRect(int(left), int(top), ready->width(), ready->height()), background)) {
                copyPixels(*ready, int(left), int(top));
                return;
            }
        }
    }
    PaintBatch batch(*this);
    if (!painter_)
        openPainter();
    if (!painter_)
        return;
    painter_->setPen(fontQColor_);
    if (!p) {
        painter_->drawText(x, y + ascent_, whole);
        return;
    }
    painter_->drawStaticText(x, y, staticText(*p));
}

void TCanvas::copyPixels(const QImage &from, int x, int y) {
    QImage &img = owner_.image_;
    const TRect c = clipped(TRect{x, y, int(std::min<qint64>(qint64(x) + from.width(), INT_MAX)),
                                  int(std::min<qint64>(qint64(y) + from.height(), INT_MAX))},
                            img.width(), img.height());
    if (c.Width() <= 0 || c.Height() <= 0)
        return;
    owner_.prepareWrite();
    const qsizetype stride = img.bytesPerLine();
    uchar *bits = img.bits();
    const size_t rowBytes = size_t(c.Width()) * 4;
    for (int row = c.Top; row < c.Bottom; ++row)
        std::memcpy(bits + row * stride + qsizetype(c.Left) * 4,
                    from.constScanLine(row - y) + size_t(c.Left - x) * 4, rowBytes);
}

bool TCanvas::isPlain(const QRect &r, quint32 pixel) const {
    const QImage &img = owner_.image_;
    const QRect c = r & img.rect();
    for (int y = c.top(); y <= c.bottom(); ++y) {
        const auto *row = reinterpret_cast<const quint32 *>(img.constScanLine(y));
        for (int x = c.left(); x <= c.right(); ++x)
            if (row[x] != pixel)
                return false;
    }
    return true;
}

void TCanvas::FillRect(const TRect &r) {
    QImage &img = owner_.image_;
    const TRect c = clipped(r, img.width(), img.height());
    if (c.Width() <= 0 || c.Height() <= 0)
        return;
    const quint32 pixel = brushPixel();
    owner_.damage_.filled(c.Left, c.Top, c.Right, c.Bottom, pixel);
    owner_.prepareWrite();
    const qsizetype stride = img.bytesPerLine();
    uchar *bits = img.bits();
    // The first row is filled pixel by pixel and copied to the others: a
    // block copy is several times faster than the pixel loop.
    uchar *first = bits + c.Top * stride + qsizetype(c.Left) * 4;
    auto *row = reinterpret_cast<quint32 *>(first);
    std::fill(row, row + c.Width(), pixel);
    const size_t rowBytes = size_t(c.Width()) * 4;
    for (int y = c.Top + 1; y < c.Bottom; ++y)
        std::memcpy(bits + y * stride + qsizetype(c.Left) * 4, first, rowBytes);
}

void TCanvas::CopyRect(const TRect &dest, const TRect &source) {
    QImage &img = owner_.image_;
    const int width = img.width();
    const int height = img.height();
    const qint64 dx = qint64(dest.Left) - source.Left;
    const qint64 dy = qint64(dest.Top) - source.Top;
    // Source pixels whose place in dest lies inside dest and inside the image.
    const qint64 w =
        std::min<qint64>(qint64(dest.Right) - dest.Left, qint64(source.Right) - source.Left);
    const qint64 h =
        std::min<qint64>(qint64(dest.Bottom) - dest.Top, qint64(source.Bottom) - source.Top);
    const qint64 left = std::max<qint64>({source.Left, 0, -dx});
    const qint64 top = std::max<qint64>({source.Top, 0, -dy});
    const qint64 right = std::min<qint64>({qint64(source.Left) + w, width, width - dx});
    const qint64 bottom = std::min<qint64>({qint64(source.Top) + h, height, height - dy});
    if (right <= left || bottom <= top || (dx == 0 && dy == 0))
        return;
    const BitmapDamage::Move move{int(left), int(top), int(right), int(bottom), int(dx), int(dy)};
    owner_.prepareWrite();
    // The view move reads the log as it was before this move.
    if (dx == 0 && dy < 0 && left == 0 && right == width &&
        owner_.scrollRows(int(top), int(bottom), int(-dy))) {
        owner_.damage_.moved(move);
        return;
    }
    owner_.damage_.moved(move);
    const qsizetype stride = img.bytesPerLine();
    uchar *bits = img.bits();
    const size_t rowBytes = size_t(right - left) * 4;
    if (dx == 0 && left == 0 && right == width && stride == qsizetype(width) * 4) {
        // Whole rows: one move of the block.
        std::memmove(bits + (top + dy) * stride, bits + top * stride,
                     size_t(bottom - top) * stride);
        return;
    }
    auto copyRow = [&](qint64 y) {
        std::memmove(bits + (y + dy) * stride + (left + dx) * 4, bits + y * stride + left * 4,
                     rowBytes);
    };
    // Rows are visited so that none is written before it has been read.
    if (dy <= 0) {
        for (qint64 y = top; y < bottom; ++y)
            copyRow(y);
    } else {
        for (qint64 y = bottom - 1; y >= top; --y)
            copyRow(y);
    }
}

TBitmap::TBitmap() : canvas_(*this) {}

TBitmap::~TBitmap() = default;

bool TBitmap::SetSize(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == width_ && height == height_)
        return true;
    canvas_.painter_.reset();
    offset_ = 0;
    store_.reset(); // the old picture goes first, so that its memory can be had again
    storeRows_ = 0;
    released_ = 0;
    storeInk_.clear();
    bool held = width <= kMaxSide && height <= kMaxSide;
    if (held && width != 0 && height != 0) {
        // A large picture gets a store several pictures tall whose passed rows
        // are given back; a smaller one half a picture of spare rows. The view
        // is moved back to the top of the store once every so many scrolls.
        const bool giveBack = size_t(width) * 4 * size_t(height) >= GiveBackBytes;
        const int rows = height + (giveBack ? height * SparePictures : std::max(height / 2, 64));
        try {
            // In huge pages wherever the store is large enough for them: the
            // first fill of a full-screen picture then takes a few faults
            // instead of one per 4 KiB, a good part of the time to the first
            // line.
            store_ = std::make_shared<Store>(size_t(width) * 4 * size_t(rows), true);
            storeRows_ = rows;
            giveBack_ = giveBack;
            storeInk_.assign(size_t(rows), StoreRow{});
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
        image_ = QImage();
        return;
    }
    // Every view keeps the store alive for as long as it, or a copy, lives.
    auto *keep = new std::shared_ptr<Store>(store_);
    image_ = QImage(
        store_->data() + size_t(offset_) * size_t(width_) * 4, width_, height_,
        qsizetype(width_) * 4, QImage::Format_RGB32,
        [](void *p) { delete static_cast<std::shared_ptr<Store> *>(p); }, keep);
}

void TBitmap::prepareWrite() {
    // The store is held by us and by the current view; more holders are
    // copies of an earlier picture.
    if (!store_ || (image_.isDetached() && store_.use_count() <= 2))
        return;
    auto fresh = std::make_shared<Store>(store_->size(), true);
    std::memcpy(fresh->data(), image_.constBits(), size_t(width_) * 4 * size_t(height_));
    store_ = std::move(fresh);
    storeInk_.assign(size_t(storeRows_), StoreRow{});
    offset_ = 0;
    released_ = 0;
    canvas_.painter_.reset();
    setView();
}

bool TBitmap::scrollRows(int top, int bottom, int up) {
    // Rows outside the destination keep their pixels, so they come along.
    const int keptAbove = std::max(top - up, 0);
    const int keptBelow = height_ - (bottom - up);
    if (keptAbove + keptBelow >= bottom - top || up > storeRows_ - height_)
        return false;
    const size_t rowBytes = size_t(width_) * 4;
    canvas_.painter_.reset();
    if (offset_ + up + height_ > storeRows_)
        rebase();
    // The top rows leave the view as they are.
    for (int row = 0; row < up; ++row) {
        const BitmapDamage::Span ink = damage_.inkOf(row);
        storeInk_[size_t(offset_) + size_t(row)] =
            StoreRow{true, damage_.backgroundOf(row), ink.left, ink.right};
    }
    uchar *view = store_->data() + size_t(offset_) * rowBytes;
    // Rows below first: the rows above are written where those are read.
    std::memmove(view + size_t(bottom) * rowBytes, view + size_t(bottom - up) * rowBytes,
                 size_t(keptBelow) * rowBytes);
    std::memmove(view + size_t(up) * rowBytes, view, size_t(keptAbove) * rowBytes);
    offset_ += up;
    releaseAbove();
    setView();
    return true;
}

void TBitmap::rebase() {
    const size_t rowBytes = size_t(width_) * 4;
    const size_t grain = store_->grain();
    const int from = offset_;
    // Rows from `height_` down are never written by the move: once copied
    // they are given back, so the picture is not held twice on the way.
    size_t kept = size_t(height_) * rowBytes;
    for (int row = 0; row < height_; row += ReleaseRows) {
        const int rows = std::min(ReleaseRows, height_ - row);
        for (int r = row; r < row + rows; ++r) {
            // A store row inside the view holds its view row (not written yet:
            // rows are written in order); one above it what it held when the
            // view left it, unless it was given back since.
            StoreRow now;
            if (r >= from) {
                const BitmapDamage::Span ink = damage_.inkOf(r - from);
                now = StoreRow{true, damage_.backgroundOf(r - from), ink.left, ink.right};
            } else if (!giveBack_) {
                now = storeInk_[size_t(r)];
            }
            rebaseRow(r, from + r, now);
        }
        const size_t copied = size_t(from + row + rows) * rowBytes / grain * grain;
        if (giveBack_ && copied > kept) {
            store_->release(kept, copied - kept);
            kept = copied;
        }
    }
    offset_ = 0;
    released_ = 0;
}

void TBitmap::rebaseRow(int row, int from, const StoreRow &now) {
    const size_t rowBytes = size_t(width_) * 4;
    uchar *base = store_->data();
    auto *dest = reinterpret_cast<quint32 *>(base + size_t(row) * rowBytes);
    const auto *source = reinterpret_cast<const quint32 *>(base + size_t(from) * rowBytes);
    const int viewRow = from - offset_;
    const BitmapDamage::Span ink = damage_.inkOf(viewRow);
    const quint32 background = damage_.backgroundOf(viewRow);
    if (!ink.empty())
        std::memcpy(dest + ink.left, source + ink.left, size_t(ink.right - ink.left) * 4);
    // Outside the ink the row is its background: only what the store row may
    // hold besides it there is cleared.
    int left = 0;
    int right = width_;
    if (now.known && now.background == background) {
        left = std::max(now.left, 0);
        right = std::min(now.right, width_);
    }
    auto clear = [&](int from, int to) {
        if (from < to)
            std::fill(dest + from, dest + to, background);
    };
    if (ink.empty()) {
        clear(left, right);
        return;
    }
    clear(left, std::min(right, ink.left));
    clear(std::max(left, ink.right), right);
}

void TBitmap::releaseAbove() {
    const size_t grain = store_->grain();
    const size_t passed = size_t(offset_) * size_t(width_) * 4 / grain * grain;
    if (!giveBack_ || passed <= released_)
        return;
    store_->release(released_, passed - released_);
    released_ = passed;
}

} // namespace tavrin
