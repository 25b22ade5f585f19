// The saver's native Wayland front end: its own connection to the
// compositor, read from the program's event loop, and a layer-shell surface
// on every output. The surface without a chosen output (the compositor puts
// it on the focused one) shows the bitmap; the others show the background
// colour, from a buffer of one pixel the compositor scales to the output
// where it can (wp_viewporter), so an output costs no picture's memory. The
// bitmap goes into shared-memory buffers, each with its own
// record of the rows it lacks; a commit carries only the rows that changed
// and comes at most once per frame the compositor shows, so a slow
// compositor never holds up the ticks. Input (a key, a button, a pointer
// motion; a scroll is none) is reported to the saver (SaverEvents), not
// acted on: the saver decides what ends the run.
#pragma once

#include "BitmapDamage.h"
#include "PictureView.h"
#include "SaverFrontEnd.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tavrin {

class EventLoop;

class WaylandSaver final : public SaverFrontEnd {
public:
    enum class Layer {
        Overlay,    // over panels and windows, with the keyboard: the saver
        Background, // behind a lock screen's prompt: no input taken
    };

    // Connects to the compositor named by $WAYLAND_SOCKET or $WAYLAND_DISPLAY
    // and reads what it offers. nullptr, with the reason in `why`, when
    // neither is set or nothing answers.
    static std::unique_ptr<WaylandSaver> connect(std::string *why = nullptr);
    ~WaylandSaver() override;
    WaylandSaver(const WaylandSaver &) = delete;
    WaylandSaver &operator=(const WaylandSaver &) = delete;

    // True when the compositor offers the layer-shell protocol.
    bool hasLayerShell() const;

    // Puts a surface on every output and waits (a few seconds at most) until
    // the compositor has sized the one the text goes on; from then on `loop`
    // reads the connection, until leaveLoop() or the end of the saver, which
    // the loop must outlive. False, with the reason in `why`, when it cannot.
    bool start(Layer layer, EventLoop &loop, std::string *why = nullptr);
    // The loop reads the connection no more; the surfaces stay as they are
    // until the saver goes.
    void leaveLoop();

    // SaverFrontEnd. The picture is the text's surface: its size in device
    // pixels and device pixels per logical pixel there. The background
    // colours the outputs without text and any part of the text's surface
    // the bitmap does not reach. What a presented view reads must stay alive
    // until the next present or hide(): the next frame may read it. The
    // pointer's position is in device pixels of the output layout; a scroll
    // is no input. The text's surface closed by the compositor behind
    // a lock screen is the front end's close.
    void setEvents(SaverEvents *events) override;
    Size deviceSize() const override;
    double scale() const override;
    void present(const PictureView &picture, int width, int height,
                 const BitmapDamage &damage) override;
    void setBackground(std::uint32_t rgb) override;
    void hide() override;
    std::uintptr_t windowId() const override { return 0; }

    // Something the run goes on without (an output without a size, a
    // buffer that could not be mapped); `line` says what.
    std::function<void(const std::string &line)> onWarning;

    struct Impl;

private:
    explicit WaylandSaver(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d_;
};

} // namespace tavrin
