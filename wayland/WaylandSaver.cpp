// The Wayland front end's protocol work. Everything that talks to the
// compositor lives here; the header knows no Wayland type.
#include "WaylandSaver.h"

#include "EventLoop.h"
#include "PictureCopy.h"

#include "fractional-scale-client-protocol.h"
#include "single-pixel-buffer-client-protocol.h"
#include "viewporter-client-protocol.h"
// The layer-shell request names an argument "namespace", a C++ keyword.
#define namespace name_space
#include "layer-shell-client-protocol.h"
#undef namespace

#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tavrin {

namespace {

// At most this many buffers per surface: one the compositor shows, one it
// may still read, one to draw into.
constexpr std::size_t MaxBuffers = 3;
// How long the start waits for the compositor's answers.
constexpr int StartTimeoutMs = 5000;
// Fractional scales arrive in 120ths: 180 stands for 1.5, 120 for 1.
constexpr int FractionalDenominator = 120;
// Anchored to all four edges and asking for size 0x0, a layer surface is given its size by the
// compositor.
constexpr uint32_t AllEdges =
    ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
    ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT;

std::string errnoText(int error) {
    return std::strerror(error);
}

// A variable set to nothing counts the same as one that is not set.
bool environmentEmpty(const char *name) {
    const char *value = std::getenv(name);
    return !value || !*value;
}

Size operator*(Size size, int factor) {
    return Size{size.width * factor, size.height * factor};
}

Size operator/(Size size, int divisor) {
    return Size{size.width / divisor, size.height / divisor};
}

} // namespace

struct Surface;

// One wl_output as the compositor describes it. Its address is the listener's user data, so it
// lives on the heap and stays put when the vector of outputs grows.
struct Output {
    WaylandSaver::Impl *owner = nullptr;
    uint32_t name = 0;
    wl_output *wl = nullptr;
    // The version bound, not the one offered: it decides between the release request and a plain
    // destroy when the output goes.
    uint32_t version = 0;
    Point origin;
    int scale = 1;
    // Physical pixels of the current mode, needed only when a configure event brings no size.
    Size mode;
    // Set by the first done event. Until then scale and mode may be incomplete, and createCovers
    // passes the output over.
    bool done = false;
    std::unique_ptr<Surface> cover;
};

// A wl_shm buffer, the rows it lacks compared to the bitmap and what its
// rows hold: buffers are used again, and a row that already holds what the
// picture shows is not written.
struct Buffer {
    // Lets a release event find the surface whose postponed picture may now be drawn.
    Surface *owner = nullptr;
    wl_buffer *wl = nullptr;
    unsigned char *data = nullptr;
    // The mapped length, which munmap needs again in the destructor.
    std::size_t size = 0;
    Size dims;
    int stride = 0;
    bool busy = false; // the compositor may read it until it releases it
    PictureCopy rows;
    ~Buffer() {
        if (wl)
            wl_buffer_destroy(wl);
        if (data)
            munmap(data, size);
    }
};

// A cover's buffer of one pixel in the background colour, which the
// compositor scales to the output. Its storage is never written again, so it
// may go before the compositor releases it.
struct PixelBuffer {
    wl_buffer *wl = nullptr;
    std::uint32_t pixel = 0; // 0xAARRGGBB
    PixelBuffer() = default;
    PixelBuffer(const PixelBuffer &) = delete;
    PixelBuffer &operator=(const PixelBuffer &) = delete;
    ~PixelBuffer() {
        if (wl)
            wl_buffer_destroy(wl);
    }
};

// One layer surface, either the text's or a cover. Sizes flow one way: configure sets `logical`,
// updateDevice derives `device` from it and the scale, and draw makes buffers of `device` pixels.
// Listeners hold its address, so it is kept behind a unique_ptr and not moved.
struct Surface {
    WaylandSaver::Impl *owner = nullptr;
    bool text = false;
    Output *output = nullptr; // a cover's output; for the text, the one it entered
    wl_surface *wl = nullptr;
    zwlr_layer_surface_v1 *layer = nullptr;
    wp_viewport *viewport = nullptr;
    wp_fractional_scale_v1 *fractional = nullptr;
    Size logical;
    int preferred120 = 0; // the fractional scale in 120ths; 0: none given
    Size device;
    // Set by the first configure event with a usable size. draw attaches nothing before it, since
    // the layer-shell protocol forbids a buffer on a surface not yet configured.
    bool configured = false;
    std::vector<std::unique_ptr<Buffer>> buffers;
    // The frame callback of the last commit, null once it has fired. While it is set, draw only
    // marks the surface pending.
    wl_callback *frame = nullptr;
    bool pending = false; // something to show once the frame is done
    PictureCopy shown;    // the compositor's copy: what the last commit showed
    // A cover with a viewport shows `pixel` scaled to `destination`.
    std::unique_ptr<PixelBuffer> pixel;
    // The logical size last given to the viewport, which drawCover compares to see whether a
    // commit is needed.
    Size destination;
    // The objects attached to the wl_surface go before the wl_surface itself. Destroying an
    // outstanding frame callback also keeps frameDone from being called with the address of a
    // freed surface.
    ~Surface() {
        buffers.clear();
        pixel.reset();
        if (frame)
            wl_callback_destroy(frame);
        if (fractional)
            wp_fractional_scale_v1_destroy(fractional);
        if (viewport)
            wp_viewport_destroy(viewport);
        if (layer)
            zwlr_layer_surface_v1_destroy(layer);
        if (wl)
            wl_surface_destroy(wl);
    }
};

// The state all listeners share. Registry events fill in the globals, start creates the surfaces,
// and from then on the loop's read watch drives everything through readEvents, apart from the
// calls the front end makes itself.
struct WaylandSaver::Impl {
    WaylandSaver *self = nullptr;
    wl_display *display = nullptr;
    wl_registry *registry = nullptr;
    wl_compositor *compositor = nullptr;
    uint32_t compositorVersion = 0;
    wl_shm *shm = nullptr;
    wl_seat *seat = nullptr;
    wl_pointer *pointer = nullptr;
    wl_keyboard *keyboard = nullptr;
    uint32_t seatVersion = 0;
    uint32_t seatCaps = 0;
    // Off until start turns it on for the overlay layer; until then seat events only record the
    // capabilities.
    bool takesInput = false;
    zwlr_layer_shell_v1 *layerShell = nullptr;
    wp_viewporter *viewporter = nullptr;
    wp_fractional_scale_manager_v1 *fractionalManager = nullptr;
    wp_single_pixel_buffer_manager_v1 *singlePixel = nullptr;
    std::vector<std::unique_ptr<Output>> outputs;
    std::unique_ptr<Surface> text;
    WaylandSaver::Layer layer = WaylandSaver::Layer::Overlay;
    // Holds back covers and resize events while start is still finding out where the text goes.
    bool started = false;
    // Once set it stays set, and reading, flushing and drawing return at once.
    bool lost = false;
    // Three colour bytes with the top byte zero; the opaque alpha is added where a pixel is made.
    std::uint32_t background = 0;
    PictureView source;
    Size sourceSize;
    Surface *pointerOn = nullptr;
    SaverEvents *events = nullptr;
    bool hidden = false;
    // Shared by picture buffers and covers, so that a failure repeated at every frame is reported
    // once.
    bool warnedMap = false;
    // Set at the end of start and cleared by leaveLoop. Without it no watch is registered.
    EventLoop *loop = nullptr;
    int readWatch = 0;
    int writeWatch = 0; // while requests wait for room in the socket

