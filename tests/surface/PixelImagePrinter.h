// A readable test failure for the core's pixel store: its size, not its
// pixels. GoogleTest finds the printer by argument-dependent lookup.
#pragma once

#include "PixelImage.h"

#include <ostream>

namespace tavrin {

inline void PrintTo(const PixelImage &image, std::ostream *os) {
    *os << "PixelImage " << image.width() << 'x' << image.height();
}

} // namespace tavrin
