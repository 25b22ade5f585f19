// Under Xvfb: the saver's X11 window with the saver on it: its kind and
// geometry in device pixels as the X server has them, the covers of the
// other monitors, the monitors changing, the pointer hidden and held, input
// ending the run, and what it shows, with fake OS services, timers and
// player. Input is sent to the windows as the server would deliver it
// (SendEvent).
#include "DisplayPump.h"
#include "QtColors.h"
#include "QtConvert.h"
#include "ScreenSaverForm.h"
#include "WindowPixels.h"
#include "X11Display.h"
#include "X11SaverWindow.h"
#include "platform/FakeOsServices.h"
#include "saver/FakeSaverHost.h"
#include "settings/SettingsTestUtil.h"
#include "x11/FakeWindowHost.h"
#include "x11/QtSaverServices.h"

#include <gtest/gtest.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <cstring>

using namespace tavrin;
using tavrin::test::FakeOsServices;
using tavrin::test::FakeSaverHost;
using tavrin::test::FakeWindowHost;
using tavrin::test::QtSaverServices;
using tavrin::test::SettingsFiles;

namespace {

X11Display &display() {
    static const std::unique_ptr<X11Display> d = X11Display::connect();
    return *d;
}

xcb_connection_t *connection() {
    return display().connection();
}

// Where X11 window `window` is: its parent's coordinates and its size.
Rect geometryOf(xcb_window_t window) {
    const XcbOwned<xcb_get_geometry_reply_t> g(
        xcb_get_geometry_reply(connection(), xcb_get_geometry(connection(), window), nullptr));
    return g ? Rect{g->x, g->y, g->width, g->height} : Rect{};
}

std::vector<Rect> geometriesOf(const std::vector<std::uint32_t> &windows) {
    std::vector<Rect> rects;
    for (const std::uint32_t w : windows)
        rects.push_back(geometryOf(w));
    return rects;
}

bool viewable(xcb_window_t window) {
    const XcbOwned<xcb_get_window_attributes_reply_t> a(xcb_get_window_attributes_reply(
        connection(), xcb_get_window_attributes(connection(), window), nullptr));
    return a && a->map_state == XCB_MAP_STATE_VIEWABLE;
}

std::string titleOf(xcb_window_t window) {
    const XcbOwned<xcb_get_property_reply_t> p(xcb_get_property_reply(
        connection(),
        xcb_get_property(connection(), 0, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 256),
        nullptr));
    if (!p)
        return {};
    return std::string(static_cast<const char *>(xcb_get_property_value(p.get())),
                       std::size_t(xcb_get_property_value_length(p.get())));
}

QColor pixelOf(xcb_window_t window, int x, int y) {
    const Rect g = geometryOf(window);
    return test::windowPixels(connection(), window, g.width, g.height).pixelColor(x, y);
}

// The server's event of `type` to `window` from the test, as input there.
void sendInput(xcb_window_t window, uint8_t type, uint8_t detail, int rootX = 5, int rootY = 5) {
    xcb_key_press_event_t e; // key, button and motion events share this layout
    std::memset(&e, 0, sizeof e);
    e.response_type = type;
    e.detail = detail;
    e.root = display().root();
    e.event = window;
    e.root_x = int16_t(rootX);
    e.root_y = int16_t(rootY);
    e.same_screen = 1;
    xcb_send_event(connection(), 0, window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char *>(&e));
    test::pumpFor(display(), 20);
}

// The cursor image the server shows where the pointer is: its pixels
// (ARGB); empty when the server does not say.
std::vector<std::uint32_t> cursorImage() {
    xcb_connection_t *c = connection();
    const XcbOwned<xcb_xfixes_query_version_reply_t> version(
        xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 4, 0), nullptr));
    const XcbOwned<xcb_xfixes_get_cursor_image_reply_t> image(
        xcb_xfixes_get_cursor_image_reply(c, xcb_xfixes_get_cursor_image(c), nullptr));
    if (!version || !image)
        return {};
    const std::uint32_t *pixels = xcb_xfixes_get_cursor_image_cursor_image(image.get());
    return std::vector<std::uint32_t>(
        pixels, pixels + xcb_xfixes_get_cursor_image_cursor_image_length(image.get()));
}

