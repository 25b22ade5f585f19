// The saver's background music: plays the sound list's files one after the
// other through the media player, in list order, looping, with Timer2's
// one-second pause between two files. Driven only by the player's notices and
// by Timer2. A file that cannot be opened is passed over for the next one,
// and reported the first time only; the music stops when no file of the list
// can be opened, and at once, with one report, when the player itself cannot
// be had (SoundUnavailable). When another copy of the saver has the music (mayPlay
// says no), it waits silently, asking again at every Timer2 period, and
// starts as Start would once its turn comes.
#pragma once

#include "MediaPlayer.h"
#include "Timer.h"

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace tavrin {

class SoundPlaylist {
public:
    using FileExistsFn = std::function<bool(const std::filesystem::path &)>;

    // Takes over player.OnNotify and timer2.onTimer, gives Timer2 its period
    // of 1000 ms and disables it. `fileExists` defaults to whether the path
    // names a file (not a folder, after symbolic links).
    SoundPlaylist(MediaPlayer &player, Timer &timer2, FileExistsFn fileExists = {});
    ~SoundPlaylist();
    SoundPlaylist(const SoundPlaylist &) = delete;
    SoundPlaylist &operator=(const SoundPlaylist &) = delete;

    // Set by the window while it is created, before Start.
    bool fSound = false;
    std::vector<std::u16string> LBoxSound; // the sound list's entries
    int MP_No = 0;                         // the entry playing or to play next

    // The last step of FormCreate: opens and plays the lowest entry whose
    // file exists, or the next one that can be opened.
    void Start();
    // True while the playlist waits for its turn to play.
    bool waiting() const { return waiting_; }
    void MPSoundNotify(NotifyValue value);
    void Timer2Timer();

    // Told the player's error text when a file cannot be opened (entry MP_No
    // is the file), once per file and run.
    std::function<void(const std::u16string &message)> onStartError;
    // Asked before the first file plays: false while another process plays
    // the music. Unset: always true.
    std::function<bool()> mayPlay;

    static constexpr int Timer2Interval = 1000;

private:
    // The next entry after `from` whose file exists, wrapping past the end;
    // -1 when no entry's file exists.
    int nextExisting(int from) const;
    // Start's opening of the first existing entry, once it may play.
    void startFirst();
    // Opens and plays entry `from`, or the first existing entry after it
    // that opens, trying each entry at most once; false when none opened.
    bool playFrom(int from, bool chooseDevice);

    MediaPlayer &MPSound;
    Timer &Timer2;
    FileExistsFn fileExists;
    bool waiting_ = false;
    std::set<std::u16string> reported_; // files whose open failure was told
};

} // namespace tavrin