    ~Impl();
    bool roundtrip(int timeoutMs);
    void checkConnection();
    void loseConnection();
    void readEvents();
    void flush();
    void leaveLoop();
    void warn(const std::string &line) {
        if (self->onWarning)
            self->onWarning(line);
    }

    Output *outputFor(wl_output *wl) {
        for (auto &o : outputs)
            if (o->wl == wl)
                return o.get();
        return nullptr;
    }
    std::unique_ptr<Surface> createSurface(Output *output, bool isText);
    void createCovers();
    void recreateText();
    void updateDevice(Surface &s);
    void configure(Surface &s, uint32_t serial, uint32_t width, uint32_t height);
    void closed(Surface &s);
    void entered(Surface &s, wl_output *wl);
    void outputChanged(Output &o);
    void removeOutput(uint32_t name);
    Buffer *freeBuffer(Surface &s);
    std::unique_ptr<Buffer> makeBuffer(Surface &s);
    std::unique_ptr<PixelBuffer> makePixel(std::uint32_t pixel);
    void drawCover(Surface &s);
    SurfacePicture pictureFor(const Surface &s) const;
    void draw(Surface &s);
    void pointerAt(Surface *s, wl_fixed_t x, wl_fixed_t y);
    // The front end gets 0 for whichever key it was, and nothing once the saver is hidden.
    void key() {
        if (events && !hidden)
            events->keyPressed(0);
    }
    void input() {
        if (events && !hidden)
            events->buttonPressed();
    }
};

// --- listeners ------------------------------------------------------------

