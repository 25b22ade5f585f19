// The media player that plays one sound file (WAVE or MIDI) at a time for the
// saver's background music and the settings dialog's sound test. Callers use
// the abstract MediaPlayer, so tests can put a fake in its place; the program
// uses the SDL_mixer implementation, which makeMediaPlayer() loads from the
// sound module when the first file is opened.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>

namespace tavrin {

enum MPDeviceTypes { dtAutoSelect, dtWaveAudio, dtSequencer };

// mpNotReady: no device open. After Open and after the end of a playback the
// mode is mpStopped.
enum MPModes { mpNotReady, mpStopped, mpPlaying };

enum NotifyValue { nvSuccessful, nvSuperseded, nvAborted, nvFailure };

// A command of the player failed; the message is the library's error text.
class MediaError : public std::runtime_error {
public:
    explicit MediaError(const QString &message)
        : std::runtime_error(message.toStdString()), text(message) {}
    QString message() const { return text; }

private:
    QString text;
};

// The sound player itself cannot be had (its module or a library it needs is
// missing): no file can be played in this run.
class SoundUnavailable : public MediaError {
public:
    using MediaError::MediaError;
};

class MediaPlayer {
public:
    // Implementations close a device that is still open; no notice follows.
    virtual ~MediaPlayer() = default;

    QString FileName() const { return fileName; }
    void setFileName(const QString &path) { fileName = path; }
    MPDeviceTypes DeviceType() const { return deviceType; }
    void setDeviceType(MPDeviceTypes type) { deviceType = type; }

    // Closes an open device first, then opens FileName. Throws MediaError
    // when the file (or the audio output) cannot be opened.
    virtual void Open() = 0;
    // Starts playback and returns at once. Every Play is answered by exactly
    // one OnNotify, later, on the user-interface thread: nvSuccessful at the
    // end of the sound, nvAborted when Stop, Close or Open ends it,
    // nvSuperseded when another Play replaces it, nvFailure when playback
    // could not go on. Throws MediaError when no device is open.
    virtual void Play() = 0;
    // Stops playback (returns when stopped). Throws MediaError when no
    // device is open.
    virtual void Stop() = 0;
    // Closes the device; does nothing when none is open.
    virtual void Close() = 0;
    virtual MPModes Mode() const = 0;

    std::function<void(NotifyValue)> OnNotify;

private:
    QString fileName;
    MPDeviceTypes deviceType = dtAutoSelect;
};

// The program's player (SDL_mixer; MIDI through FluidSynth with the system's
// General MIDI soundfont). It lives in the sound module, so that a run
// without music maps none of the sound libraries: the module is loaded at
// the first Open, from beside the executable or else from the install's
// library folder. When it cannot be loaded, Open throws SoundUnavailable.
std::unique_ptr<MediaPlayer> makeMediaPlayer();
// The same with the module looked for at `modulePaths`, first found first.
std::unique_ptr<MediaPlayer> makeMediaPlayer(const QStringList &modulePaths);

} // namespace tavrin
