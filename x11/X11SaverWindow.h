// TScreenSaverForm: the saver window, full screen or as a preview inside a
// foreign X11 window, whose size it follows; there the picture goes to a
// plain X11 child window (X11HostedWindow) and the widget is never shown. A
// thin front end over the display engine: it builds the engine from the
// settings once when it is created, starts the display timer and the music,
// turns any key, button or movement into a close in full screen, and shows
// the engine's picture.
//
// The engine counts device pixels: the picture is as large as the window is
// on the screen, whatever Qt's scale factor, and the text font's pixel size
// follows the device pixel ratio. Full screen, the window covers the primary
// monitor and plain windows in the background colour (CoverWindows) cover
// the others; when the monitors change while it runs (a mode change), the
// window and the covers move to the new layout and the picture is laid out
// again at the new size.
#pragma once

#include "Beeper.h"
#include "BitmapDamage.h"
#include "BlitTarget.h"
#include "Clock.h"
#include "CoverWindows.h"
#include "InputGrab.h"
#include "MediaPlayer.h"
#include "SaverEngine.h"
#include "SaverExits.h"
#include "SaverHost.h"
#include "ScreenChangeWatch.h"
#include "SoundPlaylist.h"
#include "TextSequencer.h"
#include "Timer.h"
#include "WindowCopy.h"

#include <QImage>
#include <QList>
#include <QPaintEngine>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <functional>
#include <memory>

class QWindow;

namespace tavrin {

class X11HostedWindow;
class X11Presenter;
class X11SizeWatch;

// The window's kind and what it does on its own.
struct SaverOptions {
    // `ParentWnd`: the window the preview is drawn in; 0 runs full screen.
    qint32 parentWnd = 0;
    // Ask Qt for the keyboard and pointer grabs when shown (full screen).
    bool grabInput = true;
    // On X11, bring the window up to date from the picture's changes instead
    // of copying the whole picture at every copy.
    bool partialCopies = true;
    // Shows the bitmap somewhere other than this window (a Wayland front
    // end's surfaces): the picture, the size to show and what changed in it
    // since the last call. Unset: the window shows it.
    std::function<void(const PictureView &picture, int width, int height,
                       const BitmapDamage &damage)>
        present;
};

class TScreenSaverForm : public QWidget, public BlitTarget, private CoverInput {
    Q_OBJECT
public:
    // `host` must outlive the window.
    explicit TScreenSaverForm(SaverHost &host, SaverOptions options = {},
                              QWidget *parent = nullptr);
    ~TScreenSaverForm() override;

    // The framework's Close: asks FormCloseQuery, and when it allows, runs
    // FormClose, hides the window and reports closed().
    void Close();
    bool isClosed() const { return closed_; }

    // Event handlers, public so that tests can call them.
    void FormShow();
    void FormKeyDown(int key);
    void FormMouseDown();
    void FormMouseMove(qint32 x, qint32 y);
    bool FormCloseQuery();
    void FormClose();

    // BlitTarget: shows the top-left width x height pixels of `source`.
    void bitBlt(const PictureView &source, int width, int height) override;

    // The state that creation sets up; the display's own state lives in the
    // engine.
    MouseReference mouse;
    qint32 PlatformId = PlatformNotQueried;
    bool fSound = false;

    const SaverEngine &engine() const { return *engine_; }
    Timer &Timer1() { return *timer1_; }
    Timer &Timer2() { return *timer2_; }
    MediaPlayer &MPSound() { return *player_; }
    SoundPlaylist &playlist() { return *playlist_; }

    // True when the window draws on X11 itself (see X11Presenter).
    bool drawsOnX11() const { return presenter_ != nullptr; }

    // The window system's id of the window the picture is shown in: a
    // preview on X11 draws in a plain child window of its host's
    // (X11HostedWindow; 0 when it could not be made), anything else in this
    // widget's native window.
    quint32 nativeWindow();
    // Shows the window: maps the preview's own X11 window, or shows this
    // widget.
    void showWindow();

    // Where the window is, in device pixels (root coordinates full screen,
    // the parent's in the preview), and the windows covering the other
    // monitors.
    QRect deviceGeometry() const { return deviceRect_; }
    qreal deviceRatio() const { return ratio_; }
    const QList<QWidget *> &covers() const;

    // The picture is shown elsewhere (SaverOptions::present) and its place
    // there is now `device` pixels large.
    void resizeDevice(const QSize &device);

    // A pointer movement at `global` (Qt's global coordinates), on this
    // window or on a cover: FormMouseMove in this window's device pixels.
    void pointerMoved(const QPointF &global);

    // Full screen: takes the host's monitors as they are now and, where they
    // differ from the ones the window covers, moves the window to the primary
    // one, the covers to the others, and gives the engine the new size. The
    // pointer's reference moves with the window, so that the change alone
    // ends no run. Called by the watch on the screens; nothing in a preview.
    void screensChanged();

signals:
    void closed();

protected:
    QPaintEngine *paintEngine() const override;
    bool event(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    // CreateParams: the window's kind, chosen by options_.parentWnd.
    void CreateParams();
    void FormCreate();
    void buildEngine(const SaverSettings &settings);
    bool preview() const;
    // A preview on X11: our own child window of the host's with the
    // presenter on it; false when the presenter cannot draw in it, and the
    // preview is then a native widget inside the host.
    bool makeHostedWindow();
    // Shows the current picture in `area` of the hosted window.
    void paintHosted(const QRect &area);
    // The preview's host is now `size` device pixels large: so is the window.
    void hostResized(const QSize &size);
    // Places the window at `device` (device pixels): Qt's geometry as near
    // as its units allow, the X11 window exactly.
    void placeAt(const QRect &device);
    void applyDeviceGeometry();
    // New, hidden windows in the background colour over the parts of the
    // screen that the primary monitor does not hold.
    void makeCovers(const ScreenLayout &screens);
    // Shows the covers, stacked below this window.
    void showCovers();

    // CoverInput: a cover's input takes this window's exits.
    void coverKeyPressed(int key) override { FormKeyDown(key); }
    void coverMousePressed() override { FormMouseDown(); }
    void coverPointerMoved(const QPointF &global) override { pointerMoved(global); }

    SaverHost &host_;
    SaverOptions options_;
    OsServices &os_;
    SystemClock clock_;
    SystemBeeper beeper_;
    QtMessagePump pump_;
    std::unique_ptr<tavrin::Timer> timer1_;
    std::unique_ptr<tavrin::Timer> timer2_;
    std::unique_ptr<MediaPlayer> player_;
    std::unique_ptr<SoundPlaylist> playlist_;
    std::unique_ptr<SaverEngine> engine_;
    QWindow *foreignParent_ = nullptr;
    // The preview follows its host's size.
    std::unique_ptr<X11SizeWatch> hostSize_;
    // A preview on X11 draws in this window, which Qt does not know of, and
    // this widget is never shown.
    bool xcbHosted_ = false;
    std::unique_ptr<X11HostedWindow> hosted_;
    std::unique_ptr<X11Presenter> presenter_;

    std::unique_ptr<CoverWindows> covers_;
    // Full screen: the monitors the window and the covers are on.
    ScreenLayout screens_;
    std::unique_ptr<ScreenChangeWatch> screenWatch_;
    QRect deviceRect_;
    qreal ratio_ = 1.0;
    InputGrab grab_{*this};

    WindowCopy lastCopy_; // without a presenter: what the engine copied last
    bool closing_ = false;
    bool closed_ = false;
};

} // namespace tavrin
