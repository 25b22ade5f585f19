/*
 * Decides from facts already gathered which display a run uses, or words the one line that says
 * why it can use none. A forced choice is weighed first, then native Wayland, then X11. The two
 * helpers are called only once their display has been ruled out.
 */
#include "FrontEnd.h"

namespace tavrin {

namespace {

QString noX(const FrontEndFacts &f) {
    return f.display.isEmpty() ? QStringLiteral("DISPLAY is not set")
                               : QStringLiteral("cannot open the X display %1").arg(f.display);
}

QString noWayland(const FrontEndFacts &f) {
    // The order of these tests matters: the last message is right only for a compositor that is
    // named and answered.
    if (!f.waylandSession)
        return QStringLiteral("WAYLAND_DISPLAY is not set");
    if (!f.waylandAnswers)
        return f.waylandProblem.isEmpty() ? QStringLiteral("the Wayland display does not answer")
                                          : f.waylandProblem;
    return QStringLiteral("the Wayland compositor does not offer the layer-shell protocol "
                          "(zwlr_layer_shell_v1)");
}

} // namespace

FrontEndChoice ChooseFrontEnd(const FrontEndFacts &f) {
    // Blanks and case are forgiven: " X11 " forces X11, and blanks alone force nothing.
    const QString forced = f.forced.trimmed().toLower();
    const bool native = f.waylandAnswers && f.layerShell;
    if (forced == u"wayland") {
        if (native)
            return {FrontEnd::Wayland, {}};
        // A forced front end that cannot run gives None, even when the other one could run.
        return {FrontEnd::None,
                QStringLiteral("tavrin: TAVRIN_FRONTEND=wayland, but %1").arg(noWayland(f))};
    }
    if (forced == u"x11") {
        if (f.xReachable)
            return {FrontEnd::X11, {}};
        return {FrontEnd::None, QStringLiteral("tavrin: TAVRIN_FRONTEND=x11, but %1").arg(noX(f))};
    }
    if (!forced.isEmpty())
        return {FrontEnd::None,
                QStringLiteral("tavrin: TAVRIN_FRONTEND is %1; it can be wayland or x11")
                    .arg(f.forced)};
    if (native)
        return {FrontEnd::Wayland, {}};
    if (f.xReachable)
        return {FrontEnd::X11, {}};
    if (!f.waylandSession)
        return {FrontEnd::None, f.display.isEmpty()
                                    ? QStringLiteral("tavrin: no X display: DISPLAY is not set")
                                    : QStringLiteral("tavrin: %1").arg(noX(f))};
    return {FrontEnd::None,
            QStringLiteral("tavrin: no display to run on: %1, and %2").arg(noWayland(f), noX(f))};
}

} // namespace tavrin
