// The system clock's local date and time, against the standard library's
// reading of the same moment: the fields, taken back to a count of seconds as
// if they were UTC, must lie between a reading before and one after, shifted
// by the zone's own offset from UTC. A month counted from 0, a year without
// its 1900 or the wrong zone's fields land far outside.
#include "Clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <initializer_list>

using namespace tavrin;

namespace {

std::int64_t epochMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// The fields as the milliseconds since the epoch of that wall-clock time in UTC.
std::int64_t asUtcMs(const LocalDateTime &m) {
    tm t{};
    t.tm_year = m.year - 1900;
    t.tm_mon = m.month - 1;
    t.tm_mday = m.day;
    t.tm_hour = m.hour;
    t.tm_min = m.minute;
    t.tm_sec = m.second;
    return std::int64_t(timegm(&t)) * 1000 + m.ms;
}

TEST(SystemClock, ReadsTheLocalTimeOfTheZone) {
    const struct {
        const char *zone;
        std::initializer_list<int> offsets; // from UTC, in minutes; with and without summer time
    } cases[] = {
        {"UTC", {0}},
        {"Asia/Tokyo", {9 * 60}},
        {"America/St_Johns", {-3 * 60 - 30, -2 * 60 - 30}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.zone);
        ::setenv("TZ", c.zone, 1);
        ::tzset();
        const SystemClock clock;
        const std::int64_t before = epochMs();
        const LocalDateTime now = clock.now();
        const std::int64_t after = epochMs();
        EXPECT_GE(now.month, 1);
        EXPECT_LE(now.month, 12);
        EXPECT_GE(now.ms, 0);
        EXPECT_LT(now.ms, 1000);
        // The moment, read in the zone, as UTC milliseconds under each of the
        // zone's offsets: one of them lies between the two readings.
        bool between = false;
        for (const int offset : c.offsets) {
            const std::int64_t moment = asUtcMs(now) - std::int64_t(offset) * 60000;
            between = between || (before <= moment && moment <= after);
        }
        EXPECT_TRUE(between) << now.year << '-' << now.month << '-' << now.day << ' ' << now.hour
                             << ':' << now.minute << ':' << now.second << '.' << now.ms
                             << " is not the time between " << before << " and " << after
                             << " ms in " << c.zone;
    }
    ::unsetenv("TZ");
    ::tzset();
}

} // namespace
