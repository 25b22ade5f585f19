// The line renderer drawn into an image: cursor state, pixels, remainders,
// control characters, scrolling and beeps, without a window, on the coded
// test rasterizer (one cell per text unit; texts differ wherever their
// units do). The rows that need a font's full-width glyphs are drawn with
// Qt's rasterizer (LineRendererGlyphTest.cpp).
#include "CodedRasterizer.h"
#include "LineRendererFixture.h"
#include "TextSequencer.h"
#include "platform/FixedDateTimeFormat.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace tavrin::test {
namespace {

class LineRendererTest : public LineRendererFixture {
protected:
    LineRendererTest() : LineRendererFixture(codedRasterizer(), codedFont()) {}
};

TEST_F(LineRendererTest, FirstLineIsDrawnOnTheBottomRowOfAClearedScreen) {
    r.start(20 * w0, 5 * dYH + 3);
    EXPECT_EQ(r._cy, 4 * dYH);
    EXPECT_EQ(target.blits, 1);
    r.print(u"AB");
    EXPECT_EQ(r._cx, 0);
    EXPECT_EQ(r._ix, 0);
    EXPECT_EQ(r._cy, 4 * dYH);
    EXPECT_TRUE(r.CurLine.empty());
    EXPECT_EQ(ink(0, 0, r.W(), 4 * dYH), 0);
    EXPECT_GT(ink(0, 4 * dYH, w0, 5 * dYH), 0);
    EXPECT_GT(ink(w0, 4 * dYH, 2 * w0, 5 * dYH), 0);
    EXPECT_EQ(ink(2 * w0, 0, r.W(), r.H()), 0);
    EXPECT_EQ(target.blits, 2);
    EXPECT_EQ(target.shown, r.image());
}

TEST_F(LineRendererTest, CopiesAWindowKeptStayAsTheyWere) {
    KeepingTarget keeping;
    r.target = &keeping;
    r.start(20 * w0, 3 * dYH);
    r.print(u"AB");
    const PixelImage first = keeping.kept.back().copy();
    r.ScrollUp(r.NumStep);
    r.print(u"CD");
    ASSERT_EQ(keeping.kept.size(), 3u);
    EXPECT_EQ(keeping.kept[1], first);
    EXPECT_EQ(keeping.kept[2], r.image());
    EXPECT_NE(keeping.kept[2], first);
}

TEST_F(LineRendererTest, EmptyLineOnlyResetsTheColumnAndCopies) {
    r.start(20 * w0, 3 * dYH);
    r.print(u"A");
    const PixelImage before = r.image().copy();
    r.print(u"");
    EXPECT_EQ(r.image(), before);
    EXPECT_EQ(target.blits, 3);
    EXPECT_EQ(r._cy, 2 * dYH);
}

TEST_F(LineRendererTest, WideLineStopsBeforeTheEdgeAndTheRestGoesToTheNextCall) {
    r.start(10 * w0 + 5, 2 * dYH);
    r.print(u"0123456789HBCDEF");
    // H would pass the edge: not drawn, kept for the next row.
    EXPECT_EQ(r.CurLine, u"HBCDEF");
    EXPECT_TRUE(r.LineFull);
    EXPECT_EQ(ink(10 * w0, dYH, r.W(), 2 * dYH), 0);
    EXPECT_EQ(r.image(), reference(u"0123456789", 20 * w0));

    r.print(std::u16string(r.CurLine));
    EXPECT_TRUE(r.CurLine.empty());
    EXPECT_FALSE(r.LineFull);
    EXPECT_EQ(r.image(), reference(u"HBCDEF6789", 20 * w0));
}

// Full-width characters are drawn by a real font (LineRendererGlyphTest);
// a surrogate pair is two cells here as there.
TEST_F(LineRendererTest, WrappedLinesLoseNothing) {
    ASSERT_EQ(r.Crt1.Canvas().TextWidth(u"\U00020B9F"), 2 * w0);
    const WrapCase cases[] = {
        {"latin", 10 * w0 + 5, u"0123456789ABCDEFGHIJKL", {u"0123456789", u"ABCDEFGHIJ", u"KL"}, 0},
        {"ends at the edge", 10 * w0, u"0123456789ABC", {u"0123456789", u"ABC"}, 0},
        {"surrogate pair", 3 * w0 + 1, u"ab\U00020B9Fc", {u"ab", u"\U00020B9Fc"}, 0},
        {"tab at the edge", 10 * w0 + 5, u"abcdefgh\tTAB8", {u"abcdefgh", u"TAB8"}, 0},
        {"tab to the edge", 8 * w0 + 1, u"abc\tXY", {u"abc", u"XY"}, 0},
        {"bell at the edge", 3 * w0 + 1, u"abc\ad", {u"abc", u".d"}, 1},
    };
    for (const WrapCase &c : cases)
        expectWrapsInto(c);
}

TEST_F(LineRendererTest, PieceEndingExactlyAtTheEdgeIsDrawnWholeButEndsTheRow) {
    const struct {
        std::u16string line;
        std::u16string rest;
    } cases[] = {
        {u"0123456789", u""},
        {u"0123456789X", u"X"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.line));
        r.start(10 * w0, 2 * dYH);
        r.print(c.line);
        EXPECT_EQ(r.CurLine, c.rest);
        EXPECT_EQ(r.image(), reference(u"0123456789", 20 * w0));
    }
}

