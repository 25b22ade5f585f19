// The system clock's local date and time, against Qt's reading of the same
// moment in the same time zone: each field in its own range and unit (the
// year in full, months from 1), between a reading before and one after.
#include "Clock.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <tuple>

using namespace tavrin;

namespace {

auto fields(const LocalDateTime &m) {
    return std::make_tuple(m.year, m.month, m.day, m.hour, m.minute, m.second, m.ms);
}

LocalDateTime fromQt(const QDateTime &moment) {
    const QDate d = moment.date();
    const QTime t = moment.time();
    return LocalDateTime{d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec()};
}

TEST(SystemClock, ReadsTheLocalTimeAsQtDoes) {
    for (const char *zone : {"UTC", "Asia/Tokyo", "America/St_Johns"}) {
        SCOPED_TRACE(zone);
        ::setenv("TZ", zone, 1);
        ::tzset();
        const SystemClock clock;
        const LocalDateTime before = fromQt(QDateTime::currentDateTime());
        const LocalDateTime now = clock.now();
        const LocalDateTime after = fromQt(QDateTime::currentDateTime());
        // The fields, compared in order, compare as the moments do.
        EXPECT_LE(fields(before), fields(now));
        EXPECT_LE(fields(now), fields(after));
        EXPECT_GE(now.ms, 0);
        EXPECT_LT(now.ms, 1000);
    }
    ::unsetenv("TZ");
    ::tzset();
}

} // namespace
