// TScreenSaverForm: the saver window, full screen or as a preview inside a
// foreign X11 window. A thin shell over the display engine: it reads the
// settings once when it is created, starts the display timer and the music,
// turns any key, button or movement into a close in full screen, and shows
// the copies of the offscreen bitmap.
//
// The engine counts device pixels: the bitmap is as large as the window is
// on the screen, whatever Qt's scale factor, and the text font's pixel size
// follows the device pixel ratio. Full screen, the window covers the primary
// monitor and plain windows in the background colour cover the others.
#pragma once

#include "Beeper.h"
#include "BitmapDamage.h"
#include "BlitTarget.h"
#include "Clock.h"
#include "LineRenderer.h"
#include "MediaPlayer.h"
#include "OsServices.h"
#include "Paths.h"
#include "SaverExits.h"
#include "SaverSettings.h"
#include "SoundPlaylist.h"
#include "TextSequencer.h"
#include "Timer.h"

#include <QImage>
#include <QList>
#include <QPaintEngine>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QWindow;

namespace tavrin {

class DisplayLock;
class X11Presenter;

// The monitors in device pixels: the one the saver draws on and the ones it
// only covers.
struct ScreenLayout {
    QRect primary;
    QList<QRect> others;
};

// What the window needs from outside; tests replace any of it.
struct SaverFormDeps {
    // `ParentWnd`: the window the preview is drawn in; 0 runs full screen.
    qint32 parentWnd = 0;
    OsServices *os = nullptr;           // nullptr: the current os()
    std::optional<SettingsPaths> paths; // default: beside the executable
    std::function<std::unique_ptr<Timer>(int interval)> makeTimer;
    std::function<std::unique_ptr<MediaPlayer>()> makePlayer;
    // Reports an error that happened while the window was created. The
    // default writes one line to standard error: a saver runs under a host
    // that holds the keyboard and pointer, where no message box could be
    // answered.
    std::function<void(const QString &message)> showError;
    // The size of the preview's parent window in device pixels; nullopt
    // when there is none.
    std::function<std::optional<QSize>(qint32 window)> parentSize;
    // The monitors the full-screen run covers.
    std::function<ScreenLayout()> screens;
    // Device pixels per Qt pixel; default: the window's own ratio.
    std::function<qreal()> devicePixelRatio;
    // Whether this copy may play the music now; only one copy per display
    // does. Default: the display's music lock (DisplayLock).
    std::function<bool()> musicTurn;
    // Ask Qt for the keyboard and pointer grabs when shown (full screen).
    bool grabInput = true;
    // On X11, bring the window up to date from the bitmap's changes instead
    // of copying the whole bitmap at every blit.
    bool partialCopies = true;
    // Shows the bitmap somewhere other than this window (a Wayland front
    // end's surfaces): the picture, the size to show and what changed in it
    // since the last call. Unset: the window shows it.
    std::function<void(const QImage &picture, int width, int height, const BitmapDamage &damage)>
        present;
};

class TScreenSaverForm : public QWidget, public BlitTarget {
    Q_OBJECT
public:
    explicit TScreenSaverForm(SaverFormDeps deps = {}, QWidget *parent = nullptr);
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

    // The state that creation sets up; the engine's own state lives in the
    // sequencer and the renderer.
    MouseReference mouse;
    qint32 PlatformId = PlatformNotQueried;
    bool fSound = false;

    LineRenderer &renderer() { return renderer_; }
    TextSequencer &sequencer() { return *sequencer_; }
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
    const QList<QWidget *> &covers() const { return covers_; }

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
    // CreateParams: the window's kind, chosen by deps_.parentWnd.
    void CreateParams();
    void FormCreate();
    void grabInput();
    bool preview() const;
    // Places the window at `device` (device pixels): Qt's geometry as near
    // as its units allow, the X11 window exactly.
    void placeAt(const QRect &device);
    void applyDeviceGeometry();
    void createCovers(const QList<QRect> &monitors);
    QRect toDevice(const QRect &logical) const;
    bool takeMusicTurn();

    SaverFormDeps deps_;
    OsServices &os_;
    LineRenderer renderer_;
    SystemClock clock_;
    SystemBeeper beeper_;
    QtMessagePump pump_;
    std::unique_ptr<tavrin::Timer> timer1_;
    std::unique_ptr<tavrin::Timer> timer2_;
    std::unique_ptr<MediaPlayer> player_;
    std::unique_ptr<SoundPlaylist> playlist_;
    std::unique_ptr<TextSequencer> sequencer_;
    QWindow *foreignParent_ = nullptr;
    std::unique_ptr<X11Presenter> presenter_;

    std::unique_ptr<DisplayLock> musicLock_;
    QList<QWidget *> covers_; // children of nothing; deleted with the form
    QRect deviceRect_;
    qreal ratio_ = 1.0;

    QImage lastCopy_; // what the engine copied to the window last
    bool closing_ = false;
    bool closed_ = false;
    int grabTries_ = 0;
};

} // namespace tavrin
