// The system clock over clock_gettime and localtime_r.
#include "Clock.h"

#include <ctime>

namespace tavrin {

LocalDateTime SystemClock::now() const {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    if (!localtime_r(&ts.tv_sec, &local))
        return {};
    return LocalDateTime{
        local.tm_year + 1900, local.tm_mon + 1,         local.tm_mday, local.tm_hour, local.tm_min,
        local.tm_sec,         int(ts.tv_nsec / 1000000)};
}

} // namespace tavrin
