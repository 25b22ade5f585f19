// The monitors a full-screen run covers, in device pixels: the one the text
// is drawn on and the others, which are only covered in the background
// colour. Found by the display's front end (x11/), handed to the saver
// window through its host.
#pragma once

#include "Geometry.h"

#include <vector>

namespace tavrin {

struct ScreenLayout {
    Rect primary;
    std::vector<Rect> others;
};

} // namespace tavrin
