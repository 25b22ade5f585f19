// Where Qt lets the display loss be seen first: Qt's xcb code looks at the
// connection's error state at the start of each batch of X events and,
// finding it broken, warns and calls exit(1) within that same dispatch, so no
// check between two loop iterations can come before it when Qt's event
// reader found the error. The checks when the loop wakes or is about to wait
// see it first when this thread found the error itself (a drawing call that
// failed). Otherwise the warning is the first moment this code runs after the
// loss: the message handler asks the connection, not the text, and leaves.
// The exit handler of the plain part is the last net.
#include "QtDisplayLoss.h"

#include <QAbstractEventDispatcher>
#include <QObject>
#include <QString>
#include <QtGlobal>

#include <cstdio>

namespace tavrin {

namespace {

bool g_handlerInstalled = false;
QtMessageHandler g_previousHandler = nullptr;
QMetaObject::Connection g_aboutToBlock;
QMetaObject::Connection g_awake;

// The toolkit warns about the broken connection and then ends the process:
// whatever it says once the connection is gone, the one line replaces.
void filterMessages(QtMsgType type, const QMessageLogContext &context, const QString &text) {
    CheckDisplayConnection();
    if (g_previousHandler)
        g_previousHandler(type, context, text);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}

void disconnectHooks() {
    QObject::disconnect(g_aboutToBlock);
    QObject::disconnect(g_awake);
}

} // namespace

void ArmQtDisplayLossExit(std::unique_ptr<DisplayConnection> connection) {
    const bool watched = connection != nullptr;
    ArmDisplayLossExit(std::move(connection));
    if (!g_handlerInstalled) {
        g_previousHandler = qInstallMessageHandler(filterMessages);
        g_handlerInstalled = true;
    }
    disconnectHooks();
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    if (watched && dispatcher) {
        g_aboutToBlock = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock,
                                          CheckDisplayConnection);
        g_awake =
            QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, CheckDisplayConnection);
    }
}

void DisarmQtDisplayLossExit() {
    DisarmDisplayLossExit();
    disconnectHooks();
}

} // namespace tavrin
