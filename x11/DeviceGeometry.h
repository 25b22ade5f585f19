// Conversions between Qt's scaled units and the device pixels the engine and
// the X server count. A size in device pixels is what the window is on the
// screen; Qt's size is that divided by the ratio, rounded.
#pragma once

#include <QRect>
#include <QSize>
#include <QtGlobal>

namespace tavrin {

// Qt's size for `device` pixels at `ratio`.
QSize logicalSize(const QSize &device, qreal ratio);
// Qt's geometry for a rectangle of device pixels: the origin is the same in
// both units, only the size is scaled.
QRect logicalRect(const QRect &device, qreal ratio);
// The device pixels of `logical`, a part of a window whose Qt size is
// `windowSize` and device size is `deviceSize`, clipped to the window; a
// part that reaches the window's right or bottom edge reaches its last
// device pixels, which Qt's units may not name at an odd size.
QRect deviceRect(const QRect &logical, const QSize &windowSize, const QSize &deviceSize,
                 qreal ratio);

} // namespace tavrin
