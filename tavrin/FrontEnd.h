// Which front end a saver run uses: the native Wayland one when the
// compositor offers layer surfaces, else X11 (on Xwayland in a Wayland
// session) when an X display answers. TAVRIN_FRONTEND=wayland or x11
// forces one. And which of Qt's platforms the settings dialog opens on: X11
// when an X display answers, else the Wayland compositor; QT_QPA_PLATFORM,
// when the user sets it, decides instead.
#pragma once

#include <string>

namespace tavrin {

enum class FrontEnd {
    Wayland,
    X11,
    None, // neither can run: the reason says why
};

// What the entry found out before choosing.
struct FrontEndFacts {
    std::string forced;          // $TAVRIN_FRONTEND; empty: choose
    bool waylandSession = false; // WAYLAND_DISPLAY or WAYLAND_SOCKET is set
    bool waylandAnswers = false; // a compositor answered there
    bool layerShell = false;     // and offers the layer-shell protocol
    std::string waylandProblem;  // why it did not answer, when it did not
    bool xReachable = false;     // the X display named by DISPLAY answers
    std::string display;         // $DISPLAY
};

struct FrontEndChoice {
    FrontEnd frontEnd = FrontEnd::None;
    // For None: one line for standard error, "tavrin: ..." without the
    // newline.
    std::string reason;
};

FrontEndChoice ChooseFrontEnd(const FrontEndFacts &facts);

// The value of TAVRIN_FRONTEND as it is compared: without blanks at either
// end, ASCII letters in lower case ("wayland", "x11" or anything else).
std::string FrontEndWord(const std::string &forced);

// What the entry found out before starting Qt for the settings dialog.
struct DialogPlatformFacts {
    std::string requested;       // $QT_QPA_PLATFORM; empty: choose
    bool xReachable = false;     // the X display named by DISPLAY answers
    std::string display;         // $DISPLAY
    bool waylandNamed = false;   // WAYLAND_DISPLAY is set, or the default socket exists
    bool waylandAnswers = false; // a compositor answered there
    std::string waylandProblem;  // why it did not answer, when it did not
    bool waylandPlugin = false;  // Qt's Wayland platform plugin is installed
};

struct DialogPlatformChoice {
    // The QT_QPA_PLATFORM Qt starts on: "xcb", "wayland" or the user's own;
    // empty when none can start, and then `reason` is one line for
    // standard error, "tavrin: ..." without the newline.
    std::string platform;
    std::string reason;
};

// Without a request: X11 when its display answers, else Wayland. A request
// is kept when one of its platforms (Qt takes a list, "wayland;xcb") can
// start: an X11 or Wayland one needs its display, any other is Qt's
// business.
DialogPlatformChoice ChooseDialogPlatform(const DialogPlatformFacts &facts);

} // namespace tavrin
