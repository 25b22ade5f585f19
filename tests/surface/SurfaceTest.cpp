// The canvas operations the display relies on: colour values, the font
// mapping, opaque clipped text, fills and overlapping copies.
#include "Bitmap.h"
#include "QtColors.h"
#include "QtConvert.h"
#include "QtFonts.h"
#include "surface/TestFont.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QStaticText>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <sys/resource.h>
#include <tuple>
#include <vector>

namespace tavrin {
namespace {

// ---- colours ---------------------------------------------------------------

struct ColorCase {
    qint32 value;
    QColor expected;
};

TEST(Colors, PlainValuesAreBlueGreenRed) {
    const ColorCase cases[] = {
        {clBlack, QColor(0, 0, 0)},
        {clWhite, QColor(255, 255, 255)},
        {clRed, QColor(255, 0, 0)},
        {clLime, QColor(0, 255, 0)},
        {clBlue, QColor(0, 0, 255)},
        {clNavy, QColor(0, 0, 128)},
        {0x00123456, QColor(0x56, 0x34, 0x12)},
        // The top byte of a plain value does not take part in the colour.
        {0x01123456, QColor(0x56, 0x34, 0x12)},
    };
    for (const ColorCase &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(colorFromWin(c.value), c.expected);
        EXPECT_EQ(winFromColor(c.expected), c.value & 0xFFFFFF);
    }
}

TEST(Colors, SystemColorsComeFromThePalette) {
    const QPalette pal = QGuiApplication::palette();
    struct SystemCase {
        qint32 value;
        QColor expected;
    } cases[] = {
        {clBtnFace, pal.color(QPalette::Active, QPalette::Button)},
        {clWindow, pal.color(QPalette::Active, QPalette::Base)},
        {clWindowText, pal.color(QPalette::Active, QPalette::Text)},
        {clHighlight, pal.color(QPalette::Active, QPalette::Highlight)},
        {clBtnText, pal.color(QPalette::Active, QPalette::ButtonText)},
        {clGrayText, pal.color(QPalette::Disabled, QPalette::Text)},
        {clBackground, pal.color(QPalette::Active, QPalette::Shadow)},
        // Indexes the system does not define, and stray bits, give black.
        {clSystemColor | 99, QColor(0, 0, 0)},
        {clSystemColor | 0x100 | 15, QColor(0, 0, 0)},
    };
    for (const SystemCase &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(colorFromWin(c.value).rgb(), c.expected.rgb());
    }
}

// ---- fonts -----------------------------------------------------------------

TEST(Fonts, PointsBecomePixelsAtNinetySixPerInch) {
    const struct {
        qint32 points;
        int pixels;
    } cases[] = {{8, 11}, {9, 12},   {12, 16},        {72, 96},
                 {0, 11}, {-20, 20}, {INT_MAX, 2048}, {INT_MIN, 2048}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.points);
        EXPECT_EQ(fontPixelSize(c.points), c.pixels);
    }
}

TEST(Fonts, JapaneseWindowsFacesDrawWithIpaFonts) {
    const struct {
        const char16_t *face;
        const char *family;
    } cases[] = {
        {u"ＭＳ Ｐゴシック", "IPAPGothic"}, {u"MS PGothic", "IPAPGothic"},
        {u"ＭＳ Ｐ明朝", "IPAPMincho"},     {u"MS PMincho", "IPAPMincho"},
        {u"ＭＳ ゴシック", "IPAGothic"},    {u"MS Gothic", "IPAGothic"},
        {u"ＭＳ 明朝", "IPAMincho"},        {u"MS Mincho", "IPAMincho"},
        {u"メイリオ", "IPAPGothic"},
    };
    const QString japanese = QString::fromUtf16(u"日本語のテキスト");
    for (const auto &c : cases) {
        TFont font;
        font.Name = c.face;
        font.Size = 12;
        SCOPED_TRACE(toQString(font.Name).toStdString());
        const QFont qfont = toQFont(font);
        EXPECT_EQ(QFontInfo(qfont).family(), QString::fromLatin1(c.family));
        const QFontMetrics metrics(qfont);
        for (QChar ch : japanese)
            EXPECT_TRUE(metrics.inFont(ch)) << int(ch.unicode());

        // One font for the whole line: the opaque cell is as high for
        // Japanese text as for Latin text.
        TBitmap bitmap{test::testRasterizer()};
        bitmap.Canvas().SetFont(font);
        EXPECT_EQ(bitmap.Canvas().TextHeight(toU16(japanese)), bitmap.Canvas().TextHeight(u"H"));
    }
}

TEST(Fonts, SubstitutionsCanBeInstalledAgain) {
    const QString face = QString::fromUtf16(u"ＭＳ Ｐゴシック");
    const QStringList before = QFont::substitutes(face);
    InstallFontSubstitutions();
    EXPECT_EQ(QFont::substitutes(face), before);
    EXPECT_EQ(before.value(0).toLower(), QStringLiteral("ipapgothic"));
}

// ---- bitmap and canvas -----------------------------------------------------

constexpr QRgb background = 0xFF000080; // clNavy
constexpr QRgb other = 0xFF00FF00;

using test::testFont;

TEST(Bitmap, StartsEmptyWithTheDefaultFontAndKeepsItWhenResized) {
    TBitmap bitmap{test::testRasterizer()};
    EXPECT_EQ(bitmap.Width(), 0);
    EXPECT_EQ(bitmap.Height(), 0);
    EXPECT_EQ(bitmap.Canvas().Font().Size, 8);
    EXPECT_EQ(bitmap.Canvas().Font().Name, toU16(QGuiApplication::font().family()));

    bitmap.Canvas().SetFont(testFont());
    bitmap.Canvas().SetBrushColor(clNavy);
    bitmap.SetWidth(40); // height still 0: nothing to draw into yet
    EXPECT_EQ(bitmap.Width(), 40);
    EXPECT_TRUE(bitmap.pixels().isNull());
    EXPECT_TRUE(bitmap.picture().isNull());
    bitmap.Canvas().TextOut(0, 0, u"A"); // harmless
    bitmap.SetHeight(30);
    EXPECT_EQ(toQSize(bitmap.pixels().size()), QSize(40, 30));
    EXPECT_EQ(toQImage(bitmap.pixels()).format(), QImage::Format_RGB32);
    EXPECT_EQ(toQSize(bitmap.picture().copy().size()), QSize(40, 30));
    EXPECT_EQ(bitmap.Canvas().Font(), testFont());
    EXPECT_EQ(bitmap.Canvas().BrushColor(), clNavy);
    bitmap.SetSize(-5, 10);
    EXPECT_EQ(bitmap.Width(), 0);
}

// A picture that cannot be held leaves an empty bitmap that still takes
// drawing calls and a later size, instead of throwing out of the caller.
TEST(Bitmap, ASizeThatCannotBeHeldIsRefusedAndLeavesItEmpty) {
    TBitmap bitmap{test::testRasterizer()};
    ASSERT_TRUE(bitmap.SetSize(40, 30));
    const QSize refused[] = {{65535, 65535}, {TBitmap::kMaxSide + 1, 10}, {10, 100000}};
    for (const QSize &size : refused) {
        SCOPED_TRACE(size.width());
        EXPECT_FALSE(bitmap.SetSize(size.width(), size.height()));
        EXPECT_EQ(bitmap.Width(), 0);
        EXPECT_EQ(bitmap.Height(), 0);
        EXPECT_TRUE(bitmap.pixels().isNull());
        bitmap.Canvas().FillRect(0, 0, 10, 10); // harmless
        bitmap.Canvas().TextOut(0, 0, u"A");
    }
#if !defined(__SANITIZE_ADDRESS__)
    // Within the sides, but more memory than the process may have.
    {
        rlimit old{};
        getrlimit(RLIMIT_AS, &old);
        rlimit lim = old;
        lim.rlim_cur = 3ull << 30;
        setrlimit(RLIMIT_AS, &lim);
        const bool held = bitmap.SetSize(30000, 30000);
        setrlimit(RLIMIT_AS, &old);
        EXPECT_FALSE(held);
        EXPECT_EQ(bitmap.Width(), 0);
    }
#endif
    EXPECT_TRUE(bitmap.SetSize(40, 30));
    EXPECT_EQ(toQSize(bitmap.pixels().size()), QSize(40, 30));
}

TEST(Bitmap, TextHeightIsTheSameForEveryNonEmptyString) {
    TBitmap bitmap{test::testRasterizer()};
    bitmap.Canvas().SetFont(testFont());
    const TCanvas &c = bitmap.Canvas();
    const int h = c.TextHeight(u"H");
    EXPECT_GT(h, 0);
    for (const QString &s :
         {QStringLiteral("WH"), QStringLiteral("g"), QStringLiteral("."), QStringLiteral(" ")})
        EXPECT_EQ(c.TextHeight(toU16(s)), h) << s.toStdString();
    EXPECT_EQ(c.TextHeight(u""), 0);
    EXPECT_EQ(c.TextWidth(u""), 0);
    EXPECT_EQ(c.TextWidth(u"00"), 2 * c.TextWidth(u"0"));
}

// The cell height and the widths are kept with the font: they follow every
// change of font or scale.
TEST(Bitmap, MeasuresFollowTheFont) {
    TBitmap bitmap{test::testRasterizer()};
    TCanvas &c = bitmap.Canvas();
    TFont font = testFont();
    for (const int size : {9, 30, 12}) {
        for (const qreal scale : {1.0, 2.0}) {
            SCOPED_TRACE(testing::Message() << size << " pt at " << scale);
            font.Size = size;
            c.SetFontScale(scale);
            c.SetFont(font);
            const QFontMetrics metrics(toQFont(font, scale));
            EXPECT_EQ(c.TextHeight(u"H"), metrics.height());
            EXPECT_EQ(c.TextWidth(u"W"), metrics.horizontalAdvance(QStringLiteral("W")));
        }
    }
}

// A pattern in which every pixel differs, so any misplaced copy shows; drawn
// through the canvas, so that every row of the picture holds ink.
void fillPattern(TBitmap &bitmap) {
    TCanvas &c = bitmap.Canvas();
    const qint32 brush = c.BrushColor();
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) {
            c.SetBrushColor(qint32((x * 4) | (y * 5) << 8 | ((x * 7 + y * 3) & 0xFF) << 16));
            c.FillRect(x, y, x + 1, y + 1);
        }
    c.SetBrushColor(brush);
}

