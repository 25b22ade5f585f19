// The saver's native Wayland front end: its own connection to the
// compositor, driven from the Qt event loop, and a layer-shell surface on
// every output. The surface without a chosen output (the compositor puts it
// on the focused one) shows the bitmap; the others show the background
// colour. The bitmap goes into shared-memory buffers, each with its own
// record of the rows it lacks; a commit carries only the rows that changed
// and comes at most once per frame the compositor shows, so a slow
// compositor never holds up the ticks. Input (a key, a button, a pointer
// motion; a scroll is none) is reported, not acted on: the caller decides
// what ends the run.
#pragma once

#include "BitmapDamage.h"
#include "PictureView.h"

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

namespace tavrin {

class WaylandSaver {
public:
    enum class Layer {
        Overlay,    // over panels and windows, with the keyboard: the saver
        Background, // behind a lock screen's prompt: no input taken
    };

    // Connects to the compositor named by $WAYLAND_SOCKET or $WAYLAND_DISPLAY
    // and reads what it offers. nullptr, with the reason in `why`, when
    // neither is set or nothing answers.
    static std::unique_ptr<WaylandSaver> connect(QString *why = nullptr);
    ~WaylandSaver();
    WaylandSaver(const WaylandSaver &) = delete;
    WaylandSaver &operator=(const WaylandSaver &) = delete;

    // True when the compositor offers the layer-shell protocol.
    bool hasLayerShell() const;

    // Puts a surface on every output and waits (a few seconds at most) until
    // the compositor has sized the one the text goes on. Needs the
    // QCoreApplication, whose event loop then drives the connection. False,
    // with the reason in `why`, when it cannot.
    bool start(Layer layer, QString *why = nullptr);

    // The size of the text's surface in device pixels, and device pixels per
    // logical pixel there.
    QSize pictureSize() const;
    qreal scale() const;

    // The colour (0xRRGGBB) of the outputs without text and of any part of
    // the text's surface the bitmap does not reach.
    void setBackground(quint32 rgb);

    // Shows the top-left width x height pixels of `picture`, given what
    // changed in it since the last call. What the view reads must stay alive
    // while the front end does: the next frame may read it.
    void present(const PictureView &picture, int width, int height, const BitmapDamage &damage);

    // A key or a button.
    std::function<void()> onInput;
    // The pointer's position in device pixels of the output layout: where it
    // entered a surface, then every motion.
    std::function<void(QPoint)> onPointer;
    // The text's surface changed size (an output's scale, a new output).
    std::function<void(QSize)> onResize;
    // The compositor closed the background-layer surface: the lock screen
    // is done with it.
    std::function<void()> onClosed;
    // The connection is gone; `line` says so. Nothing is drawn after it.
    std::function<void(const QString &line)> onLost;
    // Something the run goes on without (an output without a size, a
    // buffer that could not be mapped); `line` says what.
    std::function<void(const QString &line)> onWarning;

    // For tests and diagnostics: the buffers the text's surface holds, and
    // the commits made so far.
    int textBuffers() const;
    int commits() const;

    struct Impl;

private:
    explicit WaylandSaver(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d_;
};

} // namespace tavrin
