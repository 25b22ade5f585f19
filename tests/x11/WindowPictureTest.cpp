// Under Xvfb: the saver window with partial copies shows, after every tick,
// exactly what a whole copy of the bitmap at its last blit would show. The
// ticks are driven by hand; the picture is read back from the X server.
#include "ApplicationTestMain.h"
#include "CaseName.h"
#include "DisplayPump.h"
#include "QtConvert.h"
#include "QtFonts.h"
#include "ScreenSaverForm.h"
#include "WindowPixels.h"
#include "X11Display.h"
#include "X11SaverWindow.h"
#include "engine/SaverEngineTestAccess.h"
#include "platform/FakeOsServices.h"
#include "saver/FakeSaverHost.h"
#include "settings/SettingsTestUtil.h"
#include "x11/FakeWindowHost.h"
#include "x11/QtSaverServices.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

using namespace tavrin;
using tavrin::test::FakeOsServices;
using tavrin::test::FakeSaverHost;
using tavrin::test::FakeWindowHost;
using tavrin::test::QtSaverServices;
using tavrin::test::SettingsFiles;

namespace {

constexpr int WaitMs = 10000;

// Forwards every blit to the window and keeps what it copied.
class BlitSpy : public BlitTarget {
public:
    explicit BlitSpy(BlitTarget &window) : window_(window) {}
    void bitBlt(const PictureView &source, int width, int height) override {
        lastBlit = toQImage(source.copy(Rect{0, 0, width, height}));
        ++blits;
        window_.bitBlt(source, width, height);
    }
    QImage lastBlit;
    int blits = 0;

private:
    BlitTarget &window_;
};

// The saver window's connection, as the program has one of its own.
X11Display &display() {
    static const std::unique_ptr<X11Display> d = X11Display::connect();
    return *d;
}

xcb_connection_t *connection() {
    return display().connection();
}

// Hands the window's events on (as the program's loop does) until `done`.
bool waitFor(const std::function<bool()> &done) {
    return test::pumpUntil(display(), done, WaitMs);
}

bool viewable(xcb_window_t window) {
    const XcbOwned<xcb_get_window_attributes_reply_t> a(xcb_get_window_attributes_reply(
        connection(), xcb_get_window_attributes(connection(), window), nullptr));
    return a && a->map_state == XCB_MAP_STATE_VIEWABLE;
}

// A top-level window of the test's, which no window manager moves.
class TestWindow {
public:
    TestWindow(const Rect &r, std::uint32_t pixel) : id(xcb_generate_id(connection())) {
        const uint32_t values[] = {pixel, 1};
        xcb_create_window(connection(), XCB_COPY_FROM_PARENT, id, display().root(), int16_t(r.x),
                          int16_t(r.y), uint16_t(r.width), uint16_t(r.height), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_flush(connection());
    }
    ~TestWindow() {
        xcb_destroy_window(connection(), id);
        xcb_flush(connection());
    }
    TestWindow(const TestWindow &) = delete;
    TestWindow &operator=(const TestWindow &) = delete;
    void show() {
        xcb_map_window(connection(), id);
        xcb_flush(connection());
    }
    void hide() {
        xcb_unmap_window(connection(), id);
        xcb_flush(connection());
    }
    xcb_window_t id;
};

void resizeWindow(xcb_window_t window, int width, int height) {
    const uint32_t values[] = {uint32_t(width), uint32_t(height)};
    xcb_configure_window(connection(), window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    xcb_flush(connection());
}

QImage windowPicture(quint32 window, int width, int height) {
    return tavrin::test::windowPixels(connection(), window, width, height);
}

std::string difference(const QImage &shown, const QImage &expected) {
    return tavrin::test::pixelDifference(shown, expected);
}

// What happens in the middle of the run besides the ticks: another window
// covers part of the saver for a while, the window is resized, a long line
// is drawn and then cleared for a short one in its place, or the background
// colour changes while the picture still shows the old one.
enum class Disturbance { None, Cover, Resize, Overwrite, Recolour };

struct Case {
    const char *name;
    bool smooth;
    bool partial;
    Disturbance disturbance;
    int ticks;
    // Drawn as a preview in a host window of the test's, in the child window
    // the saver makes there itself, instead of full screen.
    bool hosted = false;
};

void PrintTo(const Case &c, std::ostream *os) {
    *os << c.name;
}

class WindowPicture : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override { os.cursor = {200, 200}; }

    FakeOsServices os;
    SettingsFiles files;
};

TEST_P(WindowPicture, EveryTickShowsTheLastBlitExactly) {
    const Case &k = GetParam();
    QByteArray ini =
        "[Source]\r\nType=1\r\n[Font]\r\nColor=65535\r\n[Etc]\r\nTab=4\r\nBackColor=6303760\r\n"
        "Interval=10\r\nSmooth=";
    ini += k.smooth ? "1\r\n" : "0\r\n";
    SettingsFiles::write(files.paths.settingsFile, ini.toStdString());
    // Text, tabs, bells, a beep macro, an empty line, a line wider than the
    // window (it reaches the right edge), lines of many widths next to each
    // other, and a long line written over by a short one after a carriage
    // return.
    QByteArray text;
    for (int i = 0; i < 12; ++i) {
        text += "line " + QByteArray::number(i) + "\tcol\t\tx\a.\r\n";
        text += (i % 3 == 0) ? "$b beep\r\n" : "\r\n";
        text += QByteArray(i % 4 == 0 ? 120 : 10, 'W') + "\tend\r\n";
        text += QByteArray(1 + i * 5 % 37, 'm') + "\r\n";
        text += QByteArray(i % 2 ? 2 : 30, 'H') + "\rab\r\n";
    }
    SettingsFiles::write(files.paths.textList, text.toStdString());

    TestWindow hostWindow(Rect{0, 0, 480, 300}, 0);
    FakeSaverHost host(os, files.paths);
    QtSaverServices qtServices(host);
    FakeWindowHost windowHost(os);
    windowHost.layout = ScreenLayout{Rect{0, 0, 480, 300}, {}};
    X11WindowOptions options;
    options.grabInput = false;
    options.partialCopies = k.partial;
    if (k.hosted) {
        hostWindow.show();
        ASSERT_TRUE(waitFor([&] { return viewable(hostWindow.id); }));
        options.parentWnd = qint32(hostWindow.id);
        windowHost.parents = {{options.parentWnd, Size{480, 300}}};
    }
    X11SaverWindow saverWindow(display(), windowHost, options);
    TScreenSaverForm form(host, saverWindow, options.parentWnd);
    ASSERT_TRUE(host.errors.empty()) << toQStringList(host.errors).join(u'\n').toStdString();
    ASSERT_EQ(saverWindow.partialCopies(), k.partial);
    BlitSpy spy(form);
    LineRenderer &r = SaverEngineTestAccess::renderer(form.engine());
    r.target = &spy;
    const quint32 window = saverWindow.nativeWindow();
    saverWindow.showWindow();
    // Mapped by the saver; its first picture comes with the server's expose,
    // which the connection's events hand on.
    ASSERT_TRUE(waitFor([&] { return viewable(window); }));
    test::pumpFor(display(), 100);

    TestWindow cover(Rect{100, 80, 200, 120}, 0xffffff);

    int compared = 0;
    for (int tick = 1; tick <= k.ticks; ++tick) {
        const int disturbAt = k.ticks / 2;
        bool covered = false;
        if (k.disturbance == Disturbance::Cover && tick >= disturbAt && tick < disturbAt + 8) {
            if (tick == disturbAt) {
                cover.show();
                ASSERT_TRUE(waitFor([&] { return viewable(cover.id); }));
            }
            covered = true;
        }
        if (k.disturbance == Disturbance::Cover && tick == disturbAt + 8) {
            // The window's expose is asynchronous: let the server report it
            // and the window repaint before the next tick is compared.
            cover.hide();
            test::pumpFor(display(), 100);
            // What the cover hid is drawn again before the next tick, on the
            // server's expose. Smooth, that is the last blit; a step may hold
            // a scroll that the next copy shows.
            if (k.smooth && !spy.lastBlit.isNull()) {
                const QImage &last = spy.lastBlit;
                EXPECT_TRUE(waitFor([&] {
                    return difference(windowPicture(window, last.width(), last.height()), last)
                        .empty();
                })) << k.name
                    << ", uncovered before tick " << tick;
            }
        }
        if (k.disturbance == Disturbance::Resize && tick == disturbAt) {
            resizeWindow(k.hosted ? hostWindow.id : window, 400, 280);
            ASSERT_TRUE(waitFor([&] {
                return saverWindow.deviceGeometry().size() == Size{400, 280};
            }));
        }
        TCanvas &canvas = r.Crt1.Canvas();
        if (k.disturbance == Disturbance::Overwrite && tick == disturbAt) {
            canvas.TextOut(0, 40, std::u16string(200, u'W'));
            r.BlitBuffer();
        }
        if (k.disturbance == Disturbance::Overwrite && tick == disturbAt + 2) {
            canvas.FillRect(0, 40 - r.NumStep, r.W(), 40 + 2 * r.NumStep);
            canvas.TextOut(0, 40, u"ab");
            r.BlitBuffer();
        }
        if (k.disturbance == Disturbance::Recolour && tick == disturbAt)
            canvas.SetBrushColor(0x20a0e0);
        form.Timer1().onTimer();
        if (covered || spy.lastBlit.isNull())
            continue;
        const QImage shown = windowPicture(window, spy.lastBlit.width(), spy.lastBlit.height());
        ASSERT_EQ(difference(shown, spy.lastBlit), "") << k.name << ", tick " << tick;
        ++compared;
    }
    EXPECT_GT(compared, k.ticks / 2);
    EXPECT_GT(spy.blits, k.ticks / 2);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, WindowPicture,
    ::testing::Values(
        Case{"smooth", true, true, Disturbance::None, 160},
        Case{"step", false, true, Disturbance::None, 60},
        Case{"smooth, covered and uncovered", true, true, Disturbance::Cover, 120},
        Case{"step, covered and uncovered", false, true, Disturbance::Cover, 50},
        Case{"smooth, resized", true, true, Disturbance::Resize, 120},
        Case{"step, resized", false, true, Disturbance::Resize, 50},
        Case{"smooth, a line overwritten", true, true, Disturbance::Overwrite, 60},
        Case{"step, a line overwritten", false, true, Disturbance::Overwrite, 30},
        Case{"smooth, background changed", true, true, Disturbance::Recolour, 120},
        Case{"step, background changed", false, true, Disturbance::Recolour, 50},
        Case{"smooth, whole copies", true, false, Disturbance::None, 60},
        Case{"step, whole copies", false, false, Disturbance::None, 30},
        Case{"hosted, smooth", true, true, Disturbance::None, 120, true},
        Case{"hosted, step, covered and uncovered", false, true, Disturbance::Cover, 50, true},
        Case{"hosted, smooth, covered and uncovered", true, true, Disturbance::Cover, 120, true},
        Case{"hosted, smooth, resized", true, true, Disturbance::Resize, 120, true}),
    tavrin::test::CaseName());

} // namespace

int main(int argc, char **argv) {
    return tavrin::test::runTestsWithApplication(argc, argv, [] {
        InstallFontSubstitutions();
        if (!X11Display::connect()) {
            std::fprintf(stderr,
                         "WindowPictureTest needs an X server (run it under tests/run-xvfb.sh)\n");
            return 1;
        }
        return 0;
    });
}
