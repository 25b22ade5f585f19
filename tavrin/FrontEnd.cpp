#include "FrontEnd.h"

#include <QStringList>

namespace tavrin {

namespace {

QString noX(const QString &display) {
    return display.isEmpty() ? QStringLiteral("DISPLAY is not set")
                             : QStringLiteral("cannot open the X display %1").arg(display);
}

QString noWayland(const FrontEndFacts &f) {
    if (!f.waylandSession)
        return QStringLiteral("WAYLAND_DISPLAY is not set");
    if (!f.waylandAnswers)
        return f.waylandProblem.isEmpty() ? QStringLiteral("the Wayland display does not answer")
                                          : f.waylandProblem;
    return QStringLiteral("the Wayland compositor does not offer the layer-shell protocol "
                          "(zwlr_layer_shell_v1)");
}

QString noWaylandForDialog(const DialogPlatformFacts &f) {
    if (!f.waylandNamed)
        return QStringLiteral("WAYLAND_DISPLAY is not set");
    if (!f.waylandAnswers)
        return f.waylandProblem.isEmpty() ? QStringLiteral("the Wayland display does not answer")
                                          : f.waylandProblem;
    return QStringLiteral("Qt's Wayland platform plugin is not installed (Debian: qt6-wayland)");
}

bool waylandReady(const DialogPlatformFacts &f) {
    return f.waylandNamed && f.waylandAnswers && f.waylandPlugin;
}

} // namespace

FrontEndChoice ChooseFrontEnd(const FrontEndFacts &f) {
    const QString forced = f.forced.trimmed().toLower();
    const bool native = f.waylandAnswers && f.layerShell;
    if (forced == u"wayland") {
        if (native)
            return {FrontEnd::Wayland, {}};
        return {FrontEnd::None,
                QStringLiteral("tavrin: TAVRIN_FRONTEND=wayland, but %1").arg(noWayland(f))};
    }
    if (forced == u"x11") {
        if (f.xReachable)
            return {FrontEnd::X11, {}};
        return {FrontEnd::None,
                QStringLiteral("tavrin: TAVRIN_FRONTEND=x11, but %1").arg(noX(f.display))};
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
                                    : QStringLiteral("tavrin: %1").arg(noX(f.display))};
    return {FrontEnd::None, QStringLiteral("tavrin: no display to run on: %1, and %2")
                                .arg(noWayland(f), noX(f.display))};
}

DialogPlatformChoice ChooseDialogPlatform(const DialogPlatformFacts &f) {
    const QString requested = f.requested.trimmed();
    const QStringList names = requested.split(u';', Qt::SkipEmptyParts);
    if (names.isEmpty()) {
        if (f.xReachable)
            return {QStringLiteral("xcb"), {}};
        if (waylandReady(f))
            return {QStringLiteral("wayland"), {}};
        // The display the session names comes first.
        QStringList problems{noX(f.display), noWaylandForDialog(f)};
        if (f.waylandNamed)
            problems.swapItemsAt(0, 1);
        return {{},
                QStringLiteral("tavrin: no display for the settings dialog: %1, and %2")
                    .arg(problems.at(0), problems.at(1))};
    }
    QString firstProblem;
    for (const QString &name : names) {
        QString problem;
        if (name.startsWith(u"xcb") && !f.xReachable)
            problem = noX(f.display);
        else if (name.startsWith(u"wayland") && !waylandReady(f))
            problem = noWaylandForDialog(f);
        else
            return {requested, {}};
        if (firstProblem.isEmpty())
            firstProblem = problem;
    }
    return {{},
            QStringLiteral("tavrin: QT_QPA_PLATFORM is %1, but %2").arg(requested, firstProblem)};
}

} // namespace tavrin
