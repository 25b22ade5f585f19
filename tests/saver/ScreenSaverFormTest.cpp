// The saver window's creation, exits and painting, with fake OS services,
// timers and player, on the offscreen platform (never shown unless a test
// says so).
#include "ScreenSaverForm.h"
#include "QtColors.h"
#include "QtConvert.h"
#include "platform/FakeOsServices.h"
#include "saver/FakeSaverHost.h"
#include "settings/SettingsFolder.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tavrin;
using tavrin::test::FakeOsServices;
using tavrin::test::FakeSaverHost;
using tavrin::test::SettingsFolder;

namespace {

class FormTest : public ::testing::Test {
protected:
    std::unique_ptr<TScreenSaverForm> create() {
        host.playerLog = &player;
        host.parents = {{123, QSize(152, 112)}};
        host.layout = layout;
        host.ratio = ratioForCreate;
        SaverOptions options;
        options.parentWnd = parentWnd;
        options.grabInput = false;
        return std::make_unique<TScreenSaverForm>(host, options);
    }
    void ini(const QByteArray &text) { SettingsFolder::write(files.paths.settingsFile, text); }

    qint32 parentWnd = 0;
    ScreenLayout layout{Rect{0, 0, 320, 240}, {}};
    qreal ratioForCreate = 1.0;
    FakeOsServices os;
    SettingsFolder files;
    QStringList player;
    FakeSaverHost host{os, files.paths};
    QStringList &errors = host.errors;
};

TEST_F(FormTest, FullScreenCreationAppliesTheSettingsAndStartsTimerAndMusic) {
    const QString song = files.existing(QStringLiteral("a.mid"));
    SettingsFolder::write(files.paths.soundList, song.toUtf8() + "\r\n");
    SettingsFolder::write(files.paths.textList, "one\r\ntwo\r\n");
    ini("[Sound]\r\nSW=1\r\n[Font]\r\nColor=65535\r\nSize=12\r\nBold=1\r\n"
        "[Etc]\r\nTab=4\r\nStep=2\r\nBackColor=8388608\r\nInterval=0\r\nSmooth=1\r\n");
    auto form = create();

    EXPECT_EQ(os.calls, (QStringList{"showCursor(0)", "queryVersion"}));
    EXPECT_EQ(form->PlatformId, PlatformWinNT);
    EXPECT_EQ(form->geometry(), QRect(0, 0, 320, 240));
    EXPECT_FALSE(form->isClosed());

    const TCanvas &canvas = form->engine().renderer().Crt1.Canvas();
    EXPECT_EQ(canvas.Font().Color, clYellow);
    EXPECT_EQ(canvas.Font().Size, 12);
    EXPECT_TRUE(canvas.Font().Bold);
    EXPECT_EQ(canvas.BrushColor(), clNavy);
    EXPECT_EQ(form->engine().renderer()._Tab, 4);
    EXPECT_EQ(form->engine().renderer()._Step, 2);
    EXPECT_EQ(form->engine().renderer().Crt1.Width(), 0); // sized by the first tick

    const TextSequencer &seq = form->engine().sequencer();
    EXPECT_EQ(toQStringList(seq.Lines), (QStringList{"one", "two"}));
    EXPECT_EQ(seq.sourcetype, 1);
    EXPECT_TRUE(seq.fsmooth);
    EXPECT_EQ(seq.Phase, 0);
    EXPECT_EQ(seq.EndOfFile, 0);
    EXPECT_EQ(seq.SumStep, 0);
    EXPECT_EQ(toQSize(seq.windowSize()), QSize(320, 240));

    EXPECT_TRUE(form->Timer1().enabled());
    EXPECT_EQ(form->Timer1().interval(), 10); // an interval of 0 would spin
    EXPECT_FALSE(form->Timer2().enabled());
    EXPECT_EQ(player, (QStringList{"Open " + song, "Play"}));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(FormTest, AFailedVersionQueryClosesBeforeAnythingIsLoaded) {
    os.versionOk = false;
    const QString song = files.existing(QStringLiteral("a.mid"));
    SettingsFolder::write(files.paths.soundList, song.toUtf8() + "\r\n");
    SettingsFolder::makeUnreadable(files.paths.textList);
    ini("[Sound]\r\nSW=1\r\n[Etc]\r\nTab=4\r\n");
    auto form = create();

    EXPECT_TRUE(form->isClosed());
    EXPECT_FALSE(form->Timer1().enabled());
    EXPECT_TRUE(player.isEmpty());
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(form->engine().renderer()._Tab, 8);
    EXPECT_EQ(os.cursorShowCount, 0); // hidden at creation, shown again at the close
}

TEST_F(FormTest, Win9xSetsTheSaverRunningFlagForTheRun) {
    os.platformId = PlatformWin9x;
    auto form = create();
    EXPECT_EQ(os.calls, (QStringList{"showCursor(0)", "queryVersion", "setScreenSaverRunning(1)"}));
    os.calls.clear();
    form->Close(); // no password in use: the registry has no value
    EXPECT_TRUE(form->isClosed());
    EXPECT_FALSE(form->Timer1().enabled());
    EXPECT_EQ(os.calls.mid(1), (QStringList{"setScreenSaverRunning(0)", "showCursor(1)"}));
}

TEST_F(FormTest, PreviewTakesTheParentsSizeAndNoInput) {
    parentWnd = 123;
    auto form = create();
    QSignalSpy closed(form.get(), &TScreenSaverForm::closed);

    EXPECT_TRUE(os.calls.isEmpty());
    EXPECT_EQ(form->PlatformId, PlatformNotQueried);
    EXPECT_EQ(form->geometry(), QRect(0, 0, 152, 112));
    EXPECT_FALSE(form->isEnabled());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Veltora"));
    EXPECT_TRUE(form->Timer1().enabled());

    form->FormKeyDown(Qt::Key_A);
    form->FormMouseDown();
    form->FormMouseMove(1, 1);
    form->FormMouseMove(50, 50);
    EXPECT_EQ(closed.count(), 0);
    EXPECT_TRUE(form->FormCloseQuery());
}

TEST_F(FormTest, InputClosesTheFullScreenRun) {
    struct Case {
        const char *name;
        std::function<void(TScreenSaverForm &)> input;
        bool closes;
    } cases[] = {
        {"any key", [](TScreenSaverForm &f) { f.FormKeyDown(Qt::Key_Alt); }, true},
        {"any button", [](TScreenSaverForm &f) { f.FormMouseDown(); }, true},
        {"first move only records", [](TScreenSaverForm &f) { f.FormMouseMove(7, 9); }, false},
        {"same place again",
         [](TScreenSaverForm &f) {
             f.FormMouseMove(7, 9);
             f.FormMouseMove(7, 9);
         },
         false},
        {"one pixel away",
         [](TScreenSaverForm &f) {
             f.FormMouseMove(7, 9);
             f.FormMouseMove(8, 9);
         },
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto form = create();
        QSignalSpy closed(form.get(), &TScreenSaverForm::closed);
        c.input(*form);
        EXPECT_EQ(closed.count(), c.closes ? 1 : 0);
        EXPECT_EQ(form->isClosed(), c.closes);
        EXPECT_EQ(form->Timer1().enabled(), !c.closes);
    }
}

TEST_F(FormTest, ARefusedPasswordKeepsTheSaverRunning) {
    os.platformId = PlatformWin9x;
    os.registryValue = 1;
    os.loadableLibraries << QStringLiteral("C:\\WINDOWS\\SYSTEM\\PASSWORD.CPL");
    os.hasVerifyScreenSavePwd = true;
    os.verifyAnswer = false;
    auto form = create();
    QSignalSpy closed(form.get(), &TScreenSaverForm::closed);

    form->FormMouseMove(7, 9);
    form->FormMouseMove(8, 9);
    EXPECT_EQ(closed.count(), 0);
    EXPECT_TRUE(form->Timer1().enabled());
    EXPECT_EQ(os.cursorShowCount, -1); // hidden again
    form->FormMouseMove(30, 30);       // only records the new reference
    EXPECT_EQ(closed.count(), 0);

    os.verifyAnswer = true;
    form->FormKeyDown(Qt::Key_Space);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(os.cursorShowCount, 1); // shown for the password box and at the close
}

TEST_F(FormTest, AnUnreadableListFileIsShownAndTheRunGoesOn) {
    SettingsFolder::makeUnreadable(files.paths.fileList);
    ini("[Source]\r\nType=0\r\n[Etc]\r\nTab=5\r\n");
    auto form = create();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(test::qPath(files.paths.fileList)));
    EXPECT_FALSE(form->isClosed());
    EXPECT_TRUE(form->Timer1().enabled());
    EXPECT_EQ(form->engine().renderer()._Tab, 5);
    EXPECT_TRUE(form->engine().sequencer().Lines.empty());
}

TEST_F(FormTest, AFileListOfMissingFilesBecomesTheClock) {
    const QString there = files.existing(QStringLiteral("there.txt"));
    struct Case {
        QByteArray list;
        qint32 sourcetype;
        QStringList lines;
    } cases[] = {
        {"/no/such/1.txt\r\n/no/such/2.txt\r\n" + there.toUtf8() + "\r\n", 0, {there}},
        {"/no/such/1.txt\r\n", 1, {}},
    };
    ini("[Source]\r\nType=0\r\n");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.list.constData());
        SettingsFolder::write(files.paths.fileList, c.list);
        auto form = create();
        EXPECT_EQ(form->engine().sequencer().sourcetype, c.sourcetype);
        EXPECT_EQ(toQStringList(form->engine().sequencer().Lines), c.lines);
    }
}