// The picture as a window shows it.
QImage shown(const TBitmap &bitmap) {
    return toQImage(bitmap.picture().copy());
}

class CanvasTest : public ::testing::Test {
protected:
    void SetUp() override {
        bitmap.Canvas().SetFont(testFont());
        bitmap.SetSize(60, 40);
        bitmap.Canvas().SetBrushColor(0x00FF00); // other
        bitmap.Canvas().FillRect(0, 0, 60, 40);
        bitmap.Canvas().SetBrushColor(clNavy);
    }
    QRgb pixel(int x, int y) const {
        quint32 p = 0;
        bitmap.picture().readRow(y, x, x + 1, &p);
        return p;
    }
    TBitmap bitmap{test::testRasterizer()};
};

TEST_F(CanvasTest, TextOutFillsTheWholeCellAndClipsAtTheEdges) {
    TCanvas &c = bitmap.Canvas();
    const int w = c.TextWidth(u" ");
    const int h = c.TextHeight(u" ");
    c.TextOut(5, 7, u" ");
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) {
            const bool inCell = x >= 5 && x < 5 + w && y >= 7 && y < 7 + h;
            ASSERT_EQ(pixel(x, y), inCell ? background : other) << x << "," << y;
        }

    // Cells reaching past each edge are drawn in part; far-away ones not at all.
    c.TextOut(-w / 2, -h / 2, u"M");
    EXPECT_NE(pixel(0, 0), other);
    c.TextOut(58, 38, u"M");
    EXPECT_NE(pixel(59, 39), other);
    c.TextOut(INT_MAX, INT_MAX, u"M");
    c.TextOut(INT_MIN, INT_MIN, u"M");
}

