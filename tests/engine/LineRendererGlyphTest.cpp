// The line renderer's wraps and tab stops where a font's glyphs decide them:
// full-width characters, two digit widths wide in the test font but one text
// unit, drawn with the Qt rasterizer the saver uses.
#include "LineRendererFixture.h"
#include "surface/TestFont.h"

#include <gtest/gtest.h>

namespace tavrin::test {
namespace {

class LineRendererTest : public LineRendererFixture {
protected:
    LineRendererTest() : LineRendererFixture(testRasterizer(), testFont()) {}
};

TEST_F(LineRendererTest, WrappedLinesLoseNothing) {
    ASSERT_EQ(r.Crt1.Canvas().TextWidth(u"日"), 2 * w0);
    ASSERT_EQ(r.Crt1.Canvas().TextWidth(u"\U00020B9F"), 2 * w0);
    const WrapCase cases[] = {
        {"full width", 3 * w0 + 1, u"ab日本c", {u"ab", u"日", u"本c"}, 0},
        {"full width fills", 4 * w0, u"日本語", {u"日本", u"語"}, 0},
    };
    for (const WrapCase &c : cases)
        expectWrapsInto(c);
}

TEST_F(LineRendererTest, TabsMoveToTheNextStopCountedInTextUnits) {
    ASSERT_EQ(r.Crt1.Canvas().TextWidth(u"日"), 2 * w0);
    // A full-width character counts as one column.
    expectTabsAsSpaces({8, u"日\tX", u"日       X"});
}

} // namespace
} // namespace tavrin::test
