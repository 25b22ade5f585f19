// The text rasterizer the benchmarks' bitmaps draw with: the Qt one the
// saver uses.
#pragma once

#include "QtTextRasterizer.h"

namespace tavrin::bench {

inline TextRasterizer &rasterizer() {
    static QtTextRasterizer rasterizer;
    return rasterizer;
}

} // namespace tavrin::bench
