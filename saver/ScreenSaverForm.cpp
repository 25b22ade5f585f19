// The saver window.
#include "ScreenSaverForm.h"

#include "Colors.h"
#include "DisplayLock.h"
#include "Fonts.h"
#include "X11Embed.h"
#include "X11Presenter.h"
#include "X11Screens.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace tavrin {

namespace {

constexpr int Timer1DefaultInterval = 500;
constexpr int GrabRetryMs = 50;
constexpr int GrabTries = 40;

ScreenLayout currentScreens();

SaverFormDeps withDefaults(SaverFormDeps d) {
    if (!d.makeTimer)
        d.makeTimer = makeQtTimer;
    if (!d.makePlayer)
        d.makePlayer = makeMediaPlayer;
    if (!d.showError)
        d.showError = [](const QString &message) {
            std::fprintf(stderr, "tavrin: %s\n", message.toLocal8Bit().constData());
        };
    if (!d.parentSize)
        d.parentSize = [](qint32 window) { return X11WindowSize(quint32(window)); };
    if (!d.screens)
        d.screens = currentScreens;
    if (!d.paths)
        d.paths = SettingsPaths::current();
    return d;
}

// The monitors as the X server has them, or as Qt reports them elsewhere
// (a screen's origin is the same in both units; only its size is scaled).
ScreenLayout currentScreens() {
    ScreenLayout layout;
    QList<QRect> rects;
    if (onX11()) {
        for (const Monitor &m : X11Monitors())
            rects << m.rect;
    } else if (const QScreen *primary = QGuiApplication::primaryScreen()) {
        auto device = [](const QScreen *s) {
            const QRect g = s->geometry();
            const qreal r = s->devicePixelRatio();
            return QRect(g.topLeft(),
                         QSize(int(std::lround(g.width() * r)), int(std::lround(g.height() * r))));
        };
        rects << device(primary);
        for (const QScreen *s : QGuiApplication::screens())
            if (s != primary)
                rects << device(s);
    }
    if (rects.isEmpty())
        rects << QRect(0, 0, 640, 480);
    layout.primary = rects.takeFirst();
    layout.others = rects;
    return layout;
}

// A plain window in the background colour over a monitor that the text is
// not drawn on. Its input goes to the saver window's exits.
class CoverWindow final : public QWidget {
public:
    CoverWindow(TScreenSaverForm &form, const QColor &color) : form_(form) {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                       Qt::X11BypassWindowManagerHint);
        setObjectName(QStringLiteral("ScreenSaverCover"));
        setWindowTitle(form.windowTitle());
        QPalette p = palette();
        p.setColor(QPalette::Window, color);
        setPalette(p);
        setAutoFillBackground(true);
        setCursor(Qt::BlankCursor);
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    bool event(QEvent *e) override {
        if (e->type() == QEvent::KeyPress) {
            form_.FormKeyDown(static_cast<QKeyEvent *>(e)->key());
            return true;
        }
        return QWidget::event(e);
    }
    void mousePressEvent(QMouseEvent *) override { form_.FormMouseDown(); }
    void mouseMoveEvent(QMouseEvent *e) override { form_.pointerMoved(e->globalPosition()); }

private:
    TScreenSaverForm &form_;
};

} // namespace