// Glyphs take the font's colour over the brush: every pixel of the cell is
// the brush, the font colour, or a blend of the two at the glyphs' edges.
TEST_F(CanvasTest, GlyphsAreDrawnInTheFontColour) {
    for (const qint32 colour : {clWhite, clYellow}) {
        SCOPED_TRACE(colour);
        TFont font = testFont();
        font.Color = colour;
        bitmap.Canvas().SetFont(font);
        bitmap.Canvas().FillRect(0, 0, 60, 40);
        bitmap.Canvas().TextOut(5, 5, u"M");
        const QColor fg = colorFromWin(colour);
        const QColor bg = QColor::fromRgb(background);
        int full = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x) {
                const QColor p = QColor::fromRgb(pixel(x, y));
                full += p == fg;
                // Each channel lies between the brush's and the font's.
                for (auto [c, b, f] : {std::tuple{p.red(), bg.red(), fg.red()},
                                       std::tuple{p.green(), bg.green(), fg.green()},
                                       std::tuple{p.blue(), bg.blue(), fg.blue()}})
                    ASSERT_TRUE(c >= std::min(b, f) && c <= std::max(b, f)) << x << "," << y;
            }
        EXPECT_GT(full, 0);
    }
}

TEST_F(CanvasTest, TextDrawnPieceByPieceMatchesTheWholeString) {
    // Short pieces are laid out once and cached; longer strings are not.
    for (const QString &text : {QStringLiteral("Hgy"), QString::fromUtf16(u"日本語")}) {
        SCOPED_TRACE(text.toStdString());
        TCanvas &c = bitmap.Canvas();
        c.FillRect(0, 0, 60, 40);
        c.TextOut(2, 3, toU16(text));
        const QImage whole = shown(bitmap);
        c.FillRect(0, 0, 60, 40);
        int x = 2;
        for (QChar ch : text) {
            c.TextOut(x, 3, toU16(QString(ch)));
            x += c.TextWidth(toU16(QString(ch)));
        }
        EXPECT_EQ(x - 2, c.TextWidth(toU16(text)));
        EXPECT_EQ(shown(bitmap), whole);
    }
}