namespace {

using Impl = WaylandSaver::Impl;

// A returned buffer matters only to a picture that is waiting for one. If a frame callback is
// outstanding as well, frameDone does the drawing, so nothing is drawn twice.
void bufferRelease(void *data, wl_buffer *) {
    auto *b = static_cast<Buffer *>(data);
    b->busy = false;
    Surface &s = *b->owner;
    if (s.pending && !s.frame)
        s.owner->draw(s);
}
const wl_buffer_listener BufferListener = {bufferRelease};

void frameDone(void *data, wl_callback *callback, uint32_t) {
    auto *s = static_cast<Surface *>(data);
    wl_callback_destroy(callback);
    // Cleared before draw, which would otherwise take the finished frame for one still outstanding
    // and postpone the picture again.
    s->frame = nullptr;
    if (s->pending)
        s->owner->draw(*s);
}
const wl_callback_listener FrameListener = {frameDone};

void layerConfigure(void *data, zwlr_layer_surface_v1 *, uint32_t serial, uint32_t width,
                    uint32_t height) {
    auto *s = static_cast<Surface *>(data);
    s->owner->configure(*s, serial, width, height);
}
void layerClosed(void *data, zwlr_layer_surface_v1 *) {
    auto *s = static_cast<Surface *>(data);
    s->owner->closed(*s);
}
const zwlr_layer_surface_v1_listener LayerListener = {layerConfigure, layerClosed};

void surfaceEnter(void *data, wl_surface *, wl_output *output) {
    auto *s = static_cast<Surface *>(data);
    s->owner->entered(*s, output);
}
void surfaceLeave(void *, wl_surface *, wl_output *) {}
const wl_surface_listener SurfaceListener = {surfaceEnter, surfaceLeave};

// An unchanged scale is ignored. A new one may arrive before the first configure: it is stored,
// and updateDevice waits until there is a logical size to apply it to.
void preferredScale(void *data, wp_fractional_scale_v1 *, uint32_t scale) {
    auto *s = static_cast<Surface *>(data);
    if (s->preferred120 == int(scale))
        return;
    s->preferred120 = int(scale);
    s->owner->updateDevice(*s);
}
const wp_fractional_scale_v1_listener FractionalListener = {preferredScale};

// Keeps the output's place in the layout, which pointerAt adds to positions given relative to a
// surface.
void outputGeometry(void *data, wl_output *, int32_t x, int32_t y, int32_t, int32_t, int32_t,
                    const char *, const char *, int32_t) {
    static_cast<Output *>(data)->origin = Point{x, y};
}
// A compositor may list several modes; only the one in use counts.
void outputMode(void *data, wl_output *, uint32_t flags, int32_t width, int32_t height, int32_t) {
    if (flags & WL_OUTPUT_MODE_CURRENT)
        static_cast<Output *>(data)->mode = Size{width, height};
}
// Geometry, mode and scale come as separate events and done closes the group, so sizes are worked
// out once from a consistent set.
void outputDone(void *data, wl_output *) {
    auto *o = static_cast<Output *>(data);
    o->done = true;
    o->owner->outputChanged(*o);
}
void outputScale(void *data, wl_output *, int32_t factor) {
    auto *o = static_cast<Output *>(data);
    if (factor < 1) {
        o->owner->warn("tavrin: an output reports a scale of " + std::to_string(factor) +
                       "; 1 is used instead");
        // Later code multiplies and divides by the scale, so it is held at 1 or more.
        factor = 1;
    }
    o->scale = factor;
}
// The two empty slots belong to events newer than version 3, the highest version registryGlobal
// binds, so they are not called.
const wl_output_listener OutputListener = {outputGeometry, outputMode, outputDone,
                                           outputScale,    nullptr,    nullptr};

void pointerEnter(void *data, wl_pointer *pointer, uint32_t serial, wl_surface *surface,
                  wl_fixed_t x, wl_fixed_t y) {
    auto *d = static_cast<Impl *>(data);
    // No cursor image over the saver.
    wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
    // The surface is null when it was destroyed while the event was on its way. Otherwise its user
    // data is the Surface given to wl_surface_add_listener.
    d->pointerOn = surface ? static_cast<Surface *>(wl_surface_get_user_data(surface)) : nullptr;
    // Entering counts as a position report too, so the front end has one before the first motion.
    d->pointerAt(d->pointerOn, x, y);
}
void pointerLeave(void *data, wl_pointer *, uint32_t, wl_surface *) {
    static_cast<Impl *>(data)->pointerOn = nullptr;
}
void pointerMotion(void *data, wl_pointer *, uint32_t, wl_fixed_t x, wl_fixed_t y) {
    auto *d = static_cast<Impl *>(data);
    d->pointerAt(d->pointerOn, x, y);
}
void pointerButton(void *data, wl_pointer *, uint32_t, uint32_t, uint32_t, uint32_t state) {
    if (state == WL_POINTER_BUTTON_STATE_PRESSED)
        static_cast<Impl *>(data)->input();
}
// A scroll is neither a button nor a motion: it ends nothing, as the
// wheel's notches do not on X11.
void pointerAxis(void *, wl_pointer *, uint32_t, uint32_t, wl_fixed_t) {}
void pointerFrame(void *, wl_pointer *) {}
void pointerAxisSource(void *, wl_pointer *, uint32_t) {}
void pointerAxisStop(void *, wl_pointer *, uint32_t, uint32_t) {}
void pointerAxisDiscrete(void *, wl_pointer *, uint32_t, int32_t) {}
// The empty last slot is for an event newer than version 5, the limit the seat is bound with; a
// pointer takes its version from its seat.
const wl_pointer_listener PointerListener = {
    pointerEnter, pointerLeave,      pointerMotion,   pointerButton,       pointerAxis,
    pointerFrame, pointerAxisSource, pointerAxisStop, pointerAxisDiscrete, nullptr};

// The descriptor belongs to the client once the event arrives, so each keymap sent would leak one
// if it were not closed.
void keyboardKeymap(void *, wl_keyboard *, uint32_t, int32_t fd, uint32_t) {
    close(fd); // any key ends the run: the key's meaning does not matter
}
void keyboardEnter(void *, wl_keyboard *, uint32_t, wl_surface *, wl_array *) {}
void keyboardLeave(void *, wl_keyboard *, uint32_t, wl_surface *) {}
void keyboardKey(void *data, wl_keyboard *, uint32_t, uint32_t, uint32_t, uint32_t state) {
    if (state == WL_KEYBOARD_KEY_STATE_PRESSED)
        static_cast<Impl *>(data)->key();
}
void keyboardModifiers(void *, wl_keyboard *, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
void keyboardRepeat(void *, wl_keyboard *, int32_t, int32_t) {}
const wl_keyboard_listener KeyboardListener = {keyboardKeymap, keyboardEnter,     keyboardLeave,
                                               keyboardKey,    keyboardModifiers, keyboardRepeat};

// Does nothing without a pointer, so it can be called for each capability event that lacks one.
// The release request exists only from a certain version on; older seats get the local proxy
// destroyed instead. `pointerOn` is cleared too, since no leave event will follow.
void releasePointer(Impl &d) {
    if (!d.pointer)
        return;
    if (d.seatVersion >= WL_POINTER_RELEASE_SINCE_VERSION)
        wl_pointer_release(d.pointer);
    else
        wl_pointer_destroy(d.pointer);
    d.pointer = nullptr;
    d.pointerOn = nullptr;
}

void releaseKeyboard(Impl &d) {
    if (!d.keyboard)
        return;
    if (d.seatVersion >= WL_KEYBOARD_RELEASE_SINCE_VERSION)
        wl_keyboard_release(d.keyboard);
    else
        wl_keyboard_destroy(d.keyboard);
    d.keyboard = nullptr;
}

// Devices come and go (a virtual keyboard, a mouse plugged in): the
// capabilities say which the seat has now.
void seatCapabilities(void *data, wl_seat *seat, uint32_t caps) {
    // Runs for the compositor's event and once more from start, which passes the stored
    // capabilities after setting `takesInput`. Without that second call, devices announced during
    // connect would stay unused.
    auto *d = static_cast<Impl *>(data);
    d->seatCaps = caps;
    // Devices are taken once the saver starts on the overlay layer; behind
    // a lock screen none is.
    if (!d->takesInput)
        return;
    // The event lists the whole set again when one device changes, so a pointer already held is
    // kept and not requested twice.
    if ((caps & WL_SEAT_CAPABILITY_POINTER) && !d->pointer) {
        d->pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(d->pointer, &PointerListener, d);
    } else if (!(caps & WL_SEAT_CAPABILITY_POINTER)) {
        releasePointer(*d);
    }
    if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) && !d->keyboard) {
        d->keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(d->keyboard, &KeyboardListener, d);
    } else if (!(caps & WL_SEAT_CAPABILITY_KEYBOARD)) {
        releaseKeyboard(*d);
    }
}
void seatName(void *, wl_seat *, const char *) {}
const wl_seat_listener SeatListener = {seatCapabilities, seatName};

// Called once for each global, during connect and again for what appears later, such as an output
// plugged in. Unknown interfaces are ignored.
void registryGlobal(void *data, wl_registry *registry, uint32_t name, const char *interface,
                    uint32_t version) {
    auto *d = static_cast<Impl *>(data);
    const std::string_view iface(interface);
    // Binds at the lower of the offered version and the one this code handles. Asking for more
    // than is offered is a protocol error, and a newer version could send events the listener
    // tables have no handler for.
    auto bind = [&](const wl_interface *i, uint32_t upTo) {
        return wl_registry_bind(registry, name, i, std::min(version, upTo));
    };
    if (iface == wl_compositor_interface.name) {
        d->compositorVersion = std::min(version, 4u);
        d->compositor = static_cast<wl_compositor *>(bind(&wl_compositor_interface, 4));
    } else if (iface == wl_shm_interface.name) {
        d->shm = static_cast<wl_shm *>(bind(&wl_shm_interface, 1));
    } else if (iface == wl_seat_interface.name && !d->seat) {
        // Only the first seat is taken. The version is kept because releasing the pointer and the
        // keyboard depends on it.
        d->seatVersion = std::min(version, 5u);
        d->seat = static_cast<wl_seat *>(bind(&wl_seat_interface, 5));
        wl_seat_add_listener(d->seat, &SeatListener, d);
    } else if (iface == wl_output_interface.name) {
        auto o = std::make_unique<Output>();
        o->owner = d;
        o->name = name;
        o->version = std::min(version, 3u);
        o->wl = static_cast<wl_output *>(bind(&wl_output_interface, 3));
        // The heap object keeps its address when the unique_ptr is moved into the vector below, so
        // the listener's pointer stays valid.
        wl_output_add_listener(o->wl, &OutputListener, o.get());
        d->outputs.push_back(std::move(o));
    } else if (iface == zwlr_layer_shell_v1_interface.name) {
        d->layerShell = static_cast<zwlr_layer_shell_v1 *>(bind(&zwlr_layer_shell_v1_interface, 4));
    } else if (iface == wp_viewporter_interface.name) {
        d->viewporter = static_cast<wp_viewporter *>(bind(&wp_viewporter_interface, 1));
    } else if (iface == wp_fractional_scale_manager_v1_interface.name) {
        d->fractionalManager = static_cast<wp_fractional_scale_manager_v1 *>(
            bind(&wp_fractional_scale_manager_v1_interface, 1));
    } else if (iface == wp_single_pixel_buffer_manager_v1_interface.name) {
        d->singlePixel = static_cast<wp_single_pixel_buffer_manager_v1 *>(
            bind(&wp_single_pixel_buffer_manager_v1_interface, 1));
    }
}
void registryGlobalRemove(void *data, wl_registry *, uint32_t name) {
    static_cast<Impl *>(data)->removeOutput(name);
}
const wl_registry_listener RegistryListener = {registryGlobal, registryGlobalRemove};

