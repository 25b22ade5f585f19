// The saver over a fake front end: its creation, its exits, and what it shows
// on the front end, with fake OS services, timers and player.
#include "ScreenSaverForm.h"
#include "Colors.h"
#include "U16Printers.h"
#include "platform/FakeOsServices.h"
#include "saver/FakeFrontEnd.h"
#include "saver/FakeSaverHost.h"
#include "settings/SettingsTestUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

using namespace tavrin;
using tavrin::test::FakeFrontEnd;
using tavrin::test::FakeOsServices;
using tavrin::test::FakeSaverHost;
using tavrin::test::SettingsFiles;

namespace {

// Key codes as front ends pass them on, which the saver never reads: a
// letter, the space bar and Alt alone as the X11 front end codes them, and
// the 0 of a front end without codes.
constexpr int KeyA = 0x41;
constexpr int KeySpace = 0x20;
constexpr int KeyAltAlone = 0x01000023;
constexpr int NoKeyCode = 0;

class FormTest : public ::testing::Test {
protected:
    std::unique_ptr<TScreenSaverForm> create() {
        host.playerLog = &player;
        auto form = std::make_unique<TScreenSaverForm>(host, frontEnd, parentWnd);
        form->onEnded = [this](bool failed) { ends.push_back(failed); };
        return form;
    }
    void ini(std::string_view text) { SettingsFiles::write(files.paths.settingsFile, text); }
    // A file of the folder that exists, named `name`.
    std::filesystem::path existing(std::string_view name) {
        std::filesystem::path p = files.dir.filePath(name);
        SettingsFiles::write(p, "x\r\n");
        return p;
    }
    // True when some pixel of rows [top, bottom), columns [0, 80) of `shot` is white.
    static bool whiteIn(const PixelImage &shot, int top, int bottom) {
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < 80; ++x)
                if ((shot.pixel(x, y) & 0xFFFFFFu) == 0xFFFFFFu)
                    return true;
        return false;
    }

    std::int32_t parentWnd = 0;
    FakeOsServices os;
    SettingsFiles files;
    std::vector<std::u16string> player;
    FakeSaverHost host{os, files.paths};
    FakeFrontEnd frontEnd;
    std::vector<std::u16string> &errors = host.errors;
    std::vector<bool> ends; // onEnded's argument, per call
};

TEST_F(FormTest, FullScreenCreationAppliesTheSettingsAndStartsTimerAndMusic) {
    const std::filesystem::path song = existing("a.mid");
    SettingsFiles::write(files.paths.soundList, song.string() + "\r\n");
    SettingsFiles::write(files.paths.textList, "one\r\ntwo\r\n");
    ini("[Sound]\r\nSW=1\r\n[Font]\r\nColor=65535\r\nSize=12\r\nBold=1\r\n"
        "[Etc]\r\nTab=4\r\nStep=2\r\nBackColor=8388608\r\nInterval=0\r\nSmooth=1\r\n");
    auto form = create();

    EXPECT_EQ(os.calls, (std::vector<std::u16string>{u"showCursor(0)", u"queryVersion"}));
    EXPECT_EQ(form->PlatformId(), PlatformWinNT);
    EXPECT_TRUE(form->fSound());
    EXPECT_FALSE(form->isClosed());
    EXPECT_NE(frontEnd.events, nullptr);
    EXPECT_EQ(frontEnd.background, std::int64_t(rgbOfPlain(clNavy)));

    const TCanvas &canvas = form->engine().renderer().Crt1.Canvas();
    EXPECT_EQ(canvas.Font().Color, clYellow);
    EXPECT_EQ(canvas.Font().Size, 12);
    EXPECT_TRUE(canvas.Font().Bold);
    EXPECT_EQ(canvas.BrushColor(), clNavy);
    EXPECT_EQ(form->engine().renderer()._Tab, 4);
    EXPECT_EQ(form->engine().renderer()._Step, 2);
    EXPECT_EQ(form->engine().renderer().Crt1.Width(), 0); // sized by the first tick

    const TextSequencer &seq = form->engine().sequencer();
    EXPECT_EQ(seq.Lines, (std::vector<std::u16string>{u"one", u"two"}));
    EXPECT_EQ(seq.sourcetype, 1);
    EXPECT_TRUE(seq.fsmooth);
    EXPECT_EQ(seq.Phase, 0);
    EXPECT_EQ(seq.EndOfFile, 0);
    EXPECT_EQ(seq.SumStep, 0);
    EXPECT_EQ(seq.windowSize(), (Size{320, 240}));

    EXPECT_TRUE(form->Timer1().enabled());
    EXPECT_EQ(form->Timer1().interval(), 10); // an interval of 0 would spin
    EXPECT_FALSE(form->Timer2().enabled());
    EXPECT_EQ(player, (std::vector<std::u16string>{u"Open " + song.u16string(), u"Play"}));
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(frontEnd.presents.empty());
}

TEST_F(FormTest, AFailedVersionQueryClosesBeforeAnythingIsLoaded) {
    os.versionOk = false;
    const std::filesystem::path song = existing("a.mid");
    SettingsFiles::write(files.paths.soundList, song.string() + "\r\n");
    SettingsFiles::makeUnreadable(files.paths.textList);
    ini("[Sound]\r\nSW=1\r\n[Etc]\r\nTab=4\r\n");
    auto form = create();

    EXPECT_TRUE(form->isClosed());
    EXPECT_TRUE(frontEnd.hidden);
    EXPECT_FALSE(form->Timer1().enabled());
    EXPECT_TRUE(player.empty());
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(form->engine().renderer()._Tab, 8);
    EXPECT_EQ(os.cursorShowCount, 0); // hidden at creation, shown again at the close
}