// Whether a client of its own could take the pointer and the keyboard now
// (each grab let go at once).
struct GrabsFree {
    bool pointer = false;
    bool keyboard = false;
};
GrabsFree grabsFree() {
    const std::unique_ptr<X11Display> other = X11Display::connect();
    xcb_connection_t *c = other->connection();
    const XcbOwned<xcb_grab_pointer_reply_t> pointer(xcb_grab_pointer_reply(
        c,
        xcb_grab_pointer(c, 0, other->root(), XCB_EVENT_MASK_BUTTON_PRESS, XCB_GRAB_MODE_ASYNC,
                         XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
        nullptr));
    const XcbOwned<xcb_grab_keyboard_reply_t> keyboard(
        xcb_grab_keyboard_reply(c,
                                xcb_grab_keyboard(c, 0, other->root(), XCB_CURRENT_TIME,
                                                  XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                nullptr));
    xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
    xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
    xcb_flush(c);
    return {pointer && pointer->status == XCB_GRAB_STATUS_SUCCESS,
            keyboard && keyboard->status == XCB_GRAB_STATUS_SUCCESS};
}

// A top-level window of the test's that a preview is put into.
class HostWindow {
public:
    explicit HostWindow(const Size &size) : id(xcb_generate_id(connection())) {
        const uint32_t values[] = {0, 1};
        xcb_create_window(connection(), XCB_COPY_FROM_PARENT, id, display().root(), 0, 0,
                          uint16_t(size.width), uint16_t(size.height), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(connection(), id);
        xcb_flush(connection());
    }
    ~HostWindow() {
        xcb_destroy_window(connection(), id);
        xcb_flush(connection());
    }
    HostWindow(const HostWindow &) = delete;
    HostWindow &operator=(const HostWindow &) = delete;
    xcb_window_t id;
};

// The window and the saver on it, destroyed in the program's order.
struct SaverRun {
    std::unique_ptr<X11SaverWindow> window;
    std::unique_ptr<TScreenSaverForm> form;
    int ends = 0;
    std::uint32_t id() const { return window->nativeWindow(); }
    // Maps the window and waits until the server shows it and its first
    // exposes are handled.
    void show() {
        window->showWindow();
        ASSERT_TRUE(test::pumpUntil(display(), [this] { return viewable(id()); }));
        test::pumpFor(display(), 50);
    }
};

class SaverWindowTest : public ::testing::Test {
protected:
    std::unique_ptr<SaverRun> create() {
        host.playerLog = &player;
        windowHost.parents = {{std::int32_t(previewHost.id), Size{152, 112}}};
        windowHost.layout = layout;
        windowHost.ratio = ratioForCreate;
        X11WindowOptions options;
        options.parentWnd = parentWnd;
        options.grabInput = grabInput;
        auto run = std::make_unique<SaverRun>();
        run->window = std::make_unique<X11SaverWindow>(display(), windowHost, options);
        run->form = std::make_unique<TScreenSaverForm>(host, *run->window, parentWnd);
        run->form->onEnded = [r = run.get()](bool) { ++r->ends; };
        return run;
    }
    void ini(std::string_view text) { SettingsFiles::write(files.paths.settingsFile, text); }
    std::int32_t previewHostId() const { return std::int32_t(previewHost.id); }

    HostWindow previewHost{Size{152, 112}};
    std::int32_t parentWnd = 0;
    bool grabInput = false;
    ScreenLayout layout{Rect{0, 0, 320, 240}, {}};
    double ratioForCreate = 1.0;
    FakeOsServices os;
    SettingsFiles files;
    std::vector<std::u16string> player;
    FakeSaverHost host{os, files.paths};
    QtSaverServices qtServices{host};
    FakeWindowHost windowHost{os};
};

TEST_F(SaverWindowTest, FullScreenCoversThePrimaryMonitor) {
    auto run = create();
    EXPECT_EQ(geometryOf(run->id()), (Rect{0, 0, 320, 240}));
    const XcbOwned<xcb_get_window_attributes_reply_t> a(xcb_get_window_attributes_reply(
        connection(), xcb_get_window_attributes(connection(), run->id()), nullptr));
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->override_redirect); // no window manager moves it
    EXPECT_EQ(titleOf(run->id()), "ScreenSaverForm");
    EXPECT_EQ(toQSize(run->form->engine().sequencer().windowSize()), QSize(320, 240));
}

// The full-screen window hides the pointer over it and holds the pointer
// and the keyboard while it is shown; both are free again once it goes.
TEST_F(SaverWindowTest, FullScreenHidesAndHoldsThePointerAndTheKeyboard) {
    xcb_warp_pointer(connection(), XCB_NONE, display().root(), 0, 0, 0, 0, 100, 100);
    ASSERT_FALSE(cursorImage().empty());
    const auto visible = [](const std::vector<std::uint32_t> &image) {
        return std::any_of(image.begin(), image.end(), [](std::uint32_t p) { return p >> 24; });
    };
    EXPECT_TRUE(visible(cursorImage())); // the root's own cursor, before the run
    ASSERT_TRUE(grabsFree().pointer);

    grabInput = true;
    auto run = create();
    run->show();
    test::pumpFor(display(), 100);
    EXPECT_FALSE(visible(cursorImage()));
    const GrabsFree during = grabsFree();
    EXPECT_FALSE(during.pointer);
    EXPECT_FALSE(during.keyboard);

    run.reset();
    test::pumpFor(display(), 50);
    const GrabsFree after = grabsFree();
    EXPECT_TRUE(after.pointer);
    EXPECT_TRUE(after.keyboard);
    EXPECT_TRUE(visible(cursorImage()));
}

TEST_F(SaverWindowTest, APreviewTakesTheParentsSizeAndNoInput) {
    parentWnd = previewHostId();
    auto run = create();
    ASSERT_NE(run->id(), 0u);
    EXPECT_EQ(geometryOf(run->id()), (Rect{0, 0, 152, 112}));
    const XcbOwned<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection(), xcb_query_tree(connection(), run->id()), nullptr));
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->parent, previewHost.id);
    // It asks for no input: keys and buttons go on to the host.
    const XcbOwned<xcb_get_window_attributes_reply_t> a(xcb_get_window_attributes_reply(
        connection(), xcb_get_window_attributes(connection(), run->id()), nullptr));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->your_event_mask & (XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_BUTTON_PRESS |
                                    XCB_EVENT_MASK_POINTER_MOTION),
              0u);
    EXPECT_EQ(titleOf(run->id()), "Veltora");
    EXPECT_TRUE(run->window->covers().empty());
}

