// The monitors of the X display and the placement of our own windows, both in
// device pixels. Qt reports geometry in its scaled units, which cannot name
// every device pixel once the scale is not 1; the full-screen saver covers
// each monitor exactly, so it asks the X server (RandR) itself.
#pragma once

#include "ScreenLayout.h"

#include <QList>
#include <QRect>
#include <QtGlobal>

namespace tavrin {

struct Monitor {
    QRect rect; // device pixels, in root window coordinates
    bool primary = false;
};

// The active monitors, the primary one first; when RandR names none as
// primary, the first it lists counts as primary. Without RandR monitors the
// whole root window is the one monitor. Empty when not on X11.
QList<Monitor> X11Monitors();

// The monitors the full-screen saver covers: X11Monitors() on X11, Qt's
// screens elsewhere (a screen's origin is the same in both units; only its
// size is scaled), and one 640 x 480 monitor when neither knows any.
ScreenLayout CurrentScreenLayout();

// Moves and sizes X11 window `window` to `rect` (device pixels, relative to
// its parent). Qt learns the new geometry from the server's notice.
void X11SetGeometry(quint32 window, const QRect &rect);

} // namespace tavrin
