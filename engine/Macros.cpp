// The line macros and the locale's date and time formats.
#include "Macros.h"

namespace tavrin {

namespace {

bool isPatternLetter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Numbers in the locale's digits, padded to two places when asked.
QString number(int n, bool twoDigits, const QLocale &locale) {
    QString s = locale.toString(n);
    if (twoDigits && n < 10)
        s.prepend(locale.zeroDigit());
    return s;
}

} // namespace

LongTimeFormat longTimeFormat(const QLocale &locale) {
    // Qt's patterns: runs of letters are fields, text in single quotes and
    // any other character is literal ('' is a quote).
    const QString pattern = locale.timeFormat(QLocale::ShortFormat);
    LongTimeFormat f;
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
            if (c == u'm' && !literal.isEmpty())
                f.separator = literal;
            afterHour = false;
        }
        if ((c == u'a' || c == u'A') && designatorAt < 0)
            designatorAt = field;
        literal.clear();
        ++field;
        i = j;
    }
    // In Qt's patterns "h" is a 12-hour field only beside an AM/PM field.
    f.twelveHour = hourIsTwelve && designatorAt >= 0;
    f.designatorFirst = f.twelveHour && designatorAt < hourAt;
    return f;
}

QString shortDateString(const QDate &date, const QLocale &locale) {
    return locale.toString(date, QLocale::ShortFormat);
}

QString longTimeString(const QTime &time, const QLocale &locale) {
    const LongTimeFormat f = longTimeFormat(locale);
    int hour = time.hour();
    if (f.twelveHour) {
        hour %= 12;
        if (hour == 0)
            hour = 12;
    }
    QString s = number(hour, f.leadingZero, locale) + f.separator +
                number(time.minute(), true, locale) + f.separator +
                number(time.second(), true, locale);
    if (f.twelveHour) {
        const QString designator = time.hour() < 12 ? locale.amText() : locale.pmText();
        s = f.designatorFirst ? designator + u' ' + s : s + u' ' + designator;
    }
    return s;
}

QString defaultDateTimeString(const QDateTime &moment, const QLocale &locale) {
    QString s = shortDateString(moment.date(), locale);
    // Midnight is judged to the second the row shows: a clock read some
    // milliseconds into 00:00:00 still gives the date alone.
    const QTime t = moment.time();
    if (t.hour() != 0 || t.minute() != 0 || t.second() != 0)
        s += u' ' + longTimeString(t, locale);
    return s;
}

bool expandLineMacros(QString &line, const QDateTime &now, const QLocale &locale) {
    const bool beep = line.contains(QLatin1String("$b"));
    // QString::replace finds every match in the text as it was before the
    // pass, so nothing inserted or joined is matched again.
    if (line.contains(QLatin1String("$d")))
        line.replace(QLatin1String("$d"), shortDateString(now.date(), locale));
    if (line.contains(QLatin1String("$t")))
        line.replace(QLatin1String("$t"), longTimeString(now.time(), locale));
    if (beep)
        line.remove(QLatin1String("$b"));
    return beep;
}

} // namespace tavrin
