// tavrin's entry: wires the run modes to the saver window and the settings
// dialog. A display is opened only by the modes that need one, so the
// password mode works without it. A saver run first chooses its front end: the
// native Wayland one draws on the compositor's layer surfaces through a
// connection of its own, and the X11 one through an xcb connection of its
// own, both on the program's own event loop; the text is drawn by fontconfig
// and fcft. The executable links no toolkit: the settings dialog is a module
// of its own (DialogModule.h), opened only for the dialog mode, which starts
// Qt for it.
#include "DialogModuleLoader.h"
#include "EntryOsServices.h"
#include "ExecutablePath.h"
#include "FrontEnd.h"
#include "OsServices.h"
#include "ParentWnd.h"
#include "RunModes.h"
#include "SaverApp.h"
#include "SaverStartEnvironment.h"
#include "SettingsRecovery.h"
#include "StartupWarmUp.h"
#include "WaylandSaver.h"
#include "X11Display.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

int g_argc = 0;
char **g_argv = nullptr;
bool g_failed = false;     // a mode that needs a window found no display or no window
bool g_terminated = false; // the saver was ended by SIGTERM

// Whether the X server named by DISPLAY accepts a connection, asked once:
// each connection costs the server a client's set-up.
bool xDisplayReachable() {
    static const bool reachable = tavrin::X11DisplayReachable();
    return reachable;
}

// The X11 saver's connection: the pointer test of the entry and the run use it.
std::unique_ptr<tavrin::X11Display> g_x11;

// Connects the X11 saver run to its display once, and from then on reads the
// pointer there. False, with one line on standard error, when it does not
// answer.
bool ensureX11Display() {
    if (g_x11)
        return true;
    std::string why;
    g_x11 = tavrin::X11Display::connect(&why);
    if (!g_x11) {
        std::fprintf(stderr, "tavrin: %s\n", why.c_str());
        return false;
    }
    // The font configuration is loaded beside the window's making: the first
    // line of text waits for it. The environment is set before that thread
    // reads it.
    tavrin::PreventSessionBusAutolaunch();
    tavrin::StartStartupWarmUp();
    tavrin::EntryOsServices::instance().useX11(g_x11.get());
    return true;
}

std::unique_ptr<tavrin::WaylandSaver> g_wayland; // the native front end's connection
std::optional<tavrin::FrontEnd> g_frontEnd;
bool g_lockChild = false; // started by a lock screen with a socket of its own

// The environment variable `name`; empty when unset.
std::string environment(const char *name) {
    const char *value = std::getenv(name);
    return value ? value : "";
}

// Chooses the saver's front end once. False, with one line on standard
// error, when none can run.
bool chooseFrontEnd() {
    if (g_frontEnd)
        return *g_frontEnd != tavrin::FrontEnd::None;
    tavrin::FrontEndFacts facts;
    facts.forced = environment("TAVRIN_FRONTEND");
    g_lockChild = !environment("WAYLAND_SOCKET").empty();
    facts.waylandSession = g_lockChild || !environment("WAYLAND_DISPLAY").empty();
    const std::string forced = tavrin::FrontEndWord(facts.forced);
    if (facts.waylandSession && forced != "x11") {
        std::string problem;
        g_wayland = tavrin::WaylandSaver::connect(&problem);
        facts.waylandProblem = problem;
        facts.waylandAnswers = g_wayland != nullptr;
        facts.layerShell = g_wayland && g_wayland->hasLayerShell();
    }
    facts.display = environment("DISPLAY");
    facts.xReachable = forced != "wayland" && xDisplayReachable();
    const tavrin::FrontEndChoice choice = tavrin::ChooseFrontEnd(facts);
    g_frontEnd = choice.frontEnd;
    if (choice.frontEnd != tavrin::FrontEnd::Wayland)
        g_wayland.reset();
    if (choice.frontEnd == tavrin::FrontEnd::None) {
        std::fprintf(stderr, "%s\n", choice.reason.c_str());
        return false;
    }
    return true;
}

// Records how a saver run ended for the exit at the end of main.
void noteRunEnd(tavrin::SaverRunEnd end) {
    switch (end) {
    case tavrin::SaverRunEnd::Ended:
        break;
    case tavrin::SaverRunEnd::Failed:
        g_failed = true;
        break;
    case tavrin::SaverRunEnd::Terminated:
        g_terminated = true;
        break;
    }
}

} // namespace

int main(int argc, char **argv) {
    // A file-size limit makes a write fail with an error the dialog reports,
    // like a full disk, instead of ending the process with SIGXFSZ.
    std::signal(SIGXFSZ, SIG_IGN);

    g_argc = argc;
    g_argv = argv;
    // The program's OS services: the cursor and the bell come from the X
    // server once an X11 run connected to it.
    tavrin::setOsServices(&tavrin::EntryOsServices::instance());

    const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);

    tavrin::ModeRunners runners;
    // Without a display the cursor cannot be read, so the full-screen run
    // does not start; that is a failure, unlike the cursor in the top row.
    runners.beforeCursorRead = [] {
        const bool chosen = tavrin::ParentWnd != 0 || chooseFrontEnd();
        // On Wayland the cursor is not read, which Wayland could not tell
        // anyway; on X11 the run's connection reads it.
        const bool native =
            chosen && tavrin::ParentWnd == 0 && *g_frontEnd == tavrin::FrontEnd::Wayland;
        if (!chosen || (!native && !ensureX11Display()))
            g_failed = true;
    };
    runners.settings = [] {
        if (tavrin::RunDialogModule(tavrin::DialogModulePaths(tavrin::ExecutablePath()), g_argc,
                                    g_argv) != 0)
            g_failed = true;
    };
    runners.background = [] {
        if (!chooseFrontEnd()) {
            g_failed = true;
            return;
        }
        if (*g_frontEnd != tavrin::FrontEnd::Wayland) {
            std::fprintf(stderr, "tavrin: --background draws on a Wayland compositor with the "
                                 "layer-shell protocol; there is none\n");
            g_failed = true;
            return;
        }
        tavrin::RecoverWrittenSettingsFolder();
        noteRunEnd(tavrin::RunWaylandSaver(*g_wayland, true, tavrin::os()));
    };
    runners.saver = [] {
        if (g_failed)
            return;
        // The preview's window is an X11 window: only full screen may be native.
        if (tavrin::ParentWnd == 0) {
            if (!chooseFrontEnd()) {
                g_failed = true;
                return;
            }
            if (*g_frontEnd == tavrin::FrontEnd::Wayland) {
                tavrin::RecoverWrittenSettingsFolder();
                noteRunEnd(tavrin::RunWaylandSaver(*g_wayland, g_lockChild, tavrin::os()));
                return;
            }
        }
        if (!ensureX11Display()) {
            g_failed = true;
            return;
        }
        tavrin::RecoverWrittenSettingsFolder();
        noteRunEnd(tavrin::RunSaverWindow(tavrin::ParentWnd, *g_x11, tavrin::os()));
    };

    const tavrin::RunMode mode = tavrin::RunEntry(args, tavrin::os(), runners);
    g_wayland.reset();
    tavrin::EntryOsServices::instance().useX11(nullptr);
    g_x11.reset();
    if (g_terminated)
        tavrin::EndByTerminateSignal();
    return g_failed ? 1 : tavrin::EntryExitCode(mode);
}
