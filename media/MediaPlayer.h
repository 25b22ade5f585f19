// The media player that plays one sound file (WAVE or MIDI) at a time for the
// saver's background music and the settings dialog's sound test. Callers use
// the abstract MediaPlayer, so tests can put a fake in its place; the program
// uses the SDL_mixer implementation, which makeMediaPlayer() loads from the
// sound module when the first file is opened, and on Windows the MCI one
// (makeMciPlayer() in Win32MciPlayer.h).
#pragma once

#include "Timer.h"
#include "UiThread.h"
#include "Utf8.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavrin {

enum MPDeviceTypes { dtAutoSelect, dtWaveAudio, dtSequencer };

// mpNotReady: no device open. After Open and after the end of a playback the
// mode is mpStopped.
enum MPModes { mpNotReady, mpStopped, mpPlaying };

enum NotifyValue { nvSuccessful, nvSuperseded, nvAborted, nvFailure };

// A command of the player failed; the message is the library's error text
// (what() holds it in UTF-8).
class MediaError : public std::runtime_error {
public:
    explicit MediaError(const std::u16string &message)
        : std::runtime_error(utf16ToUtf8(message)), text(message) {}
    const std::u16string &message() const { return text; }

private:
    std::u16string text;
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

    const std::filesystem::path &FileName() const { return fileName; }
    void setFileName(const std::filesystem::path &path) { fileName = path; }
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
    // For a process that ends at once (by SIGTERM): no notice follows, and
    // destroying the player then leaves the sound output and the loaded file
    // to the end of the process instead of closing them, which can wait long
    // for the audio thread to finish the sound it is making.
    virtual void abandon() { OnNotify = nullptr; }

    std::function<void(NotifyValue)> OnNotify;

private:
    std::filesystem::path fileName;
    MPDeviceTypes deviceType = dtAutoSelect;
};

// What a player needs from the program's event loop: the thread its notices
// are delivered on, and timers that tick there. Both must outlive the player.
struct PlayerLoop {
    UiThread &ui;
    TimerFactory makeTimer;
};

// The program's player (SDL_mixer; MIDI through FluidSynth with the system's
// General MIDI soundfont). It lives in the sound module, so that a run
// without music maps none of the sound libraries: the module is loaded at
// the first Open, from the first of `modulePaths` that exists. When it cannot
// be loaded, Open throws SoundUnavailable.
std::unique_ptr<MediaPlayer> makeMediaPlayer(PlayerLoop loop,
                                             std::vector<std::filesystem::path> modulePaths);

// Where the program looks for its sound module, run from `exePath`: beside
// the executable (the build tree, a copy in a folder of its own), then the
// install's library folder as seen from its bin folder.
std::vector<std::filesystem::path> soundModulePaths(const std::filesystem::path &exePath);

} // namespace tavrin
