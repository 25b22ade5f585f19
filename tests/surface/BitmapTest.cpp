// The canvas operations that need no glyphs, with the standard library
// alone: colour values, point sizes, the bitmap's sizes, fills, overlapping
// copies, long scrolls and the picture's reader. Text goes through a plain
// test rasterizer; what real glyphs look like is tested in SurfaceTest.
#include "Bitmap.h"
#include "PictureModel.h"
#include "PixelImagePrinter.h"
#include "PlainRasterizer.h"
#include "Utf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace tavrin {
namespace {

using test::fillPattern;
using test::shown;

// ---- colours ---------------------------------------------------------------

TEST(Colors, PlainValuesAreBlueGreenRed) {
    const struct {
        std::int32_t value;
        std::uint32_t rgb;
    } cases[] = {
        {clBlack, 0x000000},
        {clWhite, 0xFFFFFF},
        {clRed, 0xFF0000},
        {clLime, 0x00FF00},
        {clBlue, 0x0000FF},
        {clNavy, 0x000080},
        {0x00123456, 0x563412},
        // The top byte of a plain value does not take part in the colour.
        {0x01123456, 0x563412},
    };
    const SystemColors system = test::PlainRasterizer::colors();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(rgbFromWin(c.value, system), c.rgb);
        EXPECT_EQ(rgbOfPlain(c.value), c.rgb);
        EXPECT_EQ(winFromRgb(c.rgb), c.value & 0xFFFFFF);
        EXPECT_EQ(winFromRgb(0xFF000000u | c.rgb), c.value & 0xFFFFFF) << "the top byte is dropped";
    }
}

TEST(Colors, SystemColorsComeFromTheTable) {
    const SystemColors system = test::PlainRasterizer::colors();
    const struct {
        std::int32_t value;
        std::uint32_t rgb;
    } cases[] = {
        {clScrollBar, system[0]},
        {clWindowText, system[8]},
        {clBtnFace, system[15]},
        {clInfoBk, system[24]},
        // Indexes the system does not define, and stray bits, give black.
        {clSystemColor | 25, 0},
        {clSystemColor | 99, 0},
        {clSystemColor | 0x100 | 15, 0},
        {clSystemColor | 0x7F000000 | 15, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(rgbFromWin(c.value, system), c.rgb);
    }
}

// ---- fonts -----------------------------------------------------------------

TEST(Fonts, PointsBecomePixelsAtNinetySixPerInch) {
    const struct {
        std::int32_t points;
        int pixels;
    } cases[] = {{8, 11}, {9, 12},   {12, 16},        {72, 96},
                 {0, 11}, {-20, 20}, {INT_MAX, 2048}, {INT_MIN, 2048}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.points);
        EXPECT_EQ(fontPixelSize(c.points), c.pixels);
    }
}

TEST(Fonts, JapaneseWindowsFacesNameTheirIpaSubstitutes) {
    const struct {
        std::u16string_view face;
        std::vector<std::u16string> substitutes;
    } cases[] = {
        {u"ＭＳ Ｐ明朝", {u"IPAPMincho", u"IPAPGothic", u"IPAGothic", u"IPAMincho"}},
        {u"MS Gothic", {u"IPAGothic", u"IPAPGothic", u"IPAPMincho", u"IPAMincho"}},
        // Face names compare ignoring ASCII case.
        {u"ms pgothic", {u"IPAPGothic", u"IPAGothic", u"IPAPMincho", u"IPAMincho"}},
        {u"MEIRYO UI", {u"IPAPGothic", u"IPAGothic", u"IPAPMincho", u"IPAMincho"}},
        {u"DejaVu Sans", {}},
        {u"MS Gothic2", {}},
        {u"", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.face));
        EXPECT_EQ(faceSubstitutes(c.face), c.substitutes);
    }
    for (const FaceSubstitution &s : faceSubstitutions())
        EXPECT_EQ(faceSubstitutes(s.face).front(), s.ipa);
}

