// Which parts of the screen the full-screen saver covers with plain windows
// in the background colour: everything the other monitors show that the
// primary monitor, where the text is drawn, does not. A mirrored monitor
// (the same place as the primary) or a monitor split into virtual monitors
// (the whole one overlapping its parts) then never gets a cover over the
// text.
#pragma once

#include <QList>
#include <QRect>

namespace tavrin {

// The union of `others` minus `primary`, as rectangles that do not overlap
// one another. A monitor that touches neither the primary nor an earlier
// monitor stays one rectangle of its own; the pieces keep the monitors'
// order.
QList<QRect> CoverAreas(const QRect &primary, const QList<QRect> &others);

} // namespace tavrin
