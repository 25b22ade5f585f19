// The line macros and the clock row.
#include "Macros.h"

#include <string_view>

namespace tavrin {

namespace {

// Every match of `what` in `line` as it was before the pass becomes `with`:
// the search goes on after each replacement, so nothing inserted or joined is
// matched again.
void replaceAll(std::u16string &line, std::u16string_view what, std::u16string_view with) {
    for (std::size_t at = line.find(what); at != std::u16string::npos;
         at = line.find(what, at + with.size()))
        line.replace(at, what.size(), with);
}

} // namespace

std::u16string defaultDateTimeString(const LocalDateTime &moment, const DateTimeFormat &format) {
    std::u16string s = format.shortDate(moment);
    // Midnight is judged to the second the row shows: a clock read some
    // milliseconds into 00:00:00 still gives the date alone.
    if (moment.hour != 0 || moment.minute != 0 || moment.second != 0)
        s += u' ' + format.longTime(moment);
    return s;
}

bool expandLineMacros(std::u16string &line, const LocalDateTime &now,
                      const DateTimeFormat &format) {
    const bool beep = line.find(u"$b") != std::u16string::npos;
    // The clock's formats are asked only for a macro the line holds.
    if (line.find(u"$d") != std::u16string::npos)
        replaceAll(line, u"$d", format.shortDate(now));
    if (line.find(u"$t") != std::u16string::npos)
        replaceAll(line, u"$t", format.longTime(now));
    if (beep)
        replaceAll(line, u"$b", u"");
    return beep;
}

} // namespace tavrin
