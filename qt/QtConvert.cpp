// Path and image conversions between Qt and the core (see QtConvert.h).
#include "QtConvert.h"

#include <QFile>

#include <memory>

namespace tavrin {

QString toQString(const std::filesystem::path &path) {
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

std::filesystem::path toPath(const QString &path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

QImage toQImage(const PixelImage &image) {
    if (image.isNull())
        return QImage();
    // This heap copy of the handle holds the pixels for the QImage. The cleanup function deletes
    // it when the last QImage sharing the buffer goes, so the caller's own PixelImage may go
    // first.
    auto *keep = new PixelImage(image);
    return QImage(
        reinterpret_cast<uchar *>(keep->pixels()), image.width(), image.height(),
        qsizetype(image.bytesPerLine()), QImage::Format_RGB32,
        [](void *p) { delete static_cast<PixelImage *>(p); }, keep);
}

PixelImage toPixelImage(const QImage &image) {
    if (image.isNull())
        return PixelImage();
    auto keep = std::make_shared<QImage>(image.convertToFormat(QImage::Format_RGB32));
    // bits() gives keep a buffer of its own if the data is still shared, so the pointer and the
    // stride must both come from keep, not from image.
    auto *pixels = reinterpret_cast<std::uint32_t *>(keep->bits());
    const int width = keep->width();
    const int height = keep->height();
    // Counted in pixels, four bytes each: a row of 20 bytes is a stride of 5.
    const std::ptrdiff_t stride = keep->bytesPerLine() / 4;
    return PixelImage(std::move(keep), pixels, width, height, stride);
}

} // namespace tavrin
