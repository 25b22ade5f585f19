// The bitmap's damage log: what a window that repeats it must move and send
// after fills, moves and scrolls, and how the rows to send are gathered; and
// the picture, kept only where rows hold ink, checked against a plain pixel
// store drawn the same way. The standard library alone: the drawing here is
// fills and copies (text through the Qt rasterizer is BitmapTextDamageTest).
#include "Bitmap.h"
#include "PictureModel.h"
#include "PixelImagePrinter.h"
#include "PlainRasterizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

using namespace tavrin;
using test::dirtyRuns;
using test::firstDifferentRow;
using test::inkCovers;
using test::shown;

namespace {

TEST(BitmapDamage, MovesCarryDirtinessToTheirDestination) {
    TBitmap bmp{test::plainRasterizer()};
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
        std::int32_t colour;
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
        TBitmap bmp{test::plainRasterizer()};
        bmp.SetSize(100, 3);
        TCanvas &canvas = bmp.Canvas();
        PixelImage expected(100, 3);
        test::fillRect(expected, TRect{0, 0, 100, 3}, clBlack);
        canvas.SetBrushColor(clBlack);
        canvas.FillRect(0, 0, 100, 3);
        canvas.SetBrushColor(clWhite);
        canvas.FillRect(20, 1, 60, 2);
        test::fillRect(expected, TRect{20, 1, 60, 2}, clWhite);
        canvas.SetBrushColor(c.colour);
        canvas.FillRect(c.left, 1, c.right, 2);
        test::fillRect(expected, TRect{c.left, 1, c.right, 2}, c.colour);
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
    TBitmap bmp{test::plainRasterizer()};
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
        std::function<void(TCanvas &, PixelImage &, int top, int i)> draw;
    };
    auto fillBoth = [](TCanvas &c, PixelImage &expected, TRect r, std::int32_t colour) {
        c.SetBrushColor(colour);
        c.FillRect(r);
        test::fillRect(expected, r, colour);
    };
    std::mt19937 rng(7);
    const Case cases[] = {
        {"rows of their own colour", W,
         [&](TCanvas &c, PixelImage &expected, int top, int i) {
             fillBoth(c, expected, TRect{0, top, W, H}, 0x100000 + i);
         }},
        {"ink spans on a background", 200,
         [&](TCanvas &c, PixelImage &expected, int top, int i) {
             const std::int32_t background = (i / 45) % 2 ? clNavy : clBlack;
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
        TBitmap bmp{test::plainRasterizer()};
        bmp.SetSize(k.width, H);
        TCanvas &c = bmp.Canvas();
        PixelImage expected(k.width, H);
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
                std::memcpy(expected.row(y), expected.row(y + n), size_t(k.width) * 4);
            k.draw(c, expected, H - 1 - n, i);
            ASSERT_EQ(shown(bmp), expected) << "scroll " << i;
            if (hold) {
                ASSERT_EQ(held, heldPicture) << "scroll " << i;
            }
        }
    }
}

} // namespace
