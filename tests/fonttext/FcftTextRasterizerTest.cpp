// The fcft rasterizer on the installed faces (DejaVu Sans, the IPA fonts of
// fonts-ipafont-gothic and -mincho): glyphs, made-up styles, lines and
// fallbacks checked by where their ink lands, its metrics, clipping at the
// store's edges and the faces it falls back to.
#include "FcftTextRasterizer.h"
#include "PixelImage.h"
#include "Utf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace tavrin {
namespace {

// Opaque black doubles as the "untouched" marker: drawn() counts a pixel as changed as soon as it
// differs from this value, so even the faintest antialiased edge is found.
constexpr std::uint32_t black = 0xFF000000;
constexpr std::uint32_t white = 0xFFFFFFFF;

// Built on the first call and then shared by every test in this file, so a test must not depend on
// it being fresh.
FcftTextRasterizer &rasterizer() {
    static FcftTextRasterizer r;
    return r;
}

// Leaves the style flags at TFont's defaults; tests that need bold, italic or lines set them on
// the returned copy.
TFont font(std::u16string_view name, std::int32_t points = 14) {
    TFont f;
    f.Name = std::u16string(name);
    f.Size = points;
    return f;
}

// White text drawn once on black, with room around its cell.
struct Drawn {
    PixelImage image;
    Point baseline;  // where the left end of the baseline is in the image
    // Keeps its default value when no pixel changed; the tests read a width of 0 as "nothing was
    // drawn".
    Rect changed;    // the pixels the text changed, relative to the baseline
    double coverage; // the sum of the changed pixels' grey, in full pixels
    int height;
    int ascent;
    int advance;
    Rect ink; // what the font says its ink is

    // The mean column of the ink in rows [top, bottom) (baseline-relative).
    double meanX(int top, int bottom) const {
        // Weighs each column by its grey, so a half-covered edge pulls the mean only half as much
        // as a solid pixel. Grey 0.5 in column 2 and 1.0 in column 3 give (1 + 3) / 1.5, about
        // 2.67.
        double sum = 0, weight = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < image.width(); ++x) {
                // White on black leaves the three colour channels equal, so the lowest byte alone
                // serves as the grey.
                const double g = (image.pixel(x, baseline.y + y) & 0xFF) / 255.0;
                sum += g * (x - baseline.x);
                weight += g;
            }
        // Rows without ink have no weight; returning 0 avoids dividing by zero.
        return weight > 0 ? sum / weight : 0;
    }
    // Whether row `y` (baseline-relative) is full white across [0, advance).
    bool fullRow(int y) const {
        for (int x = 0; x < advance; ++x)
            if (image.pixel(baseline.x + x, baseline.y + y) != white)
                return false;
        // With an advance of 0 the loop checks nothing, so this keeps an empty line from passing
        // as a full one.
        return advance > 0;
    }
};

// Measures the text first, sizes an image to fit, draws once and then scans every pixel, so the
// result holds both what the font promises (advance, ink) and what it really did (changed,
// coverage). The local `font` hides the helper of the same name from here on.
Drawn drawn(const TFont &f, std::u16string_view text, double scale = 1.0) {
    std::unique_ptr<TextRasterizer::Font> font = rasterizer().font(f, scale);
    Drawn d;
    d.height = font->height();
    d.ascent = font->ascent();
    d.advance = font->advance(text);
    d.ink = font->ink(text);
    // Two cell heights on each side leave room for slanted or overhanging ink, which would
    // otherwise be cut off and go unnoticed. A height of 20 gives a margin of 40 and an image 100
    // pixels high.
    const int margin = 2 * d.height;
    d.image = PixelImage(d.advance + 2 * margin, d.height + 2 * margin);
    d.image.fill(black);
    font->draw(d.image, margin, margin, text, white);
    // draw() takes the top left corner of the cell, so the baseline lies one ascent below the
    // margin.
    d.baseline = Point{margin, margin + d.ascent};
    // The edges start out reversed, so the first changed pixel sets all four of them.
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    d.coverage = 0;
    for (int y = 0; y < d.image.height(); ++y)
        for (int x = 0; x < d.image.width(); ++x)
            if (const std::uint32_t p = d.image.pixel(x, y); p != black) {
                left = std::min(left, x);
                // Right and bottom edges are exclusive, hence one past the pixel; a single changed
                // pixel gives a width of 1.
                right = std::max(right, x + 1);
                top = std::min(top, y);
                bottom = std::max(bottom, y + 1);
                d.coverage += (p & 0xFF) / 255.0;
            }
    // Holds only if some pixel changed. Without the check the starting INT_MAX and INT_MIN would
    // go into the subtractions below and overflow.
    if (left <= right)
        d.changed = Rect::fromEdges(left - d.baseline.x, top - d.baseline.y, right - d.baseline.x,
                                    bottom - d.baseline.y);
    return d;
}