// ---- bitmap and canvas -----------------------------------------------------

constexpr std::uint32_t background = 0xFF000080; // clNavy
constexpr std::uint32_t other = 0xFF00FF00;

TEST(Bitmap, StartsEmptyWithTheDefaultFontAndKeepsItWhenResized) {
    TBitmap bitmap{test::plainRasterizer()};
    EXPECT_EQ(bitmap.Width(), 0);
    EXPECT_EQ(bitmap.Height(), 0);
    EXPECT_EQ(bitmap.Canvas().Font().Size, 8);
    EXPECT_EQ(bitmap.Canvas().Font().Name, test::plainRasterizer().defaultFace());

    TFont font;
    font.Name = u"Another Face";
    font.Size = 12;
    font.Color = clWhite;
    bitmap.Canvas().SetFont(font);
    bitmap.Canvas().SetBrushColor(clNavy);
    bitmap.SetWidth(40); // height still 0: nothing to draw into yet
    EXPECT_EQ(bitmap.Width(), 40);
    EXPECT_TRUE(bitmap.pixels().isNull());
    EXPECT_TRUE(bitmap.picture().isNull());
    bitmap.Canvas().TextOut(0, 0, u"A"); // harmless
    bitmap.SetHeight(30);
    EXPECT_EQ(bitmap.pixels().size(), (Size{40, 30}));
    EXPECT_EQ(bitmap.picture().copy().size(), (Size{40, 30}));
    EXPECT_EQ(bitmap.Canvas().Font(), font);
    EXPECT_EQ(bitmap.Canvas().BrushColor(), clNavy);
    bitmap.SetSize(-5, 10);
    EXPECT_EQ(bitmap.Width(), 0);
}

// A picture that cannot be held leaves an empty bitmap that still takes
// drawing calls and a later size, instead of throwing out of the caller.
TEST(Bitmap, ASizeThatCannotBeHeldIsRefusedAndLeavesItEmpty) {
    TBitmap bitmap{test::plainRasterizer()};
    ASSERT_TRUE(bitmap.SetSize(40, 30));
    const Size refused[] = {{65535, 65535}, {TBitmap::kMaxSide + 1, 10}, {10, 100000}};
    for (const Size &size : refused) {
        SCOPED_TRACE(size.width);
        EXPECT_FALSE(bitmap.SetSize(size.width, size.height));
        EXPECT_EQ(bitmap.Width(), 0);
        EXPECT_EQ(bitmap.Height(), 0);
        EXPECT_TRUE(bitmap.pixels().isNull());
        bitmap.Canvas().FillRect(0, 0, 10, 10); // harmless
        bitmap.Canvas().TextOut(0, 0, u"A");
    }
#if !defined(__SANITIZE_ADDRESS__) && !defined(_WIN32)
    // Within the sides, but more memory than the process may have (Windows
    // has no limit of a process's address space to set).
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
    EXPECT_EQ(bitmap.pixels().size(), (Size{40, 30}));
}

class CanvasFill : public ::testing::Test {
protected:
    void SetUp() override {
        bitmap.SetSize(60, 40);
        bitmap.Canvas().SetBrushColor(0x00FF00); // other
        bitmap.Canvas().FillRect(0, 0, 60, 40);
        bitmap.Canvas().SetBrushColor(clNavy);
    }
    std::uint32_t pixel(int x, int y) const {
        std::uint32_t p = 0;
        bitmap.picture().readRow(y, x, x + 1, &p);
        return p;
    }
    TBitmap bitmap{test::plainRasterizer()};
};

