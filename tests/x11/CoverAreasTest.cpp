// The parts of the screen the full-screen saver covers: what the other
// monitors show beyond the primary one, for side-by-side, mirrored, split
// and overlapping layouts.
#include "CoverAreas.h"

#include "QtConvert.h"
#include "QtPrinters.h"

#include <QRegion>

#include <gtest/gtest.h>

namespace tavrin {
namespace {

// The covers in Qt's terms, which the cases and the region checks use.
QList<QRect> coverRects(const QRect &primary, const QList<QRect> &others) {
    std::vector<Rect> monitors;
    for (const QRect &r : others)
        monitors.push_back(toRect(r));
    QList<QRect> result;
    for (const Rect &r : CoverAreas(toRect(primary), monitors))
        result << toQRect(r);
    return result;
}

// One layout and the exact list expected for it; `covers` is compared as a list, so the order of
// its rectangles counts as well.
struct CoverCase {
    const char *name;
    QRect primary;
    QList<QRect> others;
    QList<QRect> covers;
};

// Left spans x 0 to 1919 and Right 1920 to 3839: they touch without sharing a pixel, and together
// they fill Both exactly.
const QRect Left(0, 0, 1920, 1080);
const QRect Right(1920, 0, 1920, 1080);
const QRect Both(0, 0, 3840, 1080);

// In the split cases Both minus Left leaves x 1920 to 3839, which is Right itself, so a single
// cover must come out whichever of the two is listed first.
const CoverCase coverCases[] = {
    {"one monitor", Both, {}, {}},
    {"primary on the left", Left, {Right}, {Right}},
    {"primary on the right", Right, {Left}, {Left}},
    {"three in a row keep their own rectangles",
     Right,
     {Left, QRect(3840, 0, 1280, 1024)},
     {Left, QRect(3840, 0, 1280, 1024)}},
    {"mirrored: a second monitor at the primary's place", Left, {Left}, {}},
    {"mirrored, larger primary", Both, {Left}, {}},
    {"split, the screen's own monitor listed first", Left, {Both, Right}, {Right}},
    {"split, the screen's own monitor listed last", Left, {Right, Both}, {Right}},
    {"split, primary on the right", Right, {Both, Left}, {Left}},
    {"the primary is the screen's own monitor", Both, {Left, Right}, {}},
    {"an empty monitor covers nothing", Left, {QRect(1920, 0, 0, 0)}, {}},
};

TEST(CoverAreas, CoverWhatTheOtherMonitorsShowBeyondThePrimary) {
    for (const CoverCase &c : coverCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(coverRects(c.primary, c.others), c.covers);
    }
}

// Shapes with no single answer in rectangles: the covers must be the other
// monitors' area minus the primary exactly, with no two covers overlapping.
TEST(CoverAreas, OverlappingMonitorsGiveDisjointPiecesAroundThePrimary) {
    const struct {
        const char *name;
        QRect primary;
        QList<QRect> others;
    } cases[] = {
        {"another monitor overlaps a corner", Left, {QRect(1000, 500, 1920, 1080)}},
        {"the primary inside a larger monitor", QRect(100, 100, 800, 600), {Both}},
        {"two others overlapping each other and the primary",
         QRect(500, 0, 1000, 1000),
         {QRect(0, 0, 1200, 800), QRect(1000, 200, 1200, 800)}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<QRect> pieces = coverRects(c.primary, c.others);
        QRegion expected;
        for (const QRect &r : c.others)
            expected += r;
        expected -= c.primary;
        QRegion got;
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            EXPECT_FALSE(pieces[i].isEmpty());
            EXPECT_FALSE(pieces[i].intersects(c.primary)) << testing::PrintToString(pieces[i]);
            for (qsizetype j = i + 1; j < pieces.size(); ++j)
                EXPECT_FALSE(pieces[i].intersects(pieces[j]))
                    << testing::PrintToString(pieces[i]) << " and "
                    << testing::PrintToString(pieces[j]);
            got += pieces[i];
        }
        EXPECT_TRUE(got == expected) << testing::PrintToString(pieces);
    }
}

} // namespace
} // namespace tavrin
