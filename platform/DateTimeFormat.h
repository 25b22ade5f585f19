// A moment of the local wall clock as plain numbers, and the user's formats
// for it: the short date and the long time of the line macros "$d" and "$t"
// and of the clock row. The formats come from the system's locale: the
// toolkit's reading of it (qt/QtDateTimeFormat.h) or the same text without
// the toolkit (SystemDateTimeFormat.h); tests choose theirs.
#pragma once

#include <string>

namespace tavrin {

// A local date and time: the year in full, month 1-12, day 1-31, hour 0-23,
// minute, second and millisecond.
struct LocalDateTime {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int ms = 0;

    bool operator==(const LocalDateTime &) const = default;
};

class DateTimeFormat {
public:
    virtual ~DateTimeFormat() = default;
    // The date in the locale's short date format.
    virtual std::u16string shortDate(const LocalDateTime &moment) const = 0;
    // The time as hours, separator, minutes, separator, seconds, with the
    // AM/PM text before or after it (one space between) on a 12-hour locale.
    virtual std::u16string longTime(const LocalDateTime &moment) const = 0;
};

} // namespace tavrin
