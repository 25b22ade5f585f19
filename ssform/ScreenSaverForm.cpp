// The saver window.
#include "ScreenSaverForm.h"

#include "Colors.h"
#include "Fonts.h"
#include "TickProbe.h"
#include "X11Embed.h"
#include "X11Presenter.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <cstring>

namespace tavrin {

namespace {

// Only a starting value: FormCreate sets the interval from the settings before the timer is
// enabled.
constexpr int Timer1DefaultInterval = 500;
constexpr int GrabRetryMs = 50;
// Counts the first try too, so 39 waits of 50 ms follow it and grabbing is given up after about
// two seconds.
constexpr int GrabTries = 40;

// Fills in only what the caller left unset, so a caller can replace any single dependency and keep
// the rest.
SaverFormDeps withDefaults(SaverFormDeps d) {
    if (!d.makeTimer)
        d.makeTimer = makeQtTimer;
    if (!d.makePlayer)
        d.makePlayer = makeMediaPlayer;
    if (!d.showError)
        d.showError = [](const QString &message) {
            QMessageBox::critical(nullptr, QGuiApplication::applicationDisplayName(), message);
        };
    if (!d.parentSize)
        d.parentSize = [](qint32 window) { return X11WindowSize(quint32(window)); };
    if (!d.screenSize)
        d.screenSize = [] {
            const QScreen *s = QGuiApplication::primaryScreen();
            return s ? s->geometry().size() : QSize(640, 480);
        };
    if (!d.paths)
        d.paths = SettingsPaths::current();
    return d;
}

} // namespace

// `os_` reads the member `deps_`, since the parameter has been moved from by then.
TScreenSaverForm::TScreenSaverForm(SaverFormDeps deps, QWidget *parent)
    : QWidget(parent), deps_(withDefaults(std::move(deps))), os_(deps_.os ? *deps_.os : os()) {
    setObjectName(QStringLiteral("ScreenSaverForm"));
    setWindowTitle(QStringLiteral("ScreenSaverForm"));
    // Qt no longer clears the background, so paintEvent has to cover every pixel it is asked for.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, Qt reports moves only while a button is held, and plain mouse movement
    // would not close the saver.
    setMouseTracking(true);
    renderer_.target = this;
    renderer_.beeper = &beeper_;

    timer1_ = deps_.makeTimer(Timer1DefaultInterval);
    // Stays off until FormCreate has loaded the settings, so no tick meets a half-prepared
    // sequencer.
    timer1_->setEnabled(false);
    timer2_ = deps_.makeTimer(SoundPlaylist::Timer2Interval);
    timer2_->setEnabled(false);
    player_ = deps_.makePlayer();
    playlist_ = std::make_unique<SoundPlaylist>(*player_, *timer2_);
    playlist_->onStartError = deps_.showError;
    sequencer_ = std::make_unique<TextSequencer>(renderer_, *timer1_, pump_, clock_, beeper_);
    timer1_->onTimer = [this] {
        sequencer_->Timer1Timer();
        countTick();
    };

    // Must come before the winId() below, which creates the native window: the flags and the
    // foreign parent belong to that window, and the presenter is tied to its id.
    CreateParams();
    if (deps_.partialCopies && onX11()) {
        presenter_ = X11Presenter::create(quint32(winId()));
        // When no presenter can be made, the form goes on with Qt's own painting and `lastCopy_`.
        if (presenter_) {
            // Drawn by the presenter, not through Qt's backing store.
            setAttribute(Qt::WA_PaintOnScreen);
            setAttribute(Qt::WA_NoSystemBackground);
            presenter_->onLost = [this] { update(); };
        }
    }
    // Comes last because it uses the renderer, sequencer and playlist, and starts the timer.
    FormCreate();
}

TScreenSaverForm::~TScreenSaverForm() {
    // The player goes first: destroying it closes its device.
    playlist_.reset();
    player_.reset();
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
            // Called for its effect: it creates the native window, without which windowHandle()
            // would be null in the next line.
            winId();
            windowHandle()->setParent(foreignParent_);
        }
    } else {
        // A window that bypasses the window manager is not given the keyboard focus by it, which
        // is why grabInput takes the keyboard itself.
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                       Qt::X11BypassWindowManagerHint);
        setFocusPolicy(Qt::StrongFocus);
    }
}

void TScreenSaverForm::FormCreate() {
    mouse.clear();
    move(0, 0);
    if (!preview()) {
        resize(deps_.screenSize());
        // FormClose makes the matching call with true.
        os_.showCursor(false);
        setCursor(Qt::BlankCursor);
        qint32 id = PlatformNotQueried;
        // On failure neither the settings nor the timers are reached. This still runs inside the
        // constructor, so a closed() emitted here comes before a caller can connect to it.
        if (!os_.queryVersion(id)) {
            Close();
            return;
        }
        PlatformId = id;
        if (PlatformId == PlatformWin9x)
            os_.setScreenSaverRunning(true);
    } else {
        // A parent whose size cannot be found gives a window of 0 by 0.
        resize(deps_.parentSize(deps_.parentWnd).value_or(QSize(0, 0)));
    }
    setAttribute(Qt::WA_InputMethodEnabled, false);

    TCanvas &canvas = renderer_.Crt1.Canvas();
    canvas.SetBrushColor(clBlack);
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
    // The default showError runs an event loop of its own while the box is open. The timer is
    // still off here, so no tick is handled meanwhile.
    for (const SettingsError &e : s.errors)
        deps_.showError(e.message());

    seq.Phase = 0;
    seq.EndOfFile = 0;
    PruneFileList(seq.sourcetype, seq.Lines);
    seq.SumStep = 0;
    // Passed on directly because Qt holds back the resize event of a hidden widget until it is
    // shown, and the first tick needs the size.
    seq.setWindowSize(size());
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
    // The qualified name calls the free function; without it the name would mean this method.
    return tavrin::FormCloseQuery(os_, deps_.parentWnd, PlatformId, quintptr(winId()), mouse);
}

