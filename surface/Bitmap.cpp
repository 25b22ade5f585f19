// The offscreen bitmap and its canvas over a QImage in Format_RGB32. Fills
// and copies write the pixels directly; only text goes through QPainter.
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
#include <cstring>
#include <new>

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
void fillOutside(quint32 *row, Span area, Span a, Span b, quint32 value) {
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
void copyInk(quint32 *dest, const quint32 *source, Span ink) {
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

PictureView TCanvas::picture() const {
    return owner_.picture();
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
    if (--batchDepth_ != 0)
        return;
    painter_.reset();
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
    if (p) {
        // A piece whose glyphs stay inside the cell replaces the cell whole:
        // one copy, with no fill before it and no room around it.
        const QImage *ready = readyPixels(*p, brushPixel());
        if (ready && p->inkInCell) {
            PaintBatch batch(*this);
            noteText(y, y + h);
            owner_.placeCell(*ready, x, y);
            return;
        }
    }
    FillRect(x, y, int(std::min<qint64>(qint64(x) + w, INT_MAX)), y + h);
    // The glyphs change their cell and whatever their ink reaches beyond it
    // (accents, italics, fallback fonts); the font's bounding rectangle
    // covers every pixel they draw, and one more on each side leaves room
    // for antialiasing. That area joins the rows' ink before anything is
    // drawn: the painter blends over the pixels it finds there, and the
    // plainness check below reads them.
    const QRect ink = p ? p->ink : metrics_->boundingRect(whole);
    const qint64 baseline = qint64(y) + ascent_;
    auto clamp = [](qint64 v) { return int(std::clamp<qint64>(v, INT_MIN, INT_MAX)); };
    const int top = clamp(std::min<qint64>(y, baseline + ink.top() - 1));
    const int bottom = clamp(std::max<qint64>(qint64(y) + h, baseline + ink.bottom() + 2));
    owner_.widenInk(clamp(std::min<qint64>(x, qint64(x) + ink.left() - 1)), top,
                    clamp(std::max<qint64>(qint64(x) + w, qint64(x) + ink.right() + 2)), bottom);
    // The rows are trimmed once the batch, and with it the painter, ends.
    PaintBatch batch(*this);
    noteText(top, bottom);
    if (p) {
        const quint32 background = brushPixel();
        if (const QImage *ready = readyPixels(*p, background)) {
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

void TCanvas::noteText(int top, int bottom) {
    if (textTop_ >= textBottom_) {
        textTop_ = top;
        textBottom_ = bottom;
    } else {
        textTop_ = std::min(textTop_, top);
        textBottom_ = std::max(textBottom_, bottom);
    }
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
        quint32 *row = owner_.row(y);
        fillOutside(row, ink, before[size_t(y - c.Top)], fill, log.backgroundOf(y));
        std::fill(row + left, row + right, pixel);
    }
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
    std::vector<quint32> read(size_t(cols) * size_t(rows));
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
        quint32 *row = owner_.row(d);
        fillOutside(row, ink, before[size_t(y)], to, log.backgroundOf(d));
        const int first = std::max(to.left, ink.left);
        const int end = std::min(to.right, ink.right);
        if (first < end)
            std::memcpy(row + first, read.data() + size_t(y) * size_t(cols) + (first - to.left),
                        size_t(end - first) * 4);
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
    auto fresh = std::make_shared<Store>(store_->size());
    for (int y = 0; y < height_; ++y)
        copyInk(reinterpret_cast<quint32 *>(fresh->data()) + size_t(y) * size_t(width_),
                reinterpret_cast<const quint32 *>(image_.constScanLine(y)), damage_.inkOf(y));
    store_ = std::move(fresh);
    offset_ = 0;
    canvas_.painter_.reset();
    setView();
}

bool TBitmap::scrollRows(int top, int bottom, int up) {
    // Rows outside the destination keep their pixels, so they come along.
    const int keptAbove = std::max(top - up, 0);
    const int keptBelow = height_ - (bottom - up);
    if (keptAbove + keptBelow >= bottom - top || up > storeRows_ - height_)
        return false;
    canvas_.painter_.reset();
    if (offset_ + up + height_ > storeRows_)
        rebase();
    // The rows that leave the view at the top are left as they are; the
    // kept rows take their ink along (their records stay). Rows below first:
    // the rows above are written where those are read.
    auto *view = reinterpret_cast<quint32 *>(store_->data()) + size_t(offset_) * size_t(width_);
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
    auto *base = reinterpret_cast<quint32 *>(store_->data());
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
        const quint32 background = damage_.backgroundOf(y);
        const quint32 *p = row(y);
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

void TBitmap::placeCell(const QImage &cell, int left, int top) {
    const TRect c =
        clipped(TRect{left, top, int(std::min<qint64>(qint64(left) + cell.width(), INT_MAX)),
                      int(std::min<qint64>(qint64(top) + cell.height(), INT_MAX))},
                width_, height_);
    if (c.Width() <= 0 || c.Height() <= 0 || image_.isNull())
        return;
    prepareWrite();
    uchar *bits = image_.bits();
    const qsizetype stride = image_.bytesPerLine();
    const size_t rowBytes = size_t(c.Width()) * 4;
    for (int y = c.Top; y < c.Bottom; ++y) {
        auto *row = reinterpret_cast<quint32 *>(bits + qsizetype(y) * stride);
        // The ink becomes the hull of the old ink and the cell: the columns
        // between them take the background, the cell's are all copied.
        const Span was = damage_.inkOf(y);
        if (!was.empty()) {
            const quint32 background = damage_.backgroundOf(y);
            if (was.right < c.Left)
                std::fill(row + was.right, row + c.Left, background);
            else if (c.Right < was.left)
                std::fill(row + c.Right, row + was.left, background);
        }
        std::memcpy(row + c.Left, cell.constScanLine(y - top) + size_t(c.Left - left) * 4,
                    rowBytes);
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
