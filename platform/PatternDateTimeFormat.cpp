// Date and time patterns, and the table of the common locales' patterns.
#include "PatternDateTimeFormat.h"

#include <array>
#include <string>

namespace tavrin {

namespace {

// Turns locale patterns into text. forEachRun cuts a pattern into fields and literals;
// formatDatePattern writes a date straight from these runs, while longTimeLayout reduces a short
// time pattern to a LongTimeLayout, from which formatLongTime writes hours, minutes and seconds.
// findLocalePatterns picks the table row that supplies the patterns, and PatternDateTimeFormat
// keeps one row's date pattern and layout ready for use.
bool isPatternLetter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// The pattern's runs: a field (`letter` and its count) or literal text.
struct Run {
    char16_t letter = 0; // 0: literal
    std::size_t count = 0;
    std::u16string literal;
};

// Calls `f` with each run in order; quoted text joins the literal around it.
template <typename F> void forEachRun(std::u16string_view pattern, F f) {
    // Literal text gathers here until a field or the end flushes it, so `f` gets no empty literal
    // and no two in a row. "d 'of' M" gives d, " of ", M.
    Run literal;
    const auto flush = [&] {
        if (!literal.literal.empty())
            f(literal);
        literal.literal.clear();
    };
    for (std::size_t i = 0; i < pattern.size();) {
        const char16_t c = pattern[i];
        if (c == u'\'') {
            std::size_t j = i + 1;
            if (j < pattern.size() && pattern[j] == u'\'') {
                literal.literal += u'\'';
                i = j + 1;
                continue;
            }
            // Inside quotes a doubled quote is one apostrophe and does not end the text. If the
            // closing quote is absent, the rest of the pattern is literal: j stops at the size and
            // the outer loop ends.
            while (j < pattern.size()) {
                if (pattern[j] == u'\'') {
                    if (j + 1 < pattern.size() && pattern[j + 1] == u'\'') {
                        literal.literal += u'\'';
                        j += 2;
                        continue;
                    }
                    break;
                }
                literal.literal += pattern[j++];
            }
            i = j + 1;
            continue;
        }
        if (!isPatternLetter(c)) {
            literal.literal += c;
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < pattern.size() && pattern[j] == c)
            ++j;
        // The pending literal must go out before the field to keep the pattern's order.
        flush();
        f(Run{c, j - i, {}});
        i = j;
    }
    flush();
}

// Pads on the left with zeros and does not cut: 7 at width 2 is "07", 123 at width 2 stays "123".
std::u16string number(int n, std::size_t width) {
    const std::string digits = std::to_string(n);
    std::u16string s(digits.size() < width ? width - digits.size() : 0, u'0');
    s.append(digits.begin(), digits.end());
    return s;
}

// Indexed by month minus one, and "MMM" takes the first three letters, so both order and spelling
// count.
constexpr std::array<std::u16string_view, 12> MonthNames = {
    u"January", u"February", u"March",     u"April",   u"May",      u"June",
    u"July",    u"August",   u"September", u"October", u"November", u"December"};

// Short date and short time patterns and AM/PM texts as the toolkit's locale
// data (CLDR) has them; the AM/PM texts only where the clock has 12 hours.
constexpr LocalePatterns Known[] = {
    {"C", u"d MMM yyyy", u"HH:mm:ss", u"", u""},
    {"en_US", u"M/d/yy", u"h:mm AP", u"AM", u"PM"},
    {"en_GB", u"dd/MM/yyyy", u"HH:mm", u"", u""},
    {"de_DE", u"dd.MM.yy", u"HH:mm", u"", u""},
    {"fr_FR", u"dd/MM/yyyy", u"HH:mm", u"", u""},
    {"es_ES", u"d/M/yy", u"H:mm", u"", u""},
    {"it_IT", u"dd/MM/yy", u"HH:mm", u"", u""},
    {"pt_BR", u"dd/MM/yyyy", u"HH:mm", u"", u""},
    {"nl_NL", u"dd-MM-yyyy", u"HH:mm", u"", u""},
    {"sv_SE", u"yyyy-MM-dd", u"HH:mm", u"", u""},
    {"fi_FI", u"d.M.yyyy", u"H.mm", u"", u""},
    {"pl_PL", u"d.MM.yyyy", u"HH:mm", u"", u""},
    {"ru_RU", u"dd.MM.yyyy", u"HH:mm", u"", u""},
    {"ja_JP", u"yyyy/MM/dd", u"H:mm", u"", u""},
    {"zh_CN", u"yyyy/M/d", u"HH:mm", u"", u""},
    {"ko_KR", u"yy. M. d.", u"AP h:mm", u"오전", u"오후"},
};

} // namespace

// Fields are numbered in order of appearance. "AP h:mm" gives A 0, P 1, h 2, mm 3: the designator
// at 0 is before the hour at 2, so it goes first. That "AP" counts as two fields does no harm,
// since positions are only compared.
LongTimeLayout longTimeLayout(std::u16string_view shortTimePattern, std::u16string am,
                              std::u16string pm) {
    LongTimeLayout layout;
    int field = 0;
    int hourAt = -1;
    int designatorAt = -1;
    bool hourIsTwelve = false;
    bool afterHour = false;
    std::u16string literal;
    forEachRun(shortTimePattern, [&](const Run &run) {
        if (run.letter == 0) {
            literal = run.literal;
            return;
        }
        if ((run.letter == u'h' || run.letter == u'H') && hourAt < 0) {
            hourAt = field;
            layout.leadingZero = run.count >= 2;
            hourIsTwelve = run.letter == u'h';
            afterHour = true;
        } else if (afterHour) {
            // The whole literal becomes the separator, so "H.mm" gives "."; with nothing between
            // hour and minutes the default ":" stays.
            if (run.letter == u'm' && !literal.empty())
                layout.separator = literal;
            afterHour = false;
        }
        if ((run.letter == u'a' || run.letter == u'A') && designatorAt < 0)
            designatorAt = field;
        literal.clear();
        ++field;
    });
    layout.twelveHour = hourIsTwelve && designatorAt >= 0;
    layout.designatorFirst = layout.twelveHour && designatorAt < hourAt;
    if (layout.twelveHour) {
        layout.am = std::move(am);
        layout.pm = std::move(pm);
    }
    return layout;
}

std::u16string formatLongTime(const LongTimeLayout &layout, const LocalDateTime &moment) {
    int hour = moment.hour;
    if (layout.twelveHour) {
        // 0 and 12 both leave 0 and become 12; 13 becomes 1.
        hour %= 12;
        if (hour == 0)
            hour = 12;
    }
    std::u16string s = number(hour, layout.leadingZero ? 2 : 1) + layout.separator +
                       number(moment.minute, 2) + layout.separator + number(moment.second, 2);
    if (layout.twelveHour) {
        // Uses the moment's own hour, as `hour` has lost the half of the day by now. 13:05:09 in
        // the "h:mm AP" layout is "1:05:09 PM".
        const std::u16string &designator = moment.hour < 12 ? layout.am : layout.pm;
        s = layout.designatorFirst ? designator + u' ' + s : s + u' ' + designator;
    }
    return s;
}

// "d MMM yyyy" for 5 March 2024 gives "5 Mar 2024". Three or more d's still write a two-digit day,
// not a weekday name.
std::u16string formatDatePattern(std::u16string_view pattern, const LocalDateTime &moment) {
    std::u16string s;
    forEachRun(pattern, [&](const Run &run) {
        const bool twoDigits = run.count >= 2;
        switch (run.letter) {
        case 0:
            s += run.literal;
            return;
        case u'd':
            s += number(moment.day, twoDigits ? 2 : 1);
            return;
        case u'M':
            // A named month outside 1 to 12 writes nothing, which keeps the index inside
            // MonthNames; a numeric one is written as it is.
            if (run.count <= 2) {
                s += number(moment.month, twoDigits ? 2 : 1);
            } else if (moment.month >= 1 && moment.month <= 12) {
                const std::u16string_view name = MonthNames[std::size_t(moment.month - 1)];
                s += run.count == 3 ? name.substr(0, 3) : name;
            }
            return;
        case u'y':
            // Only "yy" shortens the year: 2005 gives "05", while any other count gives "2005".
            s += run.count == 2 ? number(moment.year % 100, 2) : number(moment.year, 4);
            return;
        default:
            s.append(run.count, run.letter);
        }
    });
    return s;
}

std::span<const LocalePatterns> knownLocalePatterns() {
    return Known;
}

const LocalePatterns *findLocalePatterns(std::string_view localeName) {
    // The language and territory before any codeset or modifier.
    const std::string_view base = localeName.substr(0, localeName.find_first_of(".@"));
    // Relies on "C" being the table's first row.
    if (base.empty() || base == "C" || base == "POSIX")
        return &Known[0];
    std::string name(base);
    for (char &c : name)
        if (c == '-')
            c = '_';
    const bool languageOnly = name.find('_') == std::string::npos;
    for (const LocalePatterns &known : Known) {
        if (known.name == name)
            return &known;
        // A language alone takes its first row, so "en" finds en_US and the table's order matters.
        // The '_' test stops a partial code such as "d" from matching de_DE. A full name such as
        // "pt_PT" must match exactly and otherwise gives nullptr.
        if (languageOnly && known.name.size() > name.size() &&
            known.name.substr(0, name.size()) == name && known.name[name.size()] == '_')
            return &known;
    }
    return nullptr;
}

PatternDateTimeFormat::PatternDateTimeFormat(const LocalePatterns &patterns)
    : shortDate_(patterns.shortDate),
      longTime_(longTimeLayout(patterns.shortTime, std::u16string(patterns.am),
                               std::u16string(patterns.pm))) {}

std::u16string PatternDateTimeFormat::shortDate(const LocalDateTime &moment) const {
    return formatDatePattern(shortDate_, moment);
}

std::u16string PatternDateTimeFormat::longTime(const LocalDateTime &moment) const {
    return formatLongTime(longTime_, moment);
}

} // namespace tavrin
