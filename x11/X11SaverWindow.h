// The saver's X11 front end: a window full screen, or a preview inside a
// foreign X11 window, whose size it follows; there the picture goes to a
// plain X11 child window (X11HostedWindow) and the widget is never shown.
//
// Full screen, the window covers the primary monitor and plain windows in
// the background colour (CoverWindows) cover the others; when the monitors
// change while it runs (a mode change), the window and the covers move to the
// new layout and the saver is told the new size. The window draws the picture
// on X11 itself by partial copies (X11Presenter), or through Qt's backing
// store from its own copy (WindowCopy) where it cannot. Its input, and the
// covers', goes to the saver as SaverEvents, positions in device pixels of
// the screen.
#pragma once

#include "CoverWindows.h"
#include "InputGrab.h"
#include "OsServices.h"
#include "SaverFrontEnd.h"
#include "ScreenChangeWatch.h"
#include "ScreenLayout.h"
#include "WindowCopy.h"

#include <QColor>
#include <QList>
#include <QPaintEngine>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <memory>
#include <optional>

class QWindow;

namespace tavrin {

class X11HostedWindow;
class X11Presenter;
class X11SizeWatch;

// What the window needs from its surroundings: the OS services (the pointer's
// place), the preview host's size, the monitors and the device pixel ratio.
class X11WindowHost {
public:
    virtual ~X11WindowHost() = default;
    virtual OsServices &os() = 0;
    // The size of the preview's host window in device pixels; nullopt when
    // no window has that id.
    virtual std::optional<QSize> parentSize(qint32 window) = 0;
    // The monitors the full-screen run covers.
    virtual ScreenLayout screens() = 0;
    // Device pixels per Qt pixel; nullopt: the window's own ratio.
    virtual std::optional<qreal> devicePixelRatio() = 0;
};

// The program's: the X server's windows and monitors.
class SystemX11WindowHost final : public X11WindowHost {
public:
    explicit SystemX11WindowHost(OsServices &os) : os_(os) {}
    OsServices &os() override { return os_; }
    std::optional<QSize> parentSize(qint32 window) override;
    ScreenLayout screens() override;
    std::optional<qreal> devicePixelRatio() override { return std::nullopt; }

private:
    OsServices &os_;
};

// The window's kind and what it does on its own.
struct X11WindowOptions {
    // `ParentWnd`: the window the preview is drawn in; 0 runs full screen.
    qint32 parentWnd = 0;
    // Ask Qt for the keyboard and pointer grabs when shown (full screen).
    bool grabInput = true;
    // On X11, bring the window up to date from the picture's changes instead
    // of copying the whole picture at every copy.
    bool partialCopies = true;
};

class X11SaverWindow final : public QWidget, public SaverFrontEnd, private CoverInput {
public:
    // `host` must outlive the window.
    explicit X11SaverWindow(X11WindowHost &host, X11WindowOptions options = {});
    ~X11SaverWindow() override;

    // SaverFrontEnd.
    void setEvents(SaverEvents *events) override { events_ = events; }
    Size deviceSize() const override;
    double scale() const override { return ratio_; }
    void present(const PictureView &picture, int width, int height,
                 const BitmapDamage &damage) override;
    void setBackground(std::uint32_t rgb) override;
    void hide() override;
    std::uintptr_t windowId() const override;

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
    const QList<QWidget *> &covers() const;

    // Full screen: takes the host's monitors as they are now and, where they
    // differ from the ones the window covers, moves the window to the primary
    // one, the covers to the others, and reports the new size. Called by the
    // watch on the screens; nothing in a preview or once hidden.
    void screensChanged();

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
    bool preview() const { return options_.parentWnd != 0; }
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
    void reportSize();
    QColor background() const { return QColor::fromRgb(background_); }

    // The pointer at `global` (Qt's global coordinates), on this window or a
    // cover: reported in device pixels of the screen.
    void pointerMoved(const QPointF &global);
    void keyPressed(int key);
    void buttonPressed();

    // CoverInput: a cover's input is this window's.
    void coverKeyPressed(int key) override { keyPressed(key); }
    void coverMousePressed() override { buttonPressed(); }
    void coverPointerMoved(const QPointF &global) override { pointerMoved(global); }

    X11WindowHost &host_;
    X11WindowOptions options_;
    SaverEvents *events_ = nullptr;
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
    QRgb background_ = 0xff000000u;
    bool hasBackground_ = false;

    // The picture of the last present, which exposes are repainted from.
    PictureView picture_;
    WindowCopy lastCopy_; // without a presenter: what was presented last
    bool hidden_ = false;
};

} // namespace tavrin
