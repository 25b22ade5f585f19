// The bitmap's damage log where text is drawn through the rasterizer the
// saver uses: the ink of each row covers every pixel the glyphs draw, and a
// window that repeats the logged moves on its own picture and takes the
// dirty rows from the bitmap ends up with exactly the bitmap's picture,
// whatever was drawn, moved or resized in between; that picture must be what
// a plain image holds where each piece was drawn afresh by the rasterizer.
#include "Bitmap.h"
#include "PictureModel.h"
#include "PixelImagePrinter.h"
#include "TestFont.h"
#include "U16Printers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

using namespace tavrin;
using test::firstDifferentRow;
using test::inkCovers;
using test::ModelWindow;
using test::shown;
using test::testFont;

namespace {

// The picture as a window shows it, as an image of its own to draw on.
PixelImage shownImage(const TBitmap &bitmap) {
    return bitmap.picture().copy();
}

// The pixel of a Windows colour value, system colours as the rasterizer
// shows them.
std::uint32_t opaque(std::int32_t colour) {
    return 0xFF000000 | rgbFromWin(colour, test::testRasterizer().systemColors());
}

// Text: its cell and whatever its glyphs reach beyond it count as ink, in
// plain and italic letters, accents above the cell, descenders, and glyphs
// of a fallback font; nothing else does.
TEST(BitmapDamage, TextInkCoversItsGlyphs) {
    const std::u16string samples[] = {u"Wg", u"\u00c5j", u"f\u0301", u"\u3042\u0e01",
                                      u"longer text, ffi"};
    for (const bool italic : {false, true}) {
        TBitmap bmp{test::testRasterizer()};
        bmp.SetSize(400, 160);
        TCanvas &c = bmp.Canvas();
        TFont font = testFont();
        font.Italic = italic;
        c.SetFont(font);
        c.SetBrushColor(clBlack);
        c.FillRect(0, 0, 400, 160);
        // The same text drawn by the rasterizer straight on a plain image:
        // glyphs that reached outside the ink would be lost from the picture.
        PixelImage painted(400, 160);
        painted.fill(opaque(clBlack));
        const std::unique_ptr<TextRasterizer::Font> fresh = test::testRasterizer().font(font, 1.0);
        int y = 10;
        for (const std::u16string &s : samples) {
            c.TextOut(40, y, s);
            fresh->draw(painted, 40, y, s, opaque(font.Color));
            const int h = c.TextHeight(s);
            // Each row's ink is exactly the glyphs' extent in that row: it
            // starts and ends on a pixel the drawing changed, and is empty
            // in a row the glyphs do not reach. Rows around the cell are
            // included: accents and descenders may reach them.
            const std::uint32_t background = rgbOfPlain(clBlack);
            bool some = false;
            for (int row = y - 6; row < y + h + 6; ++row) {
                const BitmapDamage::Span ink = bmp.inkOf(row);
                bool drawn = false;
                for (int x = 0; x < 400; ++x)
                    drawn = drawn || (painted.pixel(x, row) & 0xffffff) != background;
                EXPECT_EQ(ink.empty(), !drawn) << test::utf8Of(s) << ", row " << row - y;
                if (ink.empty())
                    continue;
                some = true;
                EXPECT_NE(painted.pixel(ink.left, row) & 0xffffff, background)
                    << test::utf8Of(s) << ", row " << row - y;
                EXPECT_NE(painted.pixel(ink.right - 1, row) & 0xffffff, background)
                    << test::utf8Of(s) << ", row " << row - y;
                EXPECT_GT(ink.left, 40 - h) << test::utf8Of(s);
                EXPECT_LT(ink.right, 40 + c.TextWidth(s) + h) << test::utf8Of(s);
            }
            EXPECT_TRUE(some) << test::utf8Of(s);
            y += h + 12;
        }
        EXPECT_TRUE(bmp.inkOf(159).empty());
        EXPECT_EQ(inkCovers(bmp), "") << (italic ? "italic" : "plain");
        EXPECT_EQ(firstDifferentRow(shown(bmp), painted), -1) << (italic ? "italic" : "plain");
        // At the right edge the ink ends with the bitmap.
        c.TextOut(390, 140, samples[0]);
        int right = 0;
        for (int row = 140; row < 160; ++row)
            right = std::max(right, bmp.inkOf(row).right);
        EXPECT_EQ(right, 400);
    }
}

// A plain image drawn the way the canvas draws: every pixel held, each piece
// of text drawn afresh.
class PlainPicture {
public:
    void reset(const PixelImage &picture) { image_ = picture.copy(); }
    void fill(TRect r, std::int32_t colour) {
        const int left = std::max(r.Left, 0), right = std::min(r.Right, image_.width());
        for (int y = std::max(r.Top, 0); y < std::min(r.Bottom, image_.height()); ++y)
            for (int x = left; x < right; ++x)
                image_.row(y)[x] = opaque(colour);
    }
    void text(int x, int y, std::u16string_view s, const TCanvas &c) {
        const std::unique_ptr<TextRasterizer::Font> font =
            test::testRasterizer().font(c.Font(), c.FontScale());
        test::drawFreshPiece(image_, *font, x, y, s, opaque(c.BrushColor()),
                             opaque(c.Font().Color));
    }
    // As if the whole source were read before anything is written; pixels
    // whose source or destination lies outside are left alone.
    void copy(const TRect &dest, const TRect &source) {
        const PixelImage before = image_.copy();
        const int w = std::min(dest.Width(), source.Width());
        const int h = std::min(dest.Height(), source.Height());
        const int width = image_.width(), height = image_.height();
        const int x0 = std::max({0, -dest.Left, -source.Left});
        const int x1 = std::min({w, width - dest.Left, width - source.Left});
        for (int y = 0; y < h && x0 < x1; ++y) {
            const int dy = dest.Top + y, sy = source.Top + y;
            if (dy < 0 || dy >= height || sy < 0 || sy >= height)
                continue;
            std::memcpy(image_.row(dy) + (dest.Left + x0), before.row(sy) + (source.Left + x0),
                        size_t(x1 - x0) * 4);
        }
    }
    const PixelImage &image() const { return image_; }

private:
    PixelImage image_;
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
        plain.reset(shownImage(bmp));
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
                plain.text(x, y, u"Wg", c);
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
                    plain.reset(shownImage(bmp));
                }
                break;
            default:
                window.update(bmp, bmp.takeDamage());
                ++takes;
                ASSERT_EQ(firstDifferentRow(window.picture(), shown(bmp)), -1)
                    << "after step " << step;
                {
                    const PixelImage a = shown(bmp);
                    const PixelImage &b = plain.image();
                    int r = firstDifferentRow(a, b);
                    if (r >= 0)
                        for (int x = 0; x < a.width(); ++x)
                            if ((a.pixel(x, r) ^ b.pixel(x, r)) & 0xffffff) {
                                break;
                            }
                }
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
