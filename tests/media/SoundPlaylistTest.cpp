// The background music playlist driven by a fake player and a fake Timer2:
// which files play in which order, the pause between them, and when the run
// falls silent.
#include "SoundPlaylist.h"
#include "media/FakeMediaPlayer.h"
#include "platform/FakeTimer.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace tavrin;
using tavrin::test::FakeTimer;

namespace {

using FakePlayer = tavrin::test::FakeMediaPlayer;
using Files = std::vector<std::u16string>;
using Names = std::set<std::u16string>;

// Every test drives the playlist by hand: start() builds it and calls Start(), player.finish()
// ends the current playback, and timer2.fire() ends the pause. `list` is declared last, so it is
// destroyed first, while the player and the timer whose handlers it clears still exist.
class SoundPlaylistTest : public ::testing::Test {
protected:
    FakePlayer player;
    FakeTimer timer2;
    Names existing;
    std::vector<std::u16string> errors;
    std::unique_ptr<SoundPlaylist> list;

    // The old list goes before the new one is built. Plain assignment would destroy it afterwards,
    // and its destructor, which empties player.OnNotify and timer2.onTimer, could take away the
    // new list's handlers.
    void start(const Files &entries, bool sound = true) {
        list.reset();
        list =
            std::make_unique<SoundPlaylist>(player, timer2, [this](const std::filesystem::path &p) {
                // Reads `existing` at each call, so a test can add or remove files in the middle
                // of a run.
                return existing.contains(p.u16string());
            });
        // Set before Start(), which may already report files that do not open.
        list->onStartError = [this](const std::u16string &m) { errors.push_back(m); };
        list->fSound = sound;
        list->LBoxSound = entries;
        list->Start();
    }

