// The saver's runs: the X11 window and the Wayland surfaces, each on the
// program's own event loop, and the ways they end.
//
// Screen-saver hosts end a saver with SIGTERM. The handler only writes a byte
// to a pipe; the event loop reads it and leaves, so the window (or the
// surfaces' saver) is destroyed in order. Its media player is only cut off from the run: closing
// the audio output waits for the audio thread, and the process ends anyway. The handler also arms
// alarm(2): should the loop not get there, SIGALRM's default action ends the process all the same.
// Once the run is cleaned up, the entry ends the process by SIGTERM itself (EndByTerminateSignal),
// which is the end a host that sent it logs as normal.
#include "SaverApp.h"

#include "DisplayLoss.h"
#include "LinuxEventLoop.h"
#include "ScreenSaverForm.h"
#include "StartupWarmUp.h"
#include "SystemSaverHost.h"
#include "TerminationSignal.h"
#include "WaylandSaver.h"
#include "X11Display.h"
#include "X11Embed.h"
#include "X11Host.h"
#include "X11SaverWindow.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace tavrin {

namespace {

constexpr unsigned TerminateDeadlineSeconds = 2;

// A run ended by SIGTERM: the process ends right after the cleanup, and the
// music is left playing to that end rather than closed (the closing waits for
// the synthesizer's current chunk, seconds for a dense song). The music's
// lock is a file lock, which the kernel releases with the process.
SaverRunEnd leaveMusic(TScreenSaverForm &form) {
    form.MPSound().abandon();
    return SaverRunEnd::Terminated;
}

} // namespace

SaverRunEnd RunSaverWindow(std::int32_t parentWnd, X11Display &display, OsServices &os) {
    LinuxEventLoop loop;
    TerminationSignal termination(TerminateDeadlineSeconds);
    termination.quitWhenReceived(loop, 0);
    // Losing the X server ends the process with a line and exit code 1.
    ArmDisplayLossExit(display.lossWatch());
    struct Disarm {
        ~Disarm() { DisarmDisplayLossExit(); }
    } disarm;
    display.attach(loop);
    struct Detach {
        X11Display &display;
        ~Detach() { display.detach(); }
    } detach{display};

    const bool hosted = parentWnd != 0;
    const auto host = std::uint32_t(parentWnd);
    if (hosted && !X11WindowSize(display, host)) {
        std::fprintf(stderr, "tavrin: window %u does not exist\n", unsigned(host));
        return SaverRunEnd::Failed;
    }

    // The preview's host can go away at any time, also while the window is
    // being made: it is watched from before the window exists, and the run
    // ends when it goes, or when the window did not end up inside it.
    TScreenSaverForm *running = nullptr;
    std::unique_ptr<X11DestroyWatch> hostGone;
    if (hosted) {
        hostGone = std::make_unique<X11DestroyWatch>(display, std::vector<std::uint32_t>{host},
                                                     [&running, &loop] {
                                                         if (running) {
                                                             running->Timer2().setEnabled(false);
                                                             running->Timer1().setEnabled(false);
                                                         }
                                                         loop.quit(0);
                                                     });
        if (!X11SelectDestroyNotify(display, host))
            return SaverRunEnd::Ended;
    }

    SystemSaverHost saverHost(os, loop);
    SystemX11WindowHost windowHost(display, os, loop.timerFactory());
    X11WindowOptions options;
    options.parentWnd = parentWnd;
    X11SaverWindow window(display, windowHost, options);
    TScreenSaverForm form(saverHost, window, parentWnd);
    display.dispatchPending();
    if (termination.received())
        return leaveMusic(form);
    if (form.isClosed())
        return SaverRunEnd::Ended;
    if (hosted && (hostGone->fired() || X11ParentOf(display, window.nativeWindow()) != host))
        return SaverRunEnd::Ended; // the host went away: the run ends as it would later
    running = &form;
    form.onEnded = [&loop](bool failed) { loop.quit(failed ? 1 : 0); };

    std::unique_ptr<X11DestroyWatch> windowGone;
    if (hosted)
        windowGone = std::make_unique<X11DestroyWatch>(
            display, std::vector<std::uint32_t>{window.nativeWindow()}, [&form, &loop] {
                form.Timer2().setEnabled(false);
                form.Timer1().setEnabled(false);
                loop.quit(0);
            });

    window.showWindow();
    const int status = loop.run(); // 1: the picture could not be held
    if (termination.received())
        return leaveMusic(form);
    return status == 0 ? SaverRunEnd::Ended : SaverRunEnd::Failed;
}

void EndByTerminateSignal() {
    std::signal(SIGTERM, SIG_DFL);
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    sigprocmask(SIG_UNBLOCK, &term, nullptr);
    std::raise(SIGTERM);
    std::_Exit(128 + SIGTERM); // not reached: the default action ends the process
}

SaverRunEnd RunWaylandSaver(WaylandSaver &wayland, bool behindLock, OsServices &os) {
    // The font configuration loads beside the compositor's answers.
    StartStartupWarmUp();
    LinuxEventLoop loop;
    TerminationSignal termination(TerminateDeadlineSeconds);
    termination.quitWhenReceived(loop, 0);

    auto printLine = [](const std::string &line) { std::fprintf(stderr, "%s\n", line.c_str()); };
    wayland.onWarning = printLine;
    std::string why;
    if (!wayland.start(behindLock ? WaylandSaver::Layer::Background : WaylandSaver::Layer::Overlay,
                       loop, &why)) {
        printLine("tavrin: " + why);
        return SaverRunEnd::Failed;
    }
    // The connection outlives the loop: the loop stops reading it first.
    struct LeaveLoop {
        WaylandSaver &wayland;
        ~LeaveLoop() { wayland.leaveLoop(); }
    } leaveLoop{wayland};

    // The surfaces are the saver's front end: they show its picture and
    // report the input (none behind a lock screen) and their own changes.
    SystemSaverHost saverHost(os, loop);
    TScreenSaverForm form(saverHost, wayland);
    if (termination.received())
        return leaveMusic(form);
    if (form.isClosed())
        return SaverRunEnd::Ended;
    bool failed = false;
    form.onEnded = [&failed, &loop](bool f) {
        failed = f;
        loop.quit(f ? 1 : 0);
    };
    loop.run();
    if (failed)
        return SaverRunEnd::Failed;
    return termination.received() ? leaveMusic(form) : SaverRunEnd::Ended;
}

} // namespace tavrin
