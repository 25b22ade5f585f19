// The background music playlist (see SoundPlaylist.h).
#include "SoundPlaylist.h"

#include <system_error>

namespace tavrin {

namespace {

// Plays a list of sound files in a loop by passing control between two callbacks: the player's
// notice closes the finished file, puts the next entry into MP_No and arms Timer2, and the timer's
// tick opens that entry. Start makes the first pass, or sets waiting_ so that the ticks ask
// mayPlay again. Clearing fSound ends the cycle, since the notice handler then no longer arms the
// timer.
bool isFile(const std::filesystem::path &path) {
    std::error_code ignored;
    return !path.empty() && std::filesystem::is_regular_file(path, ignored);
}

} // namespace

SoundPlaylist::SoundPlaylist(MediaPlayer &player, Timer &timer2, FileExistsFn exists)
    : MPSound(player), Timer2(timer2),
      fileExists(exists ? std::move(exists) : FileExistsFn(isFile)) {
    MPSound.OnNotify = [this](NotifyValue value) { MPSoundNotify(value); };
    Timer2.onTimer = [this] { Timer2Timer(); };
    Timer2.setEnabled(false);
    Timer2.setInterval(Timer2Interval);
}

// Both callbacks capture this, while the player and timer are held by reference and can outlive
// the playlist, so they are unhooked here.
SoundPlaylist::~SoundPlaylist() {
    MPSound.OnNotify = nullptr;
    Timer2.onTimer = nullptr;
}

int SoundPlaylist::nextExisting(int from) const {
    const int n = int(LBoxSound.size());
    // The last step comes back to `from` itself, so a list of one file repeats: with n = 1 and
    // from = 0, (0 + 1) % 1 is 0.
    for (int step = 1; step <= n; ++step) {
        const int i = (from + step) % n;
        if (fileExists(std::filesystem::path(LBoxSound[i])))
            return i;
    }
    return -1;
}

void SoundPlaylist::Start() {
    if (!fSound || LBoxSound.empty())
        return;
    // Searching from the last entry makes entry 0 the first one tried: with 3 entries, (2 + 1) % 3
    // is 0.
    if (nextExisting(int(LBoxSound.size()) - 1) < 0)
        return; // nothing to play: a silent run
    if (mayPlay && !mayPlay()) {
        waiting_ = true;
        Timer2.setEnabled(true);
        return;
    }
    startFirst();
}

void SoundPlaylist::startFirst() {
    const int first = nextExisting(int(LBoxSound.size()) - 1);
    if (first >= 0)
        playFrom(first, true);
}

bool SoundPlaylist::playFrom(int from, bool chooseDevice) {
    int entry = from;
    // The count ends the loop when nothing opens; nextExisting wraps, so it would keep returning
    // files that exist but fail.
    for (std::size_t tried = 0; tried < LBoxSound.size() && entry >= 0; ++tried) {
        MP_No = entry;
        try {
            MPSound.setFileName(std::filesystem::path(LBoxSound[MP_No]));
            if (chooseDevice)
                MPSound.setDeviceType(dtAutoSelect);
            MPSound.Open();
            MPSound.Play();
            return true;
        } catch (const SoundUnavailable &e) {
            // No file can play in this run: told once, for the whole list.
            fSound = false;
            if (onStartError)
                onStartError(e.message());
            return false;
        } catch (const MediaError &e) {
            // insert reports true only for a path not yet in the set, so later rounds and
            // duplicate entries stay silent.
            if (reported_.insert(LBoxSound[MP_No]).second) {
                if (onStartError)
                    onStartError(e.message());
            }
        }
        entry = nextExisting(entry);
    }
    return false;
}

void SoundPlaylist::MPSoundNotify(NotifyValue) {
    try {
        if (MPSound.Mode() != mpNotReady)
            MPSound.Stop();
        MPSound.Close();
    } catch (const MediaError &) {
        // The notice's device is gone already; nothing to stop.
    }
    if (!fSound || LBoxSound.empty())
        return;
    const int next = nextExisting(MP_No);
    if (next < 0) {
        fSound = false; // no listed file exists any more
        return;
    }
    MP_No = next;
    Timer2.setEnabled(true);
}

void SoundPlaylist::Timer2Timer() {
    if (waiting_) {
        if (mayPlay && !mayPlay())
            return; // Timer2 stays on: asked again a period later
        waiting_ = false;
        Timer2.setEnabled(false);
        startFirst();
        return;
    }
    Timer2.setEnabled(false);
    // LBoxSound and MP_No are public and can change during the pause, so the index is checked
    // again before use.
    if (MP_No < 0 || std::size_t(MP_No) >= LBoxSound.size() || !playFrom(MP_No, false))
        fSound = false; // no file of the list can be opened
}

} // namespace tavrin
