// Which front end a saver run uses: the native Wayland one when the
// compositor offers layer surfaces, else X11 (on Xwayland in a Wayland
// session) when an X display answers. TAVRIN_FRONTEND=wayland or x11
// forces one. And which of Qt's platforms the settings dialog opens on: X11
// when an X display answers, else the Wayland compositor; QT_QPA_PLATFORM,
// when the user sets it, decides instead.
#pragma once

#include <QString>

namespace tavrin {

enum class FrontEnd {
    Wayland,
    X11,
    None, // neither can run: the reason says why
};

// What the entry found out before choosing.
struct FrontEndFacts {
    QString forced;              // $TAVRIN_FRONTEND; empty: choose
    bool waylandSession = false; // WAYLAND_DISPLAY or WAYLAND_SOCKET is set
    bool waylandAnswers = false; // a compositor answered there
    bool layerShell = false;     // and offers the layer-shell protocol
    QString waylandProblem;      // why it did not answer, when it did not
    bool xReachable = false;     // the X display named by DISPLAY answers
    QString display;             // $DISPLAY
};

struct FrontEndChoice {
    FrontEnd frontEnd = FrontEnd::None;
    // For None: one line for standard error, "tavrin: ..." without the
    // newline.
    QString reason;
};

FrontEndChoice ChooseFrontEnd(const FrontEndFacts &facts);

// What the entry found out before starting Qt for the settings dialog.
struct DialogPlatformFacts {
    QString requested;           // $QT_QPA_PLATFORM; empty: choose
    bool xReachable = false;     // the X display named by DISPLAY answers
    QString display;             // $DISPLAY
    bool waylandNamed = false;   // WAYLAND_DISPLAY is set, or the default socket exists
    bool waylandAnswers = false; // a compositor answered there
    QString waylandProblem;      // why it did not answer, when it did not
    bool waylandPlugin = false;  // Qt's Wayland platform plugin is installed
};

struct DialogPlatformChoice {
    // The QT_QPA_PLATFORM Qt starts on: "xcb", "wayland" or the user's own;
    // empty when none can start, and then `reason` is one line for
    // standard error, "tavrin: ..." without the newline.
    QString platform;
    QString reason;
};

// Without a request: X11 when its display answers, else Wayland. A request
// is kept when one of its platforms (Qt takes a list, "wayland;xcb") can
// start: an X11 or Wayland one needs its display, any other is Qt's
// business.
DialogPlatformChoice ChooseDialogPlatform(const DialogPlatformFacts &facts);

} // namespace tavrin
