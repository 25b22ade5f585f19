// The saver's run: the main window, the event loop and the ways it ends.
//
// Screen-saver hosts end a saver with SIGTERM. The handler only writes a byte
// to a pipe; the event loop reads it and leaves, so the window and its media
// player are destroyed in order and the audio device is closed properly. The
// handler also arms alarm(2): should the loop not get there, SIGALRM's
// default action ends the process all the same.
#include "SaverApp.h"

#include "Fonts.h"
#include "SaverHost.h"
#include "ScreenSaverForm.h"
#include "X11Embed.h"

#include <QApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace tavrin {

namespace {

constexpr unsigned TerminateDeadlineSeconds = 2;

int g_termPipe[2] = {-1, -1};
bool g_terminated = false; // set on the UI thread once the byte was read

extern "C" void onTerminate(int) {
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
        sa.sa_handler = onTerminate;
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

} // namespace

bool RunSaverWindow(qint32 parentWnd, OsServices &os) {
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app)
        return false;
    QApplication::setQuitOnLastWindowClosed(false);
    InstallFontSubstitutions();
    TerminationWatch termination;

    if (parentWnd != 0) {
        if (onX11() && !X11WindowSize(quint32(parentWnd))) {
            std::fprintf(stderr, "tavrin: window %u does not exist\n",
                         unsigned(quint32(parentWnd)));
            return false;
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
            return true;
    }

    SystemSaverHost saverHost(os);
    SaverOptions options;
    options.parentWnd = parentWnd;
    TScreenSaverForm form(saverHost, options);
    if (form.isClosed() || TerminationWatch::pending())
        return true;
    if (hosted && (hostGone->fired() || X11ParentOf(quint32(form.winId())) != host))
        return true; // the host went away: the run ends as it would later
    running = &form;
    QObject::connect(&form, &TScreenSaverForm::closed, app, &QCoreApplication::quit);

    std::unique_ptr<X11DestroyWatch> windowGone;
    if (hosted)
        windowGone =
            std::make_unique<X11DestroyWatch>(QList<quint32>{quint32(form.winId())}, [&form] {
                form.Timer2().setEnabled(false);
                form.Timer1().setEnabled(false);
                QCoreApplication::exit(0);
            });

    form.show();
    QApplication::exec();
    return true;
}

} // namespace tavrin
