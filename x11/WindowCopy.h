// The saver window's own copy of what the engine copied to it last, for
// windows that Qt's backing store draws (no X11 presenter): the engine goes on
// drawing into its bitmap (a step-mode scroll) before the next copy, and an
// expose in between must show what was copied last.
#pragma once

#include "PictureView.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>

namespace tavrin {

class WindowCopy {
public:
    // Keeps the top-left width x height pixels of `source` (device pixels,
    // shown at `ratio`); returns the part of the window (Qt's units) to
    // repaint.
    QRect take(const PictureView &source, int width, int height, qreal ratio);
    // Paints `window` (Qt's units): the copy, and the background colour where
    // nothing was copied yet.
    void paint(QPainter &painter, const QRect &window, const QColor &background) const;

private:
    QImage copy_;
};

} // namespace tavrin