// Edges may coincide: a rectangle contains itself.
bool contains(const Rect &outer, const Rect &inner) {
    return inner.left() >= outer.left() && inner.top() >= outer.top() &&
           inner.right() <= outer.right() && inner.bottom() <= outer.bottom();
}

std::string describe(const Rect &r) {
    std::ostringstream out;
    out << '(' << r.x << ',' << r.y << ' ' << r.width << 'x' << r.height << ')';
    return out.str();
}

// ---- glyphs ----------------------------------------------------------------

TEST(FcftText, GlyphsDrawInsideTheirInkAndTheirCell) {
    const struct {
        std::u16string_view face;
        std::u16string_view text;
        bool bold, italic, underline, strikeOut;
        // Upright glyphs stay inside the cell; slanted ones may lean out.
        bool inCell;
    } cases[] = {
        {u"DejaVu Sans", u"Hg", false, false, false, false, true},
        {u"IPAGothic", u"あ漢", false, false, false, false, true},
        {u"IPAMincho", u"Ag", false, false, false, false, true},
        // Kana in a Latin face come from a face that has them.
        {u"DejaVu Sans", u"あ", false, false, false, false, true},
        // A character beyond the basic plane, as a surrogate pair.
        {u"DejaVu Sans", u"𝐀", false, false, false, false, true},
        {u"DejaVu Sans", u"fj", true, true, false, false, false},
        {u"IPAGothic", u"あA", true, true, false, false, false},
        {u"DejaVu Sans", u"ab", false, false, true, true, true},
        {u"IPAMincho", u"漢", true, false, true, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.face) + " " + utf16ToUtf8(c.text));
        TFont f = font(c.face);
        f.Bold = c.bold;
        f.Italic = c.italic;
        f.Underline = c.underline;
        f.StrikeOut = c.strikeOut;
        const Drawn d = drawn(f, c.text);
        // Stops the test here, since an empty rectangle would make the containment checks below
        // meaningless.
        ASSERT_GT(d.changed.width, 0) << "nothing drawn";
        EXPECT_GT(d.advance, 0);
        // One direction only: the announced ink may be larger than what is drawn, but no changed
        // pixel may lie outside it.
        EXPECT_TRUE(contains(d.ink, d.changed))
            << "ink " << describe(d.ink) << " misses drawn " << describe(d.changed);
        if (c.inCell) {
            // One pixel of slack left and right, none above or below. With an ascent of 15, a
            // height of 19 and an advance of 20 the cell covers columns -1 to 21 and rows -15 to
            // 4, the last of each excluded.
            const Rect cell = Rect::fromEdges(-1, -d.ascent, d.advance + 1, d.height - d.ascent);
            EXPECT_TRUE(contains(cell, d.changed))
                << "cell " << describe(cell) << ", drawn " << describe(d.changed);
        }
    }
}

TEST(FcftText, GlyphsBlendTheirColourOverThePixels) {
    std::unique_ptr<TextRasterizer::Font> f = rasterizer().font(font(u"IPAGothic", 24), 1.0);
    // Eight extra pixels each way and drawing at (4, 4) leave a border of four around the cell.
    PixelImage image(f->advance(u"漢") + 8, f->height() + 8);
    // The two colours share no channel and have no green, so the red byte of a pixel shows the
    // text's part and the blue byte the background's.
    const std::uint32_t blue = 0xFF0000FF, red = 0xFFFF0000;
    image.fill(blue);
    f->draw(image, 4, 4, u"漢", red);
    int full = 0, partial = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const std::uint32_t p = image.pixel(x, y);
            ASSERT_EQ(p >> 24, 0xFFu);
            ASSERT_EQ((p >> 8) & 0xFF, 0u) << "only red and blue mix";
            const unsigned r = (p >> 16) & 0xFF, b = p & 0xFF;
            // A pixel with red 100 should keep blue 155. The tolerance of 1 allows for rounding in
            // the blend.
            EXPECT_NEAR(int(r + b), 255, 1) << "coverage shares the pixel between the colours";
            // Counts pixels the glyph covers completely; the next line counts those that are
            // neither colour in full, which are its edges.
            full += p == red;
            partial += p != red && p != blue;
        }
    EXPECT_GT(full, 0);
    EXPECT_GT(partial, 0) << "greyscale antialiasing leaves edges between the colours";
}

