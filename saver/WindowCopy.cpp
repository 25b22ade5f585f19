// The saver window's last copy.
#include "WindowCopy.h"

#include <QRegion>

#include <cstring>

namespace tavrin {

QRect WindowCopy::take(const QImage &source, int width, int height, qreal ratio) {
    // Clipped to the source, so a larger request cannot read past its rows.
    const QRect area = QRect(0, 0, width, height) & source.rect();
    if (copy_.size() != area.size() || copy_.format() != source.format())
        copy_ = QImage(area.size(), source.format());
    copy_.setDevicePixelRatio(ratio);
    const qsizetype rowBytes = qsizetype(area.width()) * source.depth() / 8;
    // Row by row, because the two images may pad their lines differently.
    for (int y = 0; y < area.height(); ++y)
        std::memcpy(copy_.scanLine(y), source.constScanLine(y), size_t(rowBytes));
    // In logical units, rounded outward: 1001 device pixels at ratio 2 give 500.5, hence 501.
    return QRectF(QPointF(0, 0), QSizeF(area.size()) / ratio).toAlignedRect();
}

void WindowCopy::paint(QPainter &painter, const QRect &window, const QColor &background) const {
    // Starts as the whole window, so without a copy all of it gets the background.
    QRegion rest(window);
    if (!copy_.isNull()) {
        painter.drawImage(0, 0, copy_);
        rest -= QRect(QPoint(0, 0), copy_.deviceIndependentSize().toSize());
    }
    for (const QRect &r : rest)
        painter.fillRect(r, background);
}

} // namespace tavrin
