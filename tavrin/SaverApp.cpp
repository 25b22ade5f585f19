// The saver's runs: the X11 window on Qt's event loop, the Wayland surfaces
// on the program's own loop, and the ways they end.
//
// Screen-saver hosts end a saver with SIGTERM. The handler only writes a byte
// to a pipe; the event loop reads it and leaves, so the window (or the
// surfaces' saver) is destroyed in order. Its media player is only cut off from the run: closing
// the audio output waits for the audio thread, and the process ends anyway. The handler also arms
// alarm(2): should the loop not get there, SIGALRM's default action ends the process all the same.
// Once the run is cleaned up, the entry ends the process by SIGTERM itself (EndByTerminateSignal),
// which is the end a host that sent it logs as normal.
#include "SaverApp.h"

#include "LinuxEventLoop.h"
#include "QtFonts.h"
#include "ScreenSaverForm.h"
#include "StartupWarmUp.h"
#include "SystemSaverHost.h"
#include "TerminationSignal.h"
#include "WaylandSaver.h"
#include "X11Embed.h"
#include "X11SaverWindow.h"

#include <QApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace tavrin {

namespace {

constexpr unsigned TerminateDeadlineSeconds = 2;

int g_termPipe[2] = {-1, -1};
bool g_terminated = false; // set on the UI thread once the byte was read

extern "C" void onTerminateWatch(int) {
    alarm(TerminateDeadlineSeconds);
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(g_termPipe[1], &byte, 1);
}

// Turns SIGTERM into a quit of the event loop while it lives.
class TerminationWatch {
public:
    TerminationWatch() {
        if (pipe2(g_termPipe, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        notifier_ = std::make_unique<QSocketNotifier>(g_termPipe[0], QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [] {
            char byte;
            while (read(g_termPipe[0], &byte, 1) > 0) {
            }
            g_terminated = true;
            QCoreApplication::exit(0);
        });
        struct sigaction sa {};
        sa.sa_handler = onTerminateWatch;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        sigaction(SIGTERM, &sa, &previous_);
        installed_ = true;
    }
    ~TerminationWatch() {
        if (installed_)
            sigaction(SIGTERM, &previous_, nullptr);
        notifier_.reset();
        for (int &fd : g_termPipe)
            if (fd >= 0) {
                close(fd);
                fd = -1;
            }
    }
    // True when SIGTERM came before the main loop could run (perhaps while
    // an error box of the window's creation had its own loop).
    static bool pending() {
        char byte;
        return g_terminated || (g_termPipe[0] >= 0 && read(g_termPipe[0], &byte, 1) > 0);
    }

private:
    std::unique_ptr<QSocketNotifier> notifier_;
    struct sigaction previous_ {};
    bool installed_ = false;
};

// The program's QApplication made ready for a saver run: it does not quit
// when its last window closes (the saver ends the loop itself), and the
// Japanese face substitutions are in place. Null when the program made no
// QApplication.
QApplication *PrepareSaverApplication() {
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app)
        return nullptr;
    QApplication::setQuitOnLastWindowClosed(false);
    InstallFontSubstitutions();
    return app;
}

// A run ended by SIGTERM: the process ends right after the cleanup, and the
// music is left playing to that end rather than closed (the closing waits for
// the synthesizer's current chunk, seconds for a dense song). The music's
// lock is a file lock, which the kernel releases with the process.
SaverRunEnd leaveMusic(TScreenSaverForm &form) {
    form.MPSound().abandon();
    return SaverRunEnd::Terminated;
}

} // namespace

SaverRunEnd RunSaverWindow(qint32 parentWnd, OsServices &os) {
    if (!PrepareSaverApplication())
        return SaverRunEnd::Failed;
    TerminationWatch termination;

    if (parentWnd != 0) {
        if (onX11() && !X11WindowSize(quint32(parentWnd))) {
            std::fprintf(stderr, "tavrin: window %u does not exist\n",
                         unsigned(quint32(parentWnd)));
            return SaverRunEnd::Failed;
        }
    }

    // The preview's host can go away at any time, also while the window is
    // being made: it is watched from before the window exists, and the run
    // ends when it goes, or when the window did not end up inside it.
    const bool hosted = parentWnd != 0 && onX11();
    const quint32 host = quint32(parentWnd);
    TScreenSaverForm *running = nullptr;
    std::unique_ptr<X11DestroyWatch> hostGone;
    if (hosted) {
        hostGone = std::make_unique<X11DestroyWatch>(QList<quint32>{host}, [&running] {
            if (running) {
                running->Timer2().setEnabled(false);
                running->Timer1().setEnabled(false);
            }
            QCoreApplication::exit(0);
        });
        if (!X11SelectDestroyNotify(host))
            return SaverRunEnd::Ended;
    }

    SystemSaverHost saverHost(os);
    SystemX11WindowHost windowHost(os);
    X11WindowOptions options;
    options.parentWnd = parentWnd;
    X11SaverWindow window(windowHost, options);
    TScreenSaverForm form(saverHost, window, parentWnd);
    if (TerminationWatch::pending())
        return leaveMusic(form);
    if (form.isClosed())
        return SaverRunEnd::Ended;
    if (hosted && (hostGone->fired() || X11ParentOf(window.nativeWindow()) != host))
        return SaverRunEnd::Ended; // the host went away: the run ends as it would later
    running = &form;
    form.onEnded = [](bool failed) { QCoreApplication::exit(failed ? 1 : 0); };

    std::unique_ptr<X11DestroyWatch> windowGone;
    if (hosted)
        windowGone =
            std::make_unique<X11DestroyWatch>(QList<quint32>{window.nativeWindow()}, [&form] {
                form.Timer2().setEnabled(false);
                form.Timer1().setEnabled(false);
                QCoreApplication::exit(0);
            });

    window.showWindow();
    const int status = QApplication::exec(); // 1: the picture could not be held
    if (g_terminated)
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
    StartStartupWarmUp(false);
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
