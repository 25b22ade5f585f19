// tavrin's entry: wires the run modes to the saver window and the settings
// dialog. Qt is started only by the modes that need it, so the password mode
// works without a display. A saver run first chooses its front end: the
// native Wayland one draws on the compositor's layer surfaces through a
// connection of its own, on the program's own event loop, without the
// program's QApplication; the X11 one is Qt's xcb platform. The settings dialog is a module of its
// own (DialogModule.h), opened only for the dialog mode, which starts Qt for it.
#include "DialogModuleLoader.h"
#include "DisplayLoss.h"
#include "ExecutablePath.h"
#include "FrontEnd.h"
#include "OsServices.h"
#include "ParentWnd.h"
#include "QtDisplayLoss.h"
#include "QtOsServices.h"
#include "RunModes.h"
#include "SaverApp.h"
#include "SaverStartEnvironment.h"
#include "SettingsRecovery.h"
#include "StartupWarmUp.h"
#include "WaylandSaver.h"
#include "X11Connection.h"

#include <QApplication>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace {

int g_argc = 0;
char **g_argv = nullptr;
std::unique_ptr<QApplication> g_app;
QString g_title;           // the application title the mode asked for; empty: Qt's default
bool g_failed = false;     // a mode that needs a window found no display or no window
bool g_terminated = false; // the saver was ended by SIGTERM

// Whether the X server named by DISPLAY accepts a connection, asked once:
// the front end's choice and the start of Qt both need the answer, and each
// connection costs the server a client's set-up.
bool xDisplayReachable() {
    static const bool reachable = tavrin::X11DisplayReachable();
    return reachable;
}

// Starts Qt for a saver run, without what a saver never uses (GLib's event
// loop, an input method, a session bus started for it). Qt ends the process
// with an abort when it cannot reach its display, so that is asked first;
// without one this says so and returns false.
bool ensureApplication() {
    if (g_app)
        return true;
    const QByteArray requested = qgetenv("QT_QPA_PLATFORM");
    const bool x11 = requested.isEmpty() || requested.startsWith("xcb");
    if (x11 && !xDisplayReachable()) {
        const char *display = std::getenv("DISPLAY");
        if (display && *display)
            std::fprintf(stderr, "tavrin: cannot open the X display %s\n", display);
        else
            std::fprintf(stderr, "tavrin: no X display: DISPLAY is not set\n");
        return false;
    }
    // The font configuration and the xcb platform's libraries are loaded
    // beside Qt's start: the first line of text waits for them.
    tavrin::StartStartupWarmUp(x11);
    // Qt reads the start environment while the application is made, and it
    // is put back then; the bus address stays for the run, since Qt asks for
    // the bus when the first window is shown.
    std::optional<tavrin::SaverStartEnvironment> saverEnvironment(std::in_place);
    tavrin::PreventSessionBusAutolaunch();
    g_app = std::make_unique<QApplication>(g_argc, g_argv);
    saverEnvironment.reset();
    // Losing the X server later ends the process with a line and exit code 1.
    tavrin::ArmQtDisplayLossExit(tavrin::X11DisplayConnection());
    return true;
}

std::unique_ptr<tavrin::WaylandSaver> g_wayland; // the native front end's connection
std::optional<tavrin::FrontEnd> g_frontEnd;
bool g_lockChild = false; // started by a lock screen with a socket of its own

// Chooses the saver's front end once. False, with one line on standard
// error, when none can run.
bool chooseFrontEnd() {
    if (g_frontEnd)
        return *g_frontEnd != tavrin::FrontEnd::None;
    tavrin::FrontEndFacts facts;
    facts.forced = qEnvironmentVariable("TAVRIN_FRONTEND");
    g_lockChild = !qEnvironmentVariableIsEmpty("WAYLAND_SOCKET");
    facts.waylandSession = g_lockChild || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    const QString forced = facts.forced.trimmed().toLower();
    if (facts.waylandSession && forced != u"x11") {
        std::string problem;
        g_wayland = tavrin::WaylandSaver::connect(&problem);
        facts.waylandProblem = QString::fromLocal8Bit(problem.c_str());
        facts.waylandAnswers = g_wayland != nullptr;
        facts.layerShell = g_wayland && g_wayland->hasLayerShell();
    }
    facts.display = qEnvironmentVariable("DISPLAY");
    facts.xReachable = forced != u"wayland" && xDisplayReachable();
    const tavrin::FrontEndChoice choice = tavrin::ChooseFrontEnd(facts);
    g_frontEnd = choice.frontEnd;
    if (choice.frontEnd != tavrin::FrontEnd::Wayland)
        g_wayland.reset();
    switch (choice.frontEnd) {
    case tavrin::FrontEnd::None:
        std::fprintf(stderr, "%s\n", choice.reason.toLocal8Bit().constData());
        return false;
    case tavrin::FrontEnd::Wayland:
        break; // the run starts no Qt platform of the program's
    case tavrin::FrontEnd::X11: {
        // Qt's own Wayland plugin would make an ordinary window of the saver.
        const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
        if (platform.isEmpty() || platform.startsWith("wayland"))
            qputenv("QT_QPA_PLATFORM", "xcb");
        break;
    }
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
    // The program's OS services: the cursor, the bell and the desktop's
    // handler come from Qt once it runs.
    tavrin::setOsServices(&tavrin::QtOsServices::instance());

    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);

    tavrin::ModeRunners runners;
    // Without a display the cursor cannot be read, so the full-screen run
    // does not start; that is a failure, unlike the cursor in the top row.
    runners.beforeCursorRead = [] {
        const bool chosen = tavrin::ParentWnd != 0 || chooseFrontEnd();
        // The Wayland front end asks Qt nothing: without an application the
        // cursor is not read, which Wayland could not tell anyway.
        const bool native =
            chosen && tavrin::ParentWnd == 0 && *g_frontEnd == tavrin::FrontEnd::Wayland;
        if (!chosen || (!native && !ensureApplication()))
            g_failed = true;
    };
    runners.settings = [] {
        if (tavrin::RunDialogModule(tavrin::DialogModulePaths(tavrin::ExecutablePath()), g_argc,
                                    g_argv) != 0)
            g_failed = true;
    };
    runners.setTitle = [](const QString &title) { g_title = title; };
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
        if (!ensureApplication()) {
            g_failed = true;
            return;
        }
        if (!g_title.isEmpty())
            QGuiApplication::setApplicationDisplayName(g_title);
        tavrin::RecoverWrittenSettingsFolder();
        noteRunEnd(tavrin::RunSaverWindow(tavrin::ParentWnd, tavrin::os()));
    };

    const tavrin::RunMode mode = tavrin::RunEntry(args, tavrin::os(), runners);
    tavrin::DisarmQtDisplayLossExit();
    g_wayland.reset();
    g_app.reset();
    if (g_terminated)
        tavrin::EndByTerminateSignal();
    return g_failed ? 1 : tavrin::EntryExitCode(mode);
}
