// Date and time from the patterns a locale's data gives (letters are fields,
// text in single quotes and other characters are literal, '' is a quote),
// and the patterns of the locales users commonly run, as the toolkit's
// locale data writes them: the formats without the toolkit, the same text.
#pragma once

#include "DateTimeFormat.h"

#include <span>
#include <string>
#include <string_view>

namespace tavrin {

// How the long time is written: hours with or without a leading zero, the
// separator, and on a 12-hour clock the AM/PM text and where it goes.
struct LongTimeLayout {
    bool leadingZero = false;
    bool twelveHour = false;
    bool designatorFirst = false;
    std::u16string separator = u":";
    std::u16string am;
    std::u16string pm;

    bool operator==(const LongTimeLayout &) const = default;
};

// Read from a short time pattern: its hour field ("H", "HH", or "h", "hh"
// beside an AM/PM field "a" or "AP"), the literal between it and the minutes,
// and the AM/PM field's place. An "h" without an AM/PM field counts 24 hours.
LongTimeLayout longTimeLayout(std::u16string_view shortTimePattern, std::u16string am,
                              std::u16string pm);

// Hours, separator, minutes, separator, seconds; on a 12-hour clock midnight
// and noon are 12, and the AM/PM text goes before or after, one space apart.
std::u16string formatLongTime(const LongTimeLayout &layout, const LocalDateTime &moment);

// The date by a pattern of "d"/"dd" (day), "M"/"MM" (month), "MMM"/"MMMM"
// (its English name, short or full), "yy" (two digits) or "yyyy" (the year).
// Other letters are left as they are.
std::u16string formatDatePattern(std::u16string_view pattern, const LocalDateTime &moment);

// A locale's short date and short time patterns and its AM/PM texts.
struct LocalePatterns {
    std::string_view name; // language_TERRITORY, or "C"
    std::u16string_view shortDate;
    std::u16string_view shortTime;
    std::u16string_view am;
    std::u16string_view pm;
};

// The locales of the table, each language's usual territory first.
std::span<const LocalePatterns> knownLocalePatterns();

// The table's entry for a locale name as the environment gives it
// ("ja_JP.UTF-8", "de_DE@euro", "en-US", a language alone such as "de",
// "C.UTF-8", "POSIX" or ""); nullptr for a locale it does not have.
const LocalePatterns *findLocalePatterns(std::string_view localeName);

// The formats of a table entry.
class PatternDateTimeFormat final : public DateTimeFormat {
public:
    explicit PatternDateTimeFormat(const LocalePatterns &patterns);

    std::u16string shortDate(const LocalDateTime &moment) const override;
    std::u16string longTime(const LocalDateTime &moment) const override;

private:
    std::u16string shortDate_;
    LongTimeLayout longTime_;
};

} // namespace tavrin
