// Any text (UTF-16, lone surrogates included) through the line macros,
// against a plain model: "$d" by the date, then "$t" by the time, then every
// "$b" removed, each pass left to right without rescanning, and the answer
// true when the line held "$b". The first byte picks the locale.
#include "Macros.h"
#include "QtConvert.h"
#include "QtDateTimeFormat.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

QString replaceOnce(QString text, const QString &what, const QString &with) {
    QString out;
    qsizetype at = 0;
    for (qsizetype found; (found = text.indexOf(what, at)) >= 0; at = found + what.size())
        out += text.mid(at, found - at) + with;
    return out + text.mid(at);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    static const tavrin::QtDateTimeFormat formats[] = {
        tavrin::QtDateTimeFormat(QLocale::c()),
        tavrin::QtDateTimeFormat(QLocale(QLocale::Japanese, QLocale::Japan)),
        tavrin::QtDateTimeFormat(QLocale(QLocale::English, QLocale::UnitedStates)),
        tavrin::QtDateTimeFormat(QLocale(QLocale::German, QLocale::Germany))};
    const tavrin::QtDateTimeFormat &format = formats[data[0] % 4];
    const tavrin::LocalDateTime now{2024, 2, 29, 13, 5, 9, 0};
    std::u16string units((size - 1) / 2, u'\0');
    std::memcpy(units.data(), data + 1, units.size() * 2);
    // Unit for unit: fromStdU16String would take a leading U+FFFE as a byte-order mark.
    const QString line = tavrin::toQString(units);

    QString expected =
        replaceOnce(line, QStringLiteral("$d"), tavrin::toQString(format.shortDate(now)));
    expected = replaceOnce(expected, QStringLiteral("$t"), tavrin::toQString(format.longTime(now)));
    expected = replaceOnce(expected, QStringLiteral("$b"), QString());
    const bool hadB = line.contains(QStringLiteral("$b"));

    std::u16string expanded = units;
    if (tavrin::expandLineMacros(expanded, now, format) != hadB ||
        tavrin::toQString(expanded) != expected)
        __builtin_trap();
    return 0;
}
