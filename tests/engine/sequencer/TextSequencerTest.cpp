// The display tick driven by hand: what each tick draws, scrolls and copies
// for the typed text, the clock and the file list, in step and smooth mode.
// The glyphs are the coded test rasterizer's: what matters here is which
// text lands on which row and when, not how a font draws it.
#include "SequencerHarness.h"
#include "TempDir.h"

#include "SourceFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <initializer_list>
#include <string>

namespace tavrin::test {
namespace {

// A source line naming a file of the sequencer's test data.
std::u16string dataFile(const char *name) {
    const std::string path = std::string(TAVRIN_TEST_DATA "/sequencer/") + name;
    return std::u16string(path.begin(), path.end());
}

// Writes `bytes` as the file `name` of `dir`; gives its path as a source line.
std::u16string writeFile(const TempDir &dir, const char *name, const std::string &bytes) {
    const std::filesystem::path path = dir.filePath(name);
    if (!writeBytes(path, bytes))
        ADD_FAILURE() << "cannot write " << path;
    return path.u16string();
}

Texts repeated(const std::u16string &s, int n) {
    return Texts(std::size_t(n), s);
}

Texts concat(std::initializer_list<Texts> lists) {
    Texts out;
    for (const Texts &l : lists)
        out.insert(out.end(), l.begin(), l.end());
    return out;
}

// The picture moved up by one pixel: rows 1 to H - 2 of `before` are rows 0
// to H - 3 of `after`.
bool scrolledOnePixel(const PixelImage &before, const PixelImage &after) {
    const int w = before.width();
    const int h = before.height();
    return before.copy(Rect{0, 1, w, h - 2}) == after.copy(Rect{0, 0, w, h - 2});
}

TEST(TextSequencerTest, TimerIsStoppedForTheWholeTickAndMessagesComeFirst) {
    SequencerHarness h;
    h.settings.sourceLines = {u"a", u"b"};
    std::vector<std::size_t> copiesAfterTick;
    for (int i = 0; i < 3; ++i) {
        h.tick();
        copiesAfterTick.push_back(h.window.copies.size());
    }
    EXPECT_EQ(h.timer.switches, (std::vector<bool>{false, true, false, true, false, true}));
    EXPECT_EQ(h.pump.calls, 3);
    EXPECT_EQ(h.pump.callsWithTimerRunning, 0);
    // Nothing of a tick is drawn before its messages are handled.
    EXPECT_EQ(h.pump.copiesBefore,
              (std::vector<std::size_t>{0, copiesAfterTick[0], copiesAfterTick[1]}));

    // A close handled inside the tick stops the timer; the tick still draws
    // and starts the timer again at its end.
    h.pump.onMessages = [&] { h.timer.setEnabled(false); };
    const TickResult r = h.tick();
    EXPECT_FALSE(r.copies.empty());
    EXPECT_TRUE(h.timer.enabled());
}

TEST(TextSequencerTest, EffectiveIntervalKeepsTheTimerFromSpinning) {
    const struct {
        int interval;
        int effective;
    } cases[] = {{-5, 10}, {0, 10}, {1, 1}, {10, 10}, {1000, 1000}, {10000, 10000}};
    for (const auto &c : cases)
        EXPECT_EQ(EffectiveInterval(c.interval), c.effective) << c.interval;
}

struct FirstLineCase {
    const char *name;
    bool smooth;
    bool fileList;
};

class FirstLineTest : public ::testing::TestWithParam<FirstLineCase> {};

// Step mode: tick 1 (2 with a file list, whose first fetch tick opens the
// file). Smooth mode: NumStep - 1 scroll ticks first, so tick NumStep
// (NumStep + 1).
TEST_P(FirstLineTest, ComesAtTheExpectedTickOnTheBottomRow) {
    const FirstLineCase &c = GetParam();
    TempDir dir;
    SequencerHarness h(20, 400, c.smooth);
    const std::u16string first = u"first line";
    h.settings.sourcetype = c.fileList ? 0 : 1;
    h.settings.sourceLines = {c.fileList ? writeFile(dir, "f.txt", "first line\r\nsecond\r\n")
                                         : first};

    const int expectedTick = (c.smooth ? h.pitch() : 1) + (c.fileList ? 1 : 0);
    const PixelImage blankRow = h.rowShowing(u"");
    for (int t = 1; t < expectedTick; ++t) {
        SCOPED_TRACE(t);
        const TickResult r = h.tick();
        if (c.smooth) {
            EXPECT_FALSE(r.copies.empty() && !(c.fileList && t == h.pitch()));
        }
        for (const PixelImage &img : r.copies)
            EXPECT_EQ(h.rowOf(img, h.rows() - 1), blankRow);
    }
    const TickResult r = h.tick();
    EXPECT_EQ(h.seq().LineCount, 20);
    ASSERT_FALSE(r.copies.empty());
    EXPECT_EQ(h.textOnRow(r.copies.back(), h.rows() - 1, {first}), first);
    // Everything above the new line is still empty.
    for (int row = 0; row < h.rows() - 1; ++row)
        EXPECT_EQ(h.rowOf(r.copies.back(), row), blankRow) << row;
}

INSTANTIATE_TEST_SUITE_P(Modes, FirstLineTest,
                         ::testing::Values(FirstLineCase{"StepTyped", false, false},
                                           FirstLineCase{"StepFileList", false, true},
                                           FirstLineCase{"SmoothTyped", true, false},
                                           FirstLineCase{"SmoothFileList", true, true}),
                         [](const auto &info) { return std::string(info.param.name); });

class ModeTest : public ::testing::TestWithParam<bool> {};

TEST_P(ModeTest, ThreeTypedLinesThenOneMoreBlankRowThanTheWindowHolds) {
    SequencerHarness h(20, 400, GetParam());
    const Texts lines = {u"line 1", u"line 2", u"line 3"};
    h.settings.sourceLines = lines;
    const Texts expected = concat({lines, repeated(u"", 21), {lines[0]}});
    EXPECT_EQ(h.fetches(int(expected.size()), concat({lines, {u""}})), expected);
}

TEST_P(ModeTest, EarlierLinesMoveUpOneRowPerLine) {
    const bool smooth = GetParam();
    SequencerHarness h(20, 400, smooth);
    h.settings.sourceLines = {u"line 1", u"line 2"};
    h.fetches(2, {});
    const PixelImage shown = h.window.copies.back();
    EXPECT_EQ(h.rowOf(shown, h.rows() - 1), h.rowShowing(u"line 2"));
    const PixelImage line1 = h.rowShowing(u"line 1");
    if (!smooth) {
        EXPECT_EQ(h.rowOf(shown, h.rows() - 2), line1);
    } else {
        // NumStep - 1 one-pixel scrolls between two lines: the new row's cell
        // covers the bottom pixel row of the line above it.
        const int w = shown.width();
        const int p = h.pitch();
        EXPECT_EQ(shown.copy(Rect{0, (h.rows() - 2) * p + 1, w, p - 1}),
                  line1.copy(Rect{0, 0, w, p - 1}));
        // Every scroll tick moves the picture one pixel and copies it once.
        PixelImage before = shown;
        for (int i = 1; i < h.pitch(); ++i) {
            const TickResult r = h.tick();
            ASSERT_EQ(r.copies.size(), 1u);
            EXPECT_TRUE(scrolledOnePixel(before, r.copies[0])) << i;
            before = r.copies[0];
        }
    }
}

INSTANTIATE_TEST_SUITE_P(StepAndSmooth, ModeTest, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Smooth" : "Step"; });

struct MacroLineCase {
    std::u16string line;
    std::u16string shown;
    int beeps;
};

class MacroLineTest : public ::testing::TestWithParam<MacroLineCase> {};

TEST_P(MacroLineTest, ShowsTheExpansionAndBeepsOnce) {
    const MacroLineCase &c = GetParam();
    SequencerHarness h;
    h.settings.sourceLines = {c.line, u"next"};
    TickResult r = h.tick();
    EXPECT_EQ(r.beeps, c.beeps);
    EXPECT_EQ(h.textOnRow(r.copies.back(), h.rows() - 1, {c.shown}), c.shown);
    EXPECT_FALSE(h.seq().BeepRequest);
    r = h.tick();
    EXPECT_EQ(r.beeps, 0);
    EXPECT_EQ(h.textOnRow(r.copies.back(), h.rows() - 1, {u"next"}), u"next");
}

INSTANTIATE_TEST_SUITE_P(Lines, MacroLineTest,
                         ::testing::Values(MacroLineCase{u"", u"", 0}, MacroLineCase{u"$b", u"", 1},
                                           MacroLineCase{u"$d $t$b", u"2024/03/05 13:04:05", 1},
                                           MacroLineCase{u"$$bb", u"$b", 1},
                                           MacroLineCase{u"$b$b$b", u"", 1}));

class WideLineTest : public ::testing::TestWithParam<bool> {};

// The rest of a line wider than the window goes on the next rows before the
// next line, as it is: "$$bb" became "$b" at the fetch and stays "$b".
TEST_P(WideLineTest, RestIsDrawnWithoutASecondExpansionOrBeep) {
    const bool fileList = GetParam();
    TempDir dir;
    SequencerHarness h(20, 200);
    const std::string wide = std::string(40, 'W') + "$$bb";
    if (fileList) {
        h.settings.sourcetype = 0;
        h.settings.sourceLines = {writeFile(dir, "wide.txt", wide + "\r\nnext\r\n")};
        h.tick(); // opens the file
    } else {
        h.settings.sourceLines = {std::u16string(wide.begin(), wide.end()), u"next"};
    }
    TickResult r = h.tick();
    EXPECT_EQ(r.beeps, 1);
    const std::u16string rest = h.renderer().CurLine;
    ASSERT_FALSE(rest.empty());
    ASSERT_TRUE(rest.ends_with(u"W$b")) << ::testing::PrintToString(rest);
    const int phase = h.seq().Phase;

    r = h.tick();
    EXPECT_EQ(r.beeps, 0);
    EXPECT_EQ(h.textOnRow(r.copies.back(), h.rows() - 1, {rest}), rest);
    EXPECT_TRUE(h.renderer().CurLine.empty());
    EXPECT_EQ(h.seq().Phase, phase);

    r = h.tick();
    EXPECT_EQ(h.textOnRow(r.copies.back(), h.rows() - 1, {u"next"}), u"next");
}

INSTANTIATE_TEST_SUITE_P(Sources, WideLineTest, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "FileList" : "Typed"; });

TEST(TextSequencerTest, SourceLinesAreCutAt4096TextUnits) {
    SequencerHarness h(20, 200);
    h.settings.sourceLines = {std::u16string(4090, u'x') + u"ABCDEFGHIJ"};
    h.tick();
    const std::u16string &rest = h.renderer().CurLine;
    EXPECT_TRUE(rest.ends_with(u"xABCDEF")) << ::testing::PrintToString(
        rest.substr(rest.size() - std::min<std::size_t>(rest.size(), 12)));
}

struct ClockCase {
    const char *name;
    int rows;
    int width;
    LocalDateTime now;
    std::u16string row;
    int period; // fetch ticks from one clock row to the next
};

class ClockTest : public ::testing::TestWithParam<ClockCase> {};

TEST_P(ClockTest, ShowsTheClockRowEveryLineCountMinusTwoRows) {
    const ClockCase &c = GetParam();
    SequencerHarness h(c.rows, c.width);
    h.clock.time = c.now;
    const std::u16string &clockRow = c.row;
    // A clock row cut at the right edge is not continued: blank rows follow.
    const Texts expected =
        concat({{clockRow}, repeated(u"", c.period - 1), {clockRow}, repeated(u"", c.period - 1)});
    EXPECT_EQ(h.fetches(int(expected.size()), {clockRow, u""}), expected);
}

LocalDateTime march5At(int hour, int minute, int second) {
    return LocalDateTime{2024, 3, 5, hour, minute, second};
}

INSTANTIATE_TEST_SUITE_P(
    Windows, ClockTest,
    ::testing::Values(ClockCase{"TwentyRows", 20, 400, march5At(13, 4, 5), u"2024/03/05 13:04:05",
                                18},
                      ClockCase{"Midnight", 20, 400, march5At(0, 0, 0), u"2024/03/05", 18},
                      ClockCase{"ThreeRows", 3, 400, march5At(13, 4, 5), u"2024/03/05 13:04:05", 1},
                      ClockCase{"TooNarrow", 6, 80, march5At(13, 4, 5), u"2024/03/05 13:04:05", 4}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TextSequencerTest, ClockRowTakesTheTimeOfItsTick) {
    SequencerHarness h(3);
    // The clock stands at 13:04:05: a second later each time the messages run.
    h.pump.onMessages = [&] { ++h.clock.time.second; };
    const Texts rows = {u"2024/03/05 13:04:06", u"2024/03/05 13:04:07"};
    EXPECT_EQ(h.fetches(2, rows), rows);
}

struct FileListCase {
    const char *name;
    std::vector<const char *> files;
    Texts shown; // per fetch tick; "-" for a tick that copies nothing
};

class FileListTest : public ::testing::TestWithParam<FileListCase> {};

// With four rows, five blank periods follow each file. The first tick opens
// the first file and copies only the cleared screen.
TEST_P(FileListTest, ReadsEachFileThenItsBlankRun) {
    const FileListCase &c = GetParam();
    SequencerHarness h(4);
    h.settings.sourcetype = 0;
    for (const char *f : c.files)
        h.settings.sourceLines.push_back(dataFile(f));
    Texts candidates = c.shown;
    std::erase(candidates, u"-");
    EXPECT_EQ(h.fetches(int(c.shown.size()), candidates), c.shown);
}

Texts blanks5() {
    return repeated(u"", 5);
}

INSTANTIATE_TEST_SUITE_P(
    Files, FileListTest,
    ::testing::Values(
        // Open, two lines, the end, the blank run, open again, from the start.
        FileListCase{
            "OneFileLoops",
            {"two.txt"},
            concat({{u"", u"line x", u"line y", u"-"}, blanks5(), {u"-", u"line x", u"line y"}})},
        FileListCase{"EmptyFile",
                     {"empty.txt", "two.txt"},
                     concat({{u"", u"-"},
                             blanks5(),
                             {u"-", u"line x", u"line y", u"-"},
                             blanks5(),
                             {u"-", u"-"}})},
        FileListCase{
            "ShiftJis", {"sjis.txt"}, {u"", u"日本語のテキスト", u"二行目です", u"-", u""}},
        FileListCase{"Utf8", {"utf8.txt"}, {u"", u"UTF-8 の行", u"二行目", u"-", u""}},
        FileListCase{"CtrlZ", {"ctrlz.txt"}, {u"", u"first", u"second", u"-", u""}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TextSequencerTest, FileListStates) {
    SequencerHarness h(4);
    h.settings.sourcetype = 0;
    h.settings.sourceLines = {dataFile("two.txt"), dataFile("empty.txt")};
    const struct {
        int phase;
        int endOfFile;
        bool open;
    } afterTick[] = {{1, 1, true},   {1, 1, true},   {1, 1, true},   {1, -5, false}, {1, -4, false},
                     {1, -3, false}, {1, -2, false}, {1, -1, false}, {1, 0, false},  {0, 1, true}};
    for (size_t i = 0; i < std::size(afterTick); ++i) {
        SCOPED_TRACE(i + 1);
        h.tick();
        EXPECT_EQ(h.seq().Phase, afterTick[i].phase);
        EXPECT_EQ(h.seq().EndOfFile, afterTick[i].endOfFile);
        EXPECT_EQ(h.seq().SrcFile != nullptr, afterTick[i].open);
    }
}

// In step mode a blank period after a file scrolls first and then copies, so
// the file's last lines climb at once; the end-of-file tick copies nothing.
TEST(TextSequencerTest, FileEndScrollsTheWholePictureInStepMode) {
    SequencerHarness h(5);
    h.settings.sourcetype = 0;
    h.settings.sourceLines = {dataFile("two.txt")};
    const std::u16string x = u"line x";
    const std::u16string y = u"line y";
    const std::u16string _;
    // Rows top to bottom of each tick's last copy; empty when it copied nothing.
    const Texts pictures[] = {
        {_, _, _, _, _}, // cleared; the file is opened
        {_, _, _, _, x},
        {_, _, _, x, y},
        {}, // the end of the file
        {_, x, y, _, _},
        {x, y, _, _, _},
        {y, _, _, _, _},
        {_, _, _, _, _},
        {_, _, _, _, _},
        {_, _, _, _, _},
        {}, // opened again
        {_, _, _, _, x},
    };
    for (size_t t = 0; t < std::size(pictures); ++t) {
        SCOPED_TRACE(t + 1);
        const TickResult r = h.tick();
        Texts shown;
        if (!r.copies.empty())
            for (int row = 0; row < h.rows(); ++row)
                shown.push_back(h.textOnRow(r.copies.back(), row, {x, y, _}));
        EXPECT_EQ(shown, pictures[t]);
    }
}

// A front end shows the picture once the tick has returned: between two
// ticks it must be what the last copy showed, also when a step-mode tick
// scrolled after its copy or only opened a file.
TEST(TextSequencerTest, BetweenTicksThePictureIsTheLastCopy) {
    const struct Case {
        const char *name;
        bool smooth;
        bool fileList;
    } cases[] = {
        {"step, typed", false, false},
        {"step, file list", false, true},
        {"smooth, typed", true, false},
        {"smooth, file list", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SequencerHarness h(5, 400, c.smooth);
        if (c.fileList) {
            h.settings.sourcetype = 0;
            h.settings.sourceLines = {dataFile("two.txt")};
        } else {
            h.settings.sourceLines = {u"line x", u"line y"};
        }
        for (int t = 1; t <= 3 * h.pitch(); ++t) {
            SCOPED_TRACE(t);
            h.tick();
            ASSERT_FALSE(h.window.copies.empty());
            ASSERT_EQ(h.engine().picture().copy(), h.window.copies.back());
        }
    }
}

// The texts that the fetches showed, without blank rows and ticks that
// copied nothing.
Texts shownTexts(const Texts &fetched) {
    Texts texts;
    for (const std::u16string &t : fetched)
        if (!t.empty() && t != u"-")
            texts.push_back(t);
    return texts;
}

class UnopenableFileTest : public ::testing::TestWithParam<bool> {};

// A listed file removed while the saver runs is passed over and the run goes
// on with the next one; once it is back, the next round shows it again.
TEST_P(UnopenableFileTest, IsPassedOverAndTheNextFileShown) {
    TempDir dir;
    SequencerHarness h(4, 400, GetParam());
    h.settings.sourcetype = 0;
    h.settings.sourceLines = {writeFile(dir, "a.txt", "from a\n"),
                              writeFile(dir, "b.txt", "from b\n"),
                              writeFile(dir, "c.txt", "from c\n")};
    const Texts texts = {u"from a", u"from b", u"from c", u""};
    // The first tick clears the screen in step mode; smooth mode scrolls
    // before its first fetch tick, which opens the file and copies nothing.
    const std::u16string opened = GetParam() ? u"-" : u"";
    ASSERT_EQ(h.fetches(2, texts), (Texts{opened, u"from a"}));
    ASSERT_TRUE(std::filesystem::remove(dir.filePath("b.txt")));
    // Each file of one line takes eight fetch ticks with four rows: open,
    // line, end, five blank periods.
    EXPECT_EQ(shownTexts(h.fetches(4 * 8, texts)),
              (Texts{u"from c", u"from a", u"from c", u"from a"}));
    writeFile(dir, "b.txt", "from b\n");
    EXPECT_EQ(shownTexts(h.fetches(3 * 8, texts)), (Texts{u"from b", u"from c", u"from a"}));
    EXPECT_TRUE(h.timer.enabled());
}

// With no listed file to open, the clock keeps the picture moving, and the
// list is tried again at every fetch tick.
TEST_P(UnopenableFileTest, NoneOpenShowsTheClockUntilOneCanBeOpened) {
    TempDir dir;
    SequencerHarness h(4, 400, GetParam());
    h.settings.sourcetype = 0;
    const std::filesystem::path later = dir.filePath("later.txt");
    h.settings.sourceLines = {dir.filePath("never.txt").u16string(), later.u16string()};
    const std::u16string clockRow = u"2024/03/05 13:04:05";
    EXPECT_EQ(h.fetches(5, {clockRow, u""}), (Texts{clockRow, u"", clockRow, u"", clockRow}));
    EXPECT_EQ(h.seq().SrcFile, nullptr);
    EXPECT_EQ(h.seq().EndOfFile, 0);

    writeFile(dir, "later.txt", "now here\n");
    EXPECT_EQ(h.fetches(2, {u"now here"}), (Texts{u"-", u"now here"}));
    EXPECT_EQ(h.seq().Phase, 0);

    // Gone again after its blank run: the clock comes back from its own row.
    // Smooth mode's blank periods copy nothing; it scrolls between them.
    std::filesystem::remove(later);
    const std::u16string blank = GetParam() ? u"-" : u"";
    EXPECT_EQ(h.fetches(1 + 5 + 2, {clockRow, u""}),
              (Texts{u"-", blank, blank, blank, blank, blank, clockRow, u""}));
}

INSTANTIATE_TEST_SUITE_P(StepAndSmooth, UnopenableFileTest, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Smooth" : "Step"; });

// Any change of the window's size, the height alone included, lays the
// picture out again at the next tick: the bitmap takes the new size, is
// cleared, and the next line comes on the new bottom row (the place in the
// text is kept). The same size again changes nothing.
TEST(TextSequencerTest, AnyChangeOfSizeLaysThePictureOutAgain) {
    const struct {
        const char *name;
        int width;
        int rows;
        bool laidOut;
    } cases[] = {
        {"same size", 400, 20, false}, {"lower", 400, 10, true}, {"taller", 400, 30, true},
        {"narrower", 300, 20, true},   {"both", 300, 10, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SequencerHarness h(20, 400);
        h.settings.sourceLines = {u"a", u"b", u"c"};
        h.tick();
        h.tick();
        const Size size{c.width, c.rows * h.pitch() + 3};
        h.engine().resize(size);
        const TickResult r = h.tick();
        EXPECT_EQ((Size{h.renderer().Crt1.Width(), h.renderer().Crt1.Height()}), size);
        EXPECT_EQ(h.seq().LineCount, c.rows);
        ASSERT_FALSE(r.copies.empty());
        const PixelImage &shown = r.copies.back();
        EXPECT_EQ(shown.size(), size);
        EXPECT_EQ(h.rowOf(shown, c.rows - 1), h.rowShowing(u"c"));
        EXPECT_EQ(h.rowOf(shown, c.rows - 2), h.rowShowing(c.laidOut ? u"" : u"b"));
        if (!c.laidOut) {
            EXPECT_EQ(h.rowOf(shown, c.rows - 3), h.rowShowing(u"a"));
            continue;
        }
        // Nothing of the old picture is left anywhere above.
        for (int row = 0; row < c.rows - 2; ++row)
            EXPECT_EQ(h.rowOf(shown, row), h.rowShowing(u"")) << row;
    }
}

// A hand-edited step that would bring the pitch to zero or less counts as no
// step: rows, cursor and scrolls all use the cell height.
TEST(TextSequencerTest, StepFarBelowTheCellHeightShowsTheLinesAsWithoutAStep) {
    for (bool smooth : {false, true}) {
        SequencerHarness probe;
        const std::int32_t dYH = probe.pitch();
        for (std::int32_t step : {0, -dYH, -30, -1000, INT_MIN}) {
            SCOPED_TRACE(testing::Message() << (smooth ? "smooth " : "step ") << step);
            SequencerHarness h(4, 100, smooth);
            h.settings.Step = step;
            h.settings.sourceLines = {u"a", u"b"};
            EXPECT_EQ(h.fetches(2, {u"a", u"b"}), (Texts{u"a", u"b"}));
            EXPECT_EQ(h.renderer().NumStep, dYH);
            EXPECT_EQ(h.seq().LineCount, 4);
            if (!smooth) {
                EXPECT_EQ(h.textOnRow(h.window.copies.back(), 2, {u"a"}), u"a");
            }
            EXPECT_TRUE(h.timer.enabled());
        }
    }
}

} // namespace
} // namespace tavrin::test
