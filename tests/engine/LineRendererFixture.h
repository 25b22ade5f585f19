// The line renderer drawn into an image without a window, on a rasterizer a
// test program chooses: a renderer sized and cleared as the first display
// tick leaves it, windows that note or keep its copies, the ink in a part of
// its picture, the same line drawn in a wider window to compare with, and
// the tables of wrapped lines and of tabs that both programs run their cases
// of.
#pragma once

#include "LineRenderer.h"
#include "U16Printers.h"
#include "platform/CountingBeeper.h"
#include "surface/PixelImagePrinter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace tavrin::test {

class ImageTarget : public BlitTarget {
public:
    void bitBlt(const PictureView &source, int width, int height) override {
        shown = source.copy(Rect{0, 0, width, height});
        ++blits;
    }
    PixelImage shown;
    int blits = 0;
};

// A window that keeps a copy of every picture it was given.
class KeepingTarget : public BlitTarget {
public:
    void bitBlt(const PictureView &source, int, int) override { kept.push_back(source.copy()); }
    std::vector<PixelImage> kept;
};

inline constexpr std::uint32_t background = 0xFF000080; // clNavy

class Renderer : public LineRenderer {
public:
    Renderer(TextRasterizer &rasterizer, const TFont &font) : LineRenderer(rasterizer) {
        Crt1.Canvas().SetFont(font);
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
    void print(const std::u16string &line) {
        CurLine = line;
        PrintLine();
    }
    // The picture as a window shows it.
    PixelImage image() const { return Crt1.picture().copy(); }
};

// A line wrapped over rows.
struct WrapCase {
    const char *name;
    int width; // pixels
    std::u16string line;
    std::vector<std::u16string> rows;
    int beeps;
};

// A line with tabs, and the same line with each tab written as spaces.
struct TabCase {
    std::int32_t tab;
    std::u16string line;
    std::u16string same;
};

class LineRendererFixture : public ::testing::Test {
protected:
    LineRendererFixture(TextRasterizer &rasterizer, const TFont &font)
        : rasterizer_(rasterizer), font_(font), r(rasterizer, font) {}

    void SetUp() override {
        r.beeper = &beeper;
        r.target = &target;
        w0 = r.Crt1.Canvas().TextWidth(u"0");
        dYH = r.dYH;
        ASSERT_GT(w0, 1);
        ASSERT_GT(dYH, 1);
        ASSERT_EQ(r.Crt1.Canvas().TextWidth(u"H"), w0) << "test font is not fixed-pitch";
    }

    // Another renderer with the test's rasterizer and font.
    Renderer fresh() const { return Renderer(rasterizer_, font_); }

    // Pixels of [x0, x1) x [y0, y1) that are not background.
    int ink(int x0, int y0, int x1, int y1) const {
        int n = 0;
        const PixelImage img = r.image();
        for (int y = std::max(y0, 0); y < std::min(y1, img.height()); ++y)
            for (int x = std::max(x0, 0); x < std::min(x1, img.width()); ++x)
                n += img.pixel(x, y) != background;
        return n;
    }

    // The image of `line` printed on the bottom row of a fresh renderer at
    // least `wideWidth` pixels wide, cropped to the test window's width.
    PixelImage reference(const std::u16string &line, int wideWidth, int step = 0) const {
        Renderer other = fresh();
        other._Tab = r._Tab;
        other.start(std::max(wideWidth, r.W()), r.H(), step);
        other.print(line);
        return other.image().copy(Rect{0, 0, r.W(), r.H()});
    }

    // The whole picture of a line wrapped over several rows, scrolled between
    // the rows as the sequencer does, against the same rows drawn one by one
    // in a wide window: no character is lost or cut at a wrap.
    void expectWrapsInto(const WrapCase &c) {
        SCOPED_TRACE(c.name);
        beeper.count = 0;
        r._Tab = 8;
        r.start(c.width, 6 * dYH);
        r.print(c.line);
        int printed = 1;
        while (!r.CurLine.empty() && printed < 10) {
            r.ScrollUp(r.NumStep);
            r.print(r.CurLine);
            ++printed;
        }
        EXPECT_EQ(printed, int(c.rows.size()));
        EXPECT_EQ(beeper.count, c.beeps);

        Renderer wide = fresh();
        wide.start(40 * w0, r.H());
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            if (i > 0)
                wide.ScrollUp(wide.NumStep);
            wide.print(c.rows[i]);
        }
        EXPECT_EQ(r.image(), wide.image().copy(Rect{0, 0, r.W(), r.H()}));
    }

    // Tabs move to the next stop counted in text units: the line looks as it
    // does with its tabs written as spaces.
    void expectTabsAsSpaces(const TabCase &c) {
        SCOPED_TRACE(::testing::PrintToString(c.line));
        r._Tab = c.tab;
        r.start(40 * w0, 2 * dYH);
        r.print(c.line);
        EXPECT_TRUE(r.CurLine.empty());
        EXPECT_EQ(r.image(), reference(c.same, 40 * w0));
    }

private:
    TextRasterizer &rasterizer_;
    TFont font_;

protected:
    Renderer r;
    CountingBeeper beeper;
    ImageTarget target;
    int w0 = 0;
    int dYH = 0;
};

} // namespace tavrin::test
