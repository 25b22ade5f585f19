// Under Xvfb: the presenter brings a window of its own up to date with a
// bitmap after several changes made between two presents (scrolls by the
// same and by opposite amounts, part-row copies among them, text drawn
// between them) and shows exactly the bitmap's picture. Scrolls repeated in
// one present are the case where the bands of one scroll read what the
// bands of the one before wrote.
#include "ApplicationTestMain.h"
#include "Bitmap.h"
#include "CaseName.h"
#include "DisplayPump.h"
#include "QtConvert.h"
#include "WindowPixels.h"
#include "X11Display.h"
#include "X11Presenter.h"
#include "surface/TestFont.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace tavrin;

namespace {

constexpr int W = 240;
constexpr int H = 160;

// The presenter's own connection, as the program has it.
X11Display &display() {
    static const std::unique_ptr<X11Display> d = X11Display::connect();
    return *d;
}

xcb_connection_t *connection() {
    return display().connection();
}

QImage windowPicture(xcb_window_t window) {
    return tavrin::test::windowPixels(connection(), window, W, H);
}

std::string difference(const QImage &shown, const QImage &expected) {
    return tavrin::test::pixelDifference(shown, expected);
}

// Rows of text of many widths, a row of each colour between them.
void drawLines(TCanvas &canvas, int first, int count) {
    for (int i = 0; i < count; ++i) {
        const int y = (first + i) * 14 % (H - 14);
        canvas.SetBrushColor(i % 3 == 0 ? 0x000000 : 0x203040);
        canvas.FillRect(0, y, W, y + 14);
        canvas.TextOut(i * 7 % 40, y, std::u16string(size_t((i * 5) % 30 + 1), u"Wmi.ly"[i % 6]));
    }
}

// Scrolls rows [top, bottom) by `dy` (negative: up), as the renderer does.
void scroll(TCanvas &canvas, int top, int bottom, int dy) {
    canvas.CopyRect(TRect{0, top + dy, W, bottom + dy}, TRect{0, top, W, bottom});
}

struct Case {
    const char *name;
    std::function<void(TCanvas &)> change;
};

void PrintTo(const Case &c, std::ostream *os) {
    *os << c.name;
}

class Presenter : public ::testing::TestWithParam<Case> {};

TEST_P(Presenter, ShowsTheBitmapAfterEveryChangeBetweenTwoPresents) {
    xcb_connection_t *c = connection();
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t values[] = {1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, W, H, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_OVERRIDE_REDIRECT,
                      values);
    auto presenter = X11Presenter::create(display(), window);
    ASSERT_TRUE(presenter);
    xcb_map_window(c, window);
    xcb_flush(c);
    // The server's word that the window is wholly visible comes with the
    // connection's events; from then on scrolls go through the presenter's
    // quiet path.
    test::pumpFor(display(), 150);

    TBitmap bitmap{test::testRasterizer()};
    ASSERT_TRUE(bitmap.SetSize(W, H));
    TCanvas &canvas = bitmap.Canvas();
    canvas.SetBrushColor(0);
    canvas.FillRect(0, 0, W, H);
    drawLines(canvas, 0, 12);
    presenter->present(bitmap.picture(), W, H, bitmap.takeDamage());
    for (int round = 0; round < 3; ++round) {
        GetParam().change(canvas);
        presenter->present(bitmap.picture(), W, H, bitmap.takeDamage());
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        const QImage expected = toQImage(bitmap.picture().copy(Rect{0, 0, W, H}));
        ASSERT_EQ(difference(windowPicture(window), expected), "")
            << GetParam().name << ", round " << round;
        drawLines(canvas, round * 5 + 3, 2);
        presenter->present(bitmap.picture(), W, H, bitmap.takeDamage());
    }
    presenter.reset();
    xcb_destroy_window(c, window);
    xcb_flush(c);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, Presenter,
    ::testing::Values(Case{"one scroll up by a row", [](TCanvas &k) { scroll(k, 1, H, -1); }},
                      Case{"three scrolls up by a row",
                           [](TCanvas &k) {
                               for (int i = 0; i < 3; ++i)
                                   scroll(k, 1, H, -1);
                           }},
                      Case{"two scrolls up by a line",
                           [](TCanvas &k) {
                               scroll(k, 14, H, -14);
                               scroll(k, 14, H, -14);
                           }},
                      Case{"down then up",
                           [](TCanvas &k) {
                               scroll(k, 0, H - 5, 5);
                               scroll(k, 5, H, -5);
                           }},
                      Case{"down twice",
                           [](TCanvas &k) {
                               scroll(k, 0, H - 3, 3);
                               scroll(k, 0, H - 3, 3);
                           }},
                      Case{"a part-row copy between scrolls",
                           [](TCanvas &k) {
                               scroll(k, 1, H, -1);
                               k.CopyRect(TRect{30, 20, 130, 60}, TRect{0, 40, 100, 80});
                               scroll(k, 1, H, -1);
                           }},
                      Case{"text drawn between scrolls",
                           [](TCanvas &k) {
                               scroll(k, 2, H, -2);
                               k.TextOut(3, H - 16, u"between");
                               scroll(k, 2, H, -2);
                           }}),
    tavrin::test::CaseName());

} // namespace

int main(int argc, char **argv) {
    return tavrin::test::runTestsWithApplication(argc, argv, [] {
        if (!X11Display::connect()) {
            std::fprintf(stderr,
                         "PresenterTest needs an X server (run it under tests/run-xvfb.sh)\n");
            return 1;
        }
        return 0;
    });
}