void syncDone(void *data, wl_callback *, uint32_t) {
    *static_cast<bool *>(data) = true;
}
const wl_callback_listener SyncListener = {syncDone};

} // namespace

// --- the connection ---------------------------------------------------------

WaylandSaver::Impl::~Impl() {
    // The watches go first, so that the loop cannot call into an object being taken apart. The
    // surfaces follow while the outputs and managers they came from still exist, then the globals,
    // and the connection last.
    leaveLoop();
    text.reset();
    for (auto &o : outputs) {
        o->cover.reset();
        if (display && o->wl) {
            if (o->version >= WL_OUTPUT_RELEASE_SINCE_VERSION)
                wl_output_release(o->wl);
            else
                wl_output_destroy(o->wl);
        }
    }
    outputs.clear();
    if (!display)
        return;
    releasePointer(*this);
    releaseKeyboard(*this);
    if (seat)
        wl_seat_destroy(seat);
    if (fractionalManager)
        wp_fractional_scale_manager_v1_destroy(fractionalManager);
    if (singlePixel)
        wp_single_pixel_buffer_manager_v1_destroy(singlePixel);
    if (viewporter)
        wp_viewporter_destroy(viewporter);
    if (layerShell)
        zwlr_layer_shell_v1_destroy(layerShell);
    if (shm)
        wl_shm_destroy(shm);
    if (compositor)
        wl_compositor_destroy(compositor);
    if (registry)
        wl_registry_destroy(registry);
    // Disconnecting does not send what is still queued, so the destroy requests are pushed out
    // here.
    wl_display_flush(display);
    wl_display_disconnect(display);
}

// A round trip that gives up after `timeoutMs` instead of waiting for ever
// on a compositor that does not answer.
bool WaylandSaver::Impl::roundtrip(int timeoutMs) {
    // Asks for a sync and handles events until its answer arrives. Handlers run inside this call,
    // so surfaces may be configured, drawn or closed before it returns. True means the answer
    // came; false covers a timeout, a failed poll and a lost connection.
    if (lost)
        return false;
    // On the stack and written by syncDone, so the callback must be destroyed before this function
    // returns, on the failure paths as well.
    bool done = false;
    wl_callback *sync = wl_display_sync(display);
    wl_callback_add_listener(sync, &SyncListener, &done);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done) {
        if (wl_display_dispatch_pending(display) < 0)
            break;
        if (done)
            break;
        // Preparing to read fails while events are queued, so they are dispatched until the queue
        // is empty. After success each path must either read or cancel, or a later read could
        // block.
        while (wl_display_prepare_read(display) != 0)
            if (wl_display_dispatch_pending(display) < 0)
                goto failed;
        // EAGAIN means only that the socket is full: the rest stays queued and waiting for input
        // goes on. Any other error ends the wait.
        if (wl_display_flush(display) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(display);
            break;
        }
        // Worked out anew in each pass, so events that are not the answer do not extend the wait.
        // With 5000 ms allowed and 1200 gone, poll gets 3800.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            wl_display_cancel_read(display);
            break;
        }
        pollfd p{wl_display_get_fd(display), POLLIN, 0};
        const int n = poll(&p, 1, int(left.count()));
        if (n <= 0) {
            wl_display_cancel_read(display);
            // An interrupting signal is no failure; the loop goes round with the time that
            // remains.
            if (n < 0 && errno == EINTR)
                continue;
            break;
        }
        if (wl_display_read_events(display) < 0)
            break;
    }
failed:
    // The client destroys its callback proxy whether or not the answer came.
    wl_callback_destroy(sync);
    // Tells a broken connection, which is reported and ends the run, from a compositor that is
    // merely slow, which leaves `lost` unset.
    checkConnection();
    return done;
}

void WaylandSaver::Impl::checkConnection() {
    if (!lost && wl_display_get_error(display) != 0)
        loseConnection();
}

// Leaves the loop before telling the front end: a dead socket keeps reporting itself readable, and
// its watch would fire again and again. The early return makes the report happen once, however
// many calls fail.
void WaylandSaver::Impl::loseConnection() {
    if (lost)
        return;
    lost = true;
    leaveLoop();
    if (events)
        events->lost(u"lost the connection to the Wayland display");
}

// Reads what the compositor sent, once the loop says the socket has it: the
// library's reading protocol (prepare, read, dispatch), since nothing else
// reads this connection while the run goes.
void WaylandSaver::Impl::readEvents() {
    if (lost)
        return;
    // As in roundtrip, reading can be prepared only when no event is queued.
    while (wl_display_prepare_read(display) != 0)
        if (wl_display_dispatch_pending(display) < 0) {
            loseConnection();
            return;
        }
    if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0) {
        loseConnection();
        return;
    }
    // The handlers just run may have acknowledged a configure or committed a picture, and those
    // requests are still in the library's buffer.
    flush();
}

// Sends the requests made so far. A full socket keeps the rest in the
// library's buffer: they go when the loop says it takes more.
void WaylandSaver::Impl::flush() {
    // Runs after requests are made and again from its own write watch, until the buffer is empty.
    if (lost)
        return;
    if (wl_display_flush(display) >= 0) {
        // A writable socket would wake the loop without end, so the watch goes as soon as
        // everything is sent. That can happen from inside the watch's own callback.
        if (writeWatch && loop)
            loop->unwatch(writeWatch);
        writeWatch = 0;
        return;
    }
    if (errno != EAGAIN) {
        loseConnection();
        return;
    }
    // One watch is enough however many flushes find the socket full. Before start has set `loop`
    // none is made, and the flush at start's end sends what is left.
    if (loop && !writeWatch)
        writeWatch = loop->watchWritable(wl_display_get_fd(display), [this] { flush(); });
}

