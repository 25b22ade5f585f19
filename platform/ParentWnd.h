// `ParentWnd`: the window the preview is drawn in (an X11 window id on Linux),
// 0 when there is none. The entry sets it once, before any window exists; the
// saver window reads it when it is created.
#pragma once

#include <QtGlobal>

namespace tavrin {

extern qint32 ParentWnd;

} // namespace tavrin