TEST_F(FormTest, PaintsTheBackgroundColourUntilTheFirstCopyThenTheCopy) {
    ini("[Etc]\r\nBackColor=8388608\r\n");
    auto form = create();
    const QColor window = colorFromWin(clNavy);
    QImage shot = form->grab().toImage();
    EXPECT_EQ(shot.pixelColor(0, 0), window);
    EXPECT_EQ(shot.pixelColor(319, 239), window);

    QImage bitmap(400, 300, QImage::Format_RGB32);
    bitmap.fill(Qt::red);
    const PixelImage pixels = toPixelImage(bitmap);
    form->bitBlt(PictureView(pixels), 100, 50); // only the top-left 100 x 50 pixels arrive
    shot = form->grab().toImage();
    EXPECT_EQ(shot.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(99, 49), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(100, 10), window);
    EXPECT_EQ(shot.pixelColor(10, 50), window);
}

// The engine counts device pixels: at a ratio of 2 the bitmap is as large as
// the monitor, not as Qt's scaled size, and the text is twice as high.
TEST_F(FormTest, TheEngineWorksInDevicePixelsAtEveryRatio) {
    SettingsFolder::write(files.paths.textList, "WWWW\r\n");
    ini("[Font]\r\nSize=12\r\n");
    int heightAtOne = 0;
    for (qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        ratioForCreate = ratio;
        layout = ScreenLayout{Rect{0, 0, 640, 480}, {}};
        auto form = create();
        EXPECT_EQ(form->deviceGeometry(), QRect(0, 0, 640, 480));
        EXPECT_EQ(form->size(), QSize(640, 480) / ratio);
        EXPECT_EQ(toQSize(form->engine().sequencer().windowSize()), QSize(640, 480));
        form->Timer1().onTimer();
        EXPECT_EQ(form->engine().renderer().Crt1.Width(), 640);
        EXPECT_EQ(form->engine().renderer().Crt1.Height(), 480);
        const int height = form->engine().renderer().dYH;
        if (ratio == 1.0)
            heightAtOne = height;
        else
            EXPECT_NEAR(height, 2 * heightAtOne, 2);
    }
}

