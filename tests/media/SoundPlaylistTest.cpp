// The background music playlist driven by a fake player and a fake Timer2:
// which files play in which order, the pause between them, and when the run
// falls silent.
#include "SoundPlaylist.h"
#include "QtPrinters.h"
#include "media/FakeMediaPlayer.h"
#include "platform/FakeTimer.h"

#include <gtest/gtest.h>

#include <QSet>

#include <vector>

using namespace tavrin;
using tavrin::test::FakeTimer;

namespace {

using FakePlayer = tavrin::test::FakeMediaPlayer;
using Files = QStringList;

// The playlist asks `existing` through a lambda each time it checks a file, so a test can add or
// remove files in the middle of a run. `list` is declared last and so is destroyed first, while
// the player and timer whose handlers its destructor clears are still alive.
class SoundPlaylistTest : public ::testing::Test {
protected:
    FakePlayer player;
    FakeTimer timer2;
    QSet<QString> existing;
    std::vector<QString> errors;
    std::unique_ptr<SoundPlaylist> list;

    void start(const QStringList &entries, bool sound = true) {
        // The old playlist must go before the new one is built. A plain assignment would run the
        // old destructor last, and that empties the handlers on the player and timer both
        // playlists share.
        list.reset();
        list = std::make_unique<SoundPlaylist>(
            player, timer2, [this](const QString &p) { return existing.contains(p); });
        // Everything is set before Start, which may open files, report errors and give up before
        // it returns.
        list->onStartError = [this](const QString &m) { errors.push_back(m); };
        list->fSound = sound;
        list->LBoxSound = entries;
        list->Start();
    }

