// The window side of the copy from the offscreen bitmap: the saver window
// implements it, tests implement it with an image.
#pragma once

#include "PictureView.h"

namespace tavrin {

class BlitTarget {
public:
    virtual ~BlitTarget() = default;
    // Copies the top-left width x height pixels of `source` unchanged onto
    // the window at (0, 0). The source may be smaller than that: what lies
    // outside it is left to the window.
    virtual void bitBlt(const PictureView &source, int width, int height) = 0;
};

} // namespace tavrin