// Short pieces are drawn from pixels kept from their first drawing. Each
// drawing must still equal what a painter leaves: with the current brush
// (a colour change in between), over whatever lies around the cell (glyphs
// of an italic font reach outside it onto the neighbour), and cut off at the
// bitmap's edges.
TEST_F(CanvasTest, RepeatedPiecesMatchAFreshPainterDrawing) {
    struct Case {
        const char *name;
        bool italic;
        bool underline;
        bool plain; // drawn over the brush colour instead of a pattern
        std::vector<std::tuple<int, int, QString, qint32>> draws; // x, y, piece, brush
    };
    const Case cases[] = {
        {"repeated over a new brush",
         false,
         false,
         false,
         {{2, 2, QStringLiteral("Ag"), clNavy},
          {20, 2, QStringLiteral("Ag"), clGreen},
          {2, 20, QStringLiteral("Ag"), clNavy}}},
        {"italic overhang onto the neighbours",
         true,
         false,
         false,
         {{10, 5, QStringLiteral("f"), clNavy},
          {16, 5, QStringLiteral("f"), clNavy},
          {22, 5, QStringLiteral("W"), clNavy},
          {10, 22, QStringLiteral("f"), clNavy}}},
        {"italic overhang over the plain brush, beside ink and at the edges",
         true,
         false,
         true,
         {{10, 5, QStringLiteral("f"), clNavy},
          {30, 5, QStringLiteral("f"), clNavy},
          {16, 5, QStringLiteral("f"), clNavy},
          {-2, 22, QStringLiteral("f"), clNavy},
          {54, 22, QStringLiteral("f"), clNavy},
          {40, 22, QStringLiteral("f"), clGreen}}},
        {"cut off at the edges",
         false,
         true,
         false,
         {{-3, -4, QStringLiteral("M"), clNavy},
          {55, 30, QString::fromUtf16(u"漢"), clNavy},
          {55, 30, QString::fromUtf16(u"漢"), clNavy},
          {-3, -4, QStringLiteral("M"), clNavy}}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        SetUp();
        TFont font = testFont();
        font.Italic = k.italic;
        font.Underline = k.underline;
        TCanvas &c = bitmap.Canvas();
        c.SetFont(font);
        if (k.plain)
            c.FillRect(0, 0, 60, 40);
        else
            fillPattern(bitmap);
        QImage expected = shown(bitmap);
        const QFont qfont = toQFont(font, 1.0);
        const QFontMetrics metrics(qfont);
        for (const auto &[x, y, piece, brush] : k.draws) {
            c.SetBrushColor(brush);
            c.TextOut(x, y, toU16(piece));
            QPainter p(&expected);
            p.fillRect(QRect(x, y, metrics.horizontalAdvance(piece), metrics.height()),
                       colorFromWin(brush));
            p.setFont(qfont);
            p.setPen(colorFromWin(font.Color));
            QStaticText text(piece);
            text.setTextFormat(Qt::PlainText);
            text.prepare(QTransform(), qfont);
            p.drawStaticText(x, y, text);
        }
        ASSERT_EQ(shown(bitmap), expected);
    }
}

TEST_F(CanvasTest, FillRectIsClippedToTheBitmap) {
    const TRect cases[] = {
        {-10, -10, 3, 2}, {55, 35, 1000, 1000}, {20, 20, 10, 30}, {INT_MIN, 5, INT_MAX, 6}};
    for (const TRect &r : cases) {
        SetUp();
        bitmap.Canvas().FillRect(r);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x) {
                const bool inside = x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
                ASSERT_EQ(pixel(x, y), inside ? background : other) << x << "," << y;
            }
    }
}

