// The line renderer drawn into an image: cursor state, pixels, remainders,
// control characters, scrolling and beeps, without a window.
#include "LineRenderer.h"
#include "QtConvert.h"
#include "QtDateTimeFormat.h"
#include "TextSequencer.h"
#include "platform/CountingBeeper.h"
#include "surface/TestFont.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace tavrin {
namespace {

class ImageTarget : public BlitTarget {
public:
    void bitBlt(const PictureView &source, int width, int height) override {
        shown = toQImage(source.copy(Rect{0, 0, width, height}));
        ++blits;
    }
    QImage shown;
    int blits = 0;
};

constexpr QRgb background = 0xFF000080; // clNavy

using test::CountingBeeper;
using test::testFont;

class Renderer : public LineRenderer {
public:
    Renderer() : LineRenderer(test::testRasterizer()) {
        Crt1.Canvas().SetFont(testFont());
        Crt1.Canvas().SetBrushColor(clNavy);
        dYH = Crt1.Canvas().TextHeight(u"H");
    }
    // What the first display tick does: size, clear, cursor to the bottom row.
    void start(int width, int height, int step = 0) {
        _Step = step;
        Crt1.SetSize(width, height);
        ClearScreen();
        NumStep = RowPitch(dYH, _Step);
        Locate(0, height / NumStep - 1);
    }
    void print(const QString &line) {
        CurLine = toU16(line);
        PrintLine();
    }
    // The picture as a window shows it.
    QImage image() const { return toQImage(Crt1.picture().copy()); }
};

class LineRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        r.beeper = &beeper;
        r.target = &target;
        w0 = r.Crt1.Canvas().TextWidth(u"0");
        dYH = r.dYH;
        ASSERT_GT(w0, 1);
        ASSERT_GT(dYH, 1);
        ASSERT_EQ(r.Crt1.Canvas().TextWidth(u"H"), w0) << "test font is not fixed-pitch";
    }
    // Pixels of [x0, x1) x [y0, y1) that are not background.
    int ink(int x0, int y0, int x1, int y1) const {
        int n = 0;
        const QImage img = r.image();
        for (int y = std::max(y0, 0); y < std::min(y1, img.height()); ++y)
            for (int x = std::max(x0, 0); x < std::min(x1, img.width()); ++x)
                n += img.pixel(x, y) != background;
        return n;
    }

    // The image of `line` printed on the bottom row of a fresh renderer at
    // least `wideWidth` pixels wide, cropped to the test window's width.
    QImage reference(const QString &line, int wideWidth, int step = 0) const {
        Renderer other;
        other._Tab = r._Tab;
        other.start(std::max(wideWidth, r.W()), r.H(), step);
        other.print(line);
        return other.image().copy(0, 0, r.W(), r.H());
    }

    Renderer r;
    CountingBeeper beeper;
    ImageTarget target;
    int w0 = 0;
    int dYH = 0;
};

