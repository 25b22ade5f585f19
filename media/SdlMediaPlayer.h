// The media player over SDL_mixer: WAVE files as they are, MIDI files through
// FluidSynth with a General MIDI soundfont. SDL_mixer calls back on its audio
// thread; those calls are posted to this object's (the user-interface)
// thread and turned into exactly one notice per Play there. A sound still
// playing well after its length has passed is ended there too.
#pragma once

#include "MediaPlayer.h"

#include <QByteArray>
#include <QObject>

#include <cstdint>
#include <optional>

// SDL_mixer's own name for its music type, declared here to keep SDL out of this header.
struct _Mix_Music; // NOLINT(bugprone-reserved-identifier)

class QTimer;

namespace tavrin {

class SdlMediaPlayer : public QObject, public MediaPlayer {
    Q_OBJECT
public:
    // `soundFont` empty: defaultSoundFont().
    explicit SdlMediaPlayer(const QString &soundFont = {}, QObject *parent = nullptr);
    ~SdlMediaPlayer() override;

    void Open() override;
    void Play() override;
    void Stop() override;
    void Close() override;
    MPModes Mode() const override { return mode; }
    void abandon() override;

    // The system's General MIDI soundfont (Debian's default-GM link), else
    // the first known soundfont that exists; empty when none does.
    static QString defaultSoundFont();

private:
    void acquireAudio();
    void releaseAudio();
    // Delivers the pending notice (if any) later, from the event loop.
    void postNotice(NotifyValue value);
    void haltMusic();
    void musicEnded(uint64_t playId);
    void takenOver();

    QString soundFont;
    _Mix_Music *music = nullptr;
    bool audioHeld = false;
    bool abandoned = false;
    MPModes mode = mpNotReady;
    std::optional<double> midiSeconds;  // length of an open MIDI file
    std::optional<double> soundSeconds; // length of the open file, when known
    QByteArray midiCopy;                // what the synthesizer reads for a MIDI file
    uint64_t pendingPlay = 0;           // the Play whose notice is still due
    QTimer *lateEnd;                    // ends a Play that outlasts its sound
    uint64_t lateEndPlay = 0;           // the Play it ends

    friend struct SdlMixerHooks;
};

} // namespace tavrin