TEST_F(SaverWindowTest, PaintsTheBackgroundColourUntilTheFirstPresentThenThePicture) {
    ini("[Etc]\r\nBackColor=8388608\r\n");
    auto run = create();
    run->show();
    const QColor window = colorFromWin(clNavy);
    EXPECT_EQ(pixelOf(run->id(), 0, 0), window);
    EXPECT_EQ(pixelOf(run->id(), 319, 239), window);

    QImage bitmap(400, 300, QImage::Format_RGB32);
    bitmap.fill(Qt::red);
    const PixelImage pixels = toPixelImage(bitmap);
    // Only the top-left 100 x 50 pixels are shown.
    run->window->present(PictureView(pixels), 100, 50, BitmapDamage{});
    EXPECT_EQ(pixelOf(run->id(), 0, 0), QColor(Qt::red));
    EXPECT_EQ(pixelOf(run->id(), 99, 49), QColor(Qt::red));
    EXPECT_EQ(pixelOf(run->id(), 100, 10), window);
    EXPECT_EQ(pixelOf(run->id(), 10, 50), window);
}

// The engine counts device pixels: at a ratio of 2 the bitmap is as large as
// the monitor, not as the scaled size.
TEST_F(SaverWindowTest, TheWindowIsInDevicePixelsAtEveryRatio) {
    for (const bool preview : {false, true}) {
        for (double ratio : {1.0, 2.0}) {
            SCOPED_TRACE(testing::Message() << (preview ? "preview" : "full screen") << ratio);
            parentWnd = preview ? previewHostId() : 0; // a host of 152 x 112 device pixels
            ratioForCreate = ratio;
            layout = ScreenLayout{Rect{0, 0, 640, 480}, {}};
            const Size device = preview ? Size{152, 112} : Size{640, 480};
            auto run = create();
            EXPECT_EQ(run->window->deviceGeometry(), (Rect{0, 0, device.width, device.height}));
            EXPECT_EQ(geometryOf(run->id()).size(), device);
            EXPECT_EQ(run->window->scale(), ratio);
            EXPECT_EQ(run->form->engine().sequencer().windowSize(), device);
        }
    }
}