TEST(FcftText, ASurrogatePairIsOneCharacterAndALoneSurrogateTheReplacement) {
    const TFont f = font(u"DejaVu Serif", 24);
    const Drawn pair = drawn(f, u"𝐀");
    // Two replacement characters are what would appear if each half of the pair were drawn on its
    // own.
    const Drawn replacements = drawn(f, u"\uFFFD\uFFFD");
    EXPECT_GT(pair.changed.width, 0);
    EXPECT_NE(pair.image, replacements.image) << "the pair draws its own glyph";
    // A high surrogate with nothing after it, then a low one with nothing before it. Each must
    // give the same picture as a single U+FFFD.
    for (std::u16string_view lone : {u"\xD835", u"\xDC00"}) {
        EXPECT_EQ(drawn(f, lone).image, drawn(f, u"\uFFFD").image);
    }
}

// ---- styles ----------------------------------------------------------------

TEST(FcftText, BoldAndItalicComeFromTheFaceOrAreMadeFromItsRegularStyle) {
    // DejaVu Sans has its own bold and oblique faces; the IPA fonts have
    // only a regular one.
    for (std::u16string_view face : {u"DejaVu Sans", u"IPAGothic", u"IPAMincho"}) {
        SCOPED_TRACE(utf16ToUtf8(face));
        TFont f = font(face, 24);
        const Drawn regular = drawn(f, u"I");
        f.Bold = true;
        const Drawn bold = drawn(f, u"I");
        // Bold is switched off again so that the italic is compared on its own, not as bold
        // italic.
        f.Bold = false;
        f.Italic = true;
        const Drawn italic = drawn(f, u"I");

        // If the regular stem covers 100 full pixels, the bold one must cover more than 120.
        EXPECT_GT(bold.coverage, regular.coverage * 1.2) << "bold is darker";
        EXPECT_GE(bold.changed.width, regular.changed.width + 1) << "bold is wider";

        // An upright stem has its top above its bottom; a slanted one leans
        // right going up.
        const int top = regular.changed.top(), bottom = regular.changed.bottom();
        // Comparing the top third with the bottom third shows the lean. For rows -24 to 0 a third
        // is 8, so rows -24 to -16 are set against rows -8 to 0.
        const int third = (bottom - top) / 3;
        // The upright letter guards the measurement itself: its two means must agree within half a
        // pixel, or the lean found below would prove nothing.
        EXPECT_NEAR(regular.meanX(top, top + third), regular.meanX(bottom - third, bottom), 0.5);
        EXPECT_GT(italic.meanX(top, top + third) - italic.meanX(bottom - third, bottom), 2.0)
            << "italic leans right";
    }
}

// ---- lines -----------------------------------------------------------------

TEST(FcftText, UnderlineAndStrikeOutCrossTheAdvance) {
    for (std::u16string_view face : {u"DejaVu Sans", u"IPAGothic", u"IPAMincho"}) {
        SCOPED_TRACE(utf16ToUtf8(face));
        TFont f = font(face, 24);
        // Spaces draw no glyph: whatever appears is the line.
        EXPECT_EQ(drawn(f, u"  ").changed.width, 0);
        f.Underline = true;
        const Drawn under = drawn(f, u"  ");
        f.Underline = false;
        f.StrikeOut = true;
        const Drawn strike = drawn(f, u"  ");

        // Both lines must start at the left end of the baseline and stop at the advance, so that
        // pieces drawn side by side join without gaps or overlaps.
        for (const Drawn *d : {&under, &strike}) {
            EXPECT_EQ(d->changed.left(), 0);
            EXPECT_EQ(d->changed.right(), d->advance) << "the line spans the advance exactly";
            EXPECT_TRUE(contains(d->ink, d->changed));
            // Only the topmost row has to be solid white.
            EXPECT_TRUE(d->fullRow(d->changed.top()));
        }
        // Rows count downwards from the baseline, so 0 is the first row below it, and height minus
        // ascent is the end of the cell.
        EXPECT_GE(under.changed.top(), 0) << "underline at or below the baseline";
        EXPECT_LE(under.changed.bottom(), under.height - under.ascent) << "inside the cell";
        // Rows above the baseline are negative. With an ascent of 24 the line must end above row
        // -3 and, by the next check, start below row -18.
        EXPECT_LT(strike.changed.bottom(), -strike.ascent / 8) << "strike-out above the baseline";
        EXPECT_GT(strike.changed.top(), -strike.ascent * 3 / 4) << "in the middle of the ascent";
    }
}

