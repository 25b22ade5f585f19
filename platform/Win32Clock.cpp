// The system clock in local time, from GetLocalTime.
#include "Clock.h"

#include <windows.h>

namespace tavrin {

LocalDateTime SystemClock::now() const {
    SYSTEMTIME t{};
    GetLocalTime(&t);
    return LocalDateTime{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds};
}

} // namespace tavrin
