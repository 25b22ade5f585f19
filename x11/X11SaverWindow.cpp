// The saver's X11 window.
#include "X11SaverWindow.h"

#include "CoverAreas.h"
#include "X11Display.h"
#include "X11Embed.h"
#include "X11Presenter.h"
#include "X11Screens.h"

#include <xcb/xcb.h>

#include <algorithm>

namespace tavrin {

namespace {

constexpr int GrabRetryMs = 50;
constexpr int GrabTries = 40;

// The window and its covers select the same input, so a key, click or movement is noticed over
// either.
constexpr uint32_t InputEvents =
    XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_POINTER_MOTION;

const char FullScreenTitle[] = "ScreenSaverForm";
const char PreviewTitle[] = "Veltora";
// WM_CLASS: the instance and the class, each ending in a zero byte.
const char WindowClass[] = "tavrin\0tavrin";

} // namespace

X11SaverWindow::X11SaverWindow(X11Display &display, X11WindowHost &host, X11WindowOptions options)
    : display_(display), host_(host), options_(options) {
    scale_ = host_.scale();
    // Written as a negated comparison so that NaN, which fails every comparison, also falls back
    // to 1.
    if (!(scale_ > 0))
        scale_ = 1.0;
    handler_ = display_.addHandler([this](const xcb_generic_event_t &e) { return handle(e); });
    if (preview())
        createHosted();
    else
        createFullScreen();
}

// The handler goes first, so no event reaches an object that is half taken down. The presenter
// goes before its window, because its destructor still frees the graphics contexts made for that
// window.
X11SaverWindow::~X11SaverWindow() {
    display_.removeHandler(handler_);
    presenter_.reset();
    hostSize_.reset();
    hosted_.reset();
    xcb_connection_t *c = display_.connection();
    destroyCovers();
    if (window_ != 0)
        xcb_destroy_window(c, window_);
    if (cursor_ != 0)
        xcb_free_cursor(c, cursor_);
    xcb_flush(c);
}

// 0 in a preview means that no window could be made in the host, or none whose pixels the
// presenter can write.
std::uint32_t X11SaverWindow::nativeWindow() const {
    if (preview())
        return hosted_ ? hosted_->id() : 0;
    return window_;
}

void X11SaverWindow::createFullScreen() {
    xcb_connection_t *c = display_.connection();
    const xcb_screen_t *screen = display_.screen();
    // This layout is kept: makeCovers() builds the covers from it and screensChanged() compares
    // later layouts with it.
    screens_ = host_.screens();
    deviceRect_ = screens_.primary;

    // The invisible pointer: a cursor of one transparent pixel.
    const xcb_pixmap_t empty = xcb_generate_id(c);
    xcb_create_pixmap(c, 1, empty, screen->root, 1, 1);
    cursor_ = xcb_generate_id(c);
    xcb_create_cursor(c, cursor_, empty, empty, 0, 0, 0, 0, 0, 0, 0, 0);
    // The pixmap's id is not needed once the cursor exists; the server allows it to be freed at
    // once.
    xcb_free_pixmap(c, empty);

    window_ = xcb_generate_id(c);
    // No background of the server's: until the first picture, exposes are
    // filled with the background colour, once the saver has said it.
    const uint32_t values[] = {
        XCB_BACK_PIXMAP_NONE, 0, 1,
        XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY | InputEvents, cursor_};
    // The values must follow the order of the mask's bits: back pixmap, border pixel,
    // override-redirect, event mask, cursor. Override-redirect keeps the window manager from
    // placing or framing the window. X refuses a width or height of 0 and carries sizes in 16
    // bits, hence the clamp. The window stays unmapped until showWindow().
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window_, screen->root, int16_t(deviceRect_.x),
                      int16_t(deviceRect_.y), uint16_t(std::clamp(deviceRect_.width, 1, 65535)),
                      uint16_t(std::clamp(deviceRect_.height, 1, 65535)), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                      XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT |
                          XCB_CW_EVENT_MASK | XCB_CW_CURSOR,
                      values);
    X11SetTitle(display_, window_, FullScreenTitle);
    // sizeof counts the inner zero and the literal's closing one, 6 + 1 + 6 + 1 = 14 bytes, so
    // both strings go out with their terminators.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        sizeof WindowClass, WindowClass);
    // The states a window manager would give it, for the tools that ask.
    const uint32_t state = display_.atom("_NET_WM_STATE");
    const uint32_t states[] = {display_.atom("_NET_WM_STATE_FULLSCREEN"),
                               display_.atom("_NET_WM_STATE_ABOVE")};
    if (state != 0)
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, state, XCB_ATOM_ATOM, 32, 2, states);
    // Null when the window's pixels are not 32-bit xRGB; the window then still exists and takes
    // input, but present() and repaint() draw nothing.
    presenter_ = X11Presenter::create(display_, window_);
    if (presenter_)
        presenter_->onLost = [this] { repaint(Rect{0, 0, deviceRect_.width, deviceRect_.height}); };
    xcb_flush(c);
}

