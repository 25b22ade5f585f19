// Which parts of the screen the full-screen saver covers with plain windows
// in the background colour: everything the other monitors show that the
// primary monitor, where the text is drawn, does not. A mirrored monitor
// (the same place as the primary) or a monitor split into virtual monitors
// (the whole one overlapping its parts) then never gets a cover over the
// text.
#pragma once

#include "Geometry.h"

#include <vector>

namespace tavrin {

// The union of `others` minus `primary`, as rectangles that do not overlap
// one another. A monitor that touches neither the primary nor an earlier
// monitor stays one rectangle of its own; the pieces keep the monitors'
// order.
std::vector<Rect> CoverAreas(const Rect &primary, const std::vector<Rect> &others);

} // namespace tavrin
