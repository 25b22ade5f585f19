// The line macros "$d", "$t" and "$b", and the clock row's date-time text.
// Pure functions of a moment and the user's formats, so tests choose both.
#pragma once

#include "DateTimeFormat.h"

#include <string>

namespace tavrin {

// The clock row: short date, a space and the long time; the date alone when
// the time of day is exactly midnight.
std::u16string defaultDateTimeString(const LocalDateTime &moment, const DateTimeFormat &format);

// Replaces every "$d" by the short date, then every "$t" of the result by the
// long time, then removes every "$b". Each pass goes left to right and does
// not rescan what it inserted or joined; matching is case-sensitive. Returns
// true when the line held "$b" before the expansion.
bool expandLineMacros(std::u16string &line, const LocalDateTime &now, const DateTimeFormat &format);

} // namespace tavrin