void TScreenSaverForm::FormClose() {
    timer2_->setEnabled(false);
    timer1_->setEnabled(false);
    if (PlatformId == PlatformWin9x)
        os_.setScreenSaverRunning(false);
    os_.showCursor(true);
}

// Every way to close ends here. `closing_` turns away calls that arrive while the query runs, and
// `closed_` lets closed() be emitted only once. If the query refuses, the timers keep running and
// a later key or click asks again.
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
    }
    closing_ = false;
    if (canClose)
        emit closed();
}

void TScreenSaverForm::bitBlt(const QImage &source, int width, int height) {
    if (presenter_) {
        // The damage describes the Crt1 bitmap only, so for any other source it is replaced by an
        // empty BitmapDamage.
        BitmapDamage damage = renderer_.Crt1.takeDamage();
        if (&source != &renderer_.Crt1.image())
            damage = BitmapDamage{};
        presenter_->present(source, width, height, damage);
        return;
    }
    // The window keeps its own copy: the engine goes on drawing into the
    // bitmap (a step-mode scroll) before the next copy, and an expose in
    // between must show what was copied last.
    const QRect area = QRect(0, 0, width, height) & source.rect();
    if (lastCopy_.size() != area.size() || lastCopy_.format() != source.format())
        lastCopy_ = QImage(area.size(), source.format());
    // Rows are copied one by one without their padding, since the two images may differ in bytes
    // per line. A row 100 pixels wide at 32 bits is 400 bytes.
    const qsizetype rowBytes = qsizetype(area.width()) * source.depth() / 8;
    for (int y = 0; y < area.height(); ++y)
        std::memcpy(lastCopy_.scanLine(y), source.constScanLine(y), size_t(rowBytes));
    // Paints before returning, where update() would only queue the paint.
    if (isVisible())
        repaint(area);
}

bool TScreenSaverForm::event(QEvent *e) {
    // Caught ahead of QWidget::event, which would use Tab and Shift+Tab to move the focus, so
    // these keys close the saver too.
    if (e->type() == QEvent::KeyPress) {
        FormKeyDown(static_cast<QKeyEvent *>(e)->key());
        return true;
    }
    return QWidget::event(e);
}

// Qt expects a null engine from a widget that has WA_PaintOnScreen and draws by native means.
QPaintEngine *TScreenSaverForm::paintEngine() const {
    return presenter_ ? nullptr : QWidget::paintEngine();
}

void TScreenSaverForm::paintEvent(QPaintEvent *e) {
    if (presenter_) {
        // The bitmap as it is now: between two ticks that is what was copied
        // last, but for a scroll in step mode that the next copy shows.
        const quint32 window = quint32(colorFromWin(clBackground).rgb());
        for (const QRect &r : e->region())
            presenter_->paint(renderer_.Crt1.image(), r, window);
        return;
    }
    QPainter p(this);
    const QColor window = colorFromWin(clBackground);
    const QRect copied = lastCopy_.rect();
    if (!lastCopy_.isNull())
        p.drawImage(0, 0, lastCopy_);
    // Before the first copy `copied` is empty, so the whole window is filled with the background
    // colour.
    const QRegion rest = QRegion(rect()) - copied;
    for (const QRect &r : rest)
        p.fillRect(r, window);
}

void TScreenSaverForm::showEvent(QShowEvent *e) {
    QWidget::showEvent(e);
    // A spontaneous show comes from the window system, as when a window is restored, and must not
    // repeat the first-show work.
    if (e->spontaneous())
        return;
    FormShow();
    if (preview() || closed_)
        return;
    // The system reports the pointer's place when a window appears under it;
    // that first position is the mouse reference.
    CursorPoint pt;
    if (os_.getCursorPos(pt)) {
        const QPoint local = mapFromGlobal(QPoint(pt.x, pt.y));
        FormMouseMove(local.x(), local.y());
    }
    if (deps_.grabInput)
        grabInput();
}

void TScreenSaverForm::grabInput() {
    // Also ends the retries: a try that was still waiting when the form closed stops here.
    if (closed_ || !isVisible() || !windowHandle())
        return;
    grabKeyboard();
    grabMouse();
    // grabKeyboard() and grabMouse() return nothing, so the grabs are asked for again on the
    // window, which reports success. They can fail while another program holds the input, for
    // example with a menu open.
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
    if (presenter_)
        presenter_->invalidate();
    if (sequencer_)
        sequencer_->setWindowSize(size());
}

void TScreenSaverForm::mousePressEvent(QMouseEvent *) {
    FormMouseDown();
}

void TScreenSaverForm::mouseMoveEvent(QMouseEvent *e) {
    // Window coordinates, as in showEvent, so that the moves can be compared with the reference
    // position taken there.
    const QPoint p = e->position().toPoint();
    FormMouseMove(p.x(), p.y());
}

} // namespace tavrin