TEST_F(FormTest, APreviewFillsItsHostInDevicePixels) {
    parentWnd = 123; // 152 x 112 device pixels
    ratioForCreate = 2.0;
    auto form = create();
    EXPECT_EQ(form->deviceGeometry(), QRect(0, 0, 152, 112));
    EXPECT_EQ(form->size(), QSize(76, 56));
    EXPECT_EQ(toQSize(form->engine().sequencer().windowSize()), QSize(152, 112));
    EXPECT_TRUE(form->covers().isEmpty());
}

// The text is drawn on the primary monitor wherever it is; every other
// monitor is covered in the background colour, and input there ends the run.
TEST_F(FormTest, OtherMonitorsAreCoveredAndTheirInputEndsTheRun) {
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
        auto form = create();
        EXPECT_EQ(form->deviceGeometry(), QRect(1920, 0, 1280, 1024));
        EXPECT_EQ(toQSize(form->engine().sequencer().windowSize()), QSize(1280, 1024));
        ASSERT_EQ(form->covers().size(), 2);
        EXPECT_EQ(form->covers()[0]->geometry(), QRect(0, 0, 1920, 1080));
        EXPECT_EQ(form->covers()[1]->geometry(), QRect(3200, 0, 800, 600));
        const QImage cover = form->covers()[1]->grab().toImage();
        EXPECT_EQ(cover.pixelColor(0, 0), colorFromWin(clNavy));
        EXPECT_EQ(cover.pixelColor(799, 599), colorFromWin(clNavy));

        QSignalSpy closed(form.get(), &TScreenSaverForm::closed);
        c.input(*form->covers()[0]);
        EXPECT_EQ(closed.count(), 1);
        EXPECT_FALSE(form->covers()[0]->isVisible());
    }
}