TEST_F(LineRendererTest, FirstLineIsDrawnOnTheBottomRowOfAClearedScreen) {
    r.start(20 * w0, 5 * dYH + 3);
    EXPECT_EQ(r._cy, 4 * dYH);
    EXPECT_EQ(target.blits, 1);
    r.print(QStringLiteral("AB"));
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

// A window that keeps a copy of every picture it was given.
class KeepingTarget : public BlitTarget {
public:
    void bitBlt(const PictureView &source, int, int) override {
        kept.push_back(toQImage(source.copy()));
    }
    std::vector<QImage> kept;
};

TEST_F(LineRendererTest, CopiesAWindowKeptStayAsTheyWere) {
    KeepingTarget keeping;
    r.target = &keeping;
    r.start(20 * w0, 3 * dYH);
    r.print(QStringLiteral("AB"));
    const QImage first = keeping.kept.back().copy();
    r.ScrollUp(r.NumStep);
    r.print(QStringLiteral("CD"));
    ASSERT_EQ(keeping.kept.size(), 3u);
    EXPECT_EQ(keeping.kept[1], first);
    EXPECT_EQ(keeping.kept[2], r.image());
    EXPECT_NE(keeping.kept[2], first);
}

TEST_F(LineRendererTest, EmptyLineOnlyResetsTheColumnAndCopies) {
    r.start(20 * w0, 3 * dYH);
    r.print(QStringLiteral("A"));
    const QImage before = r.image().copy();
    r.print(QString());
    EXPECT_EQ(r.image(), before);
    EXPECT_EQ(target.blits, 3);
    EXPECT_EQ(r._cy, 2 * dYH);
}

TEST_F(LineRendererTest, WideLineStopsBeforeTheEdgeAndTheRestGoesToTheNextCall) {
    r.start(10 * w0 + 5, 2 * dYH);
    r.print(QStringLiteral("0123456789HBCDEF"));
    // H would pass the edge: not drawn, kept for the next row.
    EXPECT_EQ(toQString(r.CurLine), QStringLiteral("HBCDEF"));
    EXPECT_TRUE(r.LineFull);
    EXPECT_EQ(ink(10 * w0, dYH, r.W(), 2 * dYH), 0);
    EXPECT_EQ(r.image(), reference(QStringLiteral("0123456789"), 20 * w0));

    r.print(toQString(r.CurLine));
    EXPECT_TRUE(r.CurLine.empty());
    EXPECT_FALSE(r.LineFull);
    EXPECT_EQ(r.image(), reference(QStringLiteral("HBCDEF6789"), 20 * w0));
}

// Whole pictures of a line wrapped over several rows, scrolled between the
// rows as the sequencer does, against the same rows drawn one by one in a
// wide window: no character is lost or cut at a wrap.
TEST_F(LineRendererTest, WrappedLinesLoseNothing) {
    ASSERT_EQ(r.Crt1.Canvas().TextWidth(u"日"), 2 * w0);
    ASSERT_EQ(r.Crt1.Canvas().TextWidth(u"\U00020B9F"), 2 * w0);
    const struct {
        const char *name;
        int width; // pixels
        std::u16string line;
        std::vector<std::u16string> rows;
        int beeps;
    } cases[] = {
        {"latin", 10 * w0 + 5, u"0123456789ABCDEFGHIJKL", {u"0123456789", u"ABCDEFGHIJ", u"KL"}, 0},
        {"ends at the edge", 10 * w0, u"0123456789ABC", {u"0123456789", u"ABC"}, 0},
        {"full width", 3 * w0 + 1, u"ab日本c", {u"ab", u"日", u"本c"}, 0},
        {"full width fills", 4 * w0, u"日本語", {u"日本", u"語"}, 0},
        {"surrogate pair", 3 * w0 + 1, u"ab\U00020B9Fc", {u"ab", u"\U00020B9Fc"}, 0},
        {"tab at the edge", 10 * w0 + 5, u"abcdefgh\tTAB8", {u"abcdefgh", u"TAB8"}, 0},
        {"tab to the edge", 8 * w0 + 1, u"abc\tXY", {u"abc", u"XY"}, 0},
        {"bell at the edge", 3 * w0 + 1, u"abc\ad", {u"abc", u".d"}, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        beeper.count = 0;
        r._Tab = 8;
        r.start(c.width, 6 * dYH);
        r.print(QString::fromStdU16String(c.line));
        int printed = 1;
        while (!r.CurLine.empty() && printed < 10) {
            r.ScrollUp(r.NumStep);
            r.print(toQString(r.CurLine));
            ++printed;
        }
        EXPECT_EQ(printed, int(c.rows.size()));
        EXPECT_EQ(beeper.count, c.beeps);

        Renderer wide;
        wide.start(40 * w0, r.H());
        for (size_t i = 0; i < c.rows.size(); ++i) {
            if (i > 0)
                wide.ScrollUp(wide.NumStep);
            wide.print(QString::fromStdU16String(c.rows[i]));
        }
        EXPECT_EQ(r.image(), wide.image().copy(0, 0, r.W(), r.H()));
    }
}

TEST_F(LineRendererTest, PieceEndingExactlyAtTheEdgeIsDrawnWholeButEndsTheRow) {
    const struct {
        QString line;
        QString rest;
    } cases[] = {
        {QStringLiteral("0123456789"), QString()},
        {QStringLiteral("0123456789X"), QStringLiteral("X")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        r.start(10 * w0, 2 * dYH);
        r.print(c.line);
        EXPECT_EQ(toQString(r.CurLine), c.rest);
        EXPECT_EQ(r.image(), reference(QStringLiteral("0123456789"), 20 * w0));
    }
}

TEST_F(LineRendererTest, TabsMoveToTheNextStopCountedInTextUnits) {
    const QString spaces(20, QLatin1Char(' '));
    const struct {
        qint32 tab;
        QString line;
        QString same; // the line with each tab written as spaces
    } cases[] = {
        {8, QStringLiteral("abcde\tX"), QStringLiteral("abcde   X")},
        {8, QStringLiteral("abcdefgh\tX"),
         QStringLiteral("abcdefgh") + spaces.left(8) + QStringLiteral("X")},
        {8, QStringLiteral("\tX"), spaces.left(8) + QStringLiteral("X")},
        {4, QStringLiteral("ab\tX\tY"), QStringLiteral("ab  X   Y")},
        // A full-width character or a surrogate pair counts as one or two columns.
        {8, QString::fromUtf16(u"日\tX"), QString::fromUtf16(u"日       X")},
        {8, QString::fromUtf16(u"\U00020B9F\tX"), QString::fromUtf16(u"\U00020B9F      X")},
        // Below 1 (hand-edited settings): every column is a stop.
        {0, QStringLiteral("ab\tX"), QStringLiteral("ab X")},
        {-3, QStringLiteral("ab\tX"), QStringLiteral("ab X")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        r._Tab = c.tab;
        r.start(40 * w0, 2 * dYH);
        r.print(c.line);
        EXPECT_TRUE(r.CurLine.empty());
        EXPECT_EQ(r.image(), reference(c.same, 40 * w0));
    }
}

TEST_F(LineRendererTest, PieceAfterATabPastTheEdgeStartsTheNextRow) {
    r._Tab = 8;
    r.start(10 * w0 + 5, 2 * dYH);
    r.print(QStringLiteral("abcdefgh\tXYZ"));
    EXPECT_EQ(toQString(r.CurLine), QStringLiteral("XYZ"));
    EXPECT_EQ(r.image(), reference(QStringLiteral("abcdefgh"), 20 * w0));
}

TEST_F(LineRendererTest, CarriageReturnOverwritesWithTheOpaqueBackground) {
    r.start(20 * w0, 2 * dYH);
    r.print(QStringLiteral("ab\rx"));
    EXPECT_EQ(r.image(), reference(QStringLiteral("xb"), 20 * w0));
}

TEST_F(LineRendererTest, LineFeedOnTheBottomRowScrollsAndKeepsTheColumn) {
    r.start(20 * w0, 5 * dYH + 3);
    r.print(QStringLiteral("A\nB"));
    EXPECT_EQ(r._cy, 4 * dYH);

    Renderer expected;
    expected.start(20 * w0, 5 * dYH + 3);
    expected.print(QStringLiteral("A"));
    expected.ScrollUp(expected.NumStep);
    expected.print(QStringLiteral(" B"));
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
    r.print(QStringLiteral("A\nB"));
    EXPECT_EQ(r._cy, bottom + pitch);
    EXPECT_GT(ink(0, bottom, w0, bottom + dYH), 0);
    EXPECT_GT(ink(w0, bottom + pitch, 2 * w0, height), 0); // B, cut off by the bottom edge

    r.print(QStringLiteral("\nC"));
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
        r.print(QStringLiteral("\n"));
        EXPECT_EQ(r._cy, c.cy);
    }
}

TEST_F(LineRendererTest, BellDrawsADotAndBeepsOncePerBell) {
    const struct {
        int width;
        QString line;
        QString same;
        QString rest;
        int beeps;
    } cases[] = {
        {20, QStringLiteral("a\ab"), QStringLiteral("a.b"), QString(), 1},
        {20, QStringLiteral("\a\a"), QStringLiteral(".."), QString(), 2},
        // The dot would pass the edge: it waits for the next row, and so
        // does its beep.
        {3, QStringLiteral("abc\ad"), QStringLiteral("abc"), QStringLiteral("\ad"), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        beeper.count = 0;
        r.start(c.width * w0 + 1, 2 * dYH);
        r.print(c.line);
        EXPECT_EQ(beeper.count, c.beeps);
        EXPECT_EQ(toQString(r.CurLine), c.rest);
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
        const QString line = QString::fromStdU16String(c.line);
        SCOPED_TRACE(line.toStdString());
        r.start(1, 2 * dYH);
        r.print(line);
        EXPECT_EQ(r.CurLine, c.rest);
    }
}

TEST_F(LineRendererTest, LoneSurrogatesInAWideWindowEndTheLine) {
    r.start(40 * w0, 2 * dYH);
    r.print(QString::fromUtf16(u"a\xDF9F"
                               u"b\xD842"));
    EXPECT_TRUE(r.CurLine.empty());
    EXPECT_FALSE(r.LineFull);
}

TEST_F(LineRendererTest, ScrollUpMovesRowsUpAndFillsTheBottom) {
    const int width = 7;
    const int height = 20;
    const qint32 cases[] = {1, 5, height - 2, height - 1, height, INT_MAX, 0, -4};
    for (qint32 n : cases) {
        SCOPED_TRACE(n);
        r.start(width, height);
        TCanvas &canvas = r.Crt1.Canvas();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                canvas.SetBrushColor(qint32(x * 30 | (y * 12) << 8 | 200 << 16));
                canvas.FillRect(x, y, x + 1, y + 1);
            }
        canvas.SetBrushColor(clNavy);
        const QImage before = r.image();
        ASSERT_EQ(before.pixel(6, 19), qRgb(180, 228, 200));
        const int blits = target.blits;
        r.ScrollUp(n);
        const int shift = int(std::max<qint64>(n, 1)); // a step below one pixel counts as one
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const QRgb want = y < height - 1 - shift ? before.pixel(x, y + shift) : background;
                ASSERT_EQ(r.image().pixel(x, y), want) << x << "," << y;
            }
        EXPECT_EQ(target.blits, blits);
    }
}

TEST_F(LineRendererTest, LocateIgnoresPositionsOutsideTheWindow) {
    const struct {
        qint32 col, row;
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
        qint32 step;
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
        r.print(QStringLiteral("AB\nC"));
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
    r.print(QStringLiteral("AB\nC"));
    EXPECT_EQ(r._cy, 0);
    EXPECT_TRUE(r.CurLine.empty());
    EXPECT_GT(ink(0, 0, 3 * w0, r.H()), 0);
}

TEST_F(LineRendererTest, EmptyBitmapBeforeTheFirstTickIsHarmless) {
    r.ScrollUp(1);
    r.ClearScreen();
    r.print(QStringLiteral("\a\ntext"));
    r.Locate(0, 0);
    EXPECT_EQ(beeper.count, 1);
    EXPECT_EQ(target.blits, 2);
    EXPECT_TRUE(target.shown.isNull());
}

// The undrawn rest and the open text file belong to one engine: a renderer
// and a sequencer made while another holds a rest start with none.
TEST_F(LineRendererTest, ANewEngineStartsWithoutARestOrAnOpenFile) {
    r.start(10 * w0 + 5, 2 * dYH);
    r.print(QStringLiteral("0123456789HBCDEF"));
    ASSERT_FALSE(r.CurLine.empty());
    Renderer other;
    EXPECT_TRUE(other.CurLine.empty());
    test::CountingBeeper quiet;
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
    const QtDateTimeFormat dateTime;
    const TextSequencer seq(other, timer, pump, clock, quiet, dateTime);
    EXPECT_EQ(seq.SrcFile, nullptr);
}

} // namespace
} // namespace tavrin