    // Ends `files` playbacks in turn, each followed by Timer2's tick, and
    // returns every file played from the start.
    Files run(int files, NotifyValue value = nvSuccessful) {
        // Start has already played the first file, so run(3) gives at most four. A player that no
        // longer plays ends the loop early, and the short list then fails the caller's comparison.
        for (int i = 0; i < files && player.Mode() == mpPlaying; ++i) {
            player.finish(value);
            EXPECT_EQ(player.Mode(), mpNotReady) << "the device is closed during the pause";
            // A timer left off after the notice means the playlist has fallen silent, so there is
            // no tick to deliver.
            if (!timer2.on)
                break;
            timer2.fire();
            EXPECT_FALSE(timer2.on) << "Timer2 is a one-shot";
        }
        // The list grows for as long as the player object lives, so a test that starts several
        // runs must clear it or assign a new player in between.
        return player.played;
    }
};

// The first file plays straight from Start, with no pause. The notice at its end stops and closes
// the player and starts the timer, and the next Open waits for the tick.
TEST_F(SoundPlaylistTest, Timer2IsAOneSecondOneShotStartedByTheNotice) {
    existing = {"a"};
    start({"a"});
    EXPECT_EQ(timer2.ms, 1000);
    EXPECT_FALSE(timer2.on);
    // Drops the calls made by Start, so that the lists below show just what the notice and then
    // the tick do. `played` is kept apart and still holds the first file.
    player.calls.clear();
    player.finish();
    EXPECT_EQ(player.calls, (Files{"Stop", "Close"}));
    EXPECT_TRUE(timer2.on);
    EXPECT_TRUE(player.played.size() == 1) << "nothing plays before Timer2's tick";
    timer2.fire();
    EXPECT_EQ(player.calls, (Files{"Stop", "Close", "Open a", "Play"}));
    EXPECT_FALSE(timer2.on);
}

struct OrderCase {
    const char *name;
    QStringList entries;
    QSet<QString> existing;
    Files expected; // the first files played
};

// The fixture is already a Test, so just the parameter interface is added; TestWithParam would
// bring in a second Test base.
class PlaylistOrder : public SoundPlaylistTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(PlaylistOrder, PlaysExistingEntriesInOrderAndLoops) {
    const OrderCase &c = GetParam();
    existing = c.existing;
    start(c.entries);
    // Start accounts for the first expected file, hence one ending fewer than the list is long.
    // With x missing from x, a, b, Start plays a and four endings give b, a, b, a.
    EXPECT_EQ(run(int(c.expected.size()) - 1), c.expected);
    EXPECT_TRUE(list->fSound);
    EXPECT_TRUE(errors.empty());
}

// Each expected list runs past the last entry, so the return to the beginning is covered too. The
// duplicate case needs the playlist to move by position: looking up the name "a" would find the
// first entry again and never reach b.
const OrderCase orderCases[] = {
    {"one file repeats", {"a"}, {"a"}, {"a", "a", "a", "a"}},
    {"all entries exist", {"a", "b", "c"}, {"a", "b", "c"}, {"a", "b", "c", "a", "b", "c", "a"}},
    {"first entry missing", {"x", "a", "b"}, {"a", "b"}, {"a", "b", "a", "b", "a"}},
    {"middle entry missing", {"a", "x", "b"}, {"a", "b"}, {"a", "b", "a", "b", "a"}},
    {"last entries missing", {"a", "b", "x", "y"}, {"a", "b"}, {"a", "b", "a", "b"}},
    {"only one entry exists", {"x", "y", "b", "z"}, {"b"}, {"b", "b", "b"}},
    {"duplicate entries", {"a", "a", "b"}, {"a", "b"}, {"a", "a", "b", "a", "a", "b"}},
};

// The suite names its tests by index because the readable case names hold spaces, which googletest
// does not accept in a test name.
INSTANTIATE_TEST_SUITE_P(Lists, PlaylistOrder, ::testing::ValuesIn(orderCases),
                         [](const auto &info) { return "case" + std::to_string(info.index); });

TEST_F(SoundPlaylistTest, EveryKindOfNoticeAdvancesLikeTheEndOfAFile) {
    for (NotifyValue value : {nvSuccessful, nvAborted, nvFailure, nvSuperseded}) {
        // Assigned in place, so the object the previous playlist refers to stays valid until
        // start() destroys that playlist. It also empties `played` for the next notice value.
        player = FakePlayer();
        existing = {"a", "b"};
        start({"a", "b"});
        EXPECT_EQ(run(3, value), (Files{"a", "b", "a", "b"})) << "notice " << value;
    }
}

TEST_F(SoundPlaylistTest, FilesRemovedDuringTheRunAreSkippedAndTheLastOneSilencesIt) {
    existing = {"a", "b", "c"};
    start({"a", "b", "c"});
    // Removed while a is playing: existence is checked when the next file is chosen, not once at
    // Start. The run goes from a over b to c, then round to a.
    existing.remove("b");
    EXPECT_EQ(run(2), (Files{"a", "c", "a"}));
    existing.clear();
    // With no file left, the notice itself ends the run: it clears fSound and starts no pause.
    // Missing files are passed over without an error line.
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
        QStringList entries;
        Files expected; // the first files played
    } cases[] = {
        {"later", {"a", "bad", "b"}, {"a", "b", "a", "b", "a"}},
        {"first", {"bad", "a", "b"}, {"a", "b", "a", "b", "a"}},
        {"last", {"a", "b", "bad"}, {"a", "b", "a", "b", "a"}},
        {"two in a row", {"bad", "worse", "a"}, {"a", "a", "a", "a", "a"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        // The player is kept between the cases here, so its list is emptied by hand.
        player.played.clear();
        // The bad files do exist, so they pass the existence check and fail just at Open.
        existing = {"a", "b", "bad", "worse"};
        player.unopenable = {"bad", "worse"};
        start(c.entries);
        // Four endings bring the run past each bad entry more than once. For a, bad, b it is
        // passed after the first a and again after the second, yet one line is expected.
        EXPECT_EQ(run(4), c.expected);
        EXPECT_TRUE(list->fSound);
        // Bad entries are first met in list order, so the expected lines follow the entries.
        std::vector<QString> told;
        for (const QString &entry : c.entries)
            if (player.unopenable.contains(entry))
                told.push_back("cannot open " + entry);
        EXPECT_EQ(errors, told);
    }
}

TEST_F(SoundPlaylistTest, WhenNoFileOpensTheRunFallsSilentAfterOneLineEach) {
    existing = {"a", "b"};
    player.unopenable = {"a", "b"};
    start({"x", "a", "b"});
    // Start goes round the whole list before giving up. The missing x gets no line; a line is for
    // a file that exists and will not open.
    EXPECT_EQ(errors, (std::vector<QString>{"cannot open a", "cannot open b"}));
    EXPECT_TRUE(player.played.empty());
    EXPECT_FALSE(timer2.on);

    // A file that stops opening during the run: the others play on until
    // none opens, then the run is silent.
    errors.clear();
    player.unopenable.clear();
    start({"a", "b"});
    player.unopenable = {"a", "b"};
    player.finish();
    // Both files still exist when a ends, so the pause begins as usual. The tick then tries b
    // first and comes round to a, which is why b is reported before a although a has played.
    timer2.fire();
    EXPECT_FALSE(list->fSound);
    EXPECT_FALSE(timer2.on);
    EXPECT_NE(player.Mode(), mpPlaying);
    EXPECT_EQ(player.played, (Files{"a"}));
    EXPECT_EQ(errors, (std::vector<QString>{"cannot open b", "cannot open a"}));
}

// A missing sound module would fail in the same way for each file, so the first Open ends the run
// instead of moving on to b.
TEST_F(SoundPlaylistTest, WithoutThePlayerItselfTheRunFallsSilentAfterOneLine) {
    existing = {"a", "b"};
    player.unavailable = true;
    start({"a", "b"});
    EXPECT_EQ(errors, (std::vector<QString>{"no sound module"}));
    EXPECT_EQ(player.calls, (Files{"Open a"})) << "the other files are not tried";
    EXPECT_FALSE(list->fSound);
    EXPECT_FALSE(timer2.on);
}

TEST_F(SoundPlaylistTest, NothingPlaysWithoutSoundOrWithoutAnExistingEntry) {
    const struct {
        const char *name;
        bool sound;
        QStringList entries;
        QSet<QString> existing;
    } cases[] = {
        {"sound off", false, {"a"}, {"a"}},
        {"empty list", true, {}, {}},
        {"only missing files", true, {"x", "y"}, {}},
        {"an empty entry", true, {""}, {}},
    };
    // An untouched call list shows that the player was not even opened. In the first case the file
    // exists, so the sound switch alone keeps it silent.
    for (const auto &c : cases) {
        player = FakePlayer();
        existing = c.existing;
        start(c.entries, c.sound);
        EXPECT_TRUE(player.calls.empty()) << c.name;
        EXPECT_FALSE(timer2.on) << c.name;
        EXPECT_EQ(list->MP_No, 0) << c.name;
        EXPECT_TRUE(errors.empty()) << c.name;
    }
}

// The file still exists and would otherwise repeat. The notice must close the player even with the
// sound off, or the device would stay taken.
TEST_F(SoundPlaylistTest, NoticeAfterSoundWasSwitchedOffOnlyClosesThePlayer) {
    existing = {"a"};
    start({"a"});
    list->fSound = false;
    player.finish();
    EXPECT_EQ(player.Mode(), mpNotReady);
    EXPECT_FALSE(timer2.on);
}

// The player and timer outlive the playlist, so a handler left on them could call into a destroyed
// object at the next notice or tick.
TEST_F(SoundPlaylistTest, DestroyedPlaylistLeavesNoHandlersBehind) {
    existing = {"a"};
    start({"a"});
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
    // Differs from start() in setting mayPlay, again before Start, which asks it at once. The
    // answer is read from `turn` at each question, so a test can grant the turn while the playlist
    // waits.
    void startWaiting(const QStringList &entries) {
        list.reset();
        list = std::make_unique<SoundPlaylist>(
            player, timer2, [this](const QString &p) { return existing.contains(p); });
        list->onStartError = [this](const QString &m) { errors.push_back(m); };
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
    existing = {"a", "b"};
    startWaiting({"x", "a", "b"});
    EXPECT_TRUE(player.calls.empty());
    EXPECT_TRUE(list->waiting());
    EXPECT_TRUE(timer2.on);
    EXPECT_EQ(timer2.ms, 1000);
    timer2.fire();
    timer2.fire();
    // One question from Start and one from each of the two ticks.
    EXPECT_EQ(asked, 3);
    EXPECT_TRUE(player.calls.empty());
    EXPECT_TRUE(timer2.on) << "still asking";

    turn = true;
    // The fourth question is granted, and the first existing file starts within this same tick,
    // without a further pause.
    timer2.fire();
    EXPECT_FALSE(list->waiting());
    EXPECT_FALSE(timer2.on) << "back to a one-shot pause between files";
    EXPECT_EQ(run(2), (Files{"a", "b", "a"}));
    EXPECT_EQ(asked, 4) << "the turn is kept once taken";
    EXPECT_TRUE(errors.empty());
}

// Files are looked for before the turn is asked for, so a copy with nothing to play does not take
// the turn from one that has.
TEST_F(PlaylistTurn, TheTurnIsNotAskedForWhenNothingCouldPlay) {
    startWaiting({"x", "y"});
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(timer2.on);
    EXPECT_FALSE(list->waiting());
}

TEST_F(PlaylistTurn, AFirstFileThatCannotBeOpenedWhenTheTurnComesIsReportedOnce) {
    existing = {"a"};
    player.unopenable = {"a"};
    startWaiting({"a"});
    turn = true;
    timer2.fire();
    // An assertion that ends the test, since errors[0] below must not be read from an empty
    // vector.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "cannot open a");
    EXPECT_FALSE(timer2.on);
    EXPECT_TRUE(player.played.empty());
}

TEST_F(PlaylistTurn, AFileGoneWhileWaitingIsSkippedWhenTheTurnComes) {
    existing = {"a", "b"};
    startWaiting({"a", "b"});
    existing.remove("a");
    turn = true;
    timer2.fire();
    EXPECT_EQ(player.played, (Files{"b"}));
    // MP_No counts from zero over all the entries, including those skipped, so b is 1.
    EXPECT_EQ(list->MP_No, 1);
}
