// The saver's X11 window with the saver on it, on Qt's offscreen platform
// (never shown unless a test says so): its kind and geometry in device
// pixels, the covers of the other monitors, the monitors changing, and what
// it paints, with fake OS services, timers and player.
#include "QtColors.h"
#include "QtConvert.h"
#include "ScreenSaverForm.h"
#include "X11SaverWindow.h"
#include "platform/FakeOsServices.h"
#include "saver/FakeSaverHost.h"
#include "settings/SettingsTestUtil.h"
#include "x11/FakeWindowHost.h"
#include "x11/QtSaverServices.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

using namespace tavrin;
using tavrin::test::FakeOsServices;
using tavrin::test::FakeSaverHost;
using tavrin::test::FakeWindowHost;
using tavrin::test::QtSaverServices;
using tavrin::test::SettingsFiles;

namespace {

// The window and the saver on it, destroyed in the program's order.
struct SaverRun {
    std::unique_ptr<X11SaverWindow> window;
    std::unique_ptr<TScreenSaverForm> form;
    int ends = 0;
};

class SaverWindowTest : public ::testing::Test {
protected:
    std::unique_ptr<SaverRun> create() {
        host.playerLog = &player;
        windowHost.parents = {{123, QSize(152, 112)}};
        windowHost.layout = layout;
        windowHost.ratio = ratioForCreate;
        X11WindowOptions options;
        options.parentWnd = parentWnd;
        options.grabInput = false;
        auto run = std::make_unique<SaverRun>();
        run->window = std::make_unique<X11SaverWindow>(windowHost, options);
        run->form = std::make_unique<TScreenSaverForm>(host, *run->window, parentWnd);
        run->form->onEnded = [r = run.get()](bool) { ++r->ends; };
        return run;
    }
    void ini(std::string_view text) { SettingsFiles::write(files.paths.settingsFile, text); }