// ---- metrics ---------------------------------------------------------------

TEST(FcftText, MetricsArePlausibleAndAdvancesAddUp) {
    const struct {
        std::u16string_view face;
        bool fullWidthKana; // the proportional faces draw narrower kana
    } faces[] = {
        {u"DejaVu Sans", true}, {u"IPAGothic", true}, {u"IPAMincho", true}, {u"IPAPGothic", false}};
    for (const auto &[face, fullWidthKana] : faces) {
        SCOPED_TRACE(utf16ToUtf8(face));
        const TFont f = font(face, 14);
        const int pixels = scaledFontPixelSize(f.Size, 1.0);
        std::unique_ptr<TextRasterizer::Font> one = rasterizer().font(f, 1.0);
        // Bounds the cell by the font's pixel size: at 19 pixels the height must be from 19 to 28.
        EXPECT_GE(one->height(), pixels);
        EXPECT_LE(one->height(), pixels * 3 / 2);
        // Together with the next check this leaves some room for a descent, but less than half the
        // cell.
        EXPECT_GT(one->ascent(), one->height() / 2);
        EXPECT_LT(one->ascent(), one->height());

        // The advance of a text is the sum of its characters' advances.
        for (std::u16string_view text : {u"ab", u"0あ", u"Hello, world", u"いろは", u"A𝐀"}) {
            SCOPED_TRACE(utf16ToUtf8(text));
            int sum = 0;
            for (std::size_t i = 0; i < text.size(); ++i) {
                // A high surrogate takes the unit after it along, so "A𝐀" is measured as one unit
                // and then two; the step below skips the second half.
                const std::size_t n = text[i] >= 0xD800 && text[i] < 0xDC00 ? 2 : 1;
                sum += one->advance(text.substr(i, n));
                i += n - 1;
            }
            // Exact equality means no kerning between neighbours, which callers that place text
            // one character at a time depend on.
            EXPECT_EQ(one->advance(text), sum);
        }
        // Kana are wider than digits, a full em in the fixed-pitch faces.
        if (fullWidthKana) {
            EXPECT_NEAR(one->advance(u"あ"), pixels, 1);
        }
        EXPECT_LT(one->advance(u"0"), one->advance(u"あ"));

        // Device pixels at scale 2: twice the cell and the advances (the
        // ascent and the descent are rounded each on its own).
        std::unique_ptr<TextRasterizer::Font> two = rasterizer().font(f, 2.0);
        // Doubling a rounded value can be off by one: an ascent of 16.4 rounds to 16 and doubles
        // to 32, while 32.8 rounds to 33.
        EXPECT_NEAR(two->ascent(), 2 * one->ascent(), 1);
        EXPECT_NEAR(two->height() - two->ascent(), 2 * (one->height() - one->ascent()), 1);
        EXPECT_NEAR(two->advance(u"あ"), 2 * one->advance(u"あ"), 1);
        EXPECT_NEAR(two->advance(u"0"), 2 * one->advance(u"0"), 2);
    }
}

// ---- edges and bad input ---------------------------------------------------