TEST(CanvasCopyRect, OverlappingCopiesReadTheWholeSourceFirst) {
    const struct {
        TRect dest, source;
    } cases[] = {
        {{0, 0, 50, 29}, {0, 1, 50, 30}},       // up by one, full width
        {{0, 3, 50, 30}, {0, 0, 50, 27}},       // down
        {{0, 0, 45, 30}, {5, 0, 50, 30}},       // left
        {{5, 0, 50, 30}, {0, 0, 45, 30}},       // right
        {{3, 4, 33, 24}, {0, 0, 30, 20}},       // down and right
        {{0, 0, 30, 20}, {3, 4, 33, 24}},       // up and left
        {{10, 10, 20, 20}, {10, 10, 20, 20}},   // onto itself
        {{-5, -5, 20, 20}, {0, 0, 25, 25}},     // destination partly outside
        {{0, 0, 20, 20}, {40, 20, 60, 40}},     // source partly outside
        {{0, 0, 10, 10}, {100, 100, 110, 110}}, // source wholly outside
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "dest " << c.dest.Left << "," << c.dest.Top << " source "
                                        << c.source.Left << "," << c.source.Top);
        TBitmap bitmap{test::testRasterizer()};
        bitmap.SetSize(50, 30);
        fillPattern(bitmap);
        const QImage before = shown(bitmap);
        bitmap.Canvas().CopyRect(c.dest, c.source);

        QImage expected = before.copy();
        for (int y = 0; y < c.dest.Height(); ++y)
            for (int x = 0; x < c.dest.Width(); ++x) {
                const QPoint d(c.dest.Left + x, c.dest.Top + y);
                const QPoint s(c.source.Left + x, c.source.Top + y);
                if (before.rect().contains(d) && before.rect().contains(s))
                    expected.setPixel(d, before.pixel(s));
            }
        ASSERT_EQ(shown(bitmap), expected);
    }
}

