// A fixed date and time format for tests that need some format but not the
// locale's: the short date as "yyyy/MM/dd" and the long time as "H:mm:ss",
// the way a Japanese locale writes them, whatever the system's locale is.
#pragma once

#include "DateTimeFormat.h"

#include <cstddef>
#include <string>

namespace tavrin::test {

class FixedDateTimeFormat final : public DateTimeFormat {
public:
    std::u16string shortDate(const LocalDateTime &m) const override {
        return digits(m.year, 4) + u'/' + digits(m.month, 2) + u'/' + digits(m.day, 2);
    }
    std::u16string longTime(const LocalDateTime &m) const override {
        return digits(m.hour, 1) + u':' + digits(m.minute, 2) + u':' + digits(m.second, 2);
    }

private:
    // `value` in decimal, with leading zeros up to `width` digits.
    static std::u16string digits(int value, std::size_t width) {
        const std::string s = std::to_string(value);
        std::u16string out(s.size() < width ? width - s.size() : 0, u'0');
        out.append(s.begin(), s.end());
        return out;
    }
};

} // namespace tavrin::test
