// The date and time formats of Qt's locale.
#include "QtDateTimeFormat.h"

#include "QtConvert.h"

namespace tavrin {

namespace {

bool isPatternLetter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Numbers in the locale's digits, padded to two places when asked.
QString number(int n, bool twoDigits, const QLocale &locale) {
    // The padding uses the locale's own zero, so it matches the other digits: 7 becomes "07" where
    // digits are ASCII.
    QString s = locale.toString(n);
    if (twoDigits && n < 10)
        s.prepend(locale.zeroDigit());
    return s;
}

} // namespace

// Walks the pattern once, numbering the letter runs and collecting the literal text between them.
// For "h:mm AP" the hour is field 0, ":" becomes the separator at field 1, and A is field 2, so
// the clock is twelve-hour with the designator last.
LongTimeFormat longTimeFormat(const QLocale &locale) {
    // Qt's patterns: runs of letters are fields, text in single quotes and
    // any other character is literal ('' is a quote).
    const QString pattern = locale.timeFormat(QLocale::ShortFormat);
    LongTimeFormat f;
    // Field numbers, not character positions; -1 means not found yet, and the first match of each
    // kind wins.
    int hourAt = -1;
    int designatorAt = -1;
    bool hourIsTwelve = false;
    bool afterHour = false;
    QString literal;
    int field = 0;
    for (int i = 0; i < pattern.size();) {
        const QChar c = pattern[i];
        if (c == u'\'') {
            int j = i + 1;
            if (j < pattern.size() && pattern[j] == u'\'') {
                literal += u'\'';
                i = j + 1;
                continue;
            }
            while (j < pattern.size()) {
                if (pattern[j] == u'\'') {
                    if (j + 1 < pattern.size() && pattern[j + 1] == u'\'') {
                        literal += u'\'';
                        j += 2;
                        continue;
                    }
                    break;
                }
                literal += pattern[j++];
            }
            // Steps past the closing quote. If the quote is never closed, j is already at the end
            // and the outer loop stops.
            i = j + 1;
            continue;
        }
        if (!isPatternLetter(c)) {
            literal += c;
            ++i;
            continue;
        }
        int j = i;
        while (j < pattern.size() && pattern[j] == c)
            ++j;
        const int run = j - i;
        if ((c == u'h' || c == u'H') && hourAt < 0) {
            hourAt = field;
            f.leadingZero = run >= 2;
            hourIsTwelve = c == u'h';
            afterHour = true;
        } else if (afterHour) {
            // Only text directly between the hour and a minute field counts as the separator:
            // "HH.mm" gives ".". Otherwise the default ":" stays.
            if (c == u'm' && !literal.isEmpty())
                f.separator = literal;
            afterHour = false;
        }
        if ((c == u'a' || c == u'A') && designatorAt < 0)
            designatorAt = field;
        // Dropped after each field, so literal only holds what stands between two neighbouring
        // fields.
        literal.clear();
        ++field;
        i = j;
    }
    // In Qt's patterns "h" is a 12-hour field only beside an AM/PM field.
    f.twelveHour = hourIsTwelve && designatorAt >= 0;
    f.designatorFirst = f.twelveHour && designatorAt < hourAt;
    return f;
}

// The pattern is parsed once here, and longTime reuses the result at each call.
QtDateTimeFormat::QtDateTimeFormat(const QLocale &locale)
    : locale_(locale), longTime_(longTimeFormat(locale)) {}

std::u16string QtDateTimeFormat::shortDate(const LocalDateTime &moment) const {
    return toU16(locale_.toString(toQDate(moment), QLocale::ShortFormat));
}

std::u16string QtDateTimeFormat::longTime(const LocalDateTime &moment) const {
    const LongTimeFormat &f = longTime_;
    int hour = moment.hour;
    if (f.twelveHour) {
        // Maps 0 and 12 to 12, and 13 to 1.
        hour %= 12;
        if (hour == 0)
            hour = 12;
    }
    QString s = number(hour, f.leadingZero, locale_) + f.separator +
                number(moment.minute, true, locale_) + f.separator +
                number(moment.second, true, locale_);
    if (f.twelveHour) {
        // Tests the original hour, because the reduced one no longer tells morning from afternoon:
        // 0 and 12 both show as 12, but the first is AM and the second PM.
        const QString designator = moment.hour < 12 ? locale_.amText() : locale_.pmText();
        s = f.designatorFirst ? designator + u' ' + s : s + u' ' + designator;
    }
    return toU16(s);
}

} // namespace tavrin
