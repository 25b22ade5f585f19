// The user's date and time formats as Qt's locale gives them: the short
// date as QLocale writes it, and the long time built from the hour field,
// the separator and the AM/PM field of the locale's short time pattern.
#pragma once

#include "DateTimeFormat.h"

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

class QtDateTimeFormat final : public DateTimeFormat {
public:
    explicit QtDateTimeFormat(const QLocale &locale = QLocale::system());

    std::u16string shortDate(const LocalDateTime &moment) const override;
    std::u16string longTime(const LocalDateTime &moment) const override;

private:
    QLocale locale_;
    LongTimeFormat longTime_;
};

inline QDate toQDate(const LocalDateTime &m) {
    return QDate(m.year, m.month, m.day);
}
inline QTime toQTime(const LocalDateTime &m) {
    return QTime(m.hour, m.minute, m.second, m.ms);
}
inline LocalDateTime toLocalDateTime(const QDateTime &moment) {
    const QDate d = moment.date();
    const QTime t = moment.time();
    return LocalDateTime{d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec()};
}

} // namespace tavrin