    qint32 parentWnd = 0;
    ScreenLayout layout{Rect{0, 0, 320, 240}, {}};
    qreal ratioForCreate = 1.0;
    FakeOsServices os;
    SettingsFiles files;
    std::vector<std::u16string> player;
    FakeSaverHost host{os, files.paths};
    QtSaverServices qtServices{host};
    FakeWindowHost windowHost{os};
};

TEST_F(SaverWindowTest, FullScreenCoversThePrimaryMonitor) {
    auto run = create();
    EXPECT_EQ(run->window->geometry(), QRect(0, 0, 320, 240));
    EXPECT_EQ(run->window->cursor().shape(), Qt::BlankCursor);
    EXPECT_EQ(toQSize(run->form->engine().sequencer().windowSize()), QSize(320, 240));
}

TEST_F(SaverWindowTest, APreviewTakesTheParentsSizeAndNoInput) {
    parentWnd = 123;
    auto run = create();
    EXPECT_EQ(run->window->geometry(), QRect(0, 0, 152, 112));
    EXPECT_FALSE(run->window->isEnabled());
    EXPECT_EQ(run->window->windowTitle(), QStringLiteral("Veltora"));
    EXPECT_TRUE(run->window->covers().isEmpty());
}

TEST_F(SaverWindowTest, PaintsTheBackgroundColourUntilTheFirstPresentThenThePicture) {
    ini("[Etc]\r\nBackColor=8388608\r\n");
    auto run = create();
    const QColor window = colorFromWin(clNavy);
    QImage shot = run->window->grab().toImage();
    EXPECT_EQ(shot.pixelColor(0, 0), window);
    EXPECT_EQ(shot.pixelColor(319, 239), window);

    QImage bitmap(400, 300, QImage::Format_RGB32);
    bitmap.fill(Qt::red);
    const PixelImage pixels = toPixelImage(bitmap);
    // Only the top-left 100 x 50 pixels are shown.
    run->window->present(PictureView(pixels), 100, 50, BitmapDamage{});
    shot = run->window->grab().toImage();
    EXPECT_EQ(shot.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(99, 49), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(100, 10), window);
    EXPECT_EQ(shot.pixelColor(10, 50), window);
}

// The engine counts device pixels: at a ratio of 2 the bitmap is as large as
// the monitor, not as Qt's scaled size.
TEST_F(SaverWindowTest, TheWindowIsInDevicePixelsAtEveryRatio) {
    for (const bool preview : {false, true}) {
        for (qreal ratio : {1.0, 2.0}) {
            SCOPED_TRACE(testing::Message() << (preview ? "preview" : "full screen") << ratio);
            parentWnd = preview ? 123 : 0; // a host of 152 x 112 device pixels
            ratioForCreate = ratio;
            layout = ScreenLayout{Rect{0, 0, 640, 480}, {}};
            const QSize device = preview ? QSize(152, 112) : QSize(640, 480);
            auto run = create();
            EXPECT_EQ(run->window->deviceGeometry(), QRect(QPoint(0, 0), device));
            EXPECT_EQ(run->window->size(), device / ratio);
            EXPECT_EQ(run->window->scale(), ratio);
            EXPECT_EQ(toQSize(run->form->engine().sequencer().windowSize()), device);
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
        std::function<void(QWidget &)> input;
    } cases[] = {
        {"key",
         [](QWidget &w) {
             QKeyEvent e(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
             QCoreApplication::sendEvent(&w, &e);
         }},
        {"click",
         [](QWidget &w) {
             QMouseEvent e(QEvent::MouseButtonPress, QPointF(5, 5), w.mapToGlobal(QPointF(5, 5)),
                           Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
             QCoreApplication::sendEvent(&w, &e);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto run = create();
        EXPECT_EQ(run->window->deviceGeometry(), QRect(1920, 0, 1280, 1024));
        EXPECT_EQ(toQSize(run->form->engine().sequencer().windowSize()), QSize(1280, 1024));
        ASSERT_EQ(run->window->covers().size(), 2);
        EXPECT_EQ(run->window->covers()[0]->geometry(), QRect(0, 0, 1920, 1080));
        EXPECT_EQ(run->window->covers()[1]->geometry(), QRect(3200, 0, 800, 600));
        const QImage cover = run->window->covers()[1]->grab().toImage();
        EXPECT_EQ(cover.pixelColor(0, 0), colorFromWin(clNavy));
        EXPECT_EQ(cover.pixelColor(799, 599), colorFromWin(clNavy));

        c.input(*run->window->covers()[0]);
        EXPECT_EQ(run->ends, 1);
        EXPECT_TRUE(run->form->isClosed());
        EXPECT_FALSE(run->window->covers()[0]->isVisible());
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
        QWidget &window = *run->window;
        auto moveTo = [&](QPointF global) {
            QMouseEvent e(QEvent::MouseMove, window.mapFromGlobal(global), global, Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&window, &e);
        };
        moveTo(QPointF(10, 20)); // the reference
        run->form->Timer1().onTimer();

        windowHost.layout = c.after;
        run->window->screensChanged();
        EXPECT_EQ(run->window->deviceGeometry(), toQRect(c.after.primary));
        EXPECT_EQ(run->window->geometry(), toQRect(c.after.primary));
        EXPECT_EQ(run->form->engine().sequencer().windowSize(), c.after.primary.size());
        QList<QRect> covered;
        for (const QWidget *cover : run->window->covers())
            covered << cover->geometry();
        QList<QRect> others;
        for (const Rect &r : c.after.others)
            others << toQRect(r);
        EXPECT_EQ(covered, others);

        // The pointer stayed at the same place on the screen.
        moveTo(QPointF(10, 20));
        EXPECT_EQ(run->ends, 0);
        run->form->Timer1().onTimer();
        EXPECT_EQ(run->form->engine().renderer().Crt1.Height(), c.after.primary.height);
        moveTo(QPointF(11, 20));
        EXPECT_EQ(run->ends, 1);
    }
}

// A preview follows its host, not the monitors; a closed window stays put.
TEST_F(SaverWindowTest, OnlyARunningFullScreenWindowFollowsTheMonitors) {
    layout = ScreenLayout{Rect{0, 0, 320, 240}, {Rect{320, 0, 320, 240}}};
    const ScreenLayout after{Rect{0, 0, 800, 600}, {Rect{800, 0, 640, 480}}};
    auto coverRects = [](const X11SaverWindow &w) {
        QList<QRect> rects;
        for (const QWidget *cover : w.covers())
            rects << cover->geometry();
        return rects;
    };
    for (const bool closeFirst : {false, true}) {
        SCOPED_TRACE(closeFirst ? "closed" : "preview");
        parentWnd = closeFirst ? 0 : 123;
        auto run = create();
        const QRect before = run->window->deviceGeometry();
        const QList<QRect> coveredBefore = coverRects(*run->window);
        if (closeFirst)
            run->form->Close();
        windowHost.layout = after;
        run->window->screensChanged();
        EXPECT_EQ(run->window->deviceGeometry(), before);
        EXPECT_EQ(toQSize(run->form->engine().sequencer().windowSize()), before.size());
        EXPECT_EQ(coverRects(*run->window), coveredBefore);
    }
}

TEST_F(SaverWindowTest, TheFirstTickDrawsTheFirstLineOnTheBottomRow) {
    SettingsFiles::write(files.paths.textList, "WWWW\r\n");
    ini("[Font]\r\nColor=16777215\r\nSize=12\r\n[Etc]\r\nBackColor=0\r\n");
    auto run = create();
    run->form->Timer1().onTimer();
    const QImage shot = run->window->grab().toImage();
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
