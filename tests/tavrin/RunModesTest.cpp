// The entry's choice of mode and ParentWnd (with the host's window from
// $XSCREENSAVER_WINDOW), its long options, and the password-change steps.
#include "RunModes.h"
#include "CommandLine.h"
#include "ParentWnd.h"
#include "U16Printers.h"
#include "platform/FakeOsServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

using namespace tavrin;

namespace {

using Args = std::vector<std::string>;
using Lines = std::vector<std::u16string>;

// True when a whole entry equals `line`; a piece of an entry does not count, so a recorded call
// with arguments has to be given in full.
bool has(const Lines &lines, std::u16string_view line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// One command line and what the entry must make of it. `parentWnd` is compared for the preview and
// password modes; in the other rows its 0 is a filler, because there the test expects ParentWnd to
// stay untouched.
struct EntryCase {
    const char *name;
    Args args;
    RunMode mode;
    std::int32_t parentWnd;
    const char *hostWindow = nullptr; // $XSCREENSAVER_WINDOW; nullptr: unset
};

// Sets or unsets $XSCREENSAVER_WINDOW for one case and puts it back after.
class HostWindowVariable {
public:
    // The old value is copied into a string before the variable changes, since the pointer from
    // getenv may no longer be valid after setenv or unsetenv. A null `value` unsets the variable,
    // while an empty string sets it to empty, which is a case of its own in the table.
    explicit HostWindowVariable(const char *value) {
        if (const char *old = std::getenv(Name))
            old_ = old;
        if (value)
            setenv(Name, value, 1);
        else
            unsetenv(Name);
    }
    // Restores the difference between unset and empty as well: a variable that was set to an empty
    // string is set again, not removed. Without this a row's window would leak into the tests that
    // run later in the same process.
    ~HostWindowVariable() {
        if (old_)
            setenv(Name, old_->c_str(), 1);
        else
            unsetenv(Name);
    }

private:
    static constexpr const char *Name = "XSCREENSAVER_WINDOW";
    // Empty when the variable was not set at all.
    std::optional<std::string> old_;
};

class EntryTable : public ::testing::TestWithParam<EntryCase> {};

// Runs the entry once with runners that only record, so a row shows which mode was chosen, what
// ran and in which order, what was printed and on which stream, and what became of ParentWnd.
TEST_P(EntryTable, ChoosesModeAndParentWnd) {
    const EntryCase &c = GetParam();
    // Needs a name: an unnamed temporary would put the old value back at the end of this line,
    // before RunEntry reads the variable.
    const HostWindowVariable host(c.hostWindow);
    test::FakeOsServices fake;
    // ParentWnd outlives a single test, so it is set afresh for each row. No row expects -77,
    // which keeps an untouched value apart from a parsed 0.
    ParentWnd = -77; // a value the entry must overwrite or leave alone
    Lines ran;
    std::string out, err;
    ModeRunners runners;
    runners.settings = [&] { ran.push_back(u"settings"); };
    runners.saver = [&] { ran.push_back(u"saver"); };
    runners.background = [&] { ran.push_back(u"background"); };
    // The title goes into the same list as the runs, so comparing the whole list also proves that
    // it was set before the saver started.
    runners.setTitle = [&](std::u16string_view title) {
        ran.push_back(u"title " + std::u16string(title));
    };
    runners.printOut = [&](const std::string &text) { out += text; };
    runners.printErr = [&](const std::string &text) { err += text; };
    // The chosen runner is called inside RunEntry, so `ran`, `out` and `err` are complete once it
    // returns.
    const RunMode mode = RunEntry(c.args, fake, runners);
    EXPECT_EQ(mode, c.mode);
    if (mode == RunMode::Preview || mode == RunMode::PasswordChange)
        EXPECT_EQ(ParentWnd, c.parentWnd);
    else
        EXPECT_EQ(ParentWnd, -77) << "only the password and preview modes set ParentWnd";
    // The fake's cursor is away from the edges, so the full-screen run starts.
    // The preview has its title whatever its window number; the others keep
    // the default.
    const Lines expected = mode == RunMode::Settings     ? Lines{u"settings"}
                           : mode == RunMode::Preview    ? Lines{u"title Veltora", u"saver"}
                           : mode == RunMode::FullScreen ? Lines{u"saver"}
                           : mode == RunMode::Background ? Lines{u"background"}
                                                         : Lines{};
    EXPECT_EQ(ran, expected) << "exactly the chosen mode runs, the preview with its title first";
    EXPECT_EQ(out.empty(), mode != RunMode::Help && mode != RunMode::Version);
    EXPECT_EQ(err.empty(), mode != RunMode::BadOption);
    EXPECT_EQ(has(fake.calls, u"getCursorPos"), mode == RunMode::FullScreen)
        << "only the full-screen run tests the cursor";
}

// A window number is decimal with an optional minus, or hexadecimal after 0x, and must fit 32
// bits: 2147483647 is kept, 2147483648 becomes 0, and 0x1a00007 becomes 27262983. Blanks, a plus
// sign, full-width digits or a sign after 0x make it unusable, which also gives 0 unless the host
// names a window. Empty arguments are skipped, so `/p`, an empty one and `42` give 42. The lowest
// value is written as a subtraction because 2147483648 does not fit an int.
const EntryCase kEntryCases[] = {
    {"NoArgument", {}, RunMode::Settings, 0},
    {"EmptyArgumentIsNone", {""}, RunMode::Settings, 0},
    {"LowerC", {"/c"}, RunMode::Settings, 0},
    {"UpperC", {"/C"}, RunMode::Settings, 0},
    {"DashC", {"-c"}, RunMode::Settings, 0},
    {"CWithColon", {"/c:123"}, RunMode::Settings, 0},
    {"Config", {"/config"}, RunMode::Settings, 0},
    {"S", {"/s"}, RunMode::FullScreen, 0},
    {"DashUpperS", {"-S"}, RunMode::FullScreen, 0},
    {"X", {"/x"}, RunMode::FullScreen, 0},
    {"LoneSlash", {"/"}, RunMode::FullScreen, 0},
    {"NonAsciiSecond", {"/ｐ"}, RunMode::FullScreen, 0},
    {"PreviewDecimal", {"/p", "123"}, RunMode::Preview, 123},
    {"PreviewNegative", {"/P", "-5"}, RunMode::Preview, -5},
    {"PreviewMaxInt", {"/p", "2147483647"}, RunMode::Preview, 2147483647},
    {"PreviewMinInt", {"/p", "-2147483648"}, RunMode::Preview, -2147483647 - 1},
    {"PreviewOutOfRange", {"/p", "2147483648"}, RunMode::Preview, 0},
    {"PreviewHexX11Id", {"/p", "0x1a00007"}, RunMode::Preview, 0x1a00007},
    {"PreviewHexTooLong", {"/p", "0x100000000"}, RunMode::Preview, 0},
    {"PreviewHexBad", {"/p", "0xZZ"}, RunMode::Preview, 0},
    {"PreviewHexEmpty", {"/p", "0x"}, RunMode::Preview, 0},
    {"PreviewHexSigned", {"/p", "0x-5"}, RunMode::Preview, 0},
    {"PreviewFullWidthDigits", {"/p", "１２"}, RunMode::Preview, 0},
    {"PreviewAlone", {"/p"}, RunMode::Preview, 0},
    {"PreviewColon", {"/p:123"}, RunMode::Preview, 0},
    {"PreviewText", {"/p", "abc"}, RunMode::Preview, 0},
    {"PreviewPlusSign", {"/p", "+7"}, RunMode::Preview, 0},
    {"PreviewBlanks", {"/p", " 7"}, RunMode::Preview, 0},
    {"PreviewLoneMinus", {"/p", "-"}, RunMode::Preview, 0},
    {"PreviewEmptyThenNumber", {"/p", "", "42"}, RunMode::Preview, 42},
    {"PasswordWithOwner", {"/a", "123"}, RunMode::PasswordChange, 123},
    {"PasswordAlone", {"/a"}, RunMode::PasswordChange, 0},
    {"PasswordColon", {"/a:123"}, RunMode::PasswordChange, 0},
    // Long options, and the single-dash forms of the two hosts use.
    {"Help", {"--help"}, RunMode::Help, 0},
    {"DashH", {"-h"}, RunMode::Help, 0},
    {"HelpAfterAnEmptyArgument", {"", "--help"}, RunMode::Help, 0},
    {"DashHelp", {"-help"}, RunMode::Help, 0},
    {"UpperDashHKeepsTheTable", {"-H"}, RunMode::FullScreen, 0},
    {"UpperDashHelpKeepsTheTable", {"-HELP"}, RunMode::FullScreen, 0},
    {"SlashHelpKeepsTheTable", {"/help"}, RunMode::FullScreen, 0},
    {"Version", {"--version"}, RunMode::Version, 0},
    {"DashVersion", {"-version"}, RunMode::Version, 0},
    {"SlashVersionKeepsTheTable", {"/version"}, RunMode::FullScreen, 0},
    {"DashVersionWithMoreKeepsTheTable", {"-versions"}, RunMode::FullScreen, 0},
    {"Background", {"--background"}, RunMode::Background, 0},
    {"BackgroundIsNotALetter", {"-background"}, RunMode::FullScreen, 0},
    {"UnknownLongOption", {"--bogus"}, RunMode::BadOption, 0},
    {"LongOptionsAreNotLetters", {"--config"}, RunMode::BadOption, 0},
    {"LongOptionsHaveCase", {"--HELP"}, RunMode::BadOption, 0},
    {"DoubleDashAlone", {"--"}, RunMode::BadOption, 0},
    {"SingleDashWordKeepsTheTable", {"-config"}, RunMode::Settings, 0},
    {"RootWithoutHostIsFullScreen", {"--root"}, RunMode::FullScreen, 0},
    {"RootInTheHostsWindow", {"--root"}, RunMode::Preview, 0x1a00007, "0x1a00007"},
    {"DashRootInTheHostsWindow", {"-root"}, RunMode::Preview, 4242, "4242"},
    {"RootWithAnUnusableHostIsFullScreen", {"--root"}, RunMode::FullScreen, 0, "abc"},
    {"RootWithAnEmptyHostIsFullScreen", {"--root"}, RunMode::FullScreen, 0, ""},
    {"WindowId", {"--window-id", "77"}, RunMode::Preview, 77},
    {"DashWindowIdHex", {"-window-id", "0x4a"}, RunMode::Preview, 0x4a},
    {"WindowIdWithEquals", {"--window-id=77"}, RunMode::Preview, 77},
    {"WindowIdBeatsTheHost", {"--window-id", "77"}, RunMode::Preview, 77, "5"},
    {"WindowIdMissingUsesTheHost", {"--window-id"}, RunMode::Preview, 99, "99"},
    {"WindowIdMissingNoHost", {"--window-id"}, RunMode::Preview, 0},
    // A preview without a usable id takes the host's window.
    {"PreviewAloneUsesTheHost", {"/p"}, RunMode::Preview, 0x2c00001, "0x2c00001"},
    {"PreviewColonUsesTheHost", {"/p:123"}, RunMode::Preview, 5, "5"},
    {"PreviewTextUsesTheHost", {"/p", "abc"}, RunMode::Preview, 456, "456"},
    {"PreviewIdBeatsTheHost", {"/p", "123"}, RunMode::Preview, 123, "456"},
    {"PreviewUnusableHost", {"/p"}, RunMode::Preview, 0, "0xZZ"},
    {"SettingsIgnoresTheHost", {"/c"}, RunMode::Settings, 0, "456"},
    {"PasswordIgnoresTheHost", {"/a"}, RunMode::PasswordChange, 0, "456"},
    {"FullScreenIgnoresTheHost", {"/s"}, RunMode::FullScreen, 0, "456"},
};

// The row's name becomes the last part of the test's name, as in
// Entry/EntryTable.ChoosesModeAndParentWnd/LowerC. GoogleTest therefore needs it to be unique in
// the table and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Entry, EntryTable, ::testing::ValuesIn(kEntryCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Checks the texts themselves, where the table above checks only which stream got one. The runners
// for settings, saver and background are not set, as none of these options starts a mode.
TEST(Entry, HelpAndVersionSucceedAndAnUnknownOptionIsNamedWithTheUsage) {
    std::string out, err;
    ModeRunners runners;
    runners.printOut = [&](const std::string &text) { out += text; };
    runners.printErr = [&](const std::string &text) { err += text; };
    test::FakeOsServices fake;

    EXPECT_EQ(EntryExitCode(RunEntry({"--help"}, fake, runners)), 0);
    for (const char *option : {"/c", "/s", "/p WINDOW", "/a", "--root", "--window-id WINDOW",
                               "--help", "--version", "XDG_CONFIG_HOME"})
        EXPECT_NE(out.find(option), std::string::npos) << option;
    EXPECT_TRUE(err.empty());

    // printOut appends, so without this the version text would follow the help text and the check
    // of its start would look at the help.
    out.clear();
    EXPECT_EQ(EntryExitCode(RunEntry({"--version"}, fake, runners)), 0);
    EXPECT_TRUE(out.starts_with("tavrin ")) << out;
    EXPECT_TRUE(out.ends_with('\n'));

    out.clear();
    // The unknown option comes first and decides: the `--help` after it prints nothing on standard
    // output and does not turn the status into 0.
    EXPECT_EQ(EntryExitCode(RunEntry({"--bogus", "--help"}, fake, runners)), 2);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(err.starts_with("tavrin: unknown option --bogus\n")) << err;
    EXPECT_NE(err.find(UsageText()), std::string::npos);
}

// The é after the p stays as it is, so upper-casing does not depend on a locale. No argument at
// all gives `/C`, which is why the entry then opens the settings.
TEST(ModeArg, UpperCasesOnlyAsciiLetters) {
    EXPECT_EQ(ModeArgOf({u"/pé"}), u"/Pé");
    EXPECT_EQ(ModeArgOf({}), u"/C");
}

// One pointer position. With `readable` false the platform reports none, and `pt` must then have
// no influence on `runs`.
struct CursorCase {
    CursorPoint pt;
    bool readable;
    bool runs;
};

class FullScreenCursor : public ::testing::TestWithParam<CursorCase> {};

// Where the platform cannot report the pointer (Wayland) the run starts.
TEST_P(FullScreenCursor, RunsOnlyAwayFromTopRowAndLeftColumn) {
    test::FakeOsServices fake;
    fake.cursor = GetParam().pt;
    fake.cursorReadable = GetParam().readable;
    bool ran = false;
    ModeRunners runners;
    runners.saver = [&] { ran = true; };
    RunEntry({"/s"}, fake, runners);
    // The saver's runner is the thing to watch here: the mode is FullScreen even when the run is
    // refused, so the returned mode would not tell the two apart.
    EXPECT_EQ(ran, GetParam().runs);
}

// Coordinates of 0 or less in either direction stop the run, so -20 counts like 0, and 1,1 is the
// first point that lets it start. The last row has a refused position that cannot be read, and the
// run starts.
INSTANTIATE_TEST_SUITE_P(
    Entry, FullScreenCursor,
    ::testing::Values(CursorCase{{0, 500}, true, false}, CursorCase{{500, 0}, true, false},
                      CursorCase{{-20, 300}, true, false}, CursorCase{{300, -1}, true, false},
                      CursorCase{{1, 1}, true, true}, CursorCase{{800, 600}, false, true},
                      CursorCase{{0, 0}, false, true}));

// The cursor sits at 0,0, where a full-screen run would end at once. The preview starts all the
// same, even though `abc` is no usable window number, and must not ask for the position.
TEST(Entry, PreviewSkipsTheCursorTest) {
    test::FakeOsServices fake;
    fake.cursor = {0, 0};
    bool ran = false;
    ModeRunners runners;
    runners.saver = [&] { ran = true; };
    RunEntry({"/p", "abc"}, fake, runners);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(has(fake.calls, u"getCursorPos"));
}

// The whole list of calls is compared, so the order counts: load, call with the owner 123 from the
// command line, then release. Any extra call to the fake that it records would fail the test too.
TEST(PasswordChange, CallsTheServiceWithOwnerAndReleasesTheLibrary) {
    test::FakeOsServices fake;
    fake.loadableLibraries = {u"MPR.DLL"};
    fake.hasPwdChangePassword = true;
    RunEntry({"/a", "123"}, fake, {});
    EXPECT_EQ(fake.calls, Lines({u"loadLibrary(MPR.DLL)", u"PwdChangePasswordA(SCRSAVE,123,0,0)",
                                 u"freeLibrary"}));
}

// The library loads but does not offer the function. The release must still follow, and no
// password call may appear between the two.
TEST(PasswordChange, FunctionMissingStillReleasesTheLibrary) {
    test::FakeOsServices fake;
    fake.loadableLibraries = {u"MPR.DLL"};
    RunEntry({"/a"}, fake, {});
    EXPECT_EQ(fake.calls, Lines({u"loadLibrary(MPR.DLL)", u"freeLibrary"}));
}

// With no loadable library there is nothing to release, so a freeLibrary entry here would be an
// error. The owner 5 is parsed but reaches no call.
TEST(PasswordChange, LibraryMissingDoesNothing) {
    test::FakeOsServices fake;
    RunEntry({"/a", "5"}, fake, {});
    EXPECT_EQ(fake.calls, Lines({u"loadLibrary(MPR.DLL)"}));
}

} // namespace