    // Ends `files` playbacks in turn, each followed by Timer2's tick, and
    // returns every file played from the start.
    Files run(int files, NotifyValue value = nvSuccessful) {
        // start() has already played one file, so a run that goes on returns files + 1 names:
        // after start(), run(2) gives three. A player that is no longer playing ends the loop
        // early.
        for (int i = 0; i < files && player.Mode() == mpPlaying; ++i) {
            player.finish(value);
            EXPECT_EQ(player.Mode(), mpNotReady) << "the device is closed during the pause";
            // With the timer off there is no next file to wait for, so no tick is faked.
            if (!timer2.on)
                break;
            timer2.fire();
            EXPECT_FALSE(timer2.on) << "Timer2 is a one-shot";
        }
        return player.played;
    }
};

TEST_F(SoundPlaylistTest, Timer2IsAOneSecondOneShotStartedByTheNotice) {
    existing = {u"a"};
    start({u"a"});
    EXPECT_EQ(timer2.ms, 1000);
    EXPECT_FALSE(timer2.on);
    // Drops the calls made by start(), leaving just those caused by the notice and then by the
    // tick.
    player.calls.clear();
    player.finish();
    EXPECT_EQ(player.calls, (Files{u"Stop", u"Close"}));
    EXPECT_TRUE(timer2.on);
    EXPECT_TRUE(player.played.size() == 1) << "nothing plays before Timer2's tick";
    timer2.fire();
    EXPECT_EQ(player.calls, (Files{u"Stop", u"Close", u"Open a", u"Play"}));
    EXPECT_FALSE(timer2.on);
}

// One playlist and the files on disk for it. The length of `expected` also sets how many playbacks
// are run.
struct OrderCase {
    const char *name;
    Files entries;
    Names existing;
    Files expected; // the first files played
};

class PlaylistOrder : public SoundPlaylistTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(PlaylistOrder, PlaysExistingEntriesInOrderAndLoops) {
    const OrderCase &c = GetParam();
    existing = c.existing;
    start(c.entries);
    // The first expected file was played by start(), so seven names need six finished playbacks.
    EXPECT_EQ(run(int(c.expected.size()) - 1), c.expected);
    EXPECT_TRUE(list->fSound);
    EXPECT_TRUE(errors.empty());
}

// Most lists run past their end to show the wrap to the first entry. Entries count by position,
// not by name: {a, a, b} plays a twice in each round.
const OrderCase orderCases[] = {
    {"one file repeats", {u"a"}, {u"a"}, {u"a", u"a", u"a", u"a"}},
    {"all entries exist",
     {u"a", u"b", u"c"},
     {u"a", u"b", u"c"},
     {u"a", u"b", u"c", u"a", u"b", u"c", u"a"}},
    {"first entry missing", {u"x", u"a", u"b"}, {u"a", u"b"}, {u"a", u"b", u"a", u"b", u"a"}},
    {"middle entry missing", {u"a", u"x", u"b"}, {u"a", u"b"}, {u"a", u"b", u"a", u"b", u"a"}},
    {"last entries missing", {u"a", u"b", u"x", u"y"}, {u"a", u"b"}, {u"a", u"b", u"a", u"b"}},
    {"only one entry exists", {u"x", u"y", u"b", u"z"}, {u"b"}, {u"b", u"b", u"b"}},
    {"duplicate entries", {u"a", u"a", u"b"}, {u"a", u"b"}, {u"a", u"a", u"b", u"a", u"a", u"b"}},
};

// Test names may not hold blanks, so the index stands in for `name`: case3 is "middle entry
// missing".
INSTANTIATE_TEST_SUITE_P(Lists, PlaylistOrder, ::testing::ValuesIn(orderCases),
                         [](const auto &info) { return "case" + std::to_string(info.index); });

TEST_F(SoundPlaylistTest, EveryKindOfNoticeAdvancesLikeTheEndOfAFile) {
    for (NotifyValue value : {nvSuccessful, nvAborted, nvFailure, nvSuperseded}) {
        // Empties `played` and `calls` for the next notice value. The object stays the same one,
        // and start() then sets up a new list on it.
        player = FakePlayer();
        existing = {u"a", u"b"};
        start({u"a", u"b"});
        EXPECT_EQ(run(3, value), (Files{u"a", u"b", u"a", u"b"})) << "notice " << value;
    }
}

TEST_F(SoundPlaylistTest, FilesRemovedDuringTheRunAreSkippedAndTheLastOneSilencesIt) {
    existing = {u"a", u"b", u"c"};
    start({u"a", u"b", u"c"});
    // a is still playing here. When it ends, b is passed over for c, and after c the list wraps to
    // a.
    existing.erase(u"b");
    EXPECT_EQ(run(2), (Files{u"a", u"c", u"a"}));
    // The next file is looked for when the notice comes, not at the tick. With none left the pause
    // is not even started, so no fire() is needed before the checks.
    existing.clear();
    player.finish();
    EXPECT_FALSE(timer2.on);
    EXPECT_FALSE(list->fSound);
    EXPECT_EQ(player.Mode(), mpNotReady);
    EXPECT_TRUE(errors.empty());
}

// A file that cannot be opened (empty, a truncated header) is passed over
// for the next one and told once per run, wherever it is in the list.
TEST_F(SoundPlaylistTest, AFileThatCannotBeOpenedIsToldOnceAndTheNextPlays) {
    const struct {
        const char *name;
        Files entries;
        Files expected; // the first files played
    } cases[] = {
        {"later", {u"a", u"bad", u"b"}, {u"a", u"b", u"a", u"b", u"a"}},
        {"first", {u"bad", u"a", u"b"}, {u"a", u"b", u"a", u"b", u"a"}},
        {"last", {u"a", u"b", u"bad"}, {u"a", u"b", u"a", u"b", u"a"}},
        {"two in a row", {u"bad", u"worse", u"a"}, {u"a", u"a", u"a", u"a", u"a"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The player is kept between cases, so its record must be emptied by hand. What has been
        // told needs no reset, as start() makes a new list.
        errors.clear();
        player.played.clear();
        existing = {u"a", u"b", u"bad", u"worse"};
        player.unopenable = {u"bad", u"worse"};
        start(c.entries);
        // Five playbacks take each list through more than one round, so a bad entry is met again
        // and must not add a second line.
        EXPECT_EQ(run(4), c.expected);
        EXPECT_TRUE(list->fSound);
        // Expected lines follow list order: {bad, worse, a} gives "cannot open bad", then "cannot
        // open worse".
        Files told;
        for (const std::u16string &entry : c.entries)
            if (player.unopenable.contains(entry))
                told.push_back(u"cannot open " + entry);
        EXPECT_EQ(errors, told);
    }
}

TEST_F(SoundPlaylistTest, WhenNoFileOpensTheRunFallsSilentAfterOneLineEach) {
    existing = {u"a", u"b"};
    player.unopenable = {u"a", u"b"};
    start({u"x", u"a", u"b"});
    // x does not exist and is skipped without a line; only files that are there and fail to open
    // are told.
    EXPECT_EQ(errors, (Files{u"cannot open a", u"cannot open b"}));
    EXPECT_TRUE(player.played.empty());
    EXPECT_FALSE(timer2.on);

    // A file that stops opening during the run: the others play on until
    // none opens, then the run is silent.
    errors.clear();
    player.unopenable.clear();
    start({u"a", u"b"});
    // a has been opened and plays on. After its end the tick tries b, then wraps to a, which gives
    // the errors in the order b, a and leaves a single name in `played`.
    player.unopenable = {u"a", u"b"};
    player.finish();
    timer2.fire();
    EXPECT_FALSE(list->fSound);
    EXPECT_FALSE(timer2.on);
    EXPECT_NE(player.Mode(), mpPlaying);
    EXPECT_EQ(player.played, (Files{u"a"}));
    EXPECT_EQ(errors, (Files{u"cannot open b", u"cannot open a"}));
}

TEST_F(SoundPlaylistTest, WithoutThePlayerItselfTheRunFallsSilentAfterOneLine) {
    existing = {u"a", u"b"};
    player.unavailable = true;
    start({u"a", u"b"});
    EXPECT_EQ(errors, (Files{u"no sound module"}));
    // The failed Open is recorded too. Unlike a file that will not open, a missing player stops
    // the search at the first entry.
    EXPECT_EQ(player.calls, (Files{u"Open a"})) << "the other files are not tried";
    EXPECT_FALSE(list->fSound);
    EXPECT_FALSE(timer2.on);
}

TEST_F(SoundPlaylistTest, NothingPlaysWithoutSoundOrWithoutAnExistingEntry) {
    const struct {
        const char *name;
        bool sound;
        Files entries;
        Names existing;
    } cases[] = {
        {"sound off", false, {u"a"}, {u"a"}},
        {"empty list", true, {}, {}},
        {"only missing files", true, {u"x", u"y"}, {}},
        {"an empty entry", true, {u""}, {}},
    };
    for (const auto &c : cases) {
        // A fresh player for each case, so that an empty `calls` speaks for this case alone.
        player = FakePlayer();
        existing = c.existing;
        start(c.entries, c.sound);
        EXPECT_TRUE(player.calls.empty()) << c.name;
        EXPECT_FALSE(timer2.on) << c.name;
        EXPECT_EQ(list->MP_No, 0) << c.name;
        EXPECT_TRUE(errors.empty()) << c.name;
    }
}

TEST_F(SoundPlaylistTest, NoticeAfterSoundWasSwitchedOffOnlyClosesThePlayer) {
    existing = {u"a"};
    start({u"a"});
    // Switched off while a plays: the notice still has to release the device, but must not start
    // the pause that would lead to the next file.
    list->fSound = false;
    player.finish();
    EXPECT_EQ(player.Mode(), mpNotReady);
    EXPECT_FALSE(timer2.on);
}

TEST_F(SoundPlaylistTest, DestroyedPlaylistLeavesNoHandlersBehind) {
    existing = {u"a"};
    start({u"a"});
    // The player and the timer outlive the list here. A handler left on either would call into a
    // destroyed object.
    list.reset();
    EXPECT_FALSE(player.OnNotify);
    EXPECT_FALSE(timer2.onTimer);
}

} // namespace

// Only one copy per display plays: the others wait silently, asking again at
// every Timer2 period, and start as the first copy would once the turn is
// theirs.
class PlaylistTurn : public SoundPlaylistTest {
protected:
    // Like start(), but with mayPlay set before Start(), which asks for the turn at once.
    void startWaiting(const Files &entries) {
        list.reset();
        list =
            std::make_unique<SoundPlaylist>(player, timer2, [this](const std::filesystem::path &p) {
                return existing.contains(p.u16string());
            });
        list->onStartError = [this](const std::u16string &m) { errors.push_back(m); };
        // Counts each question and answers with the current `turn`, so a test grants the turn by
        // setting the flag before a tick.
        list->mayPlay = [this] {
            ++asked;
            return turn;
        };
        list->fSound = true;
        list->LBoxSound = entries;
        list->Start();
    }
    bool turn = false;
    int asked = 0;
};

TEST_F(PlaylistTurn, WaitsSilentlyUntilItsTurnThenPlaysTheListFromItsStart) {
    existing = {u"a", u"b"};
    startWaiting({u"x", u"a", u"b"});
    EXPECT_TRUE(player.calls.empty());
    EXPECT_TRUE(list->waiting());
    EXPECT_TRUE(timer2.on);
    EXPECT_EQ(timer2.ms, 1000);
    // Start() asked once and each tick asks again, which makes three. Unlike the pause between
    // files, the timer stays on after a tick while waiting.
    timer2.fire();
    timer2.fire();
    EXPECT_EQ(asked, 3);
    EXPECT_TRUE(player.calls.empty());
    EXPECT_TRUE(timer2.on) << "still asking";

    turn = true;
    timer2.fire();
    EXPECT_FALSE(list->waiting());
    EXPECT_FALSE(timer2.on) << "back to a one-shot pause between files";
    // x is missing, so the run begins at a. run() also checks that each later tick leaves the
    // timer off.
    EXPECT_EQ(run(2), (Files{u"a", u"b", u"a"}));
    EXPECT_EQ(asked, 4) << "the turn is kept once taken";
    EXPECT_TRUE(errors.empty());
}

TEST_F(PlaylistTurn, TheTurnIsNotAskedForWhenNothingCouldPlay) {
    startWaiting({u"x", u"y"});
    // The files are looked for first: with none there, no question is asked and no waiting begins.
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(timer2.on);
    EXPECT_FALSE(list->waiting());
}

TEST_F(PlaylistTurn, AFirstFileThatCannotBeOpenedWhenTheTurnComesIsReportedOnce) {
    existing = {u"a"};
    player.unopenable = {u"a"};
    startWaiting({u"a"});
    turn = true;
    // The file is first opened at this tick. Its failure ends the run, and the timer does not go
    // on asking.
    timer2.fire();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], u"cannot open a");
    EXPECT_FALSE(timer2.on);
    EXPECT_TRUE(player.played.empty());
}

TEST_F(PlaylistTurn, AFileGoneWhileWaitingIsSkippedWhenTheTurnComes) {
    existing = {u"a", u"b"};
    startWaiting({u"a", u"b"});
    // a was there when the waiting began, but the choice is made again when the turn comes. MP_No
    // is then 1, the position of b counted from 0.
    existing.erase(u"a");
    turn = true;
    timer2.fire();
    EXPECT_EQ(player.played, (Files{u"b"}));
    EXPECT_EQ(list->MP_No, 1);
}
