// The entry's choice of mode and ParentWnd, and the password-change steps.
#include "RunModes.h"
#include "ParentWnd.h"
#include "platform/FakeOsServices.h"

#include <gtest/gtest.h>

using namespace tavrin;

namespace {

struct EntryCase {
    const char *name;
    QStringList args;
    RunMode mode;
    qint32 parentWnd;
};

class EntryTable : public ::testing::TestWithParam<EntryCase> {};

TEST_P(EntryTable, ChoosesModeAndParentWnd) {
    const EntryCase &c = GetParam();
    test::FakeOsServices fake;
    ParentWnd = -77; // a value the entry must overwrite or leave alone
    QStringList ran;
    ModeRunners runners;
    runners.settings = [&] { ran << "settings"; };
    runners.saver = [&] { ran << "saver"; };
    runners.setTitle = [&](const QString &title) { ran << "title " + title; };
    const RunMode mode = RunEntry(c.args, fake, runners);
    EXPECT_EQ(mode, c.mode);
    if (mode == RunMode::Preview || mode == RunMode::PasswordChange)
        EXPECT_EQ(ParentWnd, c.parentWnd);
    else
        EXPECT_EQ(ParentWnd, -77) << "only the password and preview modes set ParentWnd";
    // The fake's cursor is away from the edges, so the full-screen run starts.
    // The preview has its title whatever its window number; the others keep
    // the default.
    const QStringList expected = mode == RunMode::Settings         ? QStringList{"settings"}
                                 : mode == RunMode::PasswordChange ? QStringList{}
                                 : mode == RunMode::Preview ? QStringList{"title Veltora", "saver"}
                                                            : QStringList{"saver"};
    EXPECT_EQ(ran, expected) << "exactly the chosen mode runs, the preview with its title first";
}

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
    {"NonAsciiSecond", {QString::fromUtf8("/ｐ")}, RunMode::FullScreen, 0},
    {"PreviewDecimal", {"/p", "123"}, RunMode::Preview, 123},
    {"PreviewNegative", {"/P", "-5"}, RunMode::Preview, -5},
    {"PreviewMaxInt", {"/p", "2147483647"}, RunMode::Preview, 2147483647},
    {"PreviewMinInt", {"/p", "-2147483648"}, RunMode::Preview, -2147483647 - 1},
    {"PreviewOutOfRange", {"/p", "2147483648"}, RunMode::Preview, 0},
    {"PreviewHexX11Id", {"/p", "0x1a00007"}, RunMode::Preview, 0x1a00007},
    {"PreviewHexTooLong", {"/p", "0x100000000"}, RunMode::Preview, 0},
    {"PreviewHexBad", {"/p", "0xZZ"}, RunMode::Preview, 0},
    {"PreviewHexEmpty", {"/p", "0x"}, RunMode::Preview, 0},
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
};

INSTANTIATE_TEST_SUITE_P(Entry, EntryTable, ::testing::ValuesIn(kEntryCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ModeArg, UpperCasesOnlyAsciiLetters) {
    EXPECT_EQ(MakeModeArg({QString::fromUtf8("/pé")}), QString::fromUtf8("/Pé"));
    EXPECT_EQ(MakeModeArg({}), "/C");
}

struct CursorCase {
    CursorPoint pt;
    bool readable;
    bool runs;
};

class FullScreenCursor : public ::testing::TestWithParam<CursorCase> {};

TEST_P(FullScreenCursor, RunsOnlyAwayFromTopRowAndLeftColumn) {
    test::FakeOsServices fake;
    fake.cursor = GetParam().pt;
    fake.cursorReadable = GetParam().readable;
    bool ran = false;
    ModeRunners runners;
    runners.saver = [&] { ran = true; };
    RunEntry({"/s"}, fake, runners);
    EXPECT_EQ(ran, GetParam().runs);
}

INSTANTIATE_TEST_SUITE_P(
    Entry, FullScreenCursor,
    ::testing::Values(CursorCase{{0, 500}, true, false}, CursorCase{{500, 0}, true, false},
                      CursorCase{{-20, 300}, true, false}, CursorCase{{300, -1}, true, false},
                      CursorCase{{1, 1}, true, true}, CursorCase{{800, 600}, false, false}));

TEST(Entry, PreviewSkipsTheCursorTest) {
    test::FakeOsServices fake;
    fake.cursor = {0, 0};
    bool ran = false;
    ModeRunners runners;
    runners.saver = [&] { ran = true; };
    RunEntry({"/p", "abc"}, fake, runners);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(fake.calls.contains("getCursorPos"));
}

TEST(PasswordChange, CallsTheServiceWithOwnerAndReleasesTheLibrary) {
    test::FakeOsServices fake;
    fake.loadableLibraries = {"MPR.DLL"};
    fake.hasPwdChangePassword = true;
    RunEntry({"/a", "123"}, fake, {});
    EXPECT_EQ(fake.calls, QStringList({"loadLibrary(MPR.DLL)",
                                       "PwdChangePasswordA(SCRSAVE,123,0,0)", "freeLibrary"}));
}

TEST(PasswordChange, FunctionMissingStillReleasesTheLibrary) {
    test::FakeOsServices fake;
    fake.loadableLibraries = {"MPR.DLL"};
    RunEntry({"/a"}, fake, {});
    EXPECT_EQ(fake.calls, QStringList({"loadLibrary(MPR.DLL)", "freeLibrary"}));
}

TEST(PasswordChange, LibraryMissingDoesNothing) {
    test::FakeOsServices fake;
    RunEntry({"/a", "5"}, fake, {});
    EXPECT_EQ(fake.calls, QStringList({"loadLibrary(MPR.DLL)"}));
}

} // namespace
