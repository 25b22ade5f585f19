// The saver window's last copy.
#include "WindowCopy.h"
#include "QtConvert.h"

#include <QRegion>

namespace tavrin {

// Keeps a private RGB32 image of the last picture: take() fills it row by row and returns the area
// to repaint, and paint() draws it and fills what it leaves bare. The image is reallocated when
// its size changes, but the ratio is set on each call because it can change alone. The returned
// area is rounded outward: 1001 pixels at ratio 2 give 501 units.
QRect WindowCopy::take(const PictureView &source, int width, int height, qreal ratio) {
    const QRect area = QRect(0, 0, width, height) & toQRect(source.rect());
    if (copy_.size() != area.size() || copy_.format() != QImage::Format_RGB32)
        copy_ = QImage(area.size(), QImage::Format_RGB32);
    copy_.setDevicePixelRatio(ratio);
    for (int y = 0; y < area.height(); ++y)
        source.readRow(y, 0, area.width(), reinterpret_cast<quint32 *>(copy_.scanLine(y)));
    return QRectF(QPointF(0, 0), QSizeF(area.size()) / ratio).toAlignedRect();
}

void WindowCopy::paint(QPainter &painter, const QRect &window, const QColor &background) const {
    QRegion rest(window);
    if (!copy_.isNull()) {
        painter.drawImage(0, 0, copy_);
        rest -= QRect(QPoint(0, 0), copy_.deviceIndependentSize().toSize());
    }
    for (const QRect &r : rest)
        painter.fillRect(r, background);
}

} // namespace tavrin