// A full-width character counts as one column (LineRendererGlyphTest).
TEST_F(LineRendererTest, TabsMoveToTheNextStopCountedInTextUnits) {
    const std::u16string spaces(20, u' ');
    const TabCase cases[] = {
        {8, u"abcde\tX", u"abcde   X"},
        {8, u"abcdefgh\tX", u"abcdefgh" + spaces.substr(0, 8) + u"X"},
        {8, u"\tX", spaces.substr(0, 8) + u"X"},
        {4, u"ab\tX\tY", u"ab  X   Y"},
        // A surrogate pair counts as two columns.
        {8, u"\U00020B9F\tX", u"\U00020B9F      X"},
        // Below 1 (hand-edited settings): every column is a stop.
        {0, u"ab\tX", u"ab X"},
        {-3, u"ab\tX", u"ab X"},
    };
    for (const TabCase &c : cases)
        expectTabsAsSpaces(c);
}

TEST_F(LineRendererTest, PieceAfterATabPastTheEdgeStartsTheNextRow) {
    r._Tab = 8;
    r.start(10 * w0 + 5, 2 * dYH);
    r.print(u"abcdefgh\tXYZ");
    EXPECT_EQ(r.CurLine, u"XYZ");
    EXPECT_EQ(r.image(), reference(u"abcdefgh", 20 * w0));
}

TEST_F(LineRendererTest, CarriageReturnOverwritesWithTheOpaqueBackground) {
    r.start(20 * w0, 2 * dYH);
    r.print(u"ab\rx");
    EXPECT_EQ(r.image(), reference(u"xb", 20 * w0));
}

TEST_F(LineRendererTest, LineFeedOnTheBottomRowScrollsAndKeepsTheColumn) {
    r.start(20 * w0, 5 * dYH + 3);
    r.print(u"A\nB");
    EXPECT_EQ(r._cy, 4 * dYH);

    Renderer expected = fresh();
    expected.start(20 * w0, 5 * dYH + 3);
    expected.print(u"A");
    expected.ScrollUp(expected.NumStep);
    expected.print(u" B");
    EXPECT_EQ(r.image(), expected.image());
    EXPECT_EQ(target.blits, 2); // one copy per PrintLine, none for the scroll
}

TEST_F(LineRendererTest, LineFeedWithALargeStepMovesBelowTheBottomRow) {
    // As with H 768, dYH 16, _Step 20: the bottom row's line feed still
    // fits the test, so the cursor moves down and later rows are cut off.
    const int step = 20;
    const int pitch = dYH + step;
    const int height = 21 * pitch + dYH / 2;
    r.start(20 * w0, height, step);
    const int bottom = 20 * pitch;
    ASSERT_EQ(r._cy, bottom);
    r.print(u"A\nB");
    EXPECT_EQ(r._cy, bottom + pitch);
    EXPECT_GT(ink(0, bottom, w0, bottom + dYH), 0);
    EXPECT_GT(ink(w0, bottom + pitch, 2 * w0, height), 0); // B, cut off by the bottom edge

    r.print(u"\nC");
    EXPECT_EQ(r._cy, bottom + pitch);
    EXPECT_EQ(ink(0, bottom + pitch, r.W(), height),
              ink(0, bottom + pitch, w0, height)); // only C's top
}

