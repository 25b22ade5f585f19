// The media player on Windows: the Media Control Interface (winmm's
// mciSendCommandW) plays one MIDI or WAVE file at a time. Its completion
// notices (MM_MCINOTIFY) go to a message-only window of the player's own, so
// they arrive on the thread that made the player, through whatever message
// loop runs there, as the seam's OnNotify. A play that is still not done two
// seconds after the sound's length (MCI_STATUS) ends with nvFailure.
#pragma once

#include "MediaPlayer.h"

#include <memory>
#include <set>
#include <string>

namespace tavrin {

class MciPlayer final : public MediaPlayer {
public:
    MciPlayer();
    ~MciPlayer() override;
    MciPlayer(const MciPlayer &) = delete;
    MciPlayer &operator=(const MciPlayer &) = delete;

    void Open() override;
    void Play() override;
    void Stop() override;
    void Close() override;
    MPModes Mode() const override;

    // The MCI device type Open uses for `path` with `type`: "sequencer" or
    // "waveaudio", or empty to let MCI choose from its own extension table.
    static std::u16string deviceTypeFor(const std::filesystem::path &path, MPDeviceTypes type);

private:
    struct PlayWindow;
    // Ends the play that waits for its notice: its notice will be `value`,
    // whatever MCI posts for it later.
    void endPendingPlay(NotifyValue value);
    // The pending play outlived its sound: stopped, with nvFailure.
    void stalled();
    void deliver(NotifyValue value);
    void forget(PlayWindow *play);

    unsigned deviceId_ = 0;
    PlayWindow *pending_ = nullptr; // the play whose notice is still to come
    std::set<PlayWindow *> windows_;
};

// The program's player on Windows; the saver and the settings dialog's sound
// test both make theirs here. Notices arrive on the calling thread, which
// must run a message loop.
std::unique_ptr<MediaPlayer> makeMciPlayer();

} // namespace tavrin