TScreenSaverForm::TScreenSaverForm(SaverFormDeps deps, QWidget *parent)
    : QWidget(parent), deps_(withDefaults(std::move(deps))), os_(deps_.os ? *deps_.os : os()) {
    setObjectName(QStringLiteral("ScreenSaverForm"));
    setWindowTitle(QStringLiteral("ScreenSaverForm"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    renderer_.target = this;
    renderer_.beeper = &beeper_;

    timer1_ = deps_.makeTimer(Timer1DefaultInterval);
    timer1_->setEnabled(false);
    timer2_ = deps_.makeTimer(SoundPlaylist::Timer2Interval);
    timer2_->setEnabled(false);
    player_ = deps_.makePlayer();
    playlist_ = std::make_unique<SoundPlaylist>(*player_, *timer2_);
    playlist_->onStartError = [this](const QString &message) {
        deps_.showError(QStringLiteral("cannot play %1: %2")
                            .arg(playlist_->LBoxSound.value(playlist_->MP_No), message));
    };
    playlist_->mayPlay = [this] { return takeMusicTurn(); };
    sequencer_ = std::make_unique<TextSequencer>(renderer_, *timer1_, pump_, clock_, beeper_);
    timer1_->onTimer = [this] { sequencer_->Timer1Timer(); };

    CreateParams();
    if (deps_.partialCopies && onX11()) {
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
    qDeleteAll(covers_);
}

bool TScreenSaverForm::takeMusicTurn() {
    if (deps_.musicTurn)
        return deps_.musicTurn();
    if (!musicLock_)
        musicLock_ = std::make_unique<DisplayLock>(DisplayLock::musicPath());
    return musicLock_->tryAcquire();
}

QRect TScreenSaverForm::toDevice(const QRect &logical) const {
    const QRect device =
        QRectF(QPointF(logical.topLeft()) * ratio_, QSizeF(logical.size()) * ratio_)
            .toAlignedRect();
    // Qt's units may not reach the last device pixels of an odd size.
    QRect clipped = device & QRect(QPoint(0, 0), deviceRect_.size());
    if (logical.right() >= width() - 1)
        clipped.setRight(deviceRect_.width() - 1);
    if (logical.bottom() >= height() - 1)
        clipped.setBottom(deviceRect_.height() - 1);
    return clipped;
}

void TScreenSaverForm::placeAt(const QRect &device) {
    deviceRect_ = device;
    setGeometry(QRect(device.topLeft(), QSize(int(std::lround(device.width() / ratio_)),
                                              int(std::lround(device.height() / ratio_)))));
    applyDeviceGeometry();
}

void TScreenSaverForm::applyDeviceGeometry() {
    if (!onX11())
        return;
    if (testAttribute(Qt::WA_WState_Created))
        X11SetGeometry(quint32(winId()), deviceRect_);
    for (QWidget *cover : covers_)
        if (cover->testAttribute(Qt::WA_WState_Created))
            X11SetGeometry(quint32(cover->winId()), cover->property("deviceRect").toRect());
}

void TScreenSaverForm::createCovers(const QList<QRect> &monitors) {
    const QColor color = colorFromWin(renderer_.Crt1.Canvas().BrushColor());
    for (const QRect &monitor : monitors) {
        auto *cover = new CoverWindow(*this, color);
        cover->setProperty("deviceRect", monitor);
        cover->setGeometry(
            QRect(monitor.topLeft(), QSize(int(std::lround(monitor.width() / ratio_)),
                                           int(std::lround(monitor.height() / ratio_)))));
        covers_ << cover;
    }
}

bool TScreenSaverForm::preview() const {
    return deps_.parentWnd != 0;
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
            foreignParent_ = QWindow::fromWinId(WId(quint32(deps_.parentWnd)));
            setAttribute(Qt::WA_NativeWindow);
            winId();
            windowHandle()->setParent(foreignParent_);
        }
    } else {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                       Qt::X11BypassWindowManagerHint);
        setFocusPolicy(Qt::StrongFocus);
    }
}

void TScreenSaverForm::FormCreate() {
    mouse.clear();
    ratio_ = deps_.devicePixelRatio ? deps_.devicePixelRatio() : devicePixelRatioF();
    if (!(ratio_ > 0))
        ratio_ = 1.0;
    ScreenLayout screens;
    if (!preview()) {
        screens = deps_.screens();
        placeAt(screens.primary);
        os_.showCursor(false);
        setCursor(Qt::BlankCursor);
        qint32 id = PlatformNotQueried;
        if (!os_.queryVersion(id)) {
            Close();
            return;
        }
        PlatformId = id;
        if (PlatformId == PlatformWin9x)
            os_.setScreenSaverRunning(true);
    } else {
        placeAt(QRect(QPoint(0, 0), deps_.parentSize(deps_.parentWnd).value_or(QSize(0, 0))));
    }
    setAttribute(Qt::WA_InputMethodEnabled, false);

    TCanvas &canvas = renderer_.Crt1.Canvas();
    canvas.SetBrushColor(clBlack);
    canvas.SetFontScale(ratio_);
    TextSequencer &seq = *sequencer_;
    SaverSettings s = ReadSaverSettings(*deps_.paths, defaultCanvasFont());
    fSound = s.fSound;
    seq.sourcetype = s.sourcetype;
    seq.Lines = s.sourceLines;
    canvas.SetFont(s.font);
    renderer_._Tab = s.Tab;
    renderer_._Step = s.Step;
    canvas.SetBrushColor(s.BackColor);
    timer1_->setInterval(EffectiveInterval(s.Interval));
    seq.fsmooth = s.fsmooth;
    for (const SettingsError &e : s.errors)
        deps_.showError(e.message());

    seq.Phase = 0;
    seq.EndOfFile = 0;
    PruneFileList(seq.sourcetype, seq.Lines);
    seq.SumStep = 0;
    seq.setWindowSize(deviceRect_.size());
    createCovers(screens.others);
    timer1_->setEnabled(true);
    if (fSound) {
        playlist_->fSound = true;
        playlist_->LBoxSound = s.soundList;
        playlist_->Start();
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
    return tavrin::FormCloseQuery(os_, deps_.parentWnd, PlatformId, quintptr(winId()), mouse);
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
        releaseKeyboard();
        releaseMouse();
        hide();
        for (QWidget *cover : covers_)
            cover->hide();
    }
    closing_ = false;
    if (canClose)
        emit closed();
}