// The monitors change while the run goes on (a mode change, a monitor
// plugged in or out): the window moves to the primary monitor as it is now,
// the engine takes its size, the covers follow the others, and the pointer
// that stayed where it was ends nothing.
TEST_F(FormTest, AChangeOfTheMonitorsMovesTheWindowCoversAndEngine) {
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
        auto form = create();
        QSignalSpy closed(form.get(), &TScreenSaverForm::closed);
        form->FormMouseMove(10, 20); // the reference
        form->Timer1().onTimer();

        host.layout = c.after;
        form->screensChanged();
        EXPECT_EQ(form->deviceGeometry(), toQRect(c.after.primary));
        EXPECT_EQ(form->geometry(), toQRect(c.after.primary));
        EXPECT_EQ(toQSize(form->engine().sequencer().windowSize()),
                  toQSize(c.after.primary.size()));
        QList<QRect> covered;
        for (const QWidget *cover : form->covers())
            covered << cover->geometry();
        QList<QRect> others;
        for (const Rect &r : c.after.others)
            others << toQRect(r);
        EXPECT_EQ(covered, others);

        // The pointer stayed at the same place on the screen.
        const QPoint moved =
            toQRect(c.after.primary).topLeft() - toQRect(c.before.primary).topLeft();
        form->FormMouseMove(10 - moved.x(), 20 - moved.y());
        EXPECT_EQ(closed.count(), 0);
        form->Timer1().onTimer();
        EXPECT_EQ(form->engine().renderer().Crt1.Height(), c.after.primary.height);
        form->FormMouseMove(11 - moved.x(), 20 - moved.y());
        EXPECT_EQ(closed.count(), 1);
    }
}

// A preview follows its host, not the monitors; a closed window stays put.
TEST_F(FormTest, OnlyARunningFullScreenWindowFollowsTheMonitors) {
    const ScreenLayout after{Rect{0, 0, 800, 600}, {Rect{800, 0, 640, 480}}};
    for (const bool closeFirst : {false, true}) {
        SCOPED_TRACE(closeFirst ? "closed" : "preview");
        parentWnd = closeFirst ? 0 : 123;
        auto form = create();
        const QRect before = form->deviceGeometry();
        if (closeFirst)
            form->Close();
        host.layout = after;
        form->screensChanged();
        EXPECT_EQ(form->deviceGeometry(), before);
        EXPECT_TRUE(form->covers().isEmpty());
    }
}

TEST_F(FormTest, TheFirstTickDrawsTheFirstLineOnTheBottomRow) {
    SettingsFolder::write(files.paths.textList, "WWWW\r\n");
    ini("[Font]\r\nColor=16777215\r\nSize=12\r\n[Etc]\r\nBackColor=0\r\n");
    auto form = create();
    form->Timer1().onTimer();
    const QImage shot = form->grab().toImage();
    const int rowTop =
        (240 / form->engine().renderer().NumStep - 1) * form->engine().renderer().NumStep;
    auto whiteIn = [&](int top, int bottom) {
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < 80; ++x)
                if (shot.pixelColor(x, y) == QColor(Qt::white))
                    return true;
        return false;
    };
    EXPECT_TRUE(whiteIn(rowTop, rowTop + form->engine().renderer().NumStep));
    EXPECT_FALSE(whiteIn(0, rowTop));
}

} // namespace
