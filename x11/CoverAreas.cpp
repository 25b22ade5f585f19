// The cover rectangles of the full-screen saver.
#include "CoverAreas.h"

#include <QRegion>

namespace tavrin {

QList<QRect> CoverAreas(const QRect &primary, const QList<QRect> &others) {
    QList<QRect> areas;
    QRegion taken(primary);
    for (const QRect &monitor : others) {
        const QRegion piece = QRegion(monitor) - taken;
        for (const QRect &r : piece)
            areas << r;
        taken += monitor;
    }
    return areas;
}

} // namespace tavrin
