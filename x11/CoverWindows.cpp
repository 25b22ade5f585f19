// The cover windows.
#include "CoverWindows.h"

#include "DeviceGeometry.h"
#include "X11Connection.h"
#include "X11Screens.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>

namespace tavrin {

namespace {

// Puts a frameless window of one colour, with no cursor, over each monitor in a list and passes
// the keys, button presses and pointer moves it gets to one shared CoverInput. The constructor
// builds the windows hidden, with sizes in Qt's units. After show() has created the native
// windows, applyDeviceGeometry() can set their exact device pixels. The CoverInput is held by
// reference, so it must outlive the windows.
class CoverWindow final : public QWidget {
public:
    CoverWindow(const QColor &color, const QString &title, CoverInput &input) : input_(input) {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                       Qt::X11BypassWindowManagerHint);
        setObjectName(QStringLiteral("ScreenSaverCover"));
        setWindowTitle(title);
        QPalette p = palette();
        p.setColor(QPalette::Window, color);
        setPalette(p);
        setAutoFillBackground(true);
        setCursor(Qt::BlankCursor);
        // Without tracking, Qt reports pointer moves only while a button is held down.
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    // Key presses are taken ahead of QWidget::event, which would spend Tab and Backtab on moving
    // the focus.
    bool event(QEvent *e) override {
        if (e->type() == QEvent::KeyPress) {
            input_.coverKeyPressed(static_cast<QKeyEvent *>(e)->key());
            return true;
        }
        return QWidget::event(e);
    }
    void mousePressEvent(QMouseEvent *) override { input_.coverMousePressed(); }
    void mouseMoveEvent(QMouseEvent *e) override { input_.coverPointerMoved(e->globalPosition()); }

private:
    CoverInput &input_;
};

} // namespace

CoverWindows::CoverWindows(const QList<QRect> &monitors, const QColor &color, qreal ratio,
                           const QString &title, CoverInput &input)
    : monitors_(monitors) {
    for (const QRect &monitor : monitors) {
        auto *cover = new CoverWindow(color, title, input);
        cover->setGeometry(logicalRect(monitor, ratio));
        windows_ << cover;
    }
}

CoverWindows::~CoverWindows() {
    qDeleteAll(windows_);
}

void CoverWindows::show() {
    for (QWidget *cover : windows_)
        cover->show();
}

void CoverWindows::hide() {
    for (QWidget *cover : windows_)
        cover->hide();
}

void CoverWindows::applyDeviceGeometry() {
    if (!onX11())
        return;
    // windows_ and monitors_ share their index. The created test comes first because winId() would
    // itself create a native window.
    for (qsizetype i = 0; i < windows_.size(); ++i)
        if (windows_[i]->testAttribute(Qt::WA_WState_Created))
            X11SetGeometry(quint32(windows_[i]->winId()), monitors_[i]);
}

} // namespace tavrin
