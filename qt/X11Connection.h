// The one place that finds the Qt application's connection to the X server
// (the settings dialog's): its pointer, its bell and its display-loss watch
// go through it, so that only one piece of code knows how Qt hands out its
// xcb connection.
#pragma once

#include <cstdlib>
#include <memory>

struct xcb_connection_t;

namespace tavrin {

class DisplayConnection;

// Qt's own xcb connection; nullptr when there is no GUI application or it
// does not run on X11 (Qt's offscreen platform, Wayland).
xcb_connection_t *X11Connection();

// True when the application runs on an X server (the xcb platform).
bool onX11();

// An xcb reply or error, which the caller owns and frees with free().
struct XcbFree {
    void operator()(void *p) const { std::free(p); }
};
template <typename T> using XcbReply = std::unique_ptr<T, XcbFree>;

// The application's X connection for the display-loss exit: broken once
// xcb reports an error on it, named "X display" and $DISPLAY. nullptr when
// the application does not run on X11.
std::unique_ptr<DisplayConnection> X11DisplayConnection();

} // namespace tavrin