void X11SaverWindow::createHosted() {
    const std::uint32_t host = std::uint32_t(options_.parentWnd);
    deviceRect_ = Rect{0, 0, 0, 0};
    // When the host's size cannot be read, the rectangle stays empty and the window is asked for
    // at 0 x 0; hostResized() gives it a size later if the watch reports one.
    if (const std::optional<Size> size = host_.parentSize(options_.parentWnd))
        deviceRect_ = Rect{0, 0, size->width, size->height};
    // The host's visual first; pixels the presenter cannot write (another
    // class or layout) take the screen's.
    for (const auto visual : {X11HostedWindow::Visual::Host, X11HostedWindow::Visual::Screen}) {
        // On the second round this assignment replaces the window of the first, which had no
        // presenter, so nothing is left that refers to it.
        hosted_ = X11HostedWindow::create(display_, host, deviceRect_.size(), PreviewTitle, visual);
        if (!hosted_)
            return; // the host is gone: there is nothing to draw in, and the run ends
        presenter_ = X11Presenter::create(display_, hosted_->id());
        if (presenter_)
            break;
    }
    // Neither visual could be drawn on. Dropping the window makes nativeWindow() return 0 and
    // keeps showWindow() from mapping anything.
    if (!presenter_) {
        hosted_.reset();
        return;
    }
    presenter_->onLost = [this] { repaint(Rect{0, 0, deviceRect_.width, deviceRect_.height}); };
    hosted_->onExposed = [this](const Rect &area) { repaint(area); };
    hostSize_ = std::make_unique<X11SizeWatch>(display_, host,
                                               [this](const Size &size) { hostResized(size); });
}

// The test for 0 matters because window_ is 0 while there is no full-screen window. A preview's
// hosted window is not counted, so input in it is not taken here.
bool X11SaverWindow::ours(std::uint32_t window) const {
    return window != 0 && (window == window_ ||
                           std::find(covers_.begin(), covers_.end(), window) != covers_.end());
}

// Until the saver has named its background there is no colour to fill with, so exposes draw
// nothing. paint() also makes the presenter's next present send everything, so a repaint between
// two presents cannot leave stale pixels for the moves to copy.
void X11SaverWindow::repaint(const Rect &area) {
    if (presenter_ && hasBackground_ && !hidden_)
        presenter_->paint(picture_, area, background_);
}

// The rectangle, the window and the presenter are brought up to date before the size is reported,
// so a listener that draws at once draws into the new size.
void X11SaverWindow::hostResized(const Size &size) {
    if (hidden_)
        return;
    deviceRect_ = Rect{0, 0, size.width, size.height};
    if (hosted_)
        hosted_->resize(size);
    if (presenter_)
        presenter_->invalidate();
    reportSize();
}

void X11SaverWindow::reportSize() {
    if (events_)
        events_->resized(deviceSize());
}

// The covers carry the colour as their server-side background, so a new colour means new covers,
// mapped at once if the window is already showing. Screen changes are followed from here on,
// because screensChanged() needs a colour to build covers with.
void X11SaverWindow::setBackground(std::uint32_t rgb) {
    background_ = rgb & 0xffffffu;
    hasBackground_ = true;
    if (!preview() && !hidden_) {
        makeCovers();
        if (shown_)
            showCovers();
        X11SelectScreenChanges(display_);
    }
    if (shown_)
        repaint(Rect{0, 0, deviceRect_.width, deviceRect_.height});
}

// The requests are only queued here; the callers flush. Both lists are emptied together, as
// makeCovers() fills them with one cover for each area in the same order.
void X11SaverWindow::destroyCovers() {
    xcb_connection_t *c = display_.connection();
    for (const std::uint32_t cover : covers_)
        xcb_destroy_window(c, cover);
    covers_.clear();
    coverAreas_.clear();
}

