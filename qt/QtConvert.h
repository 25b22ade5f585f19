// Conversions between the core's plain types and Qt's, for the code that
// stands between the two: the Qt implementations of the core's seams, the
// settings dialog and the X11 window.
#pragma once

#include "Geometry.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringView>

#include <filesystem>
#include <string>
#include <string_view>

namespace tavrin {

inline QString toQString(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar *>(text.data()),
                   static_cast<qsizetype>(text.size()));
}
inline QStringView toQStringView(std::u16string_view text) {
    return QStringView(text.data(), static_cast<qsizetype>(text.size()));
}
inline std::u16string toU16(QStringView text) {
    return std::u16string(reinterpret_cast<const char16_t *>(text.utf16()),
                          static_cast<std::size_t>(text.size()));
}

// Paths: Qt's names in UTF-16, the file system's in the bytes of the locale
// (UTF-8 here).
QString toQString(const std::filesystem::path &path);
std::filesystem::path toPath(const QString &path);

inline QSize toQSize(Size s) {
    return QSize(s.width, s.height);
}
inline Size toSize(QSize s) {
    return Size{s.width(), s.height()};
}
inline QRect toQRect(const Rect &r) {
    return QRect(r.x, r.y, r.width, r.height);
}
inline Rect toRect(const QRect &r) {
    return Rect{r.x(), r.y(), r.width(), r.height()};
}

} // namespace tavrin
