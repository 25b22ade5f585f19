// The line macros "$d", "$t" and "$b" and the locale's date and time formats
// they use, also the clock row's date-time text. Pure functions of a moment
// and a locale, so tests choose both.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTime>

namespace tavrin {

// How the locale writes the long time: hours with or without a leading zero,
// its time separator, and for a 12-hour clock where its AM/PM text goes.
struct LongTimeFormat {
    bool leadingZero = false;
    bool twelveHour = false;
    bool designatorFirst = false;
    QString separator = QStringLiteral(":");
};

// Read from the locale's short time pattern, which names the hour field, the
// separator and the AM/PM field.
LongTimeFormat longTimeFormat(const QLocale &locale);

// The date in the locale's short date format.
QString shortDateString(const QDate &date, const QLocale &locale);
// The time as hours, separator, minutes, separator, seconds, with the AM/PM
// text before or after it (one space between) on a 12-hour locale.
QString longTimeString(const QTime &time, const QLocale &locale);
// The clock row: short date, a space and the long time; the date alone when
// the time of day is exactly midnight.
QString defaultDateTimeString(const QDateTime &moment, const QLocale &locale);

// Replaces every "$d" by the short date, then every "$t" of the result by the
// long time, then removes every "$b". Each pass goes left to right and does
// not rescan what it inserted or joined; matching is case-sensitive. Returns
// true when the line held "$b" before the expansion.
bool expandLineMacros(QString &line, const QDateTime &now, const QLocale &locale);

} // namespace tavrin