// The line feed scrolls only when a second cell below the cursor would pass
// the bottom edge: a cell ending exactly at H still moves the cursor down.
TEST_F(LineRendererTest, LineFeedScrollsOnlyWhenTwoCellsPassTheBottom) {
    const int step = dYH / 2;
    const int pitch = dYH + step;
    const int bottom = 9 * pitch; // the cursor's row in a ten-row window
    const struct {
        int height;
        int cy; // after the line feed
    } cases[] = {
        {bottom + 2 * dYH, bottom + pitch},
        {bottom + 2 * dYH + 1, bottom + pitch},
        {bottom + 2 * dYH - 1, bottom},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.height);
        r.start(20 * w0, c.height, step);
        ASSERT_EQ(r._cy, bottom);
        r.print(u"\n");
        EXPECT_EQ(r._cy, c.cy);
    }
}

TEST_F(LineRendererTest, BellDrawsADotAndBeepsOncePerBell) {
    const struct {
        int width;
        std::u16string line;
        std::u16string same;
        std::u16string rest;
        int beeps;
    } cases[] = {
        {20, u"a\ab", u"a.b", u"", 1},
        {20, u"\a\a", u"..", u"", 2},
        // The dot would pass the edge: it waits for the next row, and so
        // does its beep.
        {3, u"abc\ad", u"abc", u"\ad", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.line));
        beeper.count = 0;
        r.start(c.width * w0 + 1, 2 * dYH);
        r.print(c.line);
        EXPECT_EQ(beeper.count, c.beeps);
        EXPECT_EQ(r.CurLine, c.rest);
        EXPECT_EQ(r.image(), reference(c.same, 20 * w0));
    }
}

TEST_F(LineRendererTest, SurrogatePairIsOnePiece) {
    // In a one-pixel window the first piece of width above 0 ends the row.
    const struct {
        std::u16string line;
        std::u16string rest;
    } cases[] = {
        {u"\U00020B9FAB", u"AB"},
        {u"A\xD842", u"\xD842"}, // the high surrogate at the end waits alone
        {u"\xD842", u""},        // and is then drawn alone
        {u"\xD842"
         u"AB",
         u"B"}, // a high surrogate takes the next unit, whatever it is
        {u"\xDF9F"
         u"AB",
         u"AB"}, // a lone low surrogate is drawn alone
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.line));
        r.start(1, 2 * dYH);
        r.print(c.line);
        EXPECT_EQ(r.CurLine, c.rest);
    }
}

TEST_F(LineRendererTest, LoneSurrogatesInAWideWindowEndTheLine) {
    r.start(40 * w0, 2 * dYH);
    r.print(u"a\xDF9F"
            u"b\xD842");
    EXPECT_TRUE(r.CurLine.empty());
    EXPECT_FALSE(r.LineFull);
}

TEST_F(LineRendererTest, ScrollUpMovesRowsUpAndFillsTheBottom) {
    const int width = 7;
    const int height = 20;
    const std::int32_t cases[] = {1, 5, height - 2, height - 1, height, INT_MAX, 0, -4};
    for (std::int32_t n : cases) {
        SCOPED_TRACE(n);
        r.start(width, height);
        TCanvas &canvas = r.Crt1.Canvas();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                canvas.SetBrushColor(std::int32_t(x * 30 | (y * 12) << 8 | 200 << 16));
                canvas.FillRect(x, y, x + 1, y + 1);
            }
        canvas.SetBrushColor(clNavy);
        const PixelImage before = r.image();
        ASSERT_EQ(before.pixel(6, 19), 0xFFB4E4C8u); // red 180, green 228, blue 200
        const int blits = target.blits;
        r.ScrollUp(n);
        const int shift = int(std::max<std::int64_t>(n, 1)); // a step below one pixel counts as one
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const std::uint32_t want =
                    y < height - 1 - shift ? before.pixel(x, y + shift) : background;
                ASSERT_EQ(r.image().pixel(x, y), want) << x << "," << y;
            }
        EXPECT_EQ(target.blits, blits);
    }
}

