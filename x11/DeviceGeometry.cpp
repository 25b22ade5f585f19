// Device pixel conversions.
#include "DeviceGeometry.h"

#include <QRectF>

#include <cmath>

namespace tavrin {

// Scales sizes and rectangles between device pixels and Qt's units: sizes are rounded to the
// nearest unit on the way to Qt, and rectangles grow outward to whole pixels on the way back.
QSize logicalSize(const QSize &device, qreal ratio) {
    return {int(std::lround(device.width() / ratio)), int(std::lround(device.height() / ratio))};
}

QRect logicalRect(const QRect &device, qreal ratio) {
    return {device.topLeft(), logicalSize(device.size(), ratio)};
}

QRect deviceRect(const QRect &logical, const QSize &windowSize, const QSize &deviceSize,
                 qreal ratio) {
    const QRect device =
        QRectF(QPointF(logical.topLeft()) * ratio, QSizeF(logical.size()) * ratio).toAlignedRect();
    QRect clipped = device & QRect(QPoint(0, 0), deviceSize);
    // A window 1000 device pixels wide at ratio 3 is 333 wide in Qt, which scales back to 999;
    // this adds the last column, 999.
    if (logical.right() >= windowSize.width() - 1)
        clipped.setRight(deviceSize.width() - 1);
    if (logical.bottom() >= windowSize.height() - 1)
        clipped.setBottom(deviceSize.height() - 1);
    return clipped;
}

} // namespace tavrin
