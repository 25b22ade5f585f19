// Readable test failures for Qt's strings and bytes. GoogleTest finds these
// printers by argument-dependent lookup, so they live in Qt's namespace.
#pragma once

#include <QByteArray>
#include <QRect>
#include <QString>

#include <ostream>

QT_BEGIN_NAMESPACE

inline void PrintTo(const QString &s, std::ostream *os) {
    *os << '"' << s.toStdString() << '"';
}

inline void PrintTo(const QByteArray &b, std::ostream *os) {
    *os << (b.size() > 200 ? b.left(200).toHex(' ') + " ..." : b.toHex(' ')).toStdString();
}

inline void PrintTo(const QRect &r, std::ostream *os) {
    *os << r.width() << 'x' << r.height() << '+' << r.x() << '+' << r.y();
}

QT_END_NAMESPACE
