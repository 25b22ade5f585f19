// TScreenSaverForm: the saver window, full screen or as a preview inside a
// foreign X11 window, whose size it follows. A thin front end over the display engine: it builds
// the engine from the settings once when it is created, starts the display
// timer and the music, turns any key, button or movement into a close in
// full screen, and shows the engine's picture.
//
// The engine counts device pixels: the picture is as large as the window is
// on the screen, whatever Qt's scale factor, and the text font's pixel size
// follows the device pixel ratio. Full screen, the window covers the primary
// monitor and plain windows in the background colour (CoverWindows) cover
// the others.
#pragma once

#include "Beeper.h"
#include "BlitTarget.h"
#include "Clock.h"
#include "CoverWindows.h"
#include "InputGrab.h"
#include "MediaPlayer.h"
#include "SaverEngine.h"
#include "SaverExits.h"
#include "SaverHost.h"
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

#include <memory>

class QWindow;

namespace tavrin {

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
    void bitBlt(const QImage &source, int width, int height) override;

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

    // Where the window is, in device pixels (root coordinates full screen,
    // the parent's in the preview), and the windows covering the other
    // monitors.
    QRect deviceGeometry() const { return deviceRect_; }
    qreal deviceRatio() const { return ratio_; }
    const QList<QWidget *> &covers() const;

    // A pointer movement at `global` (Qt's global coordinates), on this
    // window or on a cover: FormMouseMove in this window's device pixels.
    void pointerMoved(const QPointF &global);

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
    // Places the window at `device` (device pixels): Qt's geometry as near
    // as its units allow, the X11 window exactly.
    void placeAt(const QRect &device);
    void applyDeviceGeometry();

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
    std::unique_ptr<X11Presenter> presenter_;

    std::unique_ptr<CoverWindows> covers_;
    QRect deviceRect_;
    qreal ratio_ = 1.0;
    InputGrab grab_{*this};

    WindowCopy lastCopy_; // without a presenter: what the engine copied last
    bool closing_ = false;
    bool closed_ = false;
};

} // namespace tavrin
