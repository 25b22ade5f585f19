// The saver's front end and the dialog's platform chosen from what the entry
// found out.
#include "FrontEnd.h"

#include <vector>

namespace tavrin {

namespace {

// `s` without the blanks at either end.
std::string trimmed(const std::string &s) {
    // The range from tab to carriage return also covers newline, vertical tab and form feed;
    // unlike isspace, the test does not depend on the locale.
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    std::size_t first = 0;
    std::size_t last = s.size();
    while (first < last && blank(s[first]))
        ++first;
    // Stopping at `first` matters for a string of blanks only: both indices then equal its size
    // and the result is empty.
    while (last > first && blank(s[last - 1]))
        --last;
    return s.substr(first, last - first);
}

// `s` trimmed, its ASCII letters in lower case: the values compared are
// ASCII words.
std::string looseWord(const std::string &s) {
    std::string word = trimmed(s);
    for (char &c : word)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return word;
}

std::string noX(const std::string &display) {
    return display.empty() ? "DISPLAY is not set" : "cannot open the X display " + display;
}

// The checks follow the order in which the facts depend on each other. The last return does not
// test `layerShell`, so this may be called only once native Wayland has been ruled out.
std::string noWayland(const FrontEndFacts &f) {
    if (!f.waylandSession)
        return "WAYLAND_DISPLAY is not set";
    if (!f.waylandAnswers)
        return f.waylandProblem.empty() ? "the Wayland display does not answer" : f.waylandProblem;
    return "the Wayland compositor does not offer the layer-shell protocol "
           "(zwlr_layer_shell_v1)";
}

// As in noWayland, the last return assumes the caller has found that waylandReady() is false.
std::string noWaylandForDialog(const DialogPlatformFacts &f) {
    if (!f.waylandNamed)
        return "WAYLAND_DISPLAY is not set";
    if (!f.waylandAnswers)
        return f.waylandProblem.empty() ? "the Wayland display does not answer" : f.waylandProblem;
    return "Qt's Wayland platform plugin is not installed (Debian: qt6-wayland)";
}

bool waylandReady(const DialogPlatformFacts &f) {
    return f.waylandNamed && f.waylandAnswers && f.waylandPlugin;
}

// The platform names of a Qt platform list ("wayland;xcb"), the empty ones
// left out.
std::vector<std::string> platformNames(const std::string &list) {
    std::vector<std::string> names;
    std::size_t start = 0;
    // `<=` gives the end of the list one last, possibly empty, pass. "wayland;;xcb" yields pieces
    // at 0 to 7, 8 to 8 (dropped) and 9 to 12, then `start` becomes 13 and the loop ends.
    while (start <= list.size()) {
        std::size_t end = list.find(';', start);
        if (end == std::string::npos)
            end = list.size();
        if (end > start)
            names.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

} // namespace

std::string FrontEndWord(const std::string &forced) {
    return looseWord(forced);
}

FrontEndChoice ChooseFrontEnd(const FrontEndFacts &f) {
    const std::string forced = looseWord(f.forced);
    const bool native = f.waylandAnswers && f.layerShell;
    // A forced front end never falls back to the other one: when it cannot run, the choice is None
    // with the reason.
    if (forced == "wayland") {
        if (native)
            return {FrontEnd::Wayland, {}};
        return {FrontEnd::None, "tavrin: TAVRIN_FRONTEND=wayland, but " + noWayland(f)};
    }
    if (forced == "x11") {
        if (f.xReachable)
            return {FrontEnd::X11, {}};
        return {FrontEnd::None, "tavrin: TAVRIN_FRONTEND=x11, but " + noX(f.display)};
    }
    // The message quotes the value as the user typed it, not the lowered word. A value of blanks
    // only has become empty by now and counts as not forced.
    if (!forced.empty())
        return {FrontEnd::None,
                "tavrin: TAVRIN_FRONTEND is " + f.forced + "; it can be wayland or x11"};
    if (native)
        return {FrontEnd::Wayland, {}};
    if (f.xReachable)
        return {FrontEnd::X11, {}};
    // Outside a Wayland session only the X problem is worth reporting; below, both are named.
    if (!f.waylandSession)
        return {FrontEnd::None, f.display.empty() ? "tavrin: no X display: DISPLAY is not set"
                                                  : "tavrin: " + noX(f.display)};
    return {FrontEnd::None,
            "tavrin: no display to run on: " + noWayland(f) + ", and " + noX(f.display)};
}

DialogPlatformChoice ChooseDialogPlatform(const DialogPlatformFacts &f) {
    const std::string requested = trimmed(f.requested);
    const std::vector<std::string> names = platformNames(requested);
    // A request without a single name, such as ";", is treated like an unset one.
    if (names.empty()) {
        if (f.xReachable)
            return {"xcb", {}};
        if (waylandReady(f))
            return {"wayland", {}};
        // The display the session names comes first.
        std::string problems[] = {noX(f.display), noWaylandForDialog(f)};
        if (f.waylandNamed)
            std::swap(problems[0], problems[1]);
        return {{},
                "tavrin: no display for the settings dialog: " + problems[0] + ", and " +
                    problems[1]};
    }
    std::string firstProblem;
    // One platform that can start is enough, and the whole list is returned for Qt to work
    // through. With "wayland;xcb", no Wayland plugin and a reachable X display, the first name
    // records its problem and the second returns "wayland;xcb". Matching by prefix also catches
    // longer names such as "wayland-egl".
    for (const std::string &name : names) {
        std::string problem;
        if (name.starts_with("xcb") && !f.xReachable)
            problem = noX(f.display);
        else if (name.starts_with("wayland") && !waylandReady(f))
            problem = noWaylandForDialog(f);
        else
            return {requested, {}};
        // The first name is the user's preferred platform, so its problem is the one reported.
        if (firstProblem.empty())
            firstProblem = problem;
    }
    return {{}, "tavrin: QT_QPA_PLATFORM is " + requested + ", but " + firstProblem};
}

} // namespace tavrin
