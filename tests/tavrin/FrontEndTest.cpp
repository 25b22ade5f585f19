// The saver's front end from what the entry found: native Wayland when the
// compositor offers layer surfaces, else X11 when its display answers, else
// one line saying why neither can run; TAVRIN_FRONTEND forces one. And the
// settings dialog's Qt platform: X11 when its display answers, else
// Wayland; the user's QT_QPA_PLATFORM is kept when it can start.
#include "FrontEnd.h"

#include <gtest/gtest.h>

#include <string>

namespace tavrin {
namespace {

// One row of the choice table. `reasonHas` is looked up in the reason when `expected` is None; the
// other rows carry an empty string there, and their reason must be empty.
struct Case {
    const char *name;
    FrontEndFacts facts;
    FrontEnd expected;
    const char *reasonHas; // for None: a piece of the line
};

// Builds the facts for a row. A row without the last two arguments has nothing forced and DISPLAY
// at :0. Passing `{}` for `display` gives an empty string instead of that default, which stands
// for DISPLAY unset, while `:7` with `x` false stands for a named server that does not answer.
FrontEndFacts facts(bool session, bool answers, bool layerShell, bool x,
                    const std::string &forced = {}, const std::string &display = ":0") {
    FrontEndFacts f;
    f.forced = forced;
    f.waylandSession = session;
    f.waylandAnswers = answers;
    f.layerShell = layerShell;
    f.xReachable = x;
    f.display = display;
    // A problem text belongs to a session that is named but does not answer. facts(true, false,
    // false, false, {}, {}) sets it, and that row expects its piece `wayland-9` in the reason;
    // without a session it stays empty.
    if (session && !answers)
        f.waylandProblem = "cannot connect to the Wayland display wayland-9";
    return f;
}

// A forced value is final: with x11 forced and no X, or wayland forced on GNOME, the result is
// None although the other front end could run. Case and blanks around the value do not matter, so
// ` X11 ` counts as x11, and a value that is neither, such as mir, gives None rather than the
// usual choice.
TEST(FrontEndTest, ChoosesNativeThenX11ThenSaysWhy) {
    const Case cases[] = {
        {"sway with Xwayland", facts(true, true, true, true), FrontEnd::Wayland, ""},
        {"sway without Xwayland", facts(true, true, true, false, {}, {}), FrontEnd::Wayland, ""},
        {"GNOME: no layer shell, Xwayland", facts(true, true, false, true), FrontEnd::X11, ""},
        {"plain X11 session", facts(false, false, false, true), FrontEnd::X11, ""},
        {"compositor gone, X answers", facts(true, false, false, true), FrontEnd::X11, ""},
        {"no layer shell, no X", facts(true, true, false, false, {}, {}), FrontEnd::None,
         "zwlr_layer_shell_v1"},
        {"compositor gone, no X", facts(true, false, false, false, {}, {}), FrontEnd::None,
         "wayland-9"},
        {"nothing at all", facts(false, false, false, false, {}, {}), FrontEnd::None,
         "DISPLAY is not set"},
        {"X display that does not answer", facts(false, false, false, false, {}, ":7"),
         FrontEnd::None, "cannot open the X display :7"},
        {"forced X11 on sway", facts(true, true, true, true, "x11"), FrontEnd::X11, ""},
        {"forced X11, written loosely", facts(true, true, true, true, " X11 "), FrontEnd::X11, ""},
        {"forced X11 without X", facts(true, true, true, false, "x11", {}), FrontEnd::None,
         "TAVRIN_FRONTEND=x11"},
        {"forced Wayland on GNOME", facts(true, true, false, true, "wayland"), FrontEnd::None,
         "zwlr_layer_shell_v1"},
        {"forced Wayland on X11", facts(false, false, false, true, "wayland"), FrontEnd::None,
         "WAYLAND_DISPLAY is not set"},
        {"unknown value", facts(true, true, true, true, "mir"), FrontEnd::None, "mir"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const FrontEndChoice choice = ChooseFrontEnd(c.facts);
        EXPECT_EQ(choice.frontEnd, c.expected);
        if (c.expected == FrontEnd::None) {
            EXPECT_TRUE(choice.reason.starts_with("tavrin: ")) << choice.reason;
            EXPECT_NE(choice.reason.find(c.reasonHas), std::string::npos) << choice.reason;
            // The reason must not hold a line break, not even at its end.
            EXPECT_EQ(choice.reason.find('\n'), std::string::npos) << "one line";
        } else {
            EXPECT_TRUE(choice.reason.empty());
        }
    }
}

// The dialog's facts: `x` an X display that answers at :0, `wayland` a
// compositor that answers with Qt's plugin installed; `requested` the
// user's QT_QPA_PLATFORM.
DialogPlatformFacts dialogFacts(bool x, bool wayland, const std::string &requested = {}) {
    DialogPlatformFacts f;
    f.requested = requested;
    f.xReachable = x;
    f.display = x ? ":0" : "";
    f.waylandNamed = wayland;
    f.waylandAnswers = wayland;
    // The plugin counts as installed even when `wayland` is false, so a row without a compositor
    // fails for the missing display and not for the plugin.
    f.waylandPlugin = true;
    return f;
}

TEST(FrontEndTest, TheDialogOpensOnX11ElseOnWaylandAndKeepsTheUsersPlatform) {
    // Three situations that dialogFacts cannot express, each made by changing its result: a
    // compositor that answers without Qt's plugin for it, a named compositor that does not answer,
    // and a named X server that does not answer beside a working compositor.
    DialogPlatformFacts noPlugin = dialogFacts(false, true);
    noPlugin.waylandPlugin = false;
    DialogPlatformFacts gone = dialogFacts(false, false);
    gone.waylandNamed = true;
    gone.waylandProblem = "cannot connect to the Wayland display wayland-9";
    DialogPlatformFacts deadX = dialogFacts(false, true);
    deadX.display = ":7";
    // A request that can start comes back as written: `wayland;xcb` stays whole though only xcb
    // can start. One that cannot start is not replaced, so xcb without X gives no platform even
    // where Wayland answers.
    const struct {
        const char *name;
        DialogPlatformFacts facts;
        const char *platform; // empty: none, and the reason has `reasonHas`
        const char *reasonHas;
    } cases[] = {
        {"X11 session", dialogFacts(true, false), "xcb", ""},
        {"Wayland session with Xwayland", dialogFacts(true, true), "xcb", ""},
        {"Wayland without Xwayland", dialogFacts(false, true), "wayland", ""},
        {"Wayland, DISPLAY names a dead server", deadX, "wayland", ""},
        {"asked for Wayland beside X", dialogFacts(true, true, "wayland"), "wayland", ""},
        {"asked for a list, the first cannot start", dialogFacts(true, false, "wayland;xcb"),
         "wayland;xcb", ""},
        {"asked for offscreen without any display", dialogFacts(false, false, "offscreen"),
         "offscreen", ""},
        {"an empty list is no request", dialogFacts(false, true, " ; "), "wayland", ""},
        {"asked for X11 on Wayland without X", dialogFacts(false, true, "xcb"), "",
         "QT_QPA_PLATFORM is xcb, but DISPLAY is not set"},
        {"asked for Wayland on X11", dialogFacts(true, false, "wayland"), "",
         "QT_QPA_PLATFORM is wayland, but WAYLAND_DISPLAY is not set"},
        {"no display at all", dialogFacts(false, false), "",
         "DISPLAY is not set, and WAYLAND_DISPLAY is not set"},
        {"compositor gone, no X", gone, "", "wayland-9, and DISPLAY is not set"},
        {"Wayland without Qt's Wayland plugin", noPlugin, "", "qt6-wayland"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const DialogPlatformChoice choice = ChooseDialogPlatform(c.facts);
        EXPECT_EQ(choice.platform, c.platform);
        // An empty string in the row means that no platform can start; its first character is then
        // the terminating zero.
        if (!*c.platform) {
            EXPECT_TRUE(choice.reason.starts_with("tavrin: ")) << choice.reason;
            EXPECT_NE(choice.reason.find(c.reasonHas), std::string::npos) << choice.reason;
            EXPECT_EQ(choice.reason.find('\n'), std::string::npos) << "one line";
        } else {
            EXPECT_TRUE(choice.reason.empty());
        }
    }
}

} // namespace
} // namespace tavrin