// May be called more than once: by the front end, on a lost connection and by the destructor. Zero
// stands for no watch.
void WaylandSaver::Impl::leaveLoop() {
    if (!loop)
        return;
    if (readWatch)
        loop->unwatch(readWatch);
    if (writeWatch)
        loop->unwatch(writeWatch);
    readWatch = writeWatch = 0;
    loop = nullptr;
}

std::unique_ptr<WaylandSaver> WaylandSaver::connect(std::string *why) {
    // Without either variable the library would try "wayland-0", which in
    // an X session may be somebody else's.
    if (environmentEmpty("WAYLAND_SOCKET") && environmentEmpty("WAYLAND_DISPLAY")) {
        if (why)
            *why = "WAYLAND_DISPLAY is not set";
        return nullptr;
    }
    // Null lets the library choose the display from the environment, where WAYLAND_SOCKET comes
    // before WAYLAND_DISPLAY. The error text below follows the same order.
    wl_display *display = wl_display_connect(nullptr);
    if (!display) {
        const int error = errno;
        if (why)
            *why = "cannot connect to the Wayland display " +
                   (environmentEmpty("WAYLAND_SOCKET") ? std::string(std::getenv("WAYLAND_DISPLAY"))
                                                       : std::string("given by WAYLAND_SOCKET")) +
                   ": " + errnoText(error);
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->display = display;
    impl->registry = wl_display_get_registry(display);
    // Made before any listener runs, since warnings go through `self`, which the constructor sets.
    // From here on an early return also closes the connection, through Impl's destructor.
    std::unique_ptr<WaylandSaver> saver(new WaylandSaver(std::move(impl)));
    Impl &d = *saver->d_;
    // The first of the two round trips below announces the globals, and the handler binds them.
    // Only then can the outputs and the seat describe themselves, which the second one waits for.
    wl_registry_add_listener(d.registry, &RegistryListener, &d);
    // The globals, then the outputs' descriptions.
    if (!d.roundtrip(StartTimeoutMs) || !d.roundtrip(StartTimeoutMs)) {
        if (why)
            *why = "the Wayland display does not answer";
        return nullptr;
    }
    return saver;
}

WaylandSaver::WaylandSaver(std::unique_ptr<Impl> impl) : d_(std::move(impl)) {
    d_->self = this;
}

// Defined here because the unique_ptr needs the complete Impl to delete it, and the header only
// declares it.
WaylandSaver::~WaylandSaver() = default;

bool WaylandSaver::hasLayerShell() const {
    return d_->layerShell != nullptr;
}

void WaylandSaver::setEvents(SaverEvents *events) {
    d_->events = events;
}

// Empty while there is no text surface or its size is not yet known.
Size WaylandSaver::deviceSize() const {
    return d_->text ? d_->text->device : Size{};
}

// Device pixels per logical unit: 1920 over 1280 gives 1.5. It is 1 until the compositor has given
// the surface a size.
double WaylandSaver::scale() const {
    const Surface *t = d_->text.get();
    if (!t || t->logical.width <= 0)
        return 1.0;
    return double(t->device.width) / t->logical.width;
}

void WaylandSaver::hide() {
    // The surfaces stay until the connection goes, with the picture shown
    // last, but no frame reads the picture again.
    d_->hidden = true;
    d_->source = PictureView();
    // With an empty source, a redraw forced later, by a new size for instance, fills the text's
    // surface with the background colour.
    d_->sourceSize = Size{};
}

void WaylandSaver::leaveLoop() {
    d_->leaveLoop();
}

// Places the text first, learns its output, then covers the others, takes the input devices and
// hands the connection to the loop. The round trips read the socket themselves, so the loop's
// watch has to come after them.
bool WaylandSaver::start(Layer layer, EventLoop &loop, std::string *why) {
    Impl &d = *d_;
    auto fail = [why](const char *reason) {
        if (why)
            *why = reason;
        return false;
    };
    if (!d.layerShell)
        return fail("the Wayland compositor does not offer the layer-shell "
                    "protocol (zwlr_layer_shell_v1)");
    if (!d.compositor || !d.shm)
        return fail("the Wayland compositor offers no wl_compositor or wl_shm");
    if (d.outputs.empty())
        return fail("the Wayland compositor has no output");
    // Must be set before the first createSurface, which reads it to choose the layer and the
    // keyboard mode.
    d.layer = layer;

    d.text = d.createSurface(nullptr, true);
    // One deadline for both waits below. It is checked between round trips, so a compositor that
    // answers promptly but does not place the surface cannot hold the start for ever.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(StartTimeoutMs);
    // Repeats round trips until the condition holds. It also stops when the text's surface is
    // gone, the connection is lost or the time is up; the condition then decides the result.
    auto waitFor = [&](const std::function<bool()> &done) {
        while (!done() && d.text && !d.lost && std::chrono::steady_clock::now() < deadline)
            if (!d.roundtrip(StartTimeoutMs))
                return false;
        return done();
    };
    if (!waitFor([&] { return d.text && d.text->configured && !d.text->device.isEmpty(); })) {
        if (d.lost)
            return fail("lost the connection to the Wayland display");
        return fail("the Wayland compositor did not place the saver's surface");
    }
    // The compositor says which output the text went to once it is shown.
    waitFor([&] { return d.text && d.text->output; });
    // That second wait may fail without ending the start, as the next branch picks an output
    // instead. Configuring the text has already drawn it in the background colour, which is what
    // lets the compositor report an output at all.
    if (d.lost)
        return fail("lost the connection to the Wayland display");
    if (d.text && !d.text->output) {
        d.warn("tavrin: the compositor did not say which output shows the text; "
               "the first one is taken");
        d.text->output = d.outputs.front().get();
        // Without a fractional scale, the device size depends on the output's own scale, which was
        // taken as 1 until now.
        d.updateDevice(*d.text);
    }
    if (!d.text)
        return fail("the Wayland compositor closed the saver's surface");
    // Needed before createCovers, which otherwise returns without doing anything.
    d.started = true;
    d.createCovers();
    if (layer == Layer::Overlay && d.seat) {
        d.takesInput = true;
        // The seat announced its devices during connect and will not repeat itself, so the stored
        // capabilities are handled now.
        seatCapabilities(&d, d.seat, d.seatCaps);
    }

    // What the round trips read beyond their answers waits in the queue.
    if (wl_display_dispatch_pending(d.display) < 0) {
        d.loseConnection();
        return fail("lost the connection to the Wayland display");
    }
    d.loop = &loop;
    d.readWatch = loop.watch(wl_display_get_fd(d.display), [&d] { d.readEvents(); });
    // Comes after `loop` is set, so that a full socket can be waited on.
    d.flush();
    return !d.lost || fail("lost the connection to the Wayland display");
}

// --- surfaces ---------------------------------------------------------------

std::unique_ptr<Surface> WaylandSaver::Impl::createSurface(Output *output, bool isText) {
    // Builds the surface, sets its layer properties and ends with a commit that carries no buffer.
    // That commit asks for a configure event; its handler finds the size and draws the first
    // picture.
    auto s = std::make_unique<Surface>();
    s->owner = this;
    s->text = isText;
    // The text's output stays open here and is filled in by entered, since the compositor chooses
    // it.
    s->output = isText ? nullptr : output;
    s->wl = wl_compositor_create_surface(compositor);
    wl_surface_add_listener(s->wl, &SurfaceListener, s.get());
    // A cover's viewport scales its one pixel to the output.
    if (viewporter && (fractionalManager || !isText))
        s->viewport = wp_viewporter_get_viewport(viewporter, s->wl);
    // The fractional scale needs both protocols: one names the factor, and the viewport maps a
    // buffer of that many pixels back to the logical size.
    if (viewporter && fractionalManager) {
        s->fractional =
            wp_fractional_scale_manager_v1_get_fractional_scale(fractionalManager, s->wl);
        wp_fractional_scale_v1_add_listener(s->fractional, &FractionalListener, s.get());
    }
    const bool behind = layer == WaylandSaver::Layer::Background;
    s->layer = zwlr_layer_shell_v1_get_layer_surface(
        layerShell, s->wl, output ? output->wl : nullptr,
        behind ? ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND : ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY,
        "tavrin");
    zwlr_layer_surface_v1_add_listener(s->layer, &LayerListener, s.get());
    // Zero by zero leaves both dimensions to the compositor, which is allowed only because
    // opposite edges are anchored.
    zwlr_layer_surface_v1_set_size(s->layer, 0, 0);
    zwlr_layer_surface_v1_set_anchor(s->layer, AllEdges);
    // With -1 the surface ignores the space panels reserve and covers the whole output.
    zwlr_layer_surface_v1_set_exclusive_zone(s->layer, -1);
    // On the overlay layer, exclusive keyboard focus brings the key presses here whichever window
    // had the focus before.
    zwlr_layer_surface_v1_set_keyboard_interactivity(
        s->layer, behind ? ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE
                         : ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
    // Behind a lock screen the surface keeps its input region, as a wallpaper
    // does: it lies under everything, and without the seat nothing it gets
    // is read. (An empty region made sway 1.7 crash on pointer motion.)
    wl_surface_commit(s->wl);
    return s;
}

// Every output but the text's gets a surface in the background colour.
void WaylandSaver::Impl::createCovers() {
    if (!started || lost)
        return;
    // Can be called at any time, as outputs already covered or not yet described are skipped.
    // While the text has no known output, each described one gets a cover, and entered removes the
    // one that turns out to be the text's.
    for (auto &o : outputs)
        if (o->done && !o->cover && !(text && text->output == o.get()))
            o->cover = createSurface(o.get(), false);
    flush();
}

void WaylandSaver::Impl::recreateText() {
    // The new surface exists before the assignment destroys the old one. It starts unconfigured,
    // and the stored source is drawn on it once its configure event arrives.
    text = createSurface(nullptr, true);
    flush();
}

// Turns the logical size into device pixels and, if they changed, starts over with new buffers.
// Called for whatever can alter the result: a configure event, a new scale, another output.
void WaylandSaver::Impl::updateDevice(Surface &s) {
    if (!s.configured)
        return;
    Size device;
    // A logical width of 1280 at 180/120 gives 1920 pixels. The result is rounded to the nearest
    // pixel: 1366 at 150/120 is 1707.5 and becomes 1708.
    if (s.viewport && s.preferred120 > 0) {
        device = Size{
            int(std::lround(double(s.logical.width) * s.preferred120 / FractionalDenominator)),
            int(std::lround(double(s.logical.height) * s.preferred120 / FractionalDenominator))};
    } else {
        // Without a fractional scale the output's whole-number one applies, or 1 while the output
        // is unknown.
        const int factor = s.output ? std::max(s.output->scale, 1) : 1;
        device = s.logical * factor;
    }
    if (device == s.device)
        return;
    s.device = device;
    s.buffers.clear(); // the compositor keeps what it shows until the next commit
    // At a new size nothing the compositor holds can be reused, so the next draw has to damage the
    // whole surface.
    s.shown.reset(device.width, device.height);
    // Told before the draw below, so the front end can react first. During the start it is not
    // told, and deviceSize gives the size afterwards.
    if (s.text && started && events)
        events->resized(device);
    draw(s);
}

void WaylandSaver::Impl::configure(Surface &s, uint32_t serial, uint32_t width, uint32_t height) {
    // The acknowledgement has to precede the commit that answers this configure, and that commit
    // may come from draw, further down this call.
    zwlr_layer_surface_v1_ack_configure(s.layer, serial);
    Size logical{int(width), int(height)};
    // A compositor may leave the size to the client. The output's mode over its scale then stands
    // in: 3840x2160 at scale 2 gives 1920x1080. The text has no output at first, so this helps it
    // only later.
    if (logical.isEmpty() && s.output && !s.output->mode.isEmpty())
        logical = s.output->mode / std::max(s.output->scale, 1);
    if (logical.isEmpty()) {
        warn("tavrin: the compositor gave the saver's surface no size; that output "
             "stays uncovered");
        return;
    }
    const bool first = !s.configured;
    s.configured = true;
    // A repeated configure with the same size is acknowledged and nothing is redrawn.
    if (logical != s.logical || first) {
        s.logical = logical;
        // Emptied so that updateDevice does not stop at its comparison. A new logical size can
        // round to the same device size, and the viewport must still be told of it.
        s.device = Size{};
        updateDevice(s);
    }
}

void WaylandSaver::Impl::closed(Surface &s) {
    if (s.text) {
        if (layer == WaylandSaver::Layer::Background) {
            // The lock screen is done with the surface: the run ends.
            text.reset();
            if (events)
                events->closed();
            return;
        }
        // Its output went away: the compositor picks another for a new one.
        recreateText();
        // `s` was destroyed by the call above and must not be touched any more.
        return;
    }
    // A closed cover is dropped and not replaced at once. Its output gets another if a later
    // createCovers still finds it without one.
    for (auto &o : outputs)
        if (o->cover.get() == &s) {
            o->cover.reset();
            return;
        }
}

// Follows the text to the output it appears on. If it touches several, the one entered last
// counts, and leave events are ignored.
void WaylandSaver::Impl::entered(Surface &s, wl_output *wl) {
    if (!s.text)
        return;
    Output *o = outputFor(wl);
    if (!o || s.output == o)
        return;
    s.output = o;
    // The text's output needs no cover; one made before the compositor said
    // where the text went would hide it.
    if (o->cover)
        o->cover.reset();
    // The new output may have another scale, and the one the text left may now need a cover.
    updateDevice(s);
    createCovers();
}

// Descriptions that arrive before the start is complete are only stored; start uses them when it
// makes the surfaces.
void WaylandSaver::Impl::outputChanged(Output &o) {
    if (!started)
        return;
    if (text && text->output == &o)
        updateDevice(*text);
    if (o.cover)
        updateDevice(*o.cover);
    else
        createCovers(); // a new output
}

// The registry names a global only by its number. A number that matches no output belongs to some
// other global, and nothing happens.
void WaylandSaver::Impl::removeOutput(uint32_t name) {
    for (auto it = outputs.begin(); it != outputs.end(); ++it) {
        Output &o = **it;
        if (o.name != name)
            continue;
        o.cover.reset();
        if (text && text->output == &o)
            text->output = nullptr; // the compositor closes it; a new one follows
        if (pointerOn && pointerOn->output == &o)
            pointerOn = nullptr;
        if (o.version >= WL_OUTPUT_RELEASE_SINCE_VERSION)
            wl_output_release(o.wl);
        else
            wl_output_destroy(o.wl);
        // Frees the output and invalidates the iterator, so the function returns at once.
        outputs.erase(it);
        return;
    }
}

// --- buffers and frames -----------------------------------------------------

std::unique_ptr<Buffer> WaylandSaver::Impl::makeBuffer(Surface &s) {
    // Makes a buffer in memory shared with the compositor. On failure the result is null, and the
    // partly filled Buffer destroys only what it already holds.
    auto b = std::make_unique<Buffer>();
    b->owner = &s;
    b->dims = s.device;
    // Four bytes a pixel without padding: 1920 pixels make rows of 7680 bytes, and 1080 such rows
    // 8294400.
    b->stride = s.device.width * 4;
    b->size = std::size_t(b->stride) * std::size_t(s.device.height);
    const int fd = memfd_create("tavrin-picture", MFD_CLOEXEC);
    if (fd < 0) {
        if (!warnedMap)
            warn("tavrin: cannot make a picture buffer: " + errnoText(errno));
        warnedMap = true;
        return nullptr;
    }
    void *data = MAP_FAILED;
    // If the file cannot be given its size, `data` stays MAP_FAILED, so one check below covers
    // both calls. Mapping an empty file would succeed and then fault on the first write.
    if (ftruncate(fd, off_t(b->size)) == 0)
        data = mmap(nullptr, b->size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED) {
        // Kept because close may overwrite errno before the message is built.
        const int error = errno;
        close(fd);
        if (!warnedMap)
            warn("tavrin: cannot map a " + std::to_string(s.device.width) + "x" +
                 std::to_string(s.device.height) + " picture buffer: " + errnoText(error));
        warnedMap = true;
        return nullptr;
    }
    b->data = static_cast<unsigned char *>(data);
    wl_shm_pool *pool = wl_shm_create_pool(shm, fd, int32_t(b->size));
    b->wl = wl_shm_pool_create_buffer(pool, 0, s.device.width, s.device.height, b->stride,
                                      WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps the pool's memory alive, and the mapping outlives the descriptor, so
    // neither the pool nor the descriptor is needed any longer.
    wl_shm_pool_destroy(pool);
    close(fd);
    wl_buffer_add_listener(b->wl, &BufferListener, b.get());
    // A new buffer lacks every row, so its first fill writes the whole picture.
    b->rows.reset(s.device.width, s.device.height);
    return b;
}

// Any buffer that is not busy will do, whatever its age, since its own record says which rows it
// lacks. Null means that all are in use at the limit, or that no new one could be made.
Buffer *WaylandSaver::Impl::freeBuffer(Surface &s) {
    for (auto &b : s.buffers)
        if (!b->busy)
            return b.get();
    if (s.buffers.size() >= MaxBuffers)
        return nullptr;
    std::unique_ptr<Buffer> b = makeBuffer(s);
    if (!b)
        return nullptr;
    s.buffers.push_back(std::move(b));
    return s.buffers.back().get();
}

// What surface `s` shows: the bitmap's top-left part on the text's, the
// background colour elsewhere.
SurfacePicture WaylandSaver::Impl::pictureFor(const Surface &s) const {
    // Adds the opaque alpha byte: 0x102030 becomes 0xff102030.
    const std::uint32_t pixel = 0xff000000u | background;
    if (!s.text)
        return SurfacePicture(s.device, pixel);
    return SurfacePicture(s.device, pixel, source, sourceSize);
}

// Shows the latest picture, or notes that it has to be shown later. At most one commit is
// outstanding per frame callback, so presents that arrive faster are merged: their damage adds up
// and the next draw shows the newest source.
void WaylandSaver::Impl::draw(Surface &s) {
    if (lost || !s.configured || s.device.isEmpty())
        return;
    if (!s.text && s.viewport) {
        drawCover(s);
        return;
    }
    if (s.frame) {
        s.pending = true; // after the frame the compositor is showing
        return;
    }
    if (s.shown.upToDate()) {
        s.pending = false;
        return;
    }
    // Obtained before `shown` is brought up to date. In the other order, a draw that finds no
    // buffer would have recorded the damage as shown, and those areas would stay old on the
    // screen.
    Buffer *b = freeBuffer(s);
    if (!b) {
        s.pending = true; // when a buffer comes back, or at the next present
        return;
    }
    s.pending = false;
    const SurfacePicture picture = pictureFor(s);
    // Only pixels that may differ from the last commit's are damaged; when
    // none does, nothing is committed and the buffer keeps what it held.
    const std::vector<BitmapDamage::Area> areas = s.shown.take(picture);
    if (areas.empty())
        return;
    // The buffer may lack more than the damaged areas, as it missed the commits made with other
    // buffers. It is brought fully up to date from its own record.
    b->rows.fill(picture, b->data, b->stride);
    wl_surface_attach(s.wl, b->wl, 0, 0);
    // With a fractional scale the buffer counts as scale 1 and the viewport shrinks it to the
    // logical size. Otherwise the buffer scale does that, which works because the device size is a
    // multiple of it.
    if (s.viewport && s.preferred120 > 0) {
        wl_surface_set_buffer_scale(s.wl, 1);
        wp_viewport_set_destination(s.viewport, s.logical.width, s.logical.height);
    } else {
        wl_surface_set_buffer_scale(s.wl, s.output ? std::max(s.output->scale, 1) : 1);
    }
    // damage_buffer takes buffer pixels, the unit of `areas`. The older request takes surface
    // coordinates, so the whole surface is declared damaged there.
    if (compositorVersion >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION) {
        for (const BitmapDamage::Area &a : areas)
            wl_surface_damage_buffer(s.wl, a.left, a.top, a.right - a.left, a.bottom - a.top);
    } else {
        wl_surface_damage(s.wl, 0, 0, INT32_MAX, INT32_MAX);
    }
    // The callback belongs to the next commit, so it has to be requested before it.
    s.frame = wl_surface_frame(s.wl);
    wl_callback_add_listener(s.frame, &FrameListener, &s);
    wl_surface_commit(s.wl);
    // From the commit until bufferRelease the compositor may read this memory, and freeBuffer
    // passes it over.
    b->busy = true;
    flush();
}

// A buffer of one pixel: the compositor's own where it offers them, else a
// wl_shm pool of four bytes written once (and never mapped here).
std::unique_ptr<PixelBuffer> WaylandSaver::Impl::makePixel(std::uint32_t pixel) {
    auto p = std::make_unique<PixelBuffer>();
    p->pixel = pixel;
    if (singlePixel) {
        // The channels as fractions of 2^32 - 1: an 8-bit value times 0x01010101.
        auto channel = [pixel](int shift) { return ((pixel >> shift) & 0xffu) * 0x01010101u; };
        // The multiplication repeats the byte four times, so 0x80 becomes 0x80808080 and 0xff the
        // full 0xffffffff. Alpha is passed as fully opaque.
        p->wl = wp_single_pixel_buffer_manager_v1_create_u32_rgba_buffer(
            singlePixel, channel(16), channel(8), channel(0), 0xffffffffu);
        return p;
    }
    // Writing the four bytes also gives the new file its size, so no ftruncate is needed. A short
    // write counts as a failure.
    const int fd = memfd_create("tavrin-cover", MFD_CLOEXEC);
    if (fd < 0 || write(fd, &pixel, sizeof pixel) != ssize_t(sizeof pixel)) {
        if (!warnedMap)
            warn("tavrin: cannot make a cover's buffer: " + errnoText(errno));
        warnedMap = true;
        // Either call may have failed, and after a failed write the descriptor is still open.
        if (fd >= 0)
            close(fd);
        return nullptr;
    }
    wl_shm_pool *pool = wl_shm_create_pool(shm, fd, int32_t(sizeof pixel));
    p->wl = wl_shm_pool_create_buffer(pool, 0, 1, 1, 4, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    return p;
}

// A cover is committed only when its colour or its size changed.
void WaylandSaver::Impl::drawCover(Surface &s) {
    // Works without frame callbacks or the stale-row records: comparing the colour and the size is
    // enough to tell whether anything has to be sent.
    const std::uint32_t pixel = 0xff000000u | background;
    const bool recolour = !s.pixel || s.pixel->pixel != pixel;
    if (!recolour && s.destination == s.logical)
        return;
    // Holds the replaced buffer until the commit below has put the new one in its place.
    std::unique_ptr<PixelBuffer> old;
    if (recolour) {
        // If this fails, the surface keeps its old pixel and `s.pixel` is unchanged, so the next
        // draw tries again.
        std::unique_ptr<PixelBuffer> p = makePixel(pixel);
        if (!p)
            return;
        wl_surface_attach(s.wl, p->wl, 0, 0);
        if (compositorVersion >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION)
            wl_surface_damage_buffer(s.wl, 0, 0, 1, 1);
        else
            wl_surface_damage(s.wl, 0, 0, INT32_MAX, INT32_MAX);
        old = std::exchange(s.pixel, std::move(p));
    }
    // A single pixel cannot be divided by a larger buffer scale. The viewport alone stretches it,
    // and after a mere change of size this is all the commit carries.
    wl_surface_set_buffer_scale(s.wl, 1);
    wp_viewport_set_destination(s.viewport, s.logical.width, s.logical.height);
    s.destination = s.logical;
    wl_surface_commit(s.wl);
    old.reset(); // replaced by this commit; its pixel was never written again
    flush();
}

void WaylandSaver::setBackground(std::uint32_t rgb) {
    Impl &d = *d_;
    // The top byte is ignored, so two values that differ only there count as the same colour and
    // cause no redraw.
    if ((rgb & 0xffffffu) == d.background)
        return;
    d.background = rgb & 0xffffffu;
    auto repaint = [&d](Surface &s) {
        // The bitmap's damage says nothing about this colour, so each buffer, busy ones included,
        // and the compositor's copy are marked stale in full. Each later writes or damages only
        // the columns that may differ.
        for (auto &b : s.buffers)
            b->rows.addAll();
        s.shown.addAll();
        d.draw(s);
    };
    if (d.text)
        repaint(*d.text);
    for (auto &o : d.outputs)
        if (o->cover)
            repaint(*o->cover);
}

void WaylandSaver::present(const PictureView &picture, int width, int height,
                           const BitmapDamage &damage) {
    Impl &d = *d_;
    if (d.hidden)
        return;
    // Stored even when there is no surface to draw on, and used again when frameDone,
    // bufferRelease or a configure event draws without a new present.
    d.source = picture;
    d.sourceSize = Size{width, height};
    Surface *t = d.text.get();
    if (!t || d.lost)
        return;
    // Each buffer has its own gaps, so the damage goes to all of them, although at most one is
    // drawn now. One left out would later show old pixels.
    for (auto &b : t->buffers)
        b->rows.add(damage);
    t->shown.add(damage);
    d.draw(*t);
}

// --- input ------------------------------------------------------------------

void WaylandSaver::Impl::pointerAt(Surface *s, wl_fixed_t x, wl_fixed_t y) {
    if (!events || hidden)
        return;
    // Surface coordinates are logical; the layout's origin is the output's.
    const Point origin = s && s->output ? s->output->origin : Point{};
    // The same ratio as scale gives, for the surface under the pointer; 1 when there is none or it
    // has no size yet.
    const double factor =
        s && s->logical.width > 0 ? double(s->device.width) / s->logical.width : 1.0;
    // The origin is added before scaling. With an origin of 1920, x at 100.5 and a factor of 1.5,
    // the result is 3030.75, rounded to 3031.
    events->pointerMoved(Point{int(std::lround((origin.x + wl_fixed_to_double(x)) * factor)),
                               int(std::lround((origin.y + wl_fixed_to_double(y)) * factor))});
}

} // namespace tavrin
