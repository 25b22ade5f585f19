// The display-loss exit (see DisplayLoss.h).
//
// Where the loss is seen first: Qt's xcb code looks at the connection's error
// state at the start of each batch of X events and, finding it broken, warns
// and calls exit(1) within that same dispatch, so no check between two loop
// iterations can come before it when Qt's event reader found the error. The
// checks when the loop wakes or is about to wait see it first when this
// thread found the error itself (a drawing call that failed). Otherwise the
// warning is the first moment this code runs after the loss: the message
// handler asks the connection, not the text, and leaves. The exit handler is
// the last net: exit() runs the functions registered with atexit() in the
// reverse order of their registration, and the one here is registered after
// the application object's owner, so it runs first and can leave with
// _exit() before any of them.
#include "DisplayLoss.h"

#include <QAbstractEventDispatcher>
#include <QObject>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace tavrin {

namespace {

std::atomic<bool> g_armed{false};
// Set when armed, kept afterwards: a message or the exit handler may still
// look at it from another thread.
std::atomic<DisplayConnection *> g_connection{nullptr};
std::unique_ptr<DisplayConnection> g_owned;
bool g_registered = false;
QtMessageHandler g_previousHandler = nullptr;
QMetaObject::Connection g_aboutToBlock;
QMetaObject::Connection g_awake;

[[noreturn]] void leave(const char *line) {
    // Two threads may see the loss at once: the first one says it and ends
    // the process, the other waits for that.
    static std::atomic<bool> leaving{false};
    if (leaving.exchange(true))
        for (;;)
            pause();
    std::fprintf(stderr, "%s\n", line);
    std::fflush(stderr);
    _exit(DisplayLostExitCode);
}

bool lost() {
    const DisplayConnection *connection = g_connection.load();
    return g_armed.load() && connection && connection->broken();
}

[[noreturn]] void leaveLost() {
    const QByteArray line = "tavrin: lost the connection to the " + g_connection.load()->name();
    leave(line.constData());
}

void checkConnection() {
    if (lost())
        leaveLost();
}

// The toolkit warns about the broken connection and then ends the process:
// whatever it says once the connection is gone, the one line here replaces.
void filterMessages(QtMsgType type, const QMessageLogContext &context, const QString &text) {
    checkConnection();
    if (g_previousHandler)
        g_previousHandler(type, context, text);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}

void leaveOnExit() {
    if (!g_armed.load())
        return;
    checkConnection();
    leave("tavrin: the window system ended the program");
}

} // namespace

void ArmDisplayLossExit(std::unique_ptr<DisplayConnection> connection) {
    if (!g_registered) {
        std::atexit(leaveOnExit);
        g_previousHandler = qInstallMessageHandler(filterMessages);
        g_registered = true;
    }
    DisarmDisplayLossExit();
    // An earlier connection is left alive: another thread may still be
    // asking it.
    (void)g_owned.release();
    g_connection = connection.get();
    g_owned = std::move(connection);
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    if (g_connection.load() && dispatcher) {
        g_aboutToBlock =
            QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, checkConnection);
        g_awake = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, checkConnection);
    }
    g_armed = true;
}

void DisarmDisplayLossExit() {
    g_armed = false;
    QObject::disconnect(g_aboutToBlock);
    QObject::disconnect(g_awake);
}

} // namespace tavrin
