// The media player over SDL_mixer: WAVE files as they are, MIDI files through
// FluidSynth with a General MIDI soundfont. SDL_mixer calls back on its audio
// thread; those calls are posted to the user-interface thread (the loop's
// UiThread) and turned into exactly one notice per Play there. A sound still
// playing well after its length has passed is ended there too, by a timer of
// the loop's.
#pragma once

#include "MediaPlayer.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

// SDL_mixer's own name for its music type, declared here to keep SDL out of this header.
struct _Mix_Music; // NOLINT(bugprone-reserved-identifier)

namespace tavrin {

class SdlMediaPlayer : public MediaPlayer {
public:
    // `soundFont` empty: defaultSoundFont().
    explicit SdlMediaPlayer(const PlayerLoop &loop, const std::filesystem::path &soundFont = {});
    ~SdlMediaPlayer() override;
    SdlMediaPlayer(const SdlMediaPlayer &) = delete;
    SdlMediaPlayer &operator=(const SdlMediaPlayer &) = delete;

    void Open() override;
    void Play() override;
    void Stop() override;
    void Close() override;
    MPModes Mode() const override { return mode; }
    void abandon() override;

    // The system's General MIDI soundfont (Debian's default-GM link), else
    // the first known soundfont that exists; empty when none does.
    static std::filesystem::path defaultSoundFont();

private:
    void acquireAudio();
    void releaseAudio();
    // Runs `work` later on the user-interface thread, unless this player is
    // gone by then.
    void later(std::function<void()> work);
    // Delivers the pending notice (if any) later, from the event loop.
    void postNotice(NotifyValue value);
    void haltMusic();
    void musicEnded(uint64_t playId);
    void takenOver();

    UiThread &ui;
    std::filesystem::path soundFont;
    // Alive while the player is; what is posted to the user-interface thread
    // holds it weakly, so that work for a destroyed player is dropped.
    std::shared_ptr<SdlMediaPlayer *> self;
    _Mix_Music *music = nullptr;
    bool audioHeld = false;
    bool abandoned = false;
    MPModes mode = mpNotReady;
    std::optional<double> midiSeconds;  // length of an open MIDI file
    std::optional<double> soundSeconds; // length of the open file, when known
    std::string midiCopy;               // what the synthesizer reads for a MIDI file
    uint64_t pendingPlay = 0;           // the Play whose notice is still due
    std::unique_ptr<Timer> lateEnd;     // ends a Play that outlasts its sound
    uint64_t lateEndPlay = 0;           // the Play it ends

    friend struct SdlMixerHooks;
};

} // namespace tavrin
