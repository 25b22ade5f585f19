// The command line read without a toolkit: the mode from the first
// argument's second character, the preview's and password change's handle
// from the second argument.
#include "CommandLine.h"
#include "U16Printers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tavrin;

namespace {

using Args = std::vector<std::u16string>;

// Mode and handle are expected separately, so a row can ask for a handle in a mode that has no use
// for one.
struct ModeCase {
    Args args;
    SaverMode mode;
    std::int32_t parentWnd;
};

// Empty arguments are skipped before counting: in the row with "", "/p", "", "456" the mode comes
// from "/p" and the handle from "456". Digits joined to the first argument, as in "/p:123", are
// not read as a handle, which stays 0.
TEST(SaverCommandLine, ChoosesTheModeByTheSecondCharacterAndReadsTheHandle) {
    const std::vector<ModeCase> cases = {
        {{}, SaverMode::Settings, 0},
        {{u""}, SaverMode::Settings, 0}, // empty quotes are no argument
        {{u"/c"}, SaverMode::Settings, 0},
        {{u"-C"}, SaverMode::Settings, 0},
        {{u"/c:123"}, SaverMode::Settings, 0},
        {{u"/config"}, SaverMode::Settings, 0},
        {{u"/s"}, SaverMode::FullScreen, 0},
        {{u"-S"}, SaverMode::FullScreen, 0},
        {{u"/x"}, SaverMode::FullScreen, 0},
        {{u"/"}, SaverMode::FullScreen, 0},
        {{u"s"}, SaverMode::FullScreen, 0},
        {{u"/\u00e1"}, SaverMode::FullScreen, 0}, // only ASCII letters are upper-cased
        {{u"/p", u"123"}, SaverMode::Preview, 123},
        {{u"", u"/p", u"", u"456"}, SaverMode::Preview, 456},
        {{u"/p:123"}, SaverMode::Preview, 0},
        {{u"/p"}, SaverMode::Preview, 0},
        {{u"/P", u"abc"}, SaverMode::Preview, 0},
        {{u"/a", u"123"}, SaverMode::PasswordChange, 123},
        {{u"/a:123"}, SaverMode::PasswordChange, 0},
        {{u"/s", u"99"}, SaverMode::FullScreen, 99}, // read, and ignored by the entry
    };
    // ModeOf gets the one argument ModeArgOf picked, while ParentWndOf needs the whole list to
    // find the second.
    for (const ModeCase &c : cases) {
        const std::u16string modeArg = ModeArgOf(c.args);
        EXPECT_EQ(ModeOf(modeArg), c.mode) << test::utf8Of(modeArg);
        EXPECT_EQ(ParentWndOf(c.args), c.parentWnd) << test::utf8Of(modeArg);
    }
    EXPECT_EQ(ModeArgOf({u"/config", u"x"}), u"/CONFIG");
    // No argument reads as "/C", which is why an empty command line gives Settings while a lone
    // "/" gives FullScreen.
    EXPECT_EQ(ModeArgOf({}), u"/C");
}

// The whole text must be digits after an optional minus. Anything else gives 0, the same result as
// a real "0", so callers cannot tell the two apart.
TEST(SaverCommandLine, HandlesAreSigned32BitDecimalsOrZero) {
    // One past either limit, 2147483648 or -2147483649, gives 0 and does not wrap or clamp.
    const std::vector<std::pair<std::u16string, std::int32_t>> cases = {
        {u"0", 0},
        {u"2147483647", 2147483647},
        {u"-2147483648", -2147483647 - 1},
        {u"2147483648", 0},
        {u"-2147483649", 0},
        {u"99999999999999999999", 0},
        {u"-", 0},
        {u"", 0},
        {u"12a", 0},
        {u" 12", 0},
        {u"+12", 0},
        {u"0x1F", 0},
        {u"007", 7},
    };
    for (const auto &[text, value] : cases)
        EXPECT_EQ(ParseDecimalHandle(text), value) << test::utf8Of(text);
}

} // namespace
