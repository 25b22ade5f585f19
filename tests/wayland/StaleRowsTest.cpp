// What a buffer or the compositor's copy lacks, from the bitmap's damage:
// the rows a move or a write touched, in the columns it touched, and
// everything when the damage knows nothing or describes another bitmap.
#include "StaleRows.h"

#include <gtest/gtest.h>

namespace tavrin {
namespace {

using Span = BitmapDamage::Span;

BitmapDamage partial(int height) {
    BitmapDamage d;
    d.whole = false;
    d.height = height;
    return d;
}

StaleRows upToDate(int width, int height) {
    StaleRows s;
    s.reset(width, height);
    s.clear();
    return s;
}

TEST(StaleRowsTest, StartsWhollyStaleAndClears) {
    StaleRows s;
    s.reset(10, 4);
    EXPECT_TRUE(s.all());
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(s.row(y), (Span{0, 10}));
    s.clear();
    EXPECT_TRUE(s.empty());
    EXPECT_FALSE(s.all());
    EXPECT_EQ(s.row(-1), Span{});
    EXPECT_EQ(s.row(4), Span{});
}

TEST(StaleRowsTest, MovesMarkTheirDestinationAndWritesTheirSpans) {
    StaleRows s = upToDate(100, 10);
    BitmapDamage d = partial(10);
    // Rows 2..5, columns 10..40, scrolled up by one row.
    d.moves.push_back({10, 2, 40, 6, 0, -1});
    d.dirty = {{8, Span{50, 60}}, {9, Span{0, 30}}};
    s.add(d);
    EXPECT_EQ(s.row(0), Span{});
    for (int y = 1; y <= 4; ++y)
        EXPECT_EQ(s.row(y), (Span{10, 40})) << y;
    EXPECT_EQ(s.row(5), Span{});
    EXPECT_EQ(s.row(8), (Span{50, 60}));
    EXPECT_EQ(s.row(9), (Span{0, 30}));

    // A later present widens what is still missing instead of replacing it.
    BitmapDamage more = partial(10);
    more.dirty = {{9, Span{70, 90}}};
    s.add(more);
    EXPECT_EQ(s.row(9), (Span{0, 90}));
}

TEST(StaleRowsTest, UnknownOrForeignDamageMakesEverythingStale) {
    struct Case {
        const char *what;
        BitmapDamage damage;
    };
    BitmapDamage taller = partial(12);
    taller.dirty = {{0, Span{0, 1}}};
    const Case cases[] = {{"whole", BitmapDamage{}}, {"another height", taller}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        StaleRows s = upToDate(20, 10);
        s.add(c.damage);
        EXPECT_TRUE(s.all());
        EXPECT_EQ(s.row(9), (Span{0, 20}));
    }
}

TEST(StaleRowsTest, SpansOutsideThePictureAreClipped) {
    StaleRows s = upToDate(50, 5);
    BitmapDamage d = partial(5);
    d.moves.push_back({40, 0, 50, 5, 30, 2}); // lands partly beyond both edges
    s.add(d);
    EXPECT_EQ(s.row(1), Span{});
    EXPECT_EQ(s.row(2), Span{}); // columns 70..80: none inside
    StaleRows t = upToDate(50, 5);
    BitmapDamage e = partial(5);
    e.moves.push_back({0, 0, 30, 5, 30, 2});
    t.add(e);
    EXPECT_EQ(t.row(4), (Span{30, 50}));
    EXPECT_EQ(t.row(1), Span{});
}

TEST(StaleRowsTest, AreasCoverEveryStaleRow) {
    StaleRows s = upToDate(200, 200);
    BitmapDamage d = partial(200);
    d.dirty = {{3, Span{0, 200}}, {4, Span{5, 6}}};
    for (int y = 190; y < 200; ++y)
        d.dirty.push_back({y, Span{0, 120}});
    s.add(d);
    const std::vector<BitmapDamage::Area> areas = s.areas();
    ASSERT_FALSE(areas.empty());
    for (int y = 0; y < 200; ++y) {
        const Span row = s.row(y);
        if (row.empty())
            continue;
        bool covered = false;
        for (const BitmapDamage::Area &a : areas)
            covered |= a.top <= y && y < a.bottom && a.left <= row.left && row.right <= a.right;
        EXPECT_TRUE(covered) << y;
    }
    for (const BitmapDamage::Area &a : areas)
        EXPECT_FALSE(a.top <= 100 && 100 < a.bottom) << "a clean row far from both is not sent";
}

} // namespace
} // namespace tavrin
