// The locale's date and time formats as Qt's locale gives them, for
// Japanese, US English, German and a few locales that place or separate
// things otherwise, and the clock row built from them.
#include "QtDateTimeFormat.h"
#include "Macros.h"
#include "QtConvert.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace tavrin {
namespace {

const QDate march5(2024, 3, 5);

struct TimeCase {
    const char *locale;
    QTime time;
    const char *expected;
};

class LongTimeTest : public ::testing::TestWithParam<TimeCase> {};

TEST_P(LongTimeTest, FollowsTheLocale) {
    const TimeCase &c = GetParam();
    const QtDateTimeFormat format(QLocale(QString::fromLatin1(c.locale)));
    EXPECT_EQ(toQString(format.longTime(toLocalDateTime(QDateTime(march5, c.time)))),
              QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Locales, LongTimeTest,
                         ::testing::Values(
                             // 24 hours, no leading zero.
                             TimeCase{"ja_JP", QTime(13, 4, 5), "13:04:05"},
                             TimeCase{"ja_JP", QTime(9, 5, 3), "9:05:03"},
                             TimeCase{"ja_JP", QTime(0, 0, 0), "0:00:00"},
                             // 12 hours, designator after; midnight and noon are 12.
                             TimeCase{"en_US", QTime(13, 4, 5), "1:04:05 PM"},
                             TimeCase{"en_US", QTime(0, 5, 3), "12:05:03 AM"},
                             TimeCase{"en_US", QTime(12, 0, 0), "12:00:00 PM"},
                             // 24 hours with a leading zero.
                             TimeCase{"de_DE", QTime(9, 5, 3), "09:05:03"},
                             TimeCase{"de_DE", QTime(23, 59, 59), "23:59:59"},
                             // Designator before the time.
                             TimeCase{"ko_KR", QTime(13, 4, 5), "오후 1:04:05"},
                             // Another time separator.
                             TimeCase{"fi_FI", QTime(9, 5, 3), "9.05.03"}));

struct DateTimeCase {
    const char *locale;
    QDateTime moment;
    const char *shortDate;
    const char *clockRow;
};

class DateFormatTest : public ::testing::TestWithParam<DateTimeCase> {};

TEST_P(DateFormatTest, ShortDateAndClockRow) {
    const DateTimeCase &c = GetParam();
    const QtDateTimeFormat format(QLocale(QString::fromLatin1(c.locale)));
    const LocalDateTime moment = toLocalDateTime(c.moment);
    EXPECT_EQ(toQString(format.shortDate(moment)), QString::fromUtf8(c.shortDate));
    EXPECT_EQ(toQString(defaultDateTimeString(moment, format)), QString::fromUtf8(c.clockRow));
}

INSTANTIATE_TEST_SUITE_P(
    Locales, DateFormatTest,
    ::testing::Values(
        DateTimeCase{"ja_JP", QDateTime(march5, QTime(13, 4, 5)), "2024/03/05",
                     "2024/03/05 13:04:05"},
        DateTimeCase{"en_US", QDateTime(march5, QTime(13, 4, 5)), "3/5/24", "3/5/24 1:04:05 PM"},
        DateTimeCase{"de_DE", QDateTime(march5, QTime(9, 5, 3)), "05.03.24", "05.03.24 09:05:03"},
        // Exactly midnight: the date alone; a second later the time is back.
        DateTimeCase{"ja_JP", QDateTime(march5, QTime(0, 0, 0)), "2024/03/05", "2024/03/05"},
        DateTimeCase{"en_US", QDateTime(march5, QTime(0, 0, 0)), "3/5/24", "3/5/24"},
        // The system clock carries milliseconds: still midnight to the second.
        DateTimeCase{"ja_JP", QDateTime(march5, QTime(0, 0, 0, 731)), "2024/03/05", "2024/03/05"},
        DateTimeCase{"ja_JP", QDateTime(march5, QTime(0, 0, 1)), "2024/03/05",
                     "2024/03/05 0:00:01"}));

} // namespace
} // namespace tavrin
