// The bitmap's damage log: a window that repeats the logged moves on its own
// picture and takes the dirty rows from the bitmap must end up with exactly
// the bitmap's picture, whatever was drawn, moved or resized in between; and
// that picture, kept only where rows hold ink, must be what a plain image
// drawn the same way holds.
#include "Bitmap.h"
#include "PixelImagePrinter.h"
#include "QtColors.h"
#include "QtConvert.h"
#include "QtFonts.h"
#include "TestFont.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QStaticText>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <vector>

using namespace tavrin;
using tavrin::test::testFont;

namespace {

// The picture as a window shows it.
QImage shown(const TBitmap &bitmap) {
    return toQImage(bitmap.picture().copy());
}

// A window's picture, brought up to date the way the X11 presenter does it.
class ModelWindow {
public:
    void update(const TBitmap &bitmap, const BitmapDamage &d) {
        const QImage src = shown(bitmap);
        if (d.whole || picture_.size() != src.size()) {
            picture_ = src.copy();
            ++wholeCopies;
            return;
        }
        for (const BitmapDamage::Move &m : d.moves) {
            const QImage block = picture_.copy(m.left, m.top, m.right - m.left, m.bottom - m.top);
            for (int y = 0; y < block.height(); ++y)
                std::memcpy(picture_.scanLine(m.top + m.dy + y) + qsizetype(m.left + m.dx) * 4,
                            block.constScanLine(y), size_t(block.width()) * 4);
        }
        // Only the columns the log names: a wrong span leaves old pixels.
        for (const BitmapDamage::Area &a : d.sendAreas())
            for (int y = a.top; y < a.bottom; ++y)
                std::memcpy(picture_.scanLine(y) + qsizetype(a.left) * 4,
                            src.constScanLine(y) + qsizetype(a.left) * 4,
                            size_t(a.right - a.left) * 4);
    }
    const QImage &picture() const { return picture_; }
    int wholeCopies = 0;

private:
    QImage picture_;
};

// Runs of rows with something to send, as [first, last) pairs.
std::vector<std::pair<int, int>> dirtyRuns(const BitmapDamage &d) {
    std::vector<std::pair<int, int>> runs;
    for (const BitmapDamage::DirtyRow &r : d.dirty) {
        if (r.span.empty())
            continue;
        if (!runs.empty() && runs.back().second == r.y)
            runs.back().second = r.y + 1;
        else
            runs.emplace_back(r.y, r.y + 1);
    }
    return runs;
}

int firstDifferentRow(const QImage &a, const QImage &b) {
    if (a.size() != b.size())
        return -2;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if ((a.pixel(x, y) & 0xffffff) != (b.pixel(x, y) & 0xffffff))
                return y;
    return -1;
}

// True when every pixel of each row outside the bitmap's ink span has one
// colour: the ink never hides a pixel that differs from the background.
std::string inkCovers(const TBitmap &bmp) {
    const QImage img = shown(bmp);
    for (int y = 0; y < img.height(); ++y) {
        const BitmapDamage::Span ink = bmp.inkOf(y);
        std::optional<QRgb> background;
        for (int x = 0; x < img.width(); ++x) {
            if (x >= ink.left && x < ink.right)
                continue;
            const QRgb p = img.pixel(x, y) & 0xffffff;
            if (background && *background != p)
                return "row " + std::to_string(y) + ", column " + std::to_string(x);
            background = p;
        }
    }
    return {};
}

TEST(BitmapDamage, MovesCarryDirtinessToTheirDestination) {
    TBitmap bmp{test::testRasterizer()};
    bmp.SetSize(40, 30);
    TCanvas &c = bmp.Canvas();
    c.FillRect(0, 0, 40, 30);
    bmp.takeDamage();

    c.SetBrushColor(clRed);
    c.FillRect(0, 20, 40, 22);                            // rows 20, 21 dirty
    c.CopyRect(TRect{0, 0, 40, 25}, TRect{0, 5, 40, 30}); // up by 5: 15, 16 dirty
    BitmapDamage d = bmp.takeDamage();
    EXPECT_FALSE(d.whole);
    // The window's rows were all one colour: moving them changes nothing.
    EXPECT_TRUE(d.moves.empty());
    EXPECT_EQ(dirtyRuns(d), (std::vector<std::pair<int, int>>{{15, 17}}));
    EXPECT_EQ(d.dirtyAt(15), (BitmapDamage::Span{0, 40}));

    // A move of part of a row keeps the destination's own dirtiness.
    c.FillRect(0, 3, 1, 4);
    c.CopyRect(TRect{10, 3, 20, 4}, TRect{0, 8, 10, 9});
    d = bmp.takeDamage();
    EXPECT_EQ(dirtyRuns(d), (std::vector<std::pair<int, int>>{{3, 4}}));
    EXPECT_EQ(d.moves, (std::vector<BitmapDamage::Move>{{0, 8, 10, 9, 10, -5}}));
    c.CopyRect(TRect{10, 3, 20, 4}, TRect{0, 8, 10, 9});
    EXPECT_TRUE(dirtyRuns(bmp.takeDamage()).empty());
    EXPECT_TRUE(bmp.takeDamage().empty());

    // Too many moves between two takes, and a resize: a whole copy.
    for (std::size_t i = 0; i <= DamageLog::MaxMoves; ++i)
        c.CopyRect(TRect{0, 0, 40, 29}, TRect{0, 1, 40, 30});
    EXPECT_TRUE(bmp.takeDamage().whole);
    bmp.SetSize(41, 30);
    EXPECT_TRUE(bmp.takeDamage().whole);
}

// The bitmap writes only inside each row's ink: a fill of another colour
// joins the ink with the columns between (which must show the background),
// one of the background colour over an end of the ink takes that end off and
// one in the middle leaves the ink whole.
TEST(BitmapDamage, FillsWidenOrNarrowTheInkAndThePictureStaysWhole) {
    const struct {
        const char *name;
        int left, right;
        qint32 colour;
        BitmapDamage::Span ink; // of the row after the fill
    } cases[] = {
        {"background over the left end", 10, 30, clBlack, {30, 60}},
        {"background over the right end", 50, 70, clBlack, {20, 50}},
        {"background in the middle", 30, 40, clBlack, {20, 60}},
        {"background over all the ink", 10, 70, clBlack, {60, 60}},
        {"another colour beyond the ink", 80, 90, clRed, {20, 90}},
        {"another colour before the ink", 2, 5, clRed, {2, 60}},
        {"the whole row", 0, 100, clRed, {0, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TBitmap bmp{test::testRasterizer()};
        bmp.SetSize(100, 3);
        TCanvas &canvas = bmp.Canvas();
        QImage expected(100, 3, QImage::Format_RGB32);
        expected.fill(colorFromWin(clBlack));
        canvas.SetBrushColor(clBlack);
        canvas.FillRect(0, 0, 100, 3);
        canvas.SetBrushColor(clWhite);
        canvas.FillRect(20, 1, 60, 2);
        QPainter(&expected).fillRect(QRect(20, 1, 40, 1), colorFromWin(clWhite));
        canvas.SetBrushColor(c.colour);
        canvas.FillRect(c.left, 1, c.right, 2);
        QPainter(&expected).fillRect(QRect(c.left, 1, c.right - c.left, 1), colorFromWin(c.colour));
        const BitmapDamage::Span ink = bmp.inkOf(1);
        if (c.ink.empty())
            EXPECT_TRUE(ink.empty());
        else
            EXPECT_EQ(ink, c.ink);
        EXPECT_EQ(firstDifferentRow(shown(bmp), expected), -1);
        EXPECT_TRUE(bmp.inkOf(0).empty());
    }
}

// A scroll as the renderer makes it: up by n, the bottom rows filled.
void scrollUp(TBitmap &bmp, int n) {
    const int w = bmp.Width(), h = bmp.Height();
    bmp.Canvas().CopyRect(TRect{0, 0, w, h - 1 - n}, TRect{0, n, w, h - 1});
    bmp.Canvas().FillRect(0, h - 1 - n, w, h);
}

// The window repeats a scroll only where rows hold something besides their
// background, and sends a row only where it, or what the window showed
// there, does.
TEST(BitmapDamage, ScrollsAndSendsCoverOnlyTheColumnsWithInk) {
    TBitmap bmp{test::testRasterizer()};
    bmp.SetSize(1000, 60);
    TCanvas &c = bmp.Canvas();
    c.SetBrushColor(clBlack);
    c.FillRect(0, 0, 1000, 60);
    bmp.takeDamage();

    // An empty screen scrolls without a single copy or send.
    scrollUp(bmp, 3);
    EXPECT_TRUE(bmp.takeDamage().empty());

    c.SetBrushColor(clWhite);
    c.FillRect(10, 20, 30, 24);
    EXPECT_EQ(bmp.inkOf(20), (BitmapDamage::Span{10, 30}));
    BitmapDamage d = bmp.takeDamage();
    EXPECT_EQ(d.sendAreas(), (std::vector<BitmapDamage::Area>{{10, 20, 30, 24}}));

    // Up by 5: rows 20..23 go to 15..18 and rows 20..23 must lose their ink,
    // so the window copies columns 10..29 of destination rows 15..23.
    c.SetBrushColor(clBlack);
    scrollUp(bmp, 5);
    d = bmp.takeDamage();
    EXPECT_EQ(d.moves, (std::vector<BitmapDamage::Move>{{10, 20, 30, 29, 0, -5}}));
    EXPECT_TRUE(d.sendAreas().empty());
    EXPECT_EQ(bmp.inkOf(15), (BitmapDamage::Span{10, 30}));
    EXPECT_TRUE(bmp.inkOf(20).empty());

    // A wide row cleared and a narrow one drawn in its place: the send
    // covers what the window still shows of the wide one.
    c.SetBrushColor(clWhite);
    c.FillRect(0, 40, 90, 41);
    bmp.takeDamage();
    c.SetBrushColor(clBlack);
    c.FillRect(0, 40, 1000, 41);
    c.SetBrushColor(clWhite);
    c.FillRect(5, 40, 8, 41);
    d = bmp.takeDamage();
    EXPECT_EQ(d.sendAreas(), (std::vector<BitmapDamage::Area>{{0, 40, 90, 41}}));

    // A new background colour: rows of the old one and of the new one differ
    // everywhere, so a scroll that brings one onto the other copies whole
    // rows there, and a row filled anew is sent whole.
    c.SetBrushColor(clNavy);
    scrollUp(bmp, 2);
    d = bmp.takeDamage();
    EXPECT_EQ(d.dirtyAt(58), (BitmapDamage::Span{0, 1000}));
    EXPECT_TRUE(bmp.inkOf(58).empty());
    scrollUp(bmp, 2);
    d = bmp.takeDamage();
    ASSERT_FALSE(d.moves.empty());
    EXPECT_EQ(d.moves.back(), (BitmapDamage::Move{0, 57, 1000, 59, 0, -2}));
    EXPECT_EQ(inkCovers(bmp), "");
}

// Rows to send are gathered into rectangles that cover every row's span.
// A screen of text lines of different widths must neither cost a request per
// pixel row nor be sent at the widest line's width throughout; rows of one
// width go in one rectangle.
TEST(BitmapDamage, SendAreasTradePixelsAgainstRequests) {
    struct Case {
        const char *name;
        std::vector<int> widths; // of each band of `rows` rows, from column 0
        int rows;
        std::size_t maxAreas;
        double maxExcess; // covered pixels beyond the spans, as a share of them
    };
    const Case cases[] = {
        {"one width", {700, 700, 700, 700, 700, 700}, 17, 1, 0.0},
        {"text lines", {880, 120, 640, 300, 900, 60, 500, 720, 200, 880, 90, 610}, 17, 12, 0.25},
        {"thin rows", {900, 10, 900, 10, 900, 10, 900, 10}, 1, 1, 2.0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        BitmapDamage d;
        d.whole = false;
        long long needed = 0;
        for (const int w : k.widths)
            for (int i = 0; i < k.rows; ++i) {
                d.dirty.push_back(BitmapDamage::DirtyRow{int(d.dirty.size()), {0, w}});
                needed += w;
            }
        const std::vector<BitmapDamage::Area> areas = d.sendAreas();
        long long covered = 0;
        for (const BitmapDamage::Area &a : areas)
            covered += (long long)(a.right - a.left) * (a.bottom - a.top);
        for (const BitmapDamage::DirtyRow &r : d.dirty) {
            const int y = r.y;
            const BitmapDamage::Span s = r.span;
            EXPECT_TRUE(std::any_of(areas.begin(), areas.end(),
                                    [&](const BitmapDamage::Area &a) {
                                        return a.top <= y && y < a.bottom && a.left <= s.left &&
                                               s.right <= a.right;
                                    }))
                << "row " << y;
        }
        EXPECT_LE(areas.size(), k.maxAreas);
        EXPECT_LE(double(covered - needed), k.maxExcess * double(needed));
    }
}

// Text: its cell and whatever its glyphs reach beyond it count as ink, in
// plain and italic letters, accents above the cell, descenders, and glyphs
// of a fallback font; nothing else does.
TEST(BitmapDamage, TextInkCoversItsGlyphs) {
    const QString samples[] = {QStringLiteral("Wg"), QStringLiteral("\u00c5j"),
                               QStringLiteral("f\u0301"), QStringLiteral("\u3042\u0e01"),
                               QStringLiteral("longer text, ffi")};
    for (const bool italic : {false, true}) {
        TBitmap bmp{test::testRasterizer()};
        bmp.SetSize(400, 160);
        TCanvas &c = bmp.Canvas();
        TFont font = testFont();
        font.Italic = italic;
        c.SetFont(font);
        c.SetBrushColor(clBlack);
        c.FillRect(0, 0, 400, 160);
        // The same text drawn by a painter on a plain image: glyphs that
        // reached outside the ink would be lost from the picture.
        QImage painted(400, 160, QImage::Format_RGB32);
        painted.fill(colorFromWin(clBlack));
        const QFont qfont = toQFont(font, 1.0);
        const QFontMetrics metrics(qfont);
        int y = 10;
        for (const QString &s : samples) {
            c.TextOut(40, y, toU16(s));
            QPainter p(&painted);
            p.setFont(qfont);
            p.setPen(colorFromWin(font.Color));
            if (s.size() > 2) {
                p.drawText(40, y + metrics.ascent(), s);
            } else {
                QStaticText text(s);
                text.setTextFormat(Qt::PlainText);
                text.prepare(QTransform(), qfont);
                p.drawStaticText(40, y, text);
            }
            const int h = c.TextHeight(toU16(s));
            // Each row's ink is exactly the glyphs' extent in that row: it
            // starts and ends on a pixel the painter changed, and is empty
            // in a row the glyphs do not reach. Rows around the cell are
            // included: accents and descenders may reach them.
            const QRgb background = colorFromWin(clBlack).rgb() & 0xffffff;
            bool some = false;
            for (int row = y - 6; row < y + h + 6; ++row) {
                const BitmapDamage::Span ink = bmp.inkOf(row);
                bool drawn = false;
                for (int x = 0; x < 400; ++x)
                    drawn = drawn || (painted.pixel(x, row) & 0xffffff) != background;
                EXPECT_EQ(ink.empty(), !drawn) << s.toStdString() << ", row " << row - y;
                if (ink.empty())
                    continue;
                some = true;
                EXPECT_NE(painted.pixel(ink.left, row) & 0xffffff, background)
                    << s.toStdString() << ", row " << row - y;
                EXPECT_NE(painted.pixel(ink.right - 1, row) & 0xffffff, background)
                    << s.toStdString() << ", row " << row - y;
                EXPECT_GT(ink.left, 40 - h) << s.toStdString();
                EXPECT_LT(ink.right, 40 + c.TextWidth(toU16(s)) + h) << s.toStdString();
            }
            EXPECT_TRUE(some) << s.toStdString();
            y += h + 12;
        }
        EXPECT_TRUE(bmp.inkOf(159).empty());
        EXPECT_EQ(inkCovers(bmp), "") << (italic ? "italic" : "plain");
        EXPECT_EQ(firstDifferentRow(shown(bmp), painted), -1) << (italic ? "italic" : "plain");
        // At the right edge the ink ends with the bitmap.
        c.TextOut(390, 140, toU16(samples[0]));
        int right = 0;
        for (int row = 140; row < 160; ++row)
            right = std::max(right, bmp.inkOf(row).right);
        EXPECT_EQ(right, 400);
    }
}

// Scrolls move the bitmap's view within a taller store: the pixels must be
// those of a row-by-row move, also when the view goes back to the top of the
// store (which moves only what rows hold besides their background), and a
// copy of the image taken earlier must keep its picture. New rows come as
// whole rows of their own colour, or as lines of text do: a span of ink of
// any width on a background that changes now and then.
TEST(BitmapScroll, MatchesARowMoveAndLeavesEarlierCopiesAlone) {
    constexpr int W = 16, H = 40;
    struct Case {
        const char *name;
        int width;
        // Fills rows [top, H) of the bitmap and of the expected picture.
        std::function<void(TCanvas &, QImage &, int top, int i)> draw;
    };
    auto fillBoth = [](TCanvas &c, QImage &expected, TRect r, qint32 colour) {
        c.SetBrushColor(colour);
        c.FillRect(r);
        const QRgb rgb = colorFromWin(colour).rgb();
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x)
                expected.setPixel(x, y, rgb);
    };
    std::mt19937 rng(7);
    const Case cases[] = {
        {"rows of their own colour", W,
         [&](TCanvas &c, QImage &expected, int top, int i) {
             fillBoth(c, expected, TRect{0, top, W, H}, 0x100000 + i);
         }},
        {"ink spans on a background", 200,
         [&](TCanvas &c, QImage &expected, int top, int i) {
             const qint32 background = (i / 45) % 2 ? clNavy : clBlack;
             fillBoth(c, expected, TRect{0, top, 200, H}, background);
             for (int y = top; y < H; ++y) {
                 const int left = int(rng() % 40);
                 fillBoth(c, expected, TRect{left, y, left + int(rng() % 160), y + 1},
                          0x010101 * (i & 0x7f) + 0x80);
             }
         }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        TBitmap bmp{test::testRasterizer()};
        bmp.SetSize(k.width, H);
        TCanvas &c = bmp.Canvas();
        QImage expected(k.width, H, QImage::Format_RGB32);
        for (int y = 0; y < H; ++y)
            k.draw(c, expected, y, y);
        for (int i = 0; i < 300; ++i) {
            const int n = 1 + i % 7;
            // A held copy gives the bitmap a fresh store: seldom enough that
            // the view reaches the store's end between two.
            const bool hold = i % 50 == 0;
            const PixelImage held = hold ? bmp.pixels() : PixelImage();
            const PixelImage heldPicture = held.copy();
            c.CopyRect(TRect{0, 0, k.width, H - 1 - n}, TRect{0, n, k.width, H - 1});
            for (int y = 0; y < H - 1 - n; ++y)
                std::memcpy(expected.scanLine(y), expected.constScanLine(y + n),
                            size_t(k.width) * 4);
            k.draw(c, expected, H - 1 - n, i);
            ASSERT_EQ(shown(bmp), expected) << "scroll " << i;
            if (hold) {
                ASSERT_EQ(held, heldPicture) << "scroll " << i;
            }
        }
    }
}

// A plain image drawn the way the canvas draws: every pixel held.
class PlainPicture {
public:
    void reset(const QImage &picture) { image_ = picture; }
    void fill(TRect r, qint32 colour) {
        if (r.Width() <= 0 || r.Height() <= 0)
            return;
        QPainter(&image_).fillRect(QRect(r.Left, r.Top, r.Width(), r.Height()),
                                   colorFromWin(colour));
    }
    void text(int x, int y, const QString &s, const TCanvas &c) {
        const QFont qfont = toQFont(c.Font(), c.FontScale());
        const QFontMetrics metrics(qfont);
        QPainter p(&image_);
        p.fillRect(QRect(x, y, metrics.horizontalAdvance(s), metrics.height()),
                   colorFromWin(c.BrushColor()));
        p.setFont(qfont);
        p.setPen(colorFromWin(c.Font().Color));
        QStaticText text(s);
        text.setTextFormat(Qt::PlainText);
        text.prepare(QTransform(), qfont);
        p.drawStaticText(x, y, text);
    }
    // As if the whole source were read before anything is written; pixels
    // whose source or destination lies outside are left alone.
    void copy(const TRect &dest, const TRect &source) {
        const QImage before = image_.copy();
        const int w = std::min(dest.Width(), source.Width());
        const int h = std::min(dest.Height(), source.Height());
        const int width = image_.width(), height = image_.height();
        const int x0 = std::max({0, -dest.Left, -source.Left});
        const int x1 = std::min({w, width - dest.Left, width - source.Left});
        for (int y = 0; y < h && x0 < x1; ++y) {
            const int dy = dest.Top + y, sy = source.Top + y;
            if (dy < 0 || dy >= height || sy < 0 || sy >= height)
                continue;
            std::memcpy(image_.scanLine(dy) + qsizetype(dest.Left + x0) * 4,
                        before.constScanLine(sy) + qsizetype(source.Left + x0) * 4,
                        size_t(x1 - x0) * 4);
        }
    }
    const QImage &image() const { return image_; }

private:
    QImage image_;
};

// Random drawing, moves (whole rows, parts of rows, partly outside) and
// resizes, taken at random moments: the model window always matches, and
// both match a plain image drawn the same way. A small bitmap meets every
// edge often; a wide one has rows of ink narrow enough for a scroll to go in
// several bands.
TEST(BitmapDamage, RepeatingTheLogReproducesTheBitmap) {
    struct Size {
        int width, height, steps;
    };
    for (const Size size : {Size{64, 48, 3000}, Size{900, 160, 800}}) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        std::mt19937 rng(20261214);
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        TBitmap bmp{test::testRasterizer()};
        bmp.SetSize(size.width, size.height);
        TCanvas &c = bmp.Canvas();
        c.FillRect(0, 0, size.width, size.height);
        PlainPicture plain;
        plain.reset(shown(bmp));
        ModelWindow window;
        // Now and then someone holds the bitmap's pixels until the next
        // take: the bitmap moves to a store of its own, with the ink only.
        PixelImage held;
        int takes = 0;
        for (int step = 0; step < size.steps; ++step) {
            const int w = bmp.Width(), h = bmp.Height();
            // Half the time one of two colours, so that rows often share their
            // background and the log narrows what it moves and sends.
            c.SetBrushColor(pick(0, 1) ? (pick(0, 1) ? clBlack : clYellow) : pick(0, 0xffffff));
            switch (pick(0, 9)) {
            case 0:
            case 1: {
                const TRect r{pick(-10, w), pick(-10, h), pick(-10, w + 10), pick(-10, h + 10)};
                c.FillRect(r);
                plain.fill(r, c.BrushColor());
                break;
            }
            case 2: {
                const int x = pick(-10, w), y = pick(-20, h);
                c.TextOut(x, y, u"Wg");
                plain.text(x, y, QStringLiteral("Wg"), c);
                break;
            }
            case 3:
            case 4: { // a scroll up by n, as the renderer does it
                const int n = pick(1, 20);
                c.CopyRect(TRect{0, 0, w, h - 1 - n}, TRect{0, n, w, h - 1});
                plain.copy(TRect{0, 0, w, h - 1 - n}, TRect{0, n, w, h - 1});
                c.FillRect(0, h - 1 - n, w, h);
                plain.fill(TRect{0, h - 1 - n, w, h}, c.BrushColor());
                break;
            }
            case 5:
            case 6: {
                // A third of them whole rows, up or down by any amount.
                const bool rows = pick(0, 2) == 0;
                const int x = rows ? 0 : pick(-20, w), rw = rows ? w : pick(0, w);
                const int dx = rows ? 0 : pick(-30, 30);
                const int y = pick(-20, h), rh = pick(0, h), dy = pick(-30, 30);
                const TRect dest{x + dx, y + dy, x + dx + rw, y + dy + rh};
                const TRect source{x, y, x + rw, y + rh};
                c.CopyRect(dest, source);
                plain.copy(dest, source);
                break;
            }
            case 7:
                if (pick(0, 30) == 0) {
                    // The new picture is undefined until filled: the plain
                    // one starts as whatever it shows.
                    bmp.SetSize(pick(1, size.width + 16), pick(1, size.height + 12));
                    plain.reset(shown(bmp));
                }
                break;
            default:
                window.update(bmp, bmp.takeDamage());
                ++takes;
                ASSERT_EQ(firstDifferentRow(window.picture(), shown(bmp)), -1)
                    << "after step " << step;
                ASSERT_EQ(firstDifferentRow(shown(bmp), plain.image()), -1)
                    << "after step " << step;
                ASSERT_EQ(inkCovers(bmp), "") << "after step " << step;
                held = pick(0, 3) == 0 ? bmp.pixels() : PixelImage();
            }
        }
        EXPECT_GT(takes, size.steps / 30);
        EXPECT_LT(window.wholeCopies, takes / 4); // the partial path was the one tested
    }
}

// The same scroll made again and again, as smooth scrolling does, with new
// lines written row by row at the edge it uncovers, now and then something
// else written in between (text over the middle, a row of a new background)
// and takes not after every scroll: the window always matches, and the
// scroll keeps going as about one band per line on the screen, not one per
// pixel row.
TEST(BitmapDamage, RepeatedScrollsKeepTheWindowRight) {
    struct Case {
        const char *name;
        int dy;           // of every scroll
        int scrollsATake; // at most; each take after 1 to this many
        int othersIn100;  // writes elsewhere, per 100 scrolls
    };
    const Case cases[] = {
        {"up a row at a time", -1, 1, 0},
        {"down a row at a time", 1, 1, 0},
        {"up three rows, several between takes", -3, 4, 0},
        {"up a row, written over in between", -1, 2, 30},
    };
    // Thirteen lines on the screen; gathered afresh they go in a band or two
    // each (rows where two lines meet may take a band of their own).
    constexpr int Width = 300, Height = 120, LineRows = 9, Steps = 700;
    constexpr std::size_t MaxMoves = 2 * Height / LineRows + 4;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        std::mt19937 rng(20261215);
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        TBitmap bmp{test::testRasterizer()};
        bmp.SetSize(Width, Height);
        TCanvas &c = bmp.Canvas();
        c.SetBrushColor(clBlack);
        c.FillRect(0, 0, Width, Height);
        ModelWindow window;
        window.update(bmp, bmp.takeDamage());
        const int n = std::abs(k.dy);
        // The scrolled rows: all but a row left alone at each end.
        const TRect source =
            k.dy < 0 ? TRect{0, 1 + n, Width, Height - 1} : TRect{0, 1, Width, Height - 1 - n};
        const TRect dest{0, source.Top + k.dy, Width, source.Bottom + k.dy};
        const int edge = k.dy < 0 ? dest.Bottom : source.Top; // first uncovered row
        int lineLeft = 0, lineRight = 0, rowOfLine = 0;
        int scrolls = 0, untilTake = 1;
        std::size_t mostMoves = 0;
        for (int step = 0; step < Steps; ++step) {
            c.CopyRect(dest, source);
            for (int i = 0; i < n; ++i, ++rowOfLine) {
                if (rowOfLine % LineRows == 0) {
                    lineLeft = pick(0, 40);
                    lineRight = pick(lineLeft, Width);
                }
                // The row's background, then its ink: the last row of a
                // line is the gap between lines.
                const int y = k.dy < 0 ? edge + i : edge + n - 1 - i;
                c.SetBrushColor(clBlack);
                c.FillRect(0, y, Width, y + 1);
                c.SetBrushColor(rowOfLine % LineRows == LineRows - 1 ? clBlack : clWhite);
                c.FillRect(lineLeft, y, lineRight, y + 1);
            }
            if (pick(0, 99) < k.othersIn100) {
                const int y = pick(1, Height - 12);
                switch (pick(0, 2)) {
                case 0:
                    c.SetBrushColor(pick(0, 1) ? clBlack : clYellow);
                    c.TextOut(pick(-10, Width), y, u"Wg");
                    break;
                case 1:
                    c.SetBrushColor(clBlack);
                    c.FillRect(pick(0, Width), y, pick(0, Width), y + pick(1, 10));
                    break;
                default:
                    c.SetBrushColor(pick(0, 1) ? clBlack : clNavy);
                    c.FillRect(0, y, Width, y + 1);
                }
            }
            if (++scrolls < untilTake)
                continue;
            const BitmapDamage d = bmp.takeDamage();
            ASSERT_FALSE(d.whole);
            if (scrolls == 1)
                mostMoves = std::max(mostMoves, d.moves.size());
            window.update(bmp, d);
            ASSERT_EQ(firstDifferentRow(window.picture(), shown(bmp)), -1) << "after step " << step;
            scrolls = 0;
            untilTake = pick(1, k.scrollsATake);
        }
        EXPECT_LE(mostMoves, MaxMoves);
    }
}

} // namespace