TEST_F(FormTest, Win9xSetsTheSaverRunningFlagForTheRun) {
    os.platformId = PlatformWin9x;
    auto form = create();
    EXPECT_EQ(os.calls, (std::vector<std::u16string>{u"showCursor(0)", u"queryVersion",
                                                     u"setScreenSaverRunning(1)"}));
    os.calls.clear();
    form->Close(); // no password in use: the registry has no value
    EXPECT_TRUE(form->isClosed());
    EXPECT_FALSE(form->Timer1().enabled());
    ASSERT_FALSE(os.calls.empty());
    EXPECT_EQ(std::vector<std::u16string>(os.calls.begin() + 1, os.calls.end()),
              (std::vector<std::u16string>{u"setScreenSaverRunning(0)", u"showCursor(1)"}));
    EXPECT_EQ(ends, (std::vector<bool>{false}));
}

TEST_F(FormTest, APreviewTakesNoInput) {
    parentWnd = 123;
    auto form = create();

    EXPECT_TRUE(os.calls.empty());
    EXPECT_EQ(form->PlatformId(), PlatformNotQueried);
    EXPECT_TRUE(form->Timer1().enabled());

    form->FormKeyDown(KeyA);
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
        {"any key", [](SaverEvents &e) { e.keyPressed(KeyAltAlone); }, true},
        {"a key without a code", [](SaverEvents &e) { e.keyPressed(NoKeyCode); }, true},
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
    EXPECT_EQ(errors, (std::vector<std::u16string>{u"lost the connection"}));
    EXPECT_FALSE(form->Timer1().enabled());
    EXPECT_FALSE(form->Timer2().enabled());
    form->FormKeyDown(0); // nothing more to end
    EXPECT_EQ(ends.size(), 1u);
}

TEST_F(FormTest, ARefusedPasswordKeepsTheSaverRunning) {
    os.platformId = PlatformWin9x;
    os.registryValue = 1;
    os.loadableLibraries = {u"C:\\WINDOWS\\SYSTEM\\PASSWORD.CPL"};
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
    form->FormKeyDown(KeySpace);
    EXPECT_EQ(ends, (std::vector<bool>{false}));
    EXPECT_EQ(os.cursorShowCount, 1); // shown for the password box and at the close
}

TEST_F(FormTest, AnUnreadableListFileIsShownAndTheRunGoesOn) {
    SettingsFiles::makeUnreadable(files.paths.fileList);
    ini("[Source]\r\nType=0\r\n[Etc]\r\nTab=5\r\n");
    auto form = create();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(files.paths.fileList.u16string()), std::u16string::npos)
        << test::utf8Of(errors[0]);
    EXPECT_FALSE(form->isClosed());
    EXPECT_TRUE(form->Timer1().enabled());
    EXPECT_EQ(form->engine().renderer()._Tab, 5);
    EXPECT_TRUE(form->engine().sequencer().Lines.empty());
}

TEST_F(FormTest, AFileListOfMissingFilesBecomesTheClock) {
    const std::filesystem::path there = existing("there.txt");
    struct Case {
        std::string list;
        std::int32_t sourcetype;
        std::vector<std::u16string> lines;
    } cases[] = {
        {"/no/such/1.txt\r\n/no/such/2.txt\r\n" + there.string() + "\r\n", 0, {there.u16string()}},
        {"/no/such/1.txt\r\n", 1, {}},
    };
    ini("[Source]\r\nType=0\r\n");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.list);
        SettingsFiles::write(files.paths.fileList, c.list);
        auto form = create();
        EXPECT_EQ(form->engine().sequencer().sourcetype, c.sourcetype);
        EXPECT_EQ(form->engine().sequencer().Lines, c.lines);
    }
}

// The engine counts the front end's device pixels, and the text is as many
// times higher as its scale says; a new size is laid out at the next tick.
TEST_F(FormTest, TheEngineWorksInTheFrontEndsDevicePixels) {
    SettingsFiles::write(files.paths.textList, "WWWW\r\n");
    ini("[Font]\r\nSize=12\r\n");
    int heightAtOne = 0;
    for (double ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        frontEnd.ratio = ratio;
        frontEnd.size = Size{640, 480};
        auto form = create();
        EXPECT_EQ(form->engine().sequencer().windowSize(), (Size{640, 480}));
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
        EXPECT_EQ(frontEnd.presents.back().picture.size(), (Size{400, 300}));
    }
}

// A tick does its work and returns; only then is the picture shown, once,
// with the newest line on the bottom row (in step mode the bitmap's scroll
// waits for the next copy) and what changed since the last present.
TEST_F(FormTest, EachTickIsShownOnceAfterItsWork) {
    SettingsFiles::write(files.paths.textList, "WWWW\r\nWWWW\r\n");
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
    const PixelImage &second = frontEnd.presents[1].picture;
    EXPECT_TRUE(whiteIn(second, rowTop, rowTop + pitch)); // the second line
    EXPECT_TRUE(whiteIn(second, rowTop - pitch, rowTop)); // the first, one row up
    EXPECT_FALSE(frontEnd.presents[1].damage.whole);
    EXPECT_FALSE(presentedInTick);
}

// Nothing is shown once the run is over, even by a tick that was under way.
TEST_F(FormTest, AClosedSaverShowsNothingMore) {
    SettingsFiles::write(files.paths.textList, "WWWW\r\n");
    auto form = create();
    form->Timer1().onTimer();
    ASSERT_EQ(frontEnd.presents.size(), 1u);
    form->Close();
    form->Timer1().onTimer(); // a tick whose messages held the close
    EXPECT_EQ(frontEnd.presents.size(), 1u);
}

} // namespace
