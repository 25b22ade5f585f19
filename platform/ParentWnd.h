// `ParentWnd`: the window the preview is drawn in (an X11 window id on Linux),
// 0 when there is none. The entry sets it once, before any window exists; the
// saver window reads it when it is created.
#pragma once

#include <cstdint>

namespace tavrin {

extern std::int32_t ParentWnd;

} // namespace tavrin
