// The saver's X11 window.
#include "X11SaverWindow.h"

#include "CoverAreas.h"
#include "DeviceGeometry.h"
#include "QtConvert.h"
#include "X11Embed.h"
#include "X11Presenter.h"
#include "X11Screens.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWindow>

#include <cmath>

namespace tavrin {

std::optional<QSize> SystemX11WindowHost::parentSize(qint32 window) {
    return X11WindowSize(quint32(window));
}

ScreenLayout SystemX11WindowHost::screens() {
    return CurrentScreenLayout();
}

X11SaverWindow::X11SaverWindow(X11WindowHost &host, X11WindowOptions options)
    : host_(host), options_(options) {
    setObjectName(QStringLiteral("ScreenSaverForm"));
    setWindowTitle(QStringLiteral("ScreenSaverForm"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);

    CreateParams();
    if (!xcbHosted_ && options_.partialCopies && onX11()) {
        presenter_ = X11Presenter::create(quint32(winId()));
        if (presenter_) {
            // Drawn by the presenter, not through Qt's backing store.
            setAttribute(Qt::WA_PaintOnScreen);
            setAttribute(Qt::WA_NoSystemBackground);
            presenter_->onLost = [this] { update(); };
        }
    }

    ratio_ = host_.devicePixelRatio().value_or(devicePixelRatioF());
    if (!(ratio_ > 0))
        ratio_ = 1.0;
    if (!preview()) {
        screens_ = host_.screens();
        placeAt(toQRect(screens_.primary));
        setCursor(Qt::BlankCursor);
    } else {
        placeAt(QRect(QPoint(0, 0), host_.parentSize(options_.parentWnd).value_or(QSize(0, 0))));
    }
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

X11SaverWindow::~X11SaverWindow() = default;

const QList<QWidget *> &X11SaverWindow::covers() const {
    static const QList<QWidget *> none;
    return covers_ ? covers_->windows() : none;
}

Size X11SaverWindow::deviceSize() const {
    return Size{deviceRect_.width(), deviceRect_.height()};
}

std::uintptr_t X11SaverWindow::windowId() const {
    if (xcbHosted_)
        return hosted_ ? hosted_->id() : 0;
    return std::uintptr_t(winId());
}

void X11SaverWindow::placeAt(const QRect &device) {
    deviceRect_ = device;
    setGeometry(logicalRect(device, ratio_));
    // The resize event of a shown window reads back the size Qt asked for,
    // which its units may round.
    deviceRect_ = device;
    applyDeviceGeometry();
}

void X11SaverWindow::applyDeviceGeometry() {
    if (!onX11())
        return;
    if (hosted_)
        hosted_->resize(deviceRect_.size());
    if (xcbHosted_)
        return; // the widget has no window of its own
    if (testAttribute(Qt::WA_WState_Created))
        X11SetGeometry(quint32(winId()), deviceRect_);
    if (covers_)
        covers_->applyDeviceGeometry();
}

void X11SaverWindow::CreateParams() {
    if (preview()) {
        // Input passes through to the host window, which owns it.
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                       Qt::WindowTransparentForInput);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setEnabled(false);
        setWindowTitle(QStringLiteral("Veltora"));
        if (onX11()) {
            if (!makeHostedWindow()) {
                foreignParent_ = QWindow::fromWinId(WId(quint32(options_.parentWnd)));
                setAttribute(Qt::WA_NativeWindow);
                winId();
                windowHandle()->setParent(foreignParent_);
            }
            hostSize_ = std::make_unique<X11SizeWatch>(
                quint32(options_.parentWnd), [this](const QSize &size) { hostResized(size); });
        }
    } else {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                       Qt::X11BypassWindowManagerHint);
        setFocusPolicy(Qt::StrongFocus);
    }
}

void X11SaverWindow::hostResized(const QSize &size) {
    if (hidden_)
        return;
    placeAt(QRect(QPoint(0, 0), size));
    // A widget that is never shown gets no resize events.
    if (xcbHosted_) {
        if (presenter_)
            presenter_->invalidate();
        reportSize();
    }
}

bool X11SaverWindow::makeHostedWindow() {
    if (!options_.partialCopies)
        return false;
    xcbHosted_ = true;
    // The host's visual first; pixels the presenter cannot write (another
    // class or layout) take the screen's.
    for (const auto visual : {X11HostedWindow::Visual::Host, X11HostedWindow::Visual::Screen}) {
        hosted_ = X11HostedWindow::create(quint32(options_.parentWnd), QSize(1, 1), windowTitle(),
                                          visual);
        if (!hosted_)
            return true; // the host is gone: there is nothing to draw in, and the run ends
        presenter_ = X11Presenter::create(hosted_->id());
        if (presenter_)
            break;
    }
    if (!presenter_) {
        hosted_.reset();
        xcbHosted_ = false;
        return false;
    }
    presenter_->onLost = [this] { paintHosted(QRect(QPoint(0, 0), deviceRect_.size())); };
    hosted_->onExposed = [this](const QRect &area) { paintHosted(area); };
    return true;
}

void X11SaverWindow::paintHosted(const QRect &area) {
    if (presenter_ && hasBackground_ && !hidden_)
        presenter_->paint(picture_, area, background_ & 0xffffffu);
}

quint32 X11SaverWindow::nativeWindow() {
    return quint32(windowId());
}

void X11SaverWindow::showWindow() {
    if (!xcbHosted_) {
        show();
        return;
    }
    if (hosted_ && !hidden_)
        hosted_->map();
}

void X11SaverWindow::setBackground(std::uint32_t rgb) {
    background_ = 0xff000000u | (rgb & 0xffffffu);
    hasBackground_ = true;
    if (!preview() && !hidden_) {
        const bool shown = isVisible();
        makeCovers(screens_);
        if (shown)
            showCovers();
        if (!screenWatch_)
            screenWatch_ = std::make_unique<ScreenChangeWatch>([this] { screensChanged(); });
    }
    update();
}

void X11SaverWindow::makeCovers(const ScreenLayout &screens) {
    CoverInput &coverInput = *this;
    QList<QRect> others;
    for (const Rect &r : screens.others)
        others << toQRect(r);
    covers_ = std::make_unique<CoverWindows>(CoverAreas(toQRect(screens.primary), others),
                                             background(), ratio_, windowTitle(), coverInput);
}

void X11SaverWindow::showCovers() {
    covers_->show();
    // Mapped after this window, the covers must not end up above it.
    if (onX11())
        for (QWidget *cover : covers_->windows())
            X11StackBelow(quint32(cover->winId()), quint32(winId()));
}

void X11SaverWindow::screensChanged() {
    if (preview() || hidden_ || !covers_)
        return;
    const ScreenLayout screens = host_.screens();
    if (screens.primary == screens_.primary && screens.others == screens_.others)
        return;
    screens_ = screens;
    makeCovers(screens);
    if (isVisible())
        showCovers();
    placeAt(toQRect(screens.primary));
    // Qt's size may be the same in its units while the device size is not,
    // and then no resize event comes.
    if (presenter_)
        presenter_->invalidate();
    reportSize();
    if (isVisible()) {
        raise();
        // Qt sets its own idea of the geometry while it shows the covers.
        QTimer::singleShot(0, this, [this] { applyDeviceGeometry(); });
    }
}

void X11SaverWindow::reportSize() {
    if (events_)
        events_->resized(deviceSize());
}

void X11SaverWindow::present(const PictureView &picture, int width, int height,
                             const BitmapDamage &damage) {
    if (hidden_)
        return;
    picture_ = picture;
    if (presenter_) {
        presenter_->present(picture, width, height, damage);
        return;
    }
    const QRect changed = lastCopy_.take(picture, width, height, ratio_);
    if (isVisible())
        repaint(changed);
}

void X11SaverWindow::hide() {
    if (hidden_)
        return;
    hidden_ = true;
    picture_ = PictureView();
    grab_.stop();
    releaseKeyboard();
    releaseMouse();
    QWidget::hide();
    if (covers_)
        covers_->hide();
}

void X11SaverWindow::keyPressed(int key) {
    if (events_ && !hidden_)
        events_->keyPressed(key);
}

void X11SaverWindow::buttonPressed() {
    if (events_ && !hidden_)
        events_->buttonPressed();
}

bool X11SaverWindow::event(QEvent *e) {
    if (e->type() == QEvent::KeyPress) {
        keyPressed(static_cast<QKeyEvent *>(e)->key());
        return true;
    }
    return QWidget::event(e);
}

QPaintEngine *X11SaverWindow::paintEngine() const {
    return presenter_ ? nullptr : QWidget::paintEngine();
}

void X11SaverWindow::paintEvent(QPaintEvent *e) {
    // Where nothing was shown yet (all of it before the first tick) the
    // window shows the background colour.
    if (presenter_) {
        // The picture as it is now: between two ticks, what was shown last.
        for (const QRect &r : e->region())
            presenter_->paint(picture_, deviceRect(r, size(), deviceRect_.size(), ratio_),
                              background_ & 0xffffffu);
        return;
    }
    QPainter p(this);
    lastCopy_.paint(p, rect(), background());
}

void X11SaverWindow::showEvent(QShowEvent *e) {
    QWidget::showEvent(e);
    if (e->spontaneous())
        return;
    // Qt sets its own idea of the geometry while it shows the window.
    QTimer::singleShot(0, this, [this] { applyDeviceGeometry(); });
    if (preview() || hidden_)
        return;
    if (covers_)
        showCovers();
    // The system reports the pointer's place when a window appears under it;
    // that first position is the mouse reference.
    CursorPoint pt;
    if (events_ && host_.os().getCursorPos(pt)) {
        if (onX11())
            events_->pointerMoved(Point{pt.x, pt.y});
        else
            pointerMoved(QPointF(pt.x, pt.y));
    }
    if (options_.grabInput && !hidden_)
        grab_.start();
}

void X11SaverWindow::closeEvent(QCloseEvent *e) {
    // A close asked for from outside (the window system) takes the saver's
    // road, which may refuse it.
    if (!hidden_ && events_)
        events_->closed();
    if (hidden_ || !events_)
        e->accept();
    else
        e->ignore();
}

void X11SaverWindow::resizeEvent(QResizeEvent *e) {
    QWidget::resizeEvent(e);
    // The device size: the X server's, or Qt's size scaled when it is not
    // the one the window was placed at.
    std::optional<QSize> device;
    if (onX11() && testAttribute(Qt::WA_WState_Created))
        device = X11WindowSize(quint32(winId()));
    if (!device && size() != logicalSize(deviceRect_.size(), ratio_))
        device = QSize(int(std::lround(width() * ratio_)), int(std::lround(height() * ratio_)));
    if (device)
        deviceRect_.setSize(*device);
    if (presenter_)
        presenter_->invalidate();
    reportSize();
}

void X11SaverWindow::mousePressEvent(QMouseEvent *) {
    buttonPressed();
}

void X11SaverWindow::mouseMoveEvent(QMouseEvent *e) {
    pointerMoved(e->globalPosition());
}

void X11SaverWindow::pointerMoved(const QPointF &global) {
    if (!events_ || hidden_)
        return;
    // On X11 the server's pointer position counts device pixels exactly;
    // Qt's global position is in its scaled units, from the screen's origin.
    CursorPoint pt;
    if (onX11() && host_.os().getCursorPos(pt)) {
        events_->pointerMoved(Point{pt.x, pt.y});
        return;
    }
    const QPointF device = global * ratio_;
    events_->pointerMoved(Point{int(std::lround(device.x())), int(std::lround(device.y()))});
}

} // namespace tavrin