void TScreenSaverForm::bitBlt(const QImage &source, int width, int height) {
    if (presenter_ || deps_.present) {
        BitmapDamage damage = renderer_.Crt1.takeDamage();
        if (&source != &renderer_.Crt1.image())
            damage = BitmapDamage{};
        if (deps_.present)
            deps_.present(source, width, height, damage);
        else
            presenter_->present(source, width, height, damage);
        return;
    }
    // The window keeps its own copy: the engine goes on drawing into the
    // bitmap (a step-mode scroll) before the next copy, and an expose in
    // between must show what was copied last.
    const QRect area = QRect(0, 0, width, height) & source.rect();
    if (lastCopy_.size() != area.size() || lastCopy_.format() != source.format())
        lastCopy_ = QImage(area.size(), source.format());
    lastCopy_.setDevicePixelRatio(ratio_);
    const qsizetype rowBytes = qsizetype(area.width()) * source.depth() / 8;
    for (int y = 0; y < area.height(); ++y)
        std::memcpy(lastCopy_.scanLine(y), source.constScanLine(y), size_t(rowBytes));
    if (isVisible())
        repaint(QRectF(QPointF(0, 0), QSizeF(area.size()) / ratio_).toAlignedRect());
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
    const QColor background = colorFromWin(renderer_.Crt1.Canvas().BrushColor());
    if (presenter_) {
        // The bitmap as it is now: between two ticks that is what was copied
        // last, but for a scroll in step mode that the next copy shows.
        for (const QRect &r : e->region())
            presenter_->paint(renderer_.Crt1.image(), toDevice(r), quint32(background.rgb()));
        return;
    }
    QPainter p(this);
    QRegion rest(rect());
    if (!lastCopy_.isNull()) {
        p.drawImage(0, 0, lastCopy_);
        rest -= QRect(QPoint(0, 0), lastCopy_.deviceIndependentSize().toSize());
    }
    for (const QRect &r : rest)
        p.fillRect(r, background);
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
    for (QWidget *cover : covers_)
        cover->show();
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
    if (deps_.grabInput)
        grabInput();
}

void TScreenSaverForm::grabInput() {
    if (closed_ || !isVisible() || !windowHandle())
        return;
    grabKeyboard();
    grabMouse();
    const bool keyboard = windowHandle()->setKeyboardGrabEnabled(true);
    const bool pointer = windowHandle()->setMouseGrabEnabled(true);
    if ((!keyboard || !pointer) && ++grabTries_ < GrabTries)
        QTimer::singleShot(GrabRetryMs, this, [this] { grabInput(); });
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
    const QSize placed(int(std::lround(deviceRect_.width() / ratio_)),
                       int(std::lround(deviceRect_.height() / ratio_)));
    if (!device && size() != placed)
        device = QSize(int(std::lround(width() * ratio_)), int(std::lround(height() * ratio_)));
    if (device)
        deviceRect_.setSize(*device);
    if (presenter_)
        presenter_->invalidate();
    if (sequencer_)
        sequencer_->setWindowSize(deviceRect_.size());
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
