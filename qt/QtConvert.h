// Conversions between the core's plain types and Qt's, for the code that
// stands between the two: the Qt implementations of the core's seams, the
// settings dialog and the X11 window.
#pragma once

#include "Geometry.h"
#include "PixelImage.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

inline QString toQString(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar *>(text.data()),
                   static_cast<qsizetype>(text.size()));
}
// A string, not a path (which a std::u16string also converts to).
inline QString toQString(const std::u16string &text) {
    return toQString(std::u16string_view(text));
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

// String lists.
inline QStringList toQStringList(const std::vector<std::u16string> &list) {
    QStringList out;
    out.reserve(static_cast<qsizetype>(list.size()));
    for (const std::u16string &s : list)
        out << toQString(s);
    return out;
}
inline std::vector<std::u16string> toU16List(const QStringList &list) {
    std::vector<std::u16string> out;
    out.reserve(static_cast<std::size_t>(list.size()));
    for (const QString &s : list)
        out.push_back(toU16(s));
    return out;
}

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

// A pixel store as a QImage in Format_RGB32 over the same memory, which the
// image keeps alive: no copy. Null for no picture.
QImage toQImage(const PixelImage &image);
// A QImage's pixels as a pixel store over the same memory, which the store
// keeps alive (converted to Format_RGB32 first when it is in another format).
PixelImage toPixelImage(const QImage &image);

} // namespace tavrin