TEST_F(LineRendererTest, LocateIgnoresPositionsOutsideTheWindow) {
    const struct {
        std::int32_t col, row;
        bool moves;
    } cases[] = {
        {0, 0, true},        {18, 4, true},       {19, 0, false}, // 19 * w >= W - w - 1
        {0, 5, false},       {-1, 0, false},      {0, -1, false},
        {INT_MAX, 0, false}, {0, INT_MAX, false}, {INT_MIN, INT_MIN, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.col << "," << c.row);
        r.start(20 * w0, 5 * dYH);
        r.Locate(2, 1);
        r.Locate(c.col, c.row);
        EXPECT_EQ(r._cx, c.moves ? c.col * w0 : 2 * w0);
        EXPECT_EQ(r._ix, c.moves ? c.col : 2);
        EXPECT_EQ(r._cy, c.moves ? c.row * dYH : dYH);
    }
}

// The first tick's cursor and the line feed use one pitch for every step,
// hand-edited ones far below the cell height included.
TEST_F(LineRendererTest, EveryStepPlacesRowsWithOnePitch) {
    const struct {
        std::int32_t step;
        int pitch;
        bool shown; // the line's cell is visible on the bottom rows
    } cases[] = {
        {0, dYH, true},           {7, dYH + 7, true}, {-3, dYH - 3, true},
        {-(dYH - 1), 1, false}, // one pixel: only the cell's top row is inside
        {-dYH, dYH, true},      // zero or less counts as no step
        {-30, dYH, true},         {-1000, dYH, true}, {INT_MIN, dYH, true},
        {INT_MAX, INT_MAX, true}, // no whole row: drawn at the top
    };
    const int height = 10 * dYH + 3;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.step);
        EXPECT_EQ(RowPitch(dYH, c.step), c.pitch);
        r.start(20 * w0, height, c.step);
        const int rows = height / c.pitch;
        const int bottom = rows > 0 ? (rows - 1) * c.pitch : 0;
        EXPECT_EQ(r._cy, bottom);
        r.print(u"AB\nC");
        if (rows > 0) {
            EXPECT_EQ(r._cy, bottom) << "the line feed on the bottom row scrolls";
        }
        if (c.shown) {
            EXPECT_GT(ink(0, 0, r.W(), r.H()), 0);
        }
    }
}

TEST_F(LineRendererTest, WindowLowerThanOneRowDrawsAtTheTop) {
    r.start(20 * w0, dYH - 3); // no whole row: Locate(0, -1) is ignored
    EXPECT_EQ(r._cy, 0);
    r.print(u"AB\nC");
    EXPECT_EQ(r._cy, 0);
    EXPECT_TRUE(r.CurLine.empty());
    EXPECT_GT(ink(0, 0, 3 * w0, r.H()), 0);
}

TEST_F(LineRendererTest, EmptyBitmapBeforeTheFirstTickIsHarmless) {
    r.ScrollUp(1);
    r.ClearScreen();
    r.print(u"\a\ntext");
    r.Locate(0, 0);
    EXPECT_EQ(beeper.count, 1);
    EXPECT_EQ(target.blits, 2);
    EXPECT_TRUE(target.shown.isNull());
}

// The undrawn rest and the open text file belong to one engine: a renderer
// and a sequencer made while another holds a rest start with none.
TEST_F(LineRendererTest, ANewEngineStartsWithoutARestOrAnOpenFile) {
    r.start(10 * w0 + 5, 2 * dYH);
    r.print(u"0123456789HBCDEF");
    ASSERT_FALSE(r.CurLine.empty());
    Renderer other = fresh();
    EXPECT_TRUE(other.CurLine.empty());
    CountingBeeper quiet;
    struct : Timer {
        void setEnabled(bool) override {}
        bool enabled() const override { return false; }
        void setInterval(int) override {}
        int interval() const override { return 0; }
    } timer;
    struct : MessagePump {
        void processMessages() override {}
    } pump;
    const SystemClock clock;
    const FixedDateTimeFormat dateTime;
    const TextSequencer seq(other, timer, pump, clock, quiet, dateTime);
    EXPECT_EQ(seq.SrcFile, nullptr);
}

} // namespace
} // namespace tavrin::test