// The text is drawn on the primary monitor wherever it is; every other
// monitor is covered in the background colour, and input there ends the run.
TEST_F(SaverWindowTest, OtherMonitorsAreCoveredAndTheirInputEndsTheRun) {
    ini("[Etc]\r\nBackColor=8388608\r\n");
    layout =
        ScreenLayout{Rect{1920, 0, 1280, 1024}, {Rect{0, 0, 1920, 1080}, Rect{3200, 0, 800, 600}}};
    struct Case {
        const char *name;
        uint8_t type;
        uint8_t detail;
    } cases[] = {
        {"key", XCB_KEY_PRESS, 38},
        {"click", XCB_BUTTON_PRESS, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto run = create();
        EXPECT_EQ(run->window->deviceGeometry(), (Rect{1920, 0, 1280, 1024}));
        EXPECT_EQ(geometryOf(run->id()), (Rect{1920, 0, 1280, 1024}));
        EXPECT_EQ(toQSize(run->form->engine().sequencer().windowSize()), QSize(1280, 1024));
        ASSERT_EQ(run->window->covers().size(), 2u);
        EXPECT_EQ(geometriesOf(run->window->covers()),
                  (std::vector<Rect>{Rect{0, 0, 1920, 1080}, Rect{3200, 0, 800, 600}}));
        run->show();
        const std::uint32_t cover = run->window->covers()[1];
        EXPECT_TRUE(viewable(cover));
        EXPECT_EQ(pixelOf(cover, 0, 0), colorFromWin(clNavy));
        EXPECT_EQ(pixelOf(cover, 799, 599), colorFromWin(clNavy));

        // The wheel's notches are no button.
        for (const uint8_t wheel : {4, 5, 6, 7})
            sendInput(run->window->covers()[0], XCB_BUTTON_PRESS, wheel);
        EXPECT_EQ(run->ends, 0);
        sendInput(run->window->covers()[0], c.type, c.detail);
        EXPECT_EQ(run->ends, 1);
        EXPECT_TRUE(run->form->isClosed());
        EXPECT_FALSE(viewable(run->window->covers()[0]));
        EXPECT_FALSE(viewable(run->id()));
    }
}

// The monitors change while the run goes on (a mode change, a monitor
// plugged in or out): the window moves to the primary monitor as it is now,
// the engine takes its size, the covers follow the others, and the pointer
// that stayed where it was ends nothing.
TEST_F(SaverWindowTest, AChangeOfTheMonitorsMovesTheWindowCoversAndEngine) {
    const struct Case {
        const char *name;
        ScreenLayout before, after;
    } cases[] = {
        {"only taller", {Rect{0, 0, 640, 400}, {}}, {Rect{0, 0, 640, 480}, {}}},
        {"primary moved, a monitor added",
         {Rect{0, 0, 640, 480}, {Rect{640, 0, 800, 600}}},
         {Rect{800, 0, 640, 480}, {Rect{0, 0, 800, 600}, Rect{1440, 0, 320, 240}}}},
        {"a monitor removed",
         {Rect{0, 0, 640, 480}, {Rect{640, 0, 800, 600}}},
         {Rect{0, 0, 1024, 768}, {}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        layout = c.before;
        auto run = create();
        auto moveTo = [&](int x, int y) { sendInput(run->id(), XCB_MOTION_NOTIFY, 0, x, y); };
        moveTo(10, 20); // the reference
        run->form->Timer1().onTimer();

        windowHost.layout = c.after;
        run->window->screensChanged();
        EXPECT_EQ(run->window->deviceGeometry(), c.after.primary);
        EXPECT_EQ(geometryOf(run->id()), c.after.primary);
        EXPECT_EQ(run->form->engine().sequencer().windowSize(), c.after.primary.size());
        EXPECT_EQ(geometriesOf(run->window->covers()), c.after.others);

        // The pointer stayed at the same place on the screen.
        moveTo(10, 20);
        EXPECT_EQ(run->ends, 0);
        run->form->Timer1().onTimer();
        EXPECT_EQ(run->form->engine().renderer().Crt1.Height(), c.after.primary.height);
        moveTo(11, 20);
        EXPECT_EQ(run->ends, 1);
    }
}

// A preview follows its host, not the monitors; a closed window stays put.
TEST_F(SaverWindowTest, OnlyARunningFullScreenWindowFollowsTheMonitors) {
    layout = ScreenLayout{Rect{0, 0, 320, 240}, {Rect{320, 0, 320, 240}}};
    const ScreenLayout after{Rect{0, 0, 800, 600}, {Rect{800, 0, 640, 480}}};
    for (const bool closeFirst : {false, true}) {
        SCOPED_TRACE(closeFirst ? "closed" : "preview");
        parentWnd = closeFirst ? 0 : previewHostId();
        auto run = create();
        const Rect before = run->window->deviceGeometry();
        const std::vector<Rect> coveredBefore = geometriesOf(run->window->covers());
        if (closeFirst)
            run->form->Close();
        windowHost.layout = after;
        run->window->screensChanged();
        EXPECT_EQ(run->window->deviceGeometry(), before);
        EXPECT_EQ(geometryOf(run->id()).size(), before.size());
        EXPECT_EQ(run->form->engine().sequencer().windowSize(), before.size());
        EXPECT_EQ(geometriesOf(run->window->covers()), coveredBefore);
    }
}

TEST_F(SaverWindowTest, TheFirstTickDrawsTheFirstLineOnTheBottomRow) {
    SettingsFiles::write(files.paths.textList, "WWWW\r\n");
    ini("[Font]\r\nColor=16777215\r\nSize=12\r\n[Etc]\r\nBackColor=0\r\n");
    auto run = create();
    run->show();
    run->form->Timer1().onTimer();
    const QImage shot = test::windowPixels(connection(), run->id(), 320, 240);
    const int pitch = run->form->engine().renderer().NumStep;
    const int rowTop = (240 / pitch - 1) * pitch;
    auto whiteIn = [&](int top, int bottom) {
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < 80; ++x)
                if (shot.pixelColor(x, y) == QColor(Qt::white))
                    return true;
        return false;
    };
    EXPECT_TRUE(whiteIn(rowTop, rowTop + pitch));
    EXPECT_FALSE(whiteIn(0, rowTop));
}

} // namespace
