// Readable test failures for Qt's strings and bytes. GoogleTest finds these
// printers by argument-dependent lookup, so they live in Qt's namespace.
#pragma once

#include <QByteArray>
#include <QString>

#include <ostream>

QT_BEGIN_NAMESPACE

inline void PrintTo(const QString &s, std::ostream *os) {
    *os << '"' << s.toStdString() << '"';
}

inline void PrintTo(const QByteArray &b, std::ostream *os) {
    *os << (b.size() > 200 ? b.left(200).toHex(' ') + " ..." : b.toHex(' ')).toStdString();
}

QT_END_NAMESPACE
