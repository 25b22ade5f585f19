// Notices queued to Qt's application object.
#include "QtUiThread.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <utility>

namespace tavrin {

void QtUiThread::post(std::function<void()> notice) {
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || !notice)
        return;
    QMetaObject::invokeMethod(app, std::move(notice), Qt::QueuedConnection);
}

} // namespace tavrin