void X11SaverWindow::makeCovers() {
    destroyCovers();
    xcb_connection_t *c = display_.connection();
    const xcb_screen_t *screen = display_.screen();
    coverAreas_ = CoverAreas(screens_.primary, screens_.others);
    for (const Rect &area : coverAreas_) {
        const std::uint32_t cover = xcb_generate_id(c);
        // Unlike the saver's window, a cover has a background pixel: the server paints it by
        // itself, so covers select no expose events. The values again follow the order of the
        // mask's bits.
        const uint32_t values[] = {background_, 0, 1, InputEvents, cursor_};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, cover, screen->root, int16_t(area.x),
                          int16_t(area.y), uint16_t(std::clamp(area.width, 1, 65535)),
                          uint16_t(std::clamp(area.height, 1, 65535)), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                          XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT |
                              XCB_CW_EVENT_MASK | XCB_CW_CURSOR,
                          values);
        X11SetTitle(display_, cover, FullScreenTitle);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, cover, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            sizeof WindowClass, WindowClass);
        covers_.push_back(cover);
    }
    xcb_flush(c);
}

// Also needed after makeCovers() has replaced the covers of a visible window, as new windows start
// unmapped.
void X11SaverWindow::showCovers() {
    xcb_connection_t *c = display_.connection();
    for (const std::uint32_t cover : covers_) {
        xcb_map_window(c, cover);
        // Mapped after the window, the covers must not end up above it.
        X11StackBelow(display_, cover, window_);
    }
    xcb_flush(c);
}

// Works once: a second call, or one after hide(), does nothing. In a preview whose window could
// not be made, shown_ stays false.
void X11SaverWindow::showWindow() {
    if (hidden_ || shown_)
        return;
    xcb_connection_t *c = display_.connection();
    if (preview()) {
        if (hosted_) {
            hosted_->map();
            shown_ = true;
        }
        return;
    }
    xcb_map_window(c, window_);
    shown_ = true;
    showCovers();
    xcb_flush(c);
    // The pointer's place when the window appears is the mouse reference.
    CursorPoint pt;
    if (events_ && host_.os().getCursorPos(pt))
        events_->pointerMoved(Point{pt.x, pt.y});
    // hidden_ is tested again because the listener told of the pointer just above may have called
    // hide() in reply.
    if (options_.grabInput && !hidden_) {
        grabTries_ = 0;
        grab();
    }
}

