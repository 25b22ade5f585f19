// The user's short date and long time without the toolkit. The locale's name
// comes from the environment as the C library reads it for dates and times
// (LC_ALL, else LC_TIME, else LANG). For the locales of the table in
// PatternDateTimeFormat.h the text is the toolkit's (CLDR's formats). Any
// other locale is read from the C library's data: its date as "%x" writes
// it, and the long time from its time format ("%H"/"%I" hours keep the
// leading zero, "%k"/"%l" do not; the text between hours and minutes is the
// separator when it is one punctuation character, else ":"; "%p" before or
// after the hours; 12 hours only with "%I"/"%l" and AM/PM texts). There the
// text differs from the toolkit's, whose data the C library does not have:
// glibc writes en_AU's date "05/03/24" and its time on 24 hours where CLDR
// has "5/3/24" and "1:04:05 pm", and digits are always ASCII (CLDR's Arabic
// locales use Arabic-Indic ones). A locale the system does not have writes
// as "C" does.
#pragma once

#include "DateTimeFormat.h"
#include "PatternDateTimeFormat.h"

#include <memory>
#include <string>
#include <string_view>

namespace tavrin {

// The name of the locale the environment sets for dates and times; "" for
// none (which is "C").
std::string userTimeLocaleName();

class SystemDateTimeFormat final : public DateTimeFormat {
public:
    // The user's locale (userTimeLocaleName).
    SystemDateTimeFormat();
    // A locale by name: "ja_JP", "de_DE.UTF-8", "C".
    explicit SystemDateTimeFormat(std::string_view localeName);

    std::u16string shortDate(const LocalDateTime &moment) const override;
    std::u16string longTime(const LocalDateTime &moment) const override;

    // The C library's locale, for the date of a locale the table lacks.
    struct CLocale;

private:
    std::u16string datePattern_; // unused with a C library locale
    LongTimeLayout longTime_;
    std::shared_ptr<const CLocale> cLocale_;
};

} // namespace tavrin
