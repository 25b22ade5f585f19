// The exit rules: the mouse reference, the close query with its
// saver-password path against fake OS services.
#include "SaverExits.h"
#include "U16Printers.h"
#include "platform/FakeOsServices.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace tavrin;
using tavrin::test::FakeOsServices;

namespace {

// The reference stays at the first position and does not follow the pointer. After (101, 200) and
// (100, 199) have both answered true, a return to (100, 200) answers false; compared with the
// previous position it would answer true.
TEST(MouseReference, FirstMoveRecordsAndAnyOtherPositionCloses) {
    struct Step {
        std::int32_t x, y;
        bool closes;
    };
    const std::vector<Step> steps = {
        {100, 200, false},                                      // records
        {100, 200, false},                                      // same place: nothing
        {101, 200, true},  {100, 199, true}, {100, 200, false}, // compared with the first
    };
    // One object takes all the steps, so the order of the rows matters.
    MouseReference ref;
    for (const Step &s : steps) {
        EXPECT_EQ(ref.movedAway(s.x, s.y), s.closes) << s.x << "," << s.y;
        EXPECT_EQ(ref.m_ixStart, 100);
        EXPECT_EQ(ref.m_iyStart, 200);
    }
    // Without the clear, (5, 5) would be compared with (100, 200) and close.
    ref.clear();
    EXPECT_FALSE(ref.movedAway(5, 5)); // records anew
    EXPECT_TRUE(ref.movedAway(5, 6));
}

// The rows below fill this by position, so a field added or moved here must be changed in each of
// them too.
struct CloseCase {
    const char *name;
    std::int32_t parentWnd;
    std::int32_t platformId;
    // Empty means the registry has no such value, which is a different case from a stored 0,
    // though both let the saver close without asking.
    std::optional<std::int32_t> usePassword;
    std::u16string sysDir;
    bool loadable;
    bool hasVerify;
    bool verifyAnswer;
    bool canClose;
    std::vector<std::u16string> calls; // the fake's record, in order
    // Each show counts 1 and each hide takes 1 away, starting from 0 in a new fake.
    int cursorShown;                   // net ShowCursor count afterwards
};

class CloseQueryTable : public ::testing::TestWithParam<CloseCase> {};

// Each row checks the answer, the exact system calls in order, the cursor count and the mouse
// reference, so an extra or misplaced call fails even when the answer is right.
TEST_P(CloseQueryTable, AnswersAndTouchesTheSystemOnlyAsNeeded) {
    const CloseCase &c = GetParam();
    FakeOsServices fake;
    fake.registryValue = c.usePassword;
    fake.sysDir = c.sysDir;
    // The fake can load just the path put here; rows that leave the list empty make the load fail.
    if (c.loadable)
        fake.loadableLibraries.push_back(PasswordLibraryPath(c.sysDir));
    fake.hasVerifyScreenSavePwd = c.hasVerify;
    fake.verifyAnswer = c.verifyAnswer;
    // Starts with a recorded position, so that a cleared reference (-1, -1) can be told from an
    // untouched one.
    MouseReference ref{10, 20};

    EXPECT_EQ(FormCloseQuery(fake, c.parentWnd, c.platformId, 42, ref), c.canClose);
    EXPECT_EQ(fake.calls, c.calls);
    EXPECT_EQ(fake.cursorShowCount, c.cursorShown);
    // A refusal keeps the saver running, so the reference is dropped and the next move records a
    // new place; otherwise that move could bring up the password question again at once.
    const bool cleared = !c.canClose;
    EXPECT_EQ(ref.m_ixStart, cleared ? -1 : 10);
    EXPECT_EQ(ref.m_iyStart, cleared ? -1 : 20);
}

// Has no trailing backslash, while the TrailingBackslash row adds one; both must lead to the same
// path in Load.
const std::u16string Sys = u"C:\\WINDOWS\\SYSTEM";
const std::u16string Reg = u"readRegistry(Control Panel\\desktop,ScreenSaveUsePassword)";
const std::u16string Load = u"loadLibrary(C:\\WINDOWS\\SYSTEM\\PASSWORD.CPL)";
const std::u16string Shown = u"showCursor(1)";
const std::u16string Hidden = u"showCursor(0)";
const std::u16string Free = u"freeLibrary";
const std::u16string Verify = u"VerifyScreenSavePwd";

// The longest path is registry, cursor shown, load, verify, free, and after a refusal cursor
// hidden, so Refused ends at 1 - 1 = 0 and Accepted at 1. A missing library or function lets the
// saver close, and a library that was loaded is still freed. Preview closes because of its window
// 123, not its platform: NotQueriedAsksToo has the same platform with window 0 and is asked, its
// value 7 counting as on just like 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, CloseQueryTable,
    ::testing::Values(
        CloseCase{"Preview", 123, PlatformNotQueried, 1, Sys, true, true, false, true, {}, 0},
        CloseCase{"NT", 0, PlatformWinNT, 1, Sys, true, true, false, true, {}, 0},
        CloseCase{
            "NoKeyOrValue", 0, PlatformWin9x, std::nullopt, Sys, true, true, false, true, {Reg}, 0},
        CloseCase{"PasswordOff", 0, PlatformWin9x, 0, Sys, true, true, false, true, {Reg}, 0},
        CloseCase{"LibraryMissing",
                  0,
                  PlatformWin9x,
                  1,
                  Sys,
                  false,
                  true,
                  false,
                  true,
                  {Reg, Shown, Load},
                  1},
        CloseCase{"FunctionMissing",
                  0,
                  PlatformWin9x,
                  1,
                  Sys,
                  true,
                  false,
                  false,
                  true,
                  {Reg, Shown, Load, Free},
                  1},
        CloseCase{"Accepted",
                  0,
                  PlatformWin9x,
                  1,
                  Sys,
                  true,
                  true,
                  true,
                  true,
                  {Reg, Shown, Load, Verify, Free},
                  1},
        CloseCase{"Refused",
                  0,
                  PlatformWin9x,
                  1,
                  Sys,
                  true,
                  true,
                  false,
                  false,
                  {Reg, Shown, Load, Verify, Free, Hidden},
                  0},
        CloseCase{"TrailingBackslash",
                  0,
                  PlatformWin9x,
                  1,
                  Sys + u'\\',
                  true,
                  true,
                  true,
                  true,
                  {Reg, Shown, Load, Verify, Free},
                  1},
        CloseCase{"NotQueriedAsksToo",
                  0,
                  PlatformNotQueried,
                  7,
                  Sys,
                  true,
                  true,
                  false,
                  false,
                  {Reg, Shown, Load, Verify, Free, Hidden},
                  0}),
    [](const auto &info) { return std::string(info.param.name); });

// The backslash is added if the folder lacks one, and an empty folder gives the bare file name,
// not a path from the root.
TEST(PasswordLibraryPath, OneBackslashBeforeTheName) {
    EXPECT_EQ(PasswordLibraryPath(u"C:\\W"), u"C:\\W\\PASSWORD.CPL");
    EXPECT_EQ(PasswordLibraryPath(u"C:\\"), u"C:\\PASSWORD.CPL");
    EXPECT_EQ(PasswordLibraryPath(u""), u"PASSWORD.CPL");
}

} // namespace
