// The saver over a fake front end: its creation, its exits, and what it shows
// on the front end, with fake OS services, timers and player.
#include "ScreenSaverForm.h"
#include "QtColors.h"
#include "QtConvert.h"
#include "platform/FakeOsServices.h"
#include "saver/FakeFrontEnd.h"
#include "saver/FakeSaverHost.h"
#include "settings/SettingsFolder.h"

#include <gtest/gtest.h>

using namespace tavrin;
using tavrin::test::FakeFrontEnd;
using tavrin::test::FakeOsServices;
using tavrin::test::FakeSaverHost;
using tavrin::test::SettingsFolder;

namespace {

class FormTest : public ::testing::Test {
protected:
    std::unique_ptr<TScreenSaverForm> create() {
        host.playerLog = &player;
        auto form = std::make_unique<TScreenSaverForm>(host, frontEnd, parentWnd);
        form->onEnded = [this](bool failed) { ends.push_back(failed); };
        return form;
    }
    void ini(const QByteArray &text) { SettingsFolder::write(files.paths.settingsFile, text); }
    // True when some pixel of rows [top, bottom), columns [0, 80) of `shot` is white.
    static bool whiteIn(const QImage &shot, int top, int bottom) {
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < 80; ++x)
                if (shot.pixelColor(x, y) == QColor(Qt::white))
                    return true;
        return false;
    }

    qint32 parentWnd = 0;
    FakeOsServices os;
    SettingsFolder files;
    std::vector<std::u16string> player;
    FakeSaverHost host{os, files.paths};
    FakeFrontEnd frontEnd;
    QStringList &errors = host.errors;
    std::vector<bool> ends; // onEnded's argument, per call
};

TEST_F(FormTest, FullScreenCreationAppliesTheSettingsAndStartsTimerAndMusic) {
    const QString song = files.existing(QStringLiteral("a.mid"));
    SettingsFolder::write(files.paths.soundList, song.toUtf8() + "\r\n");
    SettingsFolder::write(files.paths.textList, "one\r\ntwo\r\n");
    ini("[Sound]\r\nSW=1\r\n[Font]\r\nColor=65535\r\nSize=12\r\nBold=1\r\n"
        "[Etc]\r\nTab=4\r\nStep=2\r\nBackColor=8388608\r\nInterval=0\r\nSmooth=1\r\n");
    auto form = create();

    EXPECT_EQ(os.calls, (QStringList{"showCursor(0)", "queryVersion"}));
    EXPECT_EQ(form->PlatformId(), PlatformWinNT);
    EXPECT_TRUE(form->fSound());
    EXPECT_FALSE(form->isClosed());
    EXPECT_NE(frontEnd.events, nullptr);
    EXPECT_EQ(frontEnd.background, std::int64_t(colorFromWin(clNavy).rgb() & 0xffffffu));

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
    EXPECT_EQ(player, toU16List({"Open " + song, "Play"}));
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_TRUE(frontEnd.presents.empty());
}

TEST_F(FormTest, AFailedVersionQueryClosesBeforeAnythingIsLoaded) {
    os.versionOk = false;
    const QString song = files.existing(QStringLiteral("a.mid"));
    SettingsFolder::write(files.paths.soundList, song.toUtf8() + "\r\n");
    SettingsFolder::makeUnreadable(files.paths.textList);
    ini("[Sound]\r\nSW=1\r\n[Etc]\r\nTab=4\r\n");
    auto form = create();

    EXPECT_TRUE(form->isClosed());
    EXPECT_TRUE(frontEnd.hidden);
    EXPECT_FALSE(form->Timer1().enabled());
    EXPECT_TRUE(player.empty());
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
    EXPECT_EQ(ends, (std::vector<bool>{false}));
}

TEST_F(FormTest, APreviewTakesNoInput) {
    parentWnd = 123;
    auto form = create();

    EXPECT_TRUE(os.calls.isEmpty());
    EXPECT_EQ(form->PlatformId(), PlatformNotQueried);
    EXPECT_TRUE(form->Timer1().enabled());

    form->FormKeyDown(Qt::Key_A);
    form->FormMouseDown();
    form->FormMouseMove(1, 1);
    form->FormMouseMove(50, 50);
    EXPECT_TRUE(ends.empty());
    EXPECT_FALSE(frontEnd.hidden);
    EXPECT_TRUE(form->FormCloseQuery());
}

