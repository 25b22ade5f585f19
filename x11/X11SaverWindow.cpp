// The saver window.
#include "ScreenSaverForm.h"

#include "Colors.h"
#include "CoverAreas.h"
#include "DeviceGeometry.h"
#include "Fonts.h"
#include "X11Embed.h"
#include "X11Presenter.h"
#include "X11Screens.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWindow>

#include <cmath>
#include <cstdio>

namespace tavrin {

namespace {

constexpr int Timer1DefaultInterval = 500;

} // namespace

TScreenSaverForm::TScreenSaverForm(SaverHost &host, SaverOptions options, QWidget *parent)
    : QWidget(parent), host_(host), options_(std::move(options)), os_(host.os()), beeper_(os_) {
    setObjectName(QStringLiteral("ScreenSaverForm"));
    setWindowTitle(QStringLiteral("ScreenSaverForm"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);

    timer1_ = host_.makeTimer(Timer1DefaultInterval);
    timer1_->setEnabled(false);
    timer2_ = host_.makeTimer(SoundPlaylist::Timer2Interval);
    timer2_->setEnabled(false);
    player_ = host_.makePlayer();
    playlist_ = std::make_unique<SoundPlaylist>(*player_, *timer2_);
    playlist_->onStartError = [this](const QString &message) {
        host_.showError(QStringLiteral("cannot play %1: %2")
                            .arg(playlist_->LBoxSound.value(playlist_->MP_No), message));
    };
    playlist_->mayPlay = [this] { return host_.musicTurn(); };
    timer1_->onTimer = [this] { engine_->Timer1Timer(); };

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
    FormCreate();
}

TScreenSaverForm::~TScreenSaverForm() {
    // The player goes first: destroying it closes its device.
    playlist_.reset();
    player_.reset();
}

const QList<QWidget *> &TScreenSaverForm::covers() const {
    static const QList<QWidget *> none;
    return covers_ ? covers_->windows() : none;
}

void TScreenSaverForm::placeAt(const QRect &device) {
    deviceRect_ = device;
    setGeometry(logicalRect(device, ratio_));
    // The resize event of a shown window reads back the size Qt asked for,
    // which its units may round.
    deviceRect_ = device;
    applyDeviceGeometry();
}

void TScreenSaverForm::applyDeviceGeometry() {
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

bool TScreenSaverForm::preview() const {
    return options_.parentWnd != 0;
}

void TScreenSaverForm::CreateParams() {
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

void TScreenSaverForm::hostResized(const QSize &size) {
    if (closed_)
        return;
    placeAt(QRect(QPoint(0, 0), size));
    // A widget that is never shown gets no resize events.
    if (xcbHosted_ && engine_) {
        if (presenter_)
            presenter_->invalidate();
        engine_->resize(size);
    }
}

bool TScreenSaverForm::makeHostedWindow() {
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

void TScreenSaverForm::paintHosted(const QRect &area) {
    if (presenter_ && engine_)
        presenter_->paint(engine_->picture(), area,
                          quint32(colorFromWin(engine_->background()).rgb()));
}

quint32 TScreenSaverForm::nativeWindow() {
    if (xcbHosted_)
        return hosted_ ? hosted_->id() : 0;
    return quint32(winId());
}

void TScreenSaverForm::showWindow() {
    if (!xcbHosted_) {
        show();
        return;
    }
    if (hosted_ && !closed_)
        hosted_->map();
}

void TScreenSaverForm::buildEngine(const SaverSettings &settings) {
    engine_ = std::make_unique<SaverEngine>(
        settings,
        EngineServices{*timer1_, pump_, clock_, beeper_, this, QLocale::system(),
                       [](int width, int height) {
                           std::fprintf(stderr,
                                        "tavrin: a picture of %d x %d pixels cannot "
                                        "be held in memory\n",
                                        width, height);
                           QCoreApplication::exit(1);
                       }},
        ratio_);
    engine_->resize(deviceRect_.size());
}

void TScreenSaverForm::FormCreate() {
    mouse.clear();
    ratio_ = host_.devicePixelRatio().value_or(devicePixelRatioF());
    if (!(ratio_ > 0))
        ratio_ = 1.0;
    ScreenLayout screens;
    if (!preview()) {
        screens = host_.screens();
        placeAt(screens.primary);
        os_.showCursor(false);
        setCursor(Qt::BlankCursor);
        qint32 id = PlatformNotQueried;
        if (!os_.queryVersion(id)) {
            // Nothing is read: an engine of the defaults, whose timer stays off.
            SaverSettings none;
            none.font = defaultCanvasFont();
            buildEngine(none);
            Close();
            return;
        }
        PlatformId = id;
        if (PlatformId == PlatformWin9x)
            os_.setScreenSaverRunning(true);
    } else {
        placeAt(QRect(QPoint(0, 0), host_.parentSize(options_.parentWnd).value_or(QSize(0, 0))));
    }
    setAttribute(Qt::WA_InputMethodEnabled, false);

    SaverSettings s = ReadSaverSettings(host_.settingsPaths(), defaultCanvasFont());
    fSound = s.fSound;
    for (const SettingsError &e : s.errors)
        host_.showError(e.message());
    PruneFileList(s.sourcetype, s.sourceLines);
    buildEngine(s);
    makeCovers(screens);
    if (!preview()) {
        screens_ = screens;
        screenWatch_ = std::make_unique<ScreenChangeWatch>([this] { screensChanged(); });
    }
    timer1_->setEnabled(true);
    if (fSound) {
        playlist_->fSound = true;
        playlist_->LBoxSound = s.soundList;
        playlist_->Start();
    }
}

void TScreenSaverForm::makeCovers(const ScreenLayout &screens) {
    CoverInput &coverInput = *this;
    covers_ = std::make_unique<CoverWindows>(CoverAreas(screens.primary, screens.others),
                                             colorFromWin(engine_->background()), ratio_,
                                             windowTitle(), coverInput);
}

void TScreenSaverForm::showCovers() {
    covers_->show();
    // Mapped after this window, the covers must not end up above it.
    if (onX11())
        for (QWidget *cover : covers_->windows())
            X11StackBelow(quint32(cover->winId()), quint32(winId()));
}

void TScreenSaverForm::screensChanged() {
    if (preview() || closed_ || !engine_)
        return;
    const ScreenLayout screens = host_.screens();
    if (screens.primary == screens_.primary && screens.others == screens_.others)
        return;
    screens_ = screens;
    const QPoint moved = screens.primary.topLeft() - deviceRect_.topLeft();
    if (mouse.m_ixStart != -1 || mouse.m_iyStart != -1) {
        mouse.m_ixStart -= moved.x();
        mouse.m_iyStart -= moved.y();
    }
    makeCovers(screens);
    if (isVisible())
        showCovers();
    placeAt(screens.primary);
    // Qt's size may be the same in its units while the device size is not,
    // and then no resize event comes.
    if (presenter_)
        presenter_->invalidate();
    engine_->resize(deviceRect_.size());
    if (isVisible()) {
        raise();
        // Qt sets its own idea of the geometry while it shows the covers.
        QTimer::singleShot(0, this, [this] { applyDeviceGeometry(); });
    }
}

void TScreenSaverForm::FormShow() {
    // The framework's hidden owner window does not exist here: nothing to hide.
}

void TScreenSaverForm::FormKeyDown(int) {
    if (!preview())
        Close();
}

void TScreenSaverForm::FormMouseDown() {
    if (!preview())
        Close();
}

void TScreenSaverForm::FormMouseMove(qint32 x, qint32 y) {
    if (!preview() && mouse.movedAway(x, y))
        Close();
}

bool TScreenSaverForm::FormCloseQuery() {
    return tavrin::FormCloseQuery(os_, options_.parentWnd, PlatformId, quintptr(nativeWindow()),
                                  mouse);
}

void TScreenSaverForm::FormClose() {
    timer2_->setEnabled(false);
    timer1_->setEnabled(false);
    if (PlatformId == PlatformWin9x)
        os_.setScreenSaverRunning(false);
    os_.showCursor(true);
}

void TScreenSaverForm::Close() {
    if (closed_ || closing_)
        return;
    closing_ = true;
    const bool canClose = FormCloseQuery();
    if (canClose) {
        FormClose();
        closed_ = true;
        grab_.stop();
        releaseKeyboard();
        releaseMouse();
        hide();
        if (covers_)
            covers_->hide();
    }
    closing_ = false;
    if (canClose)
        emit closed();
}

void TScreenSaverForm::resizeDevice(const QSize &device) {
    deviceRect_.setSize(device);
    engine_->resize(device);
}

void TScreenSaverForm::bitBlt(const PictureView &source, int width, int height) {
    if (presenter_ || options_.present) {
        BitmapDamage damage = engine_->takeDamage();
        if (!source.sameAs(engine_->picture()))
            damage = BitmapDamage{};
        if (options_.present)
            options_.present(source, width, height, damage);
        else
            presenter_->present(source, width, height, damage);
        return;
    }
    const QRect changed = lastCopy_.take(source, width, height, ratio_);
    if (isVisible())
        repaint(changed);
}

bool TScreenSaverForm::event(QEvent *e) {
    if (e->type() == QEvent::KeyPress) {
        FormKeyDown(static_cast<QKeyEvent *>(e)->key());
        return true;
    }
    return QWidget::event(e);
}

QPaintEngine *TScreenSaverForm::paintEngine() const {
    return presenter_ ? nullptr : QWidget::paintEngine();
}

void TScreenSaverForm::paintEvent(QPaintEvent *e) {
    // Where nothing was copied yet (all of it before the first tick) the
    // window shows the background colour.
    const QColor background = colorFromWin(engine_->background());
    if (presenter_) {
        // The picture as it is now: between two ticks that is what was
        // copied last, but for a scroll in step mode that the next copy shows.
        for (const QRect &r : e->region())
            presenter_->paint(engine_->picture(), deviceRect(r, size(), deviceRect_.size(), ratio_),
                              quint32(background.rgb()));
        return;
    }
    QPainter p(this);
    lastCopy_.paint(p, rect(), background);
}

void TScreenSaverForm::showEvent(QShowEvent *e) {
    QWidget::showEvent(e);
    if (e->spontaneous())
        return;
    FormShow();
    // Qt sets its own idea of the geometry while it shows the window.
    QTimer::singleShot(0, this, [this] { applyDeviceGeometry(); });
    if (preview() || closed_)
        return;
    if (covers_)
        showCovers();
    // The system reports the pointer's place when a window appears under it;
    // that first position is the mouse reference.
    CursorPoint pt;
    if (os_.getCursorPos(pt)) {
        if (onX11()) {
            FormMouseMove(pt.x - deviceRect_.x(), pt.y - deviceRect_.y());
        } else {
            const QPointF local = mapFromGlobal(QPointF(pt.x, pt.y)) * ratio_;
            FormMouseMove(qint32(std::lround(local.x())), qint32(std::lround(local.y())));
        }
    }
    if (options_.grabInput && !closed_)
        grab_.start();
}

void TScreenSaverForm::closeEvent(QCloseEvent *e) {
    // A close asked for from outside (the window system) takes the same road.
    if (!closed_)
        Close();
    if (closed_)
        e->accept();
    else
        e->ignore();
}

void TScreenSaverForm::resizeEvent(QResizeEvent *e) {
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
    if (engine_)
        engine_->resize(deviceRect_.size());
}

void TScreenSaverForm::mousePressEvent(QMouseEvent *) {
    FormMouseDown();
}

void TScreenSaverForm::mouseMoveEvent(QMouseEvent *e) {
    pointerMoved(e->globalPosition());
}

void TScreenSaverForm::pointerMoved(const QPointF &global) {
    // On X11 the server's pointer position counts device pixels exactly;
    // Qt's event position is in its scaled units.
    CursorPoint pt;
    if (onX11() && os_.getCursorPos(pt)) {
        FormMouseMove(pt.x - deviceRect_.x(), pt.y - deviceRect_.y());
        return;
    }
    const QPointF local = mapFromGlobal(global) * ratio_;
    FormMouseMove(qint32(std::lround(local.x())), qint32(std::lround(local.y())));
}

} // namespace tavrin
