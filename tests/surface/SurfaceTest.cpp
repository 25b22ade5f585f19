// Qt's colours and fonts for the canvas values (the settings dialog's), and
// the canvas through the rasterizer the saver draws with: the text's
// measures, and opaque clipped text that matches the rasterizer's own drawing
// of each piece. What needs no glyphs is tested with the standard library
// alone in BitmapTest.
#include "Bitmap.h"
#include "PictureModel.h"
#include "QtColors.h"
#include "QtConvert.h"
#include "QtFonts.h"
#include "surface/TestFont.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPalette>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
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

// A canvas starts with its rasterizer's default face, and its pixels are
// what Qt paints on as an RGB32 image.
TEST(Bitmap, TheRasterizerGivesTheDefaultFaceAndRgb32Pixels) {
    TBitmap bitmap{test::testRasterizer()};
    EXPECT_EQ(bitmap.Canvas().Font().Size, 8);
    EXPECT_FALSE(bitmap.Canvas().Font().Name.empty());
    EXPECT_EQ(bitmap.Canvas().Font().Name, test::testRasterizer().defaultFace());
    bitmap.SetSize(40, 30);
    EXPECT_EQ(toQSize(bitmap.pixels().size()), QSize(40, 30));
    EXPECT_EQ(toQImage(bitmap.pixels()).format(), QImage::Format_RGB32);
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

using test::fillPattern;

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
// drawing must still equal what the rasterizer leaves when it draws the piece
// afresh: with the current brush
// (a colour change in between), over whatever lies around the cell (glyphs
// of an italic font reach outside it onto the neighbour), and cut off at the
// bitmap's edges.
TEST_F(CanvasTest, RepeatedPiecesMatchAFreshDrawing) {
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
        PixelImage expected = bitmap.picture().copy();
        const std::unique_ptr<TextRasterizer::Font> fresh = test::testRasterizer().font(font, 1.0);
        for (const auto &[x, y, piece, brush] : k.draws) {
            c.SetBrushColor(brush);
            c.TextOut(x, y, toU16(piece));
            test::drawFreshPiece(expected, *fresh, x, y, toU16(piece), test::pixelOf(brush),
                                 test::pixelOf(font.Color));
        }
        ASSERT_EQ(shown(bitmap), toQImage(expected));
    }
}

} // namespace
} // namespace tavrin