TEST_F(CanvasFill, FillRectIsClippedToTheBitmap) {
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
        TBitmap bitmap{test::plainRasterizer()};
        bitmap.SetSize(50, 30);
        fillPattern(bitmap);
        const PixelImage before = shown(bitmap);
        bitmap.Canvas().CopyRect(c.dest, c.source);

        PixelImage expected = before.copy();
        const Rect all = before.rect();
        auto inside = [&](int x, int y) {
            return x >= all.x && x < all.right() && y >= all.y && y < all.bottom();
        };
        for (int y = 0; y < c.dest.Height(); ++y)
            for (int x = 0; x < c.dest.Width(); ++x) {
                const int dx = c.dest.Left + x, dy = c.dest.Top + y;
                const int sx = c.source.Left + x, sy = c.source.Top + y;
                if (inside(dx, dy) && inside(sx, sy))
                    expected.row(dy)[dx] = before.pixel(sx, sy);
            }
        ASSERT_EQ(shown(bitmap), expected);
    }
}

// A reader of the picture takes each row's background outside its ink,
// whatever the store's memory holds there.
TEST(PictureView, ReadsTheBackgroundOutsideTheInk) {
    TBitmap bitmap{test::plainRasterizer()};
    bitmap.SetSize(50, 3);
    TCanvas &c = bitmap.Canvas();
    c.SetBrushColor(clBlack);
    c.FillRect(0, 0, 50, 3);
    c.SetBrushColor(clRed);
    c.FillRect(10, 1, 20, 2);
    const PictureView picture = bitmap.picture();
    const std::uint32_t black = 0xFF000000u, red = 0xFFFF0000u;

    std::vector<std::uint32_t> row(20);
    picture.readRow(1, 5, 25, row.data());
    for (int x = 5; x < 25; ++x)
        EXPECT_EQ(row[size_t(x - 5)], x >= 10 && x < 20 ? red : black) << x;

    const struct {
        Rect area;
        bool uniform;
        std::uint32_t pixel;
    } cases[] = {
        {Rect{0, 0, 50, 1}, true, black},  // a row without ink
        {Rect{0, 1, 10, 1}, true, black},  // left of the ink
        {Rect{12, 1, 5, 1}, true, red},    // inside it
        {Rect{5, 1, 10, 1}, false, 0},     // across its edge
        {Rect{12, 0, 5, 2}, false, 0},     // ink below a background row
        {Rect{30, 0, 20, 3}, true, black}, // right of the ink on every row
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(testing::Message()
                     << k.area.x << "," << k.area.y << " " << k.area.width << "x" << k.area.height);
        std::uint32_t pixel = 0;
        EXPECT_EQ(picture.isUniform(k.area, pixel), k.uniform);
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
        TBitmap bitmap{test::plainRasterizer()};
        bitmap.SetSize(c.width, c.height);
        TCanvas &canvas = bitmap.Canvas();
        PixelImage model(c.width, c.height);
        auto fill = [&](const TRect &r, std::int32_t color) {
            canvas.SetBrushColor(color);
            canvas.FillRect(r);
            test::fillRect(model, r, color);
        };
        fill({0, 0, c.width, c.height}, 0);
        // Through the store several times over.
        const int h = c.height;
        const int scrolls = 2 * (h + 3 * std::max(h, 64)) / c.step + 3;
        for (int i = 0; i < scrolls; ++i) {
            if (c.step < h - 1) {
                canvas.CopyRect({0, 0, c.width, h - 1 - c.step}, {0, c.step, c.width, h - 1});
                for (int y = 0; y < h - 1 - c.step; ++y)
                    std::memcpy(model.row(y), model.row(y + c.step), size_t(model.bytesPerLine()));
            }
            const int row = std::max(h - 1 - c.step, 0);
            fill({0, row, c.width, h}, 0);
            // A mark of its own on each new row but the bottom one (the
            // next scroll's source leaves it out), so that rows differ.
            for (int y = row; y < std::max(h - 1, row + 1); ++y) {
                const int left = (i * 7 + y * 3) % c.width;
                fill({left, y, std::min(left + 1 + (i + y) % 5, c.width), y + 1},
                     std::int32_t(0x010203 * ((i + y) % 80 + 1)));
            }
            ASSERT_EQ(shown(bitmap), model) << "after scroll " << i;
        }
    }
}

} // namespace
} // namespace tavrin
