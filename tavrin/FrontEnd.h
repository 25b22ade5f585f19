// Which front end a saver run uses: the native Wayland one when the
// compositor offers layer surfaces, else X11 (on Xwayland in a Wayland
// session) when an X display answers. TAVRIN_FRONTEND=wayland or x11
// forces one.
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

} // namespace tavrin