// Input comes from the front end as its events.
TEST_F(FormTest, InputClosesTheFullScreenRun) {
    struct Case {
        const char *name;
        std::function<void(SaverEvents &)> input;
        bool closes;
    } cases[] = {
        {"any key", [](SaverEvents &e) { e.keyPressed(Qt::Key_Alt); }, true},
        {"any button", [](SaverEvents &e) { e.buttonPressed(); }, true},
        {"first move only records",
         [](SaverEvents &e) {
             e.pointerMoved({7, 9});
         },
         false},
        {"same place again",
         [](SaverEvents &e) {
             e.pointerMoved({7, 9});
             e.pointerMoved({7, 9});
         },
         false},
        {"one pixel away",
         [](SaverEvents &e) {
             e.pointerMoved({7, 9});
             e.pointerMoved({8, 9});
         },
         true},
        {"closed from outside", [](SaverEvents &e) { e.closed(); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ends.clear();
        frontEnd = FakeFrontEnd{};
        auto form = create();
        c.input(*frontEnd.events);
        EXPECT_EQ(ends, c.closes ? std::vector<bool>{false} : std::vector<bool>{});
        EXPECT_EQ(form->isClosed(), c.closes);
        EXPECT_EQ(frontEnd.hidden, c.closes);
        EXPECT_EQ(form->Timer1().enabled(), !c.closes);
    }
}

TEST_F(FormTest, ALostFrontEndEndsTheRunAsAFailureWithOneLine) {
    auto form = create();
    frontEnd.events->lost(u"lost the connection");
    frontEnd.events->lost(u"lost the connection");
    EXPECT_EQ(ends, (std::vector<bool>{true}));
    EXPECT_EQ(errors, (QStringList{"lost the connection"}));
    EXPECT_FALSE(form->Timer1().enabled());
    EXPECT_FALSE(form->Timer2().enabled());
    form->FormKeyDown(0); // nothing more to end
    EXPECT_EQ(ends.size(), 1u);
}

TEST_F(FormTest, ARefusedPasswordKeepsTheSaverRunning) {
    os.platformId = PlatformWin9x;
    os.registryValue = 1;
    os.loadableLibraries << QStringLiteral("C:\\WINDOWS\\SYSTEM\\PASSWORD.CPL");
    os.hasVerifyScreenSavePwd = true;
    os.verifyAnswer = false;
    auto form = create();

    form->FormMouseMove(7, 9);
    form->FormMouseMove(8, 9);
    EXPECT_TRUE(ends.empty());
    EXPECT_TRUE(form->Timer1().enabled());
    EXPECT_EQ(form->mouse().m_ixStart, -1); // cleared by the refusal
    EXPECT_EQ(os.cursorShowCount, -1);      // hidden again
    form->FormMouseMove(30, 30);            // only records the new reference
    EXPECT_TRUE(ends.empty());
    EXPECT_EQ(form->mouse().m_ixStart, 30);

    os.verifyAnswer = true;
    form->FormKeyDown(Qt::Key_Space);
    EXPECT_EQ(ends, (std::vector<bool>{false}));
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

// The engine counts the front end's device pixels, and the text is as many
// times higher as its scale says; a new size is laid out at the next tick.
TEST_F(FormTest, TheEngineWorksInTheFrontEndsDevicePixels) {
    SettingsFolder::write(files.paths.textList, "WWWW\r\n");
    ini("[Font]\r\nSize=12\r\n");
    int heightAtOne = 0;
    for (double ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        frontEnd.ratio = ratio;
        frontEnd.size = Size{640, 480};
        auto form = create();
        EXPECT_EQ(toQSize(form->engine().sequencer().windowSize()), QSize(640, 480));
        form->Timer1().onTimer();
        EXPECT_EQ(form->engine().renderer().Crt1.Width(), 640);
        EXPECT_EQ(form->engine().renderer().Crt1.Height(), 480);
        const int height = form->engine().renderer().dYH;
        if (ratio == 1.0)
            heightAtOne = height;
        else
            EXPECT_NEAR(height, 2 * heightAtOne, 2);

        frontEnd.events->resized(Size{400, 300});
        form->Timer1().onTimer();
        EXPECT_EQ(form->engine().renderer().Crt1.Width(), 400);
        EXPECT_EQ(form->engine().renderer().Crt1.Height(), 300);
        EXPECT_EQ(frontEnd.presents.back().picture.size(), QSize(400, 300));
    }
}

// A tick does its work and returns; only then is the picture shown, once,
// with the newest line on the bottom row (in step mode the bitmap's scroll
// waits for the next copy) and what changed since the last present.
TEST_F(FormTest, EachTickIsShownOnceAfterItsWork) {
    SettingsFolder::write(files.paths.textList, "WWWW\r\nWWWW\r\n");
    ini("[Font]\r\nColor=16777215\r\nSize=12\r\n[Etc]\r\nBackColor=0\r\n");
    auto form = create();
    bool presentedInTick = false;
    // The tick stops Timer1 for its work and starts it again at its end.
    frontEnd.onPresent = [&] { presentedInTick |= !form->Timer1().enabled(); };
    const int pitch = [&] {
        form->Timer1().onTimer();
        return form->engine().renderer().NumStep;
    }();
    const int rowTop = (240 / pitch - 1) * pitch;
    ASSERT_EQ(frontEnd.presents.size(), 1u); // the cleared screen and the line: one present
    EXPECT_TRUE(frontEnd.presents[0].damage.whole);
    EXPECT_TRUE(whiteIn(frontEnd.presents[0].picture, rowTop, rowTop + pitch));
    EXPECT_FALSE(whiteIn(frontEnd.presents[0].picture, 0, rowTop));

    form->Timer1().onTimer();
    ASSERT_EQ(frontEnd.presents.size(), 2u);
    const QImage &second = frontEnd.presents[1].picture;
    EXPECT_TRUE(whiteIn(second, rowTop, rowTop + pitch)); // the second line
    EXPECT_TRUE(whiteIn(second, rowTop - pitch, rowTop)); // the first, one row up
    EXPECT_FALSE(frontEnd.presents[1].damage.whole);
    EXPECT_FALSE(presentedInTick);
}

// Nothing is shown once the run is over, even by a tick that was under way.
TEST_F(FormTest, AClosedSaverShowsNothingMore) {
    SettingsFolder::write(files.paths.textList, "WWWW\r\n");
    auto form = create();
    form->Timer1().onTimer();
    ASSERT_EQ(frontEnd.presents.size(), 1u);
    form->Close();
    form->Timer1().onTimer(); // a tick whose messages held the close
    EXPECT_EQ(frontEnd.presents.size(), 1u);
}

} // namespace
