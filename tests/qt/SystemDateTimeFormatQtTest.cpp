// The formats without the toolkit against the toolkit's own, for every locale
// of the table: its patterns are the ones Qt's locale data has, and the short
// date and long time are the same text at moments that test padding, noon,
// midnight and the two-digit year.
#include "PatternDateTimeFormat.h"
#include "QtConvert.h"
#include "QtDateTimeFormat.h"
#include "SystemDateTimeFormat.h"

#include <gtest/gtest.h>

#include <string>

using namespace tavrin;

namespace {

TEST(SystemDateTimeFormatQtTest, TablePatternsAreTheToolkitsPatterns) {
    for (const LocalePatterns &known : knownLocalePatterns()) {
        const std::string name(known.name);
        SCOPED_TRACE(name);
        const QLocale locale(QString::fromStdString(name));
        EXPECT_EQ(toQString(known.shortDate), locale.dateFormat(QLocale::ShortFormat));
        EXPECT_EQ(toQString(known.shortTime), locale.timeFormat(QLocale::ShortFormat));
        if (longTimeLayout(known.shortTime, {}, {}).twelveHour) {
            EXPECT_EQ(toQString(known.am), locale.amText());
            EXPECT_EQ(toQString(known.pm), locale.pmText());
        }
    }
}

TEST(SystemDateTimeFormatQtTest, TableLocalesWriteTheToolkitsText) {
    const LocalDateTime moments[] = {{2024, 3, 5, 13, 4, 5, 0},     {2024, 3, 5, 0, 0, 0, 0},
                                     {2024, 3, 5, 12, 0, 0, 0},     {2024, 3, 5, 9, 5, 3, 731},
                                     {2024, 12, 31, 23, 59, 59, 0}, {2005, 1, 9, 11, 59, 59, 0},
                                     {1999, 10, 10, 21, 30, 0, 0}};
    for (const LocalePatterns &known : knownLocalePatterns()) {
        const std::string name(known.name);
        const QtDateTimeFormat qt{QLocale(QString::fromStdString(name))};
        const SystemDateTimeFormat plain(name);
        for (const LocalDateTime &m : moments) {
            SCOPED_TRACE(name + " " + std::to_string(m.year) + "-" + std::to_string(m.month) + "-" +
                         std::to_string(m.day) + " " + std::to_string(m.hour) + ":" +
                         std::to_string(m.minute));
            EXPECT_EQ(toQString(plain.shortDate(m)), toQString(qt.shortDate(m)));
            EXPECT_EQ(toQString(plain.longTime(m)), toQString(qt.longTime(m)));
        }
    }
}

} // namespace
