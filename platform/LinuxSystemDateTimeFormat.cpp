// The user's date and time formats from the table, else from glibc's locale
// data, opened in UTF-8 whatever the codeset the name asks for.
#include "SystemDateTimeFormat.h"

#include "Utf8.h"

#include <cstdlib>
#include <ctime>
#include <langinfo.h>
#include <locale.h>
#include <string>

namespace tavrin {

// Writes dates and times in the way the user's locale does. The constructor settles the source
// once: a row of the pattern table fills datePattern_ and longTime_, otherwise an opened glibc
// locale goes into cLocale_ and longTime_ is worked out from its time format. A set cLocale_ is
// what tells shortDate to use strftime_l instead of the pattern, while longTime needs just the
// layout. CLocale owns its locale_t and cannot be copied, so the handle is freed once, with the
// last shared pointer to it.
struct SystemDateTimeFormat::CLocale {
    locale_t locale = nullptr;
    explicit CLocale(locale_t l) : locale(l) {}
    ~CLocale() { freelocale(locale); }
    CLocale(const CLocale &) = delete;
    CLocale &operator=(const CLocale &) = delete;
};

namespace {

// "xx_YY.codeset@modifier" as "xx_YY.UTF-8@modifier".
std::string inUtf8(std::string_view name) {
    // npos is the largest size_t, so std::min picks whichever of '.' and '@' exists and comes
    // first, or the whole name when there is neither. "de_DE.ISO-8859-1@euro" gives "de_DE" +
    // ".UTF-8" + "@euro".
    const std::size_t at = name.find('@');
    const std::string_view modifier = at == std::string_view::npos ? "" : name.substr(at);
    const std::string_view base = name.substr(0, std::min(name.find('.'), at));
    return std::string(base) + ".UTF-8" + std::string(modifier);
}

// One "%" conversion of a strftime format: its letter after any flags,
// width and E/O modifier, and whether a flag asked for no zero padding.
struct Conversion {
    char letter = 0;
    bool unpadded = false;
    std::size_t end = 0;
};

// `percent` is the index of the '%'. "%-I" at 0 gives letter 'I', unpadded true and end 3. A
// format that stops early leaves the letter 0 and end at the format's size, so a caller that
// continues from end still moves on.
Conversion conversionAt(std::string_view format, std::size_t percent) {
    Conversion c;
    std::size_t i = percent + 1;
    while (i < format.size() &&
           std::string_view("_-0^#").find(format[i]) != std::string_view::npos) {
        c.unpadded = c.unpadded || format[i] == '-' || format[i] == '_';
        ++i;
    }
    while (i < format.size() && format[i] >= '0' && format[i] <= '9')
        ++i;
    if (i < format.size() && (format[i] == 'E' || format[i] == 'O'))
        ++i;
    if (i < format.size())
        c.letter = format[i++];
    c.end = i;
    return c;
}

// The format with %T, %R and %r written out.
std::string expandTimeFormat(std::string_view format, std::string_view ampm) {
    std::string out;
    for (std::size_t i = 0; i < format.size();) {
        if (format[i] != '%') {
            out += format[i++];
            continue;
        }
        const Conversion c = conversionAt(format, i);
        // The expansion is not scanned again, so an `ampm` that itself holds %r is replaced by a
        // fixed 12-hour form. An empty `ampm` makes %r vanish.
        if (c.letter == 'T')
            out += "%H:%M:%S";
        else if (c.letter == 'R')
            out += "%H:%M";
        else if (c.letter == 'r')
            out += ampm.find("%r") == std::string_view::npos ? std::string(ampm) : "%I:%M:%S %p";
        else
            out.append(format.substr(i, c.end - i));
        i = c.end;
    }
    return out;
}

// Accepts exactly one visible ASCII character that is neither letter nor digit. A space, ": " or a
// CJK hour sign fails, and the layout then keeps its default ":".
bool isSeparator(const std::u16string &s) {
    return s.size() == 1 && s[0] > u' ' && s[0] < 0x7f &&
           !((s[0] >= u'0' && s[0] <= u'9') || (s[0] >= u'a' && s[0] <= u'z') ||
             (s[0] >= u'A' && s[0] <= u'Z'));
}

// Positions count conversions, not characters. "%I:%M:%S %p" puts the hour at 0 and the designator
// at 3, so the designator goes last; the ":" before %M becomes the separator.
LongTimeLayout layoutFromC(locale_t locale) {
    const std::string format =
        expandTimeFormat(nl_langinfo_l(T_FMT, locale), nl_langinfo_l(T_FMT_AMPM, locale));
    LongTimeLayout layout;
    int hourAt = -1;
    int designatorAt = -1;
    bool hourIsTwelve = false;
    int field = 0;
    std::string literal;
    bool afterHour = false;
    for (std::size_t i = 0; i < format.size();) {
        if (format[i] != '%') {
            literal += format[i++];
            continue;
        }
        const Conversion c = conversionAt(format, i);
        i = c.end;
        // "%%" is text: it must not count as a field or end the wait for the minutes after the
        // hour.
        if (c.letter == '%') {
            literal += '%';
            continue;
        }
        if (std::string_view("HkIl").find(c.letter) != std::string_view::npos && hourAt < 0) {
            hourAt = field;
            hourIsTwelve = c.letter == 'I' || c.letter == 'l';
            // %k and %l pad with a space, and the '-' and '_' flags drop the zero, so none of
            // these asks for a leading zero.
            layout.leadingZero = (c.letter == 'H' || c.letter == 'I') && !c.unpadded;
            afterHour = true;
        } else if (afterHour) {
            const std::u16string separator = utf8ToUtf16(literal);
            if (c.letter == 'M' && isSeparator(separator))
                layout.separator = separator;
            afterHour = false;
        }
        if ((c.letter == 'p' || c.letter == 'P') && designatorAt < 0)
            designatorAt = field;
        literal.clear();
        ++field;
    }
    std::u16string am = utf8ToUtf16(nl_langinfo_l(AM_STR, locale));
    std::u16string pm = utf8ToUtf16(nl_langinfo_l(PM_STR, locale));
    // Without a designator field or either text, a 12-hour reading would be ambiguous, so the
    // layout falls back to 24 hours.
    layout.twelveHour = hourIsTwelve && designatorAt >= 0 && !am.empty() && !pm.empty();
    layout.designatorFirst = layout.twelveHour && designatorAt < hourAt;
    if (layout.twelveHour) {
        layout.am = std::move(am);
        layout.pm = std::move(pm);
    }
    return layout;
}

std::u16string trimmed(std::u16string s) {
    const auto space = [](char16_t c) { return c == u' ' || c == u'\t'; };
    while (!s.empty() && space(s.back()))
        s.pop_back();
    std::size_t start = 0;
    while (start < s.size() && space(s[start]))
        ++start;
    return s.substr(start);
}

} // namespace

std::string userTimeLocaleName() {
    // The order is the POSIX precedence, and a variable set to "" counts as unset. With none set,
    // the empty name finds the table's "C" row.
    for (const char *variable : {"LC_ALL", "LC_TIME", "LANG"})
        if (const char *value = std::getenv(variable); value && *value)
            return value;
    return {};
}

SystemDateTimeFormat::SystemDateTimeFormat() : SystemDateTimeFormat(userTimeLocaleName()) {}

SystemDateTimeFormat::SystemDateTimeFormat(std::string_view localeName) {
    const LocalePatterns *known = findLocalePatterns(localeName);
    if (!known) {
        if (locale_t l = newlocale(LC_TIME_MASK | LC_CTYPE_MASK, inUtf8(localeName).c_str(),
                                   static_cast<locale_t>(nullptr))) {
            cLocale_ = std::make_shared<const CLocale>(l);
            longTime_ = layoutFromC(l);
            return;
        }
        // newlocale fails for a locale that is not installed. The "C" lookup returns the first
        // table row, so `known` is not null below.
        known = findLocalePatterns("C");
    }
    datePattern_ = known->shortDate;
    longTime_ =
        longTimeLayout(known->shortTime, std::u16string(known->am), std::u16string(known->pm));
}

std::u16string SystemDateTimeFormat::shortDate(const LocalDateTime &moment) const {
    if (!cLocale_)
        return formatDatePattern(datePattern_, moment);
    tm t{};
    // tm counts years from 1900 and months from 0: March 2024 is 124 and 2. Noon with timegm,
    // which works in UTC, keeps the local time zone from shifting the day.
    t.tm_year = moment.year - 1900;
    t.tm_mon = moment.month - 1;
    t.tm_mday = moment.day;
    t.tm_hour = 12;
    // timegm fills in the weekday and the day of the year.
    time_t seconds = timegm(&t);
    gmtime_r(&seconds, &t);
    char text[256];
    // strftime_l returns 0 when the text does not fit, and the result is then an empty string.
    const std::size_t n = strftime_l(text, sizeof text, "%x", &t, cLocale_->locale);
    return trimmed(utf8ToUtf16(std::string_view(text, n)));
}

std::u16string SystemDateTimeFormat::longTime(const LocalDateTime &moment) const {
    return formatLongTime(longTime_, moment);
}

} // namespace tavrin