TEST(FcftText, DrawingPartlyOutsideTouchesOnlyTheStore) {
    // The store is a 32 x 32 view into a larger buffer: drawing must leave
    // the buffer around it alone.
    constexpr std::ptrdiff_t side = 96, offset = 32;
    constexpr int inner = 32;
    // Neither the background, the text colour nor any grey between them, so a stray write cannot
    // look like an untouched pixel.
    constexpr std::uint32_t guard = 0xFF123456;
    auto buffer = std::make_shared<std::vector<std::uint32_t>>(std::size_t(side * side), guard);
    // The view starts at row 32, column 32, which is element 32 * 96 + 32 = 3104, and steps 96
    // pixels from row to row.
    PixelImage store(buffer, buffer->data() + offset * side + offset, inner, inner, side);
    TFont f = font(u"IPAGothic", 24);
    // The lines need clipping just as the glyphs do, so both are switched on.
    f.Underline = f.StrikeOut = true;
    std::unique_ptr<TextRasterizer::Font> font = rasterizer().font(f, 1.0);
    // The last places sit at the limits of int, where adding an advance or a height to the
    // position would overflow.
    const struct {
        int x, y;
        bool touches;
    } places[] = {
        {-20, -20, true},    {20, 20, true},      {-10, 8, true},      {24, -12, true},
        {-1000, 0, false},   {1000, 0, false},    {0, 1000, false},    {INT_MIN, INT_MIN, false},
        {INT_MAX, 0, false}, {0, INT_MAX, false}, {INT_MIN, 0, false}, {0, INT_MIN, false},
    };
    for (const auto &p : places) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        // The same store serves every place, so the previous drawing has to be wiped first.
        store.fill(black);
        font->begin(store);
        font->draw(store, p.x, p.y, u"漢あA", white);
        font->end();
        int touched = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const bool inside =
                    x >= offset && x < offset + inner && y >= offset && y < offset + inner;
                const std::uint32_t px = (*buffer)[std::size_t(y * side + x)];
                if (!inside)
                    ASSERT_EQ(px, guard) << "at " << x << "," << y;
                else
                    touched += px != black;
            }
        // Checks both ways: text that overlaps the store must leave ink, and text far away must
        // leave none.
        EXPECT_EQ(touched > 0, p.touches);
    }
}

TEST(FcftText, EmptyTextDrawsNothing) {
    TFont f = font(u"DejaVu Sans");
    // With both lines on, this also shows that an advance of 0 gives no stub of a line.
    f.Underline = f.StrikeOut = true;
    const Drawn d = drawn(f, u"");
    EXPECT_EQ(d.advance, 0);
    EXPECT_TRUE(d.ink.width <= 0 || d.ink.height <= 0);
    EXPECT_EQ(d.changed.width, 0);
}

TEST(FcftText, AMissingFaceFallsBackToAnInstalledOne) {
    // The second name holds the colon, hyphen, comma and backslash, which have a meaning in
    // fontconfig patterns; the third is empty.
    for (std::u16string_view face :
         {u"No Such Face Anywhere", u"bad:name-with,syntax\\", u"", u"ＭＳ 未知"}) {
        SCOPED_TRACE(utf16ToUtf8(face));
        const Drawn latin = drawn(font(face), u"A");
        const Drawn kana = drawn(font(face), u"あ");
        EXPECT_GT(latin.changed.width, 0);
        EXPECT_GT(kana.changed.width, 0);
        EXPECT_GT(latin.height, 0);
    }
}

TEST(FcftText, JapaneseWindowsFacesDrawWithTheirIpaSubstitutes) {
    const struct {
        std::u16string_view face;
        std::u16string_view ipa;
        std::u16string_view notIpa; // a face that draws the text differently
    } cases[] = {
        {u"ＭＳ Ｐ明朝", u"IPAPMincho", u"IPAMincho"},
        {u"MS Mincho", u"IPAMincho", u"IPAPMincho"},
        {u"ＭＳ Ｐゴシック", u"IPAPGothic", u"IPAGothic"},
        {u"ms gothic", u"IPAGothic", u"IPAPGothic"},
        {u"メイリオ", u"IPAPGothic", u"DejaVu Sans"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.face));
        // Latin, kana and kanji together, so that a proportional and a fixed-pitch face cannot
        // give the same picture.
        const std::u16string_view text = u"Aaあ漢";
        const Drawn substituted = drawn(font(c.face), text);
        EXPECT_EQ(substituted.image, drawn(font(c.ipa), text).image);
        // Without this the check above would also pass if every name ended up at one and the same
        // fallback face.
        EXPECT_NE(substituted.image, drawn(font(c.notIpa), text).image);
    }
}

TEST(FcftText, TheDefaultFaceIsTheSansSerifFamily) {
    const std::u16string face = rasterizer().defaultFace();
    EXPECT_FALSE(face.empty());
    EXPECT_NE(face, u"sans-serif") << "a family, not the generic name";
    // The family name must lead to the same glyphs as the generic name it stands for.
    EXPECT_EQ(drawn(font(face), u"Ag").image, drawn(font(u"sans-serif"), u"Ag").image);
}

} // namespace
} // namespace tavrin
