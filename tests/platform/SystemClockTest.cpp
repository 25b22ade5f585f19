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

#ifdef _WIN32
#include <windows.h>
// The C library's inverse of gmtime.
#define timegm _mkgmtime
#endif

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

// Reads the clock between two readings of the system's UTC clock: the moment
// lies between them under one of the zone's offsets from UTC (in minutes).
void expectLocalTime(const char *zone, std::initializer_list<int> offsets) {
    SCOPED_TRACE(zone);
    const SystemClock clock;
    const std::int64_t before = epochMs();
    const LocalDateTime now = clock.now();
    const std::int64_t after = epochMs();
    EXPECT_GE(now.month, 1);
    EXPECT_LE(now.month, 12);
    EXPECT_GE(now.ms, 0);
    EXPECT_LT(now.ms, 1000);
    bool between = false;
    for (const int offset : offsets) {
        const std::int64_t moment = asUtcMs(now) - std::int64_t(offset) * 60000;
        between = between || (before <= moment && moment <= after);
    }
    EXPECT_TRUE(between) << now.year << '-' << now.month << '-' << now.day << ' ' << now.hour << ':'
                         << now.minute << ':' << now.second << '.' << now.ms
                         << " is not the time between " << before << " and " << after << " ms in "
                         << zone;
}

#ifdef _WIN32
// Windows takes its zone from the system, not from TZ.
TEST(SystemClock, ReadsTheLocalTimeOfTheZone) {
    TIME_ZONE_INFORMATION zone{};
    ASSERT_NE(GetTimeZoneInformation(&zone), TIME_ZONE_ID_INVALID);
    expectLocalTime("the system's zone",
                    {-int(zone.Bias + zone.StandardBias), -int(zone.Bias + zone.DaylightBias)});
}
#else
TEST(SystemClock, ReadsTheLocalTimeOfTheZone) {
    const struct {
        const char *zone;
        std::initializer_list<int> offsets; // with and without summer time
    } cases[] = {
        {"UTC", {0}},
        {"Asia/Tokyo", {9 * 60}},
        {"America/St_Johns", {-3 * 60 - 30, -2 * 60 - 30}},
    };
    for (const auto &c : cases) {
        ::setenv("TZ", c.zone, 1);
        ::tzset();
        expectLocalTime(c.zone, c.offsets);
    }
    ::unsetenv("TZ");
    ::tzset();
}
#endif

} // namespace
