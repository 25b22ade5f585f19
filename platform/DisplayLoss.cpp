// The display-loss exit (see DisplayLoss.h). exit() runs the functions
// registered with atexit() in the reverse order of their registration, and
// that is registered after the application object's owner, so it runs first
// and can leave with _exit() before any of them.
#include "DisplayLoss.h"

#include "X11Connection.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <xcb/xcb.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace tavrin {

namespace {

std::atomic<bool> g_armed{false};
std::atomic<bool> g_brokeMessage{false}; // Qt reported the broken connection
bool g_registered = false;
QtMessageHandler g_previousHandler = nullptr;

void filterMessages(QtMsgType type, const QMessageLogContext &context, const QString &text) {
    if (g_armed.load() && text.contains(QLatin1String("X11 connection broke"))) {
        g_brokeMessage = true;
        return; // said once, in our own words, on the way out
    }
    if (g_previousHandler)
        g_previousHandler(type, context, text);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}

void leaveOnExit() {
    if (!g_armed.load())
        return;
    xcb_connection_t *connection = X11Connection();
    const bool lost =
        g_brokeMessage.load() || (connection && xcb_connection_has_error(connection) != 0);
    const QByteArray display = qgetenv("DISPLAY");
    if (lost)
        std::fprintf(stderr, "tavrin: lost the connection to the X display %s\n",
                     display.isEmpty() ? "(unknown)" : display.constData());
    else
        std::fprintf(stderr, "tavrin: the window system ended the program\n");
    std::fflush(stderr);
    _exit(DisplayLostExitCode);
}

} // namespace

void ArmDisplayLossExit() {
    if (!g_registered) {
        std::atexit(leaveOnExit);
        g_previousHandler = qInstallMessageHandler(filterMessages);
        g_registered = true;
    }
    g_armed = true;
}

void DisarmDisplayLossExit() {
    g_armed = false;
}

} // namespace tavrin