// A reader of the picture takes each row's background outside its ink,
// whatever the store's memory holds there.
TEST(PictureView, ReadsTheBackgroundOutsideTheInk) {
    TBitmap bitmap{test::testRasterizer()};
    bitmap.SetSize(50, 3);
    TCanvas &c = bitmap.Canvas();
    c.SetBrushColor(clBlack);
    c.FillRect(0, 0, 50, 3);
    c.SetBrushColor(clRed);
    c.FillRect(10, 1, 20, 2);
    const PictureView picture = bitmap.picture();
    const quint32 black = 0xFF000000u, red = 0xFFFF0000u;

    std::vector<quint32> row(20);
    picture.readRow(1, 5, 25, row.data());
    for (int x = 5; x < 25; ++x)
        EXPECT_EQ(row[size_t(x - 5)], x >= 10 && x < 20 ? red : black) << x;

    const struct {
        QRect area;
        bool uniform;
        quint32 pixel;
    } cases[] = {
        {QRect(0, 0, 50, 1), true, black},  // a row without ink
        {QRect(0, 1, 10, 1), true, black},  // left of the ink
        {QRect(12, 1, 5, 1), true, red},    // inside it
        {QRect(5, 1, 10, 1), false, 0},     // across its edge
        {QRect(12, 0, 5, 2), false, 0},     // ink below a background row
        {QRect(30, 0, 20, 3), true, black}, // right of the ink on every row
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(testing::Message() << k.area.x() << "," << k.area.y() << " " << k.area.width()
                                        << "x" << k.area.height());
        quint32 pixel = 0;
        EXPECT_EQ(picture.isUniform(toRect(k.area), pixel), k.uniform);
        if (k.uniform) {
            EXPECT_EQ(pixel, k.pixel);
        }
    }
}

// Scrolling whole rows moves the bitmap's view down its store and, now and
// then, back to the top, carrying only each row's ink.
// A long run of scrolls and fills, compared with a plain image doing the
// same, must never lose a live row: at a page-sized row and at rows that
// share pages, by one pixel and by a row pitch.
TEST(CanvasCopyRect, LongScrollsKeepEveryRowOfThePicture) {
    const struct {
        int width, height, step;
    } cases[] = {
        {1024, 40, 1},     // a row is one page
        {1024, 40, 13},    // a row pitch that does not divide the height
        {50, 30, 1},       // rows share pages
        {50, 200, 17},     // the move to the top takes several runs of rows
        {1024, 150, 17},   //
        {2048, 2048, 257}, // a large picture
        {3, 2, 1},         // lower than a pitch: the scroll is a fill
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " by " << c.step);
        TBitmap bitmap{test::testRasterizer()};
        bitmap.SetSize(c.width, c.height);
        TCanvas &canvas = bitmap.Canvas();
        QImage model(c.width, c.height, QImage::Format_RGB32);
        auto fill = [&](const TRect &r, qint32 color) {
            canvas.SetBrushColor(color);
            canvas.FillRect(r);
            QPainter(&model).fillRect(QRect(r.Left, r.Top, r.Width(), r.Height()),
                                      colorFromWin(color));
        };
        fill({0, 0, c.width, c.height}, 0);
        // Through the store several times over.
        const int h = c.height;
        const int scrolls = 2 * (h + 3 * std::max(h, 64)) / c.step + 3;
        for (int i = 0; i < scrolls; ++i) {
            if (c.step < h - 1) {
                canvas.CopyRect({0, 0, c.width, h - 1 - c.step}, {0, c.step, c.width, h - 1});
                for (int y = 0; y < h - 1 - c.step; ++y)
                    std::memcpy(model.scanLine(y), model.constScanLine(y + c.step),
                                size_t(model.bytesPerLine()));
            }
            const int row = std::max(h - 1 - c.step, 0);
            fill({0, row, c.width, h}, 0);
            // A mark of its own on each new row but the bottom one (the
            // next scroll's source leaves it out), so that rows differ.
            for (int y = row; y < std::max(h - 1, row + 1); ++y) {
                const int left = (i * 7 + y * 3) % c.width;
                fill({left, y, std::min(left + 1 + (i + y) % 5, c.width), y + 1},
                     qint32(0x010203 * ((i + y) % 80 + 1)));
            }
            ASSERT_EQ(shown(bitmap), model) << "after scroll " << i;
        }
    }
}

} // namespace
} // namespace tavrin