void X11SaverWindow::grab() {
    if (hidden_ || !shown_)
        return;
    // Another client (a menu, the window manager) may hold a grab when the
    // window appears: a refused grab is asked for again a few times, 50 ms
    // apart, for about two seconds.
    xcb_connection_t *c = display_.connection();
    // Both requests are sent before either reply is awaited, which costs one round trip instead of
    // two. The 1 (owner events) lets events over the covers still be reported to the covers, which
    // is why ours() knows them too.
    const auto keyboardCookie = xcb_grab_keyboard(c, 1, window_, XCB_CURRENT_TIME,
                                                  XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    const auto pointerCookie = xcb_grab_pointer(
        c, 1, window_, uint16_t(XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_POINTER_MOTION),
        XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, cursor_, XCB_CURRENT_TIME);
    const XcbOwned<xcb_grab_keyboard_reply_t> keyboard(
        xcb_grab_keyboard_reply(c, keyboardCookie, nullptr));
    const XcbOwned<xcb_grab_pointer_reply_t> pointer(
        xcb_grab_pointer_reply(c, pointerCookie, nullptr));
    const bool ok = keyboard && keyboard->status == XCB_GRAB_STATUS_SUCCESS && pointer &&
                    pointer->status == XCB_GRAB_STATUS_SUCCESS;
    // One refusal is enough to ask for both again; a grab this client already holds does not stand
    // in the way. The first try counts, so the 40th refusal ends it after 39 waits of 50 ms, 1.95
    // seconds, and the window goes on without a full grab.
    if (ok || ++grabTries_ >= GrabTries)
        return;
    if (!grabRetry_) {
        grabRetry_ = host_.makeTimer(GrabRetryMs);
        // The timer is made once and switched off as it fires, so each wait leads to one try. It
        // must be off before grab() runs, since grab() switches it on again after another refusal.
        grabRetry_->onTimer = [this] {
            grabRetry_->setEnabled(false);
            grab();
        };
    }
    grabRetry_->setEnabled(true);
}

void X11SaverWindow::screensChanged() {
    if (preview() || hidden_ || !hasBackground_)
        return;
    const ScreenLayout screens = host_.screens();
    // A screen event that leaves the layout as it was must not tear down and rebuild the covers.
    if (screens.primary == screens_.primary && screens.others == screens_.others)
        return;
    // Stored first, because makeCovers() reads screens_ and not the local copy.
    screens_ = screens;
    makeCovers();
    if (shown_)
        showCovers();
    // Set before the window is moved, so the configure event that follows finds the size already
    // known and handle() does not report it a second time.
    deviceRect_ = screens.primary;
    X11SetGeometry(display_, window_, deviceRect_);
    if (shown_) {
        const uint32_t above[] = {XCB_STACK_MODE_ABOVE};
        xcb_configure_window(display_.connection(), window_, XCB_CONFIG_WINDOW_STACK_MODE, above);
        xcb_flush(display_.connection());
    }
    if (presenter_)
        presenter_->invalidate();
    reportSize();
}

void X11SaverWindow::present(const PictureView &picture, int width, int height,
                             const BitmapDamage &damage) {
    if (hidden_)
        return;
    // Kept even without a presenter; repaint() draws from this view when part of the window is
    // exposed or its picture is lost.
    picture_ = picture;
    if (!presenter_)
        return;
    // Without partial copies the whole picture is sent each time. The area is cut to the picture,
    // so paint() has nothing left to fill: a width of 800 over a picture 640 wide sends 640
    // columns.
    if (options_.partialCopies)
        presenter_->present(picture, width, height, damage);
    else
        presenter_->paint(picture, Rect{0, 0, width, height}.intersected(picture.rect()),
                          background_);
}

// Nothing here clears hidden_ again, so hiding is final. It is set first, since grabs, repaints,
// presents and reports to the listener all test it. Ungrabbing is harmless when no grab was
// obtained.
void X11SaverWindow::hide() {
    if (hidden_)
        return;
    hidden_ = true;
    picture_ = PictureView();
    grabRetry_.reset();
    xcb_connection_t *c = display_.connection();
    xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
    xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
    if (window_ != 0)
        xcb_unmap_window(c, window_);
    for (const std::uint32_t cover : covers_)
        xcb_unmap_window(c, cover);
    xcb_flush(c);
}

// True means the event was this window's alone, false leaves it to the other handlers. The mask
// strips the bit that marks events sent by another client. Input that arrives after hide() is
// still taken, but not passed on.
bool X11SaverWindow::handle(const xcb_generic_event_t &event) {
    const uint8_t type = event.response_type & 0x7f;
    if (X11IsScreenChange(display_, type)) {
        screensChanged();
        return false; // others may follow the screen too
    }
    switch (type) {
    case XCB_KEY_PRESS: {
        const auto &key = reinterpret_cast<const xcb_key_press_event_t &>(event);
        if (!ours(key.event))
            return false;
        if (events_ && !hidden_)
            events_->keyPressed(key.detail);
        return true;
    }
    case XCB_BUTTON_PRESS: {
        const auto &button = reinterpret_cast<const xcb_button_press_event_t &>(event);
        if (!ours(button.event))
            return false;
        // The wheel's notches come as presses of buttons 4 to 7.
        if ((button.detail < 4 || button.detail > 7) && events_ && !hidden_)
            events_->buttonPressed();
        return true;
    }
    case XCB_MOTION_NOTIFY: {
        const auto &motion = reinterpret_cast<const xcb_motion_notify_event_t &>(event);
        if (!ours(motion.event))
            return false;
        // Root coordinates do not depend on which window the pointer is over, so crossing from the
        // window to a cover does not look like a jump.
        if (events_ && !hidden_)
            events_->pointerMoved(Point{motion.root_x, motion.root_y});
        return true;
    }
    case XCB_EXPOSE: {
        const auto &expose = reinterpret_cast<const xcb_expose_event_t &>(event);
        // Only the full-screen window's exposes are handled here; a hosted window's come through
        // onExposed.
        if (window_ == 0 || expose.window != window_)
            return false;
        repaint(Rect{expose.x, expose.y, expose.width, expose.height});
        return true;
    }
    case XCB_CONFIGURE_NOTIFY: {
        const auto &configure = reinterpret_cast<const xcb_configure_notify_event_t &>(event);
        // The same change can also be reported through a parent's selection, with the parent as
        // the event window; only the report made to the window itself counts.
        if (window_ == 0 || configure.window != window_ || configure.event != window_)
            return false;
        // Moved or sized from outside: the picture takes the new size.
        const Size size{configure.width, configure.height};
        // A mere move changes nothing here, and the stored position is kept. A change from 1920 x
        // 1080 to 1280 x 720 from outside is stored, makes the next present send everything, and
        // is reported.
        if (size != deviceRect_.size() && !hidden_) {
            deviceRect_ = Rect{deviceRect_.x, deviceRect_.y, size.width, size.height};
            if (presenter_)
                presenter_->invalidate();
            reportSize();
        }
        return false;
    }
    default:
        return false;
    }
}

} // namespace tavrin
