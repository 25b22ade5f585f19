// Path conversions between Qt and the core (see QtConvert.h).
#include "QtConvert.h"

#include <QFile>

namespace tavrin {

QString toQString(const std::filesystem::path &path) {
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

std::filesystem::path toPath(const QString &path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

} // namespace tavrin
