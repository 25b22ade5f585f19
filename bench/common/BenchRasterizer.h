// The text rasterizer the benchmarks' bitmaps draw with: the fontconfig and
// fcft one the saver uses.
#pragma once

#include "FcftTextRasterizer.h"

namespace tavrin::bench {

inline TextRasterizer &rasterizer() {
    static FcftTextRasterizer rasterizer;
    return rasterizer;
}

} // namespace tavrin::bench
