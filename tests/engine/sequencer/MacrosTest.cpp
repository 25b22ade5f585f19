// The line macros and the clock row over a fixed date and time format (the
// locale's own formats are tested with Qt's locale, tests/qt).
#include "Macros.h"
#include "U16Printers.h"
#include "platform/FixedDateTimeFormat.h"

#include <gtest/gtest.h>

namespace tavrin {
namespace {

using test::FixedDateTimeFormat;

LocalDateTime march5At(int hour, int minute, int second, int ms = 0) {
    return LocalDateTime{2024, 3, 5, hour, minute, second, ms};
}

TEST(ClockRowTest, IsTheDateAloneOnlyAtMidnightToTheSecond) {
    const struct {
        LocalDateTime moment;
        std::u16string row;
    } cases[] = {
        {march5At(13, 4, 5), u"2024/03/05 13:04:05"},
        {march5At(0, 0, 0), u"2024/03/05"},
        // The system clock carries milliseconds: still midnight to the second.
        {march5At(0, 0, 0, 731), u"2024/03/05"},
        {march5At(0, 0, 1), u"2024/03/05 0:00:01"},
        {march5At(0, 1, 0), u"2024/03/05 0:01:00"},
        {march5At(12, 0, 0), u"2024/03/05 12:00:00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.moment.hour * 10000 + c.moment.minute * 100 + c.moment.second);
        EXPECT_EQ(defaultDateTimeString(c.moment, FixedDateTimeFormat()), c.row);
    }
}

struct MacroCase {
    std::u16string line;
    std::u16string expanded;
    bool beep;
};

class ExpandMacrosTest : public ::testing::TestWithParam<MacroCase> {};

TEST_P(ExpandMacrosTest, ReplacesLeftToRightWithoutRescanning) {
    const MacroCase &c = GetParam();
    std::u16string line = c.line;
    const bool beep = expandLineMacros(line, march5At(13, 4, 5), FixedDateTimeFormat());
    EXPECT_EQ(line, c.expanded);
    EXPECT_EQ(beep, c.beep);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ExpandMacrosTest,
    ::testing::Values(MacroCase{u"", u"", false}, MacroCase{u"plain text", u"plain text", false},
                      MacroCase{u"$b", u"", true},
                      MacroCase{u"$d $t$b", u"2024/03/05 13:04:05", true},
                      MacroCase{u"$d$t", u"2024/03/0513:04:05", false},
                      // Removing "$b" joins "$" and "b": not removed again.
                      MacroCase{u"$$bb", u"$b", true},
                      // Removing "$b" joins "$" and "t" after the time pass.
                      MacroCase{u"$$b$bt", u"$t", true}, MacroCase{u"$$dd", u"$2024/03/05d", false},
                      MacroCase{u"$b$b$b x", u" x", true},
                      // Upper case is ordinary text.
                      MacroCase{u"$D $T $B", u"$D $T $B", false}, MacroCase{u"a$", u"a$", false},
                      MacroCase{u"時刻 $t", u"時刻 13:04:05", false}));

} // namespace
} // namespace tavrin
