// SDL_mixer implementation of the media player (see SdlMediaPlayer.h).
//
// SDL_mixer has one music stream per process. Its end-of-music hook runs on
// the audio thread at the natural end and on the calling thread when the
// music is halted; a post-mix callback on the audio thread counts the frames
// played since Play and, for a MIDI file, reports the end once the file's
// length has been played and the synthesiser has fallen silent (FluidSynth
// itself reports it seconds later). Both only post to the player's thread.
#include "SdlMediaPlayer.h"

#include "MidiLength.h"
#include "WaveHeader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>

#include <SDL.h>
#include <SDL_mixer.h>
#include <fluidsynth.h>

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace tavrin {

namespace {

constexpr int sampleRate = 44100;
constexpr int chunkFrames = 1024;
// A MIDI song has ended once its length has passed and the output peak is
// below this (16-bit full scale 32767), or at the latest this long after.
constexpr int silencePeak = 96;
constexpr double maxReleaseSeconds = 1.0;

int audioUsers = 0;              // players holding the audio output (UI thread)
SdlMediaPlayer *owner = nullptr; // player whose music is loaded in the stream (UI thread)

// Shared with the audio thread.
std::mutex targetMutex;
SdlMediaPlayer *target = nullptr;     // where audio-thread events go
std::atomic<uint64_t> currentPlay{0}; // Play id of the running music; 0 none
std::atomic<int64_t> endFrames{-1};   // song length in frames; -1 unknown
std::atomic<int> bytesPerFrame{4};
std::atomic<int> outputRate{sampleRate};

uint64_t nextPlayId = 0;

// FluidSynth starts the instrument library it reads soundfonts with
// (libinstpatch, when it is built with it) in each new synthesizer and ends it
// when the synthesizer is deleted, and SDL_mixer makes a synthesizer for each
// MIDI song. The library counts its starts, but a start after its end
// registers its object properties again and an end frees none of them: about
// 3 kB kept for good with every song. One start of our own, held while the
// audio output is open, keeps the count above zero so that the synthesizers'
// starts and ends only count. It is taken at the first MIDI song (a run of
// WAVE files never starts the library) and given back when the output closes.
// The library is only looked up, never loaded: without it there is nothing to
// hold.
class InstrumentLibraryHold {
public:
    void take() {
        if (handle_)
            return;
        handle_ = dlopen("libinstpatch-1.0.so.2", RTLD_LAZY | RTLD_NOLOAD);
        if (!handle_)
            return;
        auto *init = reinterpret_cast<void (*)()>(dlsym(handle_, "ipatch_init"));
        close_ = reinterpret_cast<void (*)()>(dlsym(handle_, "ipatch_close"));
        if (!init || !close_) {
            dlclose(handle_);
            handle_ = nullptr;
            close_ = nullptr;
            return;
        }
        init();
    }
    // Once the last synthesizer is gone.
    void give() {
        if (!handle_)
            return;
        close_();
        dlclose(handle_);
        handle_ = nullptr;
        close_ = nullptr;
    }

private:
    void *handle_ = nullptr;
    void (*close_)() = nullptr;
};

InstrumentLibraryHold instrumentLibrary; // UI thread

// FluidSynth reads a soundfont's samples as OpenMP tasks, on a team of one
// thread per core unless told otherwise, and the team's threads spin a while
// before they sleep. For a General MIDI soundfont of a few megabytes that is
// slower than one thread and costs far more CPU time (on 15 cores twice the
// time and 25 times the CPU time a song), and every team thread keeps a
// malloc arena of its own that grows song after song. The team's size is a
// setting of the thread that starts the work, the UI thread, which loads
// every song: set once to one thread. The OpenMP runtime is only looked up,
// never loaded.
void loadSamplesOnThisThread() {
    static bool done = false;
    if (done)
        return;
    done = true;
    void *runtime = dlopen("libgomp.so.1", RTLD_LAZY | RTLD_NOLOAD);
    if (!runtime)
        return;
    if (auto *setThreads = reinterpret_cast<void (*)(int)>(dlsym(runtime, "omp_set_num_threads")))
        setThreads(1);
    dlclose(runtime);
}

// The MIDI synthesizer's messages, which come from the audio thread and can
// come thousands of times a second for a dense song ("Ringbuffer full"): each
// goes to standard error once, a repeat of the last one is only counted, and
// a file gets at most a few lines. Its informational and debug messages are
// dropped.
class SynthLog {
public:
    static void install() {
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN})
            fluid_set_log_function(level, &SynthLog::message, nullptr);
        for (int level : {FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, nullptr, nullptr);
    }
    // A new file starts with a fresh allowance of lines.
    static void newFile() {
        std::lock_guard lock(mutex_);
        tellRepeats();
        last_.clear();
        lines_ = 0;
    }

private:
    static void message(int, const char *text, void *) {
        std::lock_guard lock(mutex_);
        if (last_ == text) {
            ++repeats_;
            return;
        }
        tellRepeats();
        last_ = text;
        if (lines_ < maxLines)
            std::fprintf(stderr, "tavrin: MIDI synthesizer: %s\n", text);
        else if (lines_ == maxLines)
            std::fprintf(stderr, "tavrin: MIDI synthesizer: further messages for this file "
                                 "are left out\n");
        ++lines_;
    }
    static void tellRepeats() {
        if (repeats_ > 0 && lines_ <= maxLines) {
            std::fprintf(stderr, "tavrin: MIDI synthesizer: the last message came %ld more times\n",
                         repeats_);
            ++lines_;
        }
        repeats_ = 0;
    }
    static constexpr int maxLines = 4;
    static inline std::mutex mutex_;
    static inline QByteArray last_;
    static inline long repeats_ = 0;
    static inline int lines_ = 0;
};

// A MIDI song is read whole into the synthesizer's memory, several times its
// size; real songs stay far below this.
constexpr qint64 megabyte = qint64(1024) * 1024;
constexpr qint64 maxMidiBytes = 16 * megabyte;
// The synthesizer handles a song's events inside the audio callback, which
// holds the audio lock and runs at a high priority: a file with far more
// events at once than any song (a million notes at one instant) would keep a
// core busy and every call into the library waiting for seconds. Dense songs
// have a few hundred events in a tenth of a second.
constexpr qint64 maxEventsPerTenth = 2000;

bool isMidiName(const QString &path) {
    const QString ext = QFileInfo(path).suffix().toLower();
    return ext == QLatin1String("mid") || ext == QLatin1String("midi") ||
           ext == QLatin1String("rmi") || ext == QLatin1String("kar");
}

bool isMidiData(const QByteArray &bytes) {
    return bytes.startsWith("MThd") || (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "RMID");
}

// "<file> cannot be played: <why>." for the user.
QString cannotPlay(const QString &path, const QString &why) {
    return QStringLiteral("%1 cannot be played: %2.").arg(QDir::toNativeSeparators(path), why);
}

// The library's failure to load a file, in words that say what is wrong with
// it. Its own texts ("Unknown WAVE format", "ModPlug_Load failed") stand
// only behind a sentence a user can act on.
QString libraryProblem(bool wave, bool midi) {
    const char *e = Mix_GetError();
    const QString text = QString::fromUtf8(e && *e ? e : "no reason given");
    if (wave)
        return QStringLiteral("its WAVE data cannot be decoded (the sound library says: %1)")
            .arg(text);
    if (midi)
        return QStringLiteral("its MIDI data cannot be played; is a General MIDI soundfont "
                              "installed? (the sound library says: %1)")
            .arg(text);
    return QStringLiteral("it is not a sound file that can be played (WAVE or MIDI files are; "
                          "the sound library says: %1)")
        .arg(text);
}

QString sdlError(const char *fallback) {
    const char *e = Mix_GetError();
    return QString::fromUtf8(e && *e ? e : fallback);
}

} // namespace

struct SdlMixerHooks {
    static void post(uint64_t playId) {
        std::lock_guard lock(targetMutex);
        if (!target || playId == 0)
            return;
        SdlMediaPlayer *to = target;
        QMetaObject::invokeMethod(
            to, [to, playId] { to->musicEnded(playId); }, Qt::QueuedConnection);
    }

    static void musicFinished() { post(currentPlay.load()); }

    // Audio thread: frames played since the current Play, and the end of a
    // MIDI song once it has gone quiet.
    static void postMix(void *, Uint8 *stream, int len) {
        static uint64_t seenPlay = 0;
        static int64_t frames = 0;
        static bool reported = false;
        const uint64_t play = currentPlay.load();
        if (play != seenPlay) {
            seenPlay = play;
            frames = 0;
            reported = false;
        }
        const int64_t end = endFrames.load();
        if (play == 0 || reported || end < 0)
            return;
        frames += len / bytesPerFrame.load();
        if (frames < end)
            return;
        int peak = 0;
        const auto *samples = reinterpret_cast<const Sint16 *>(stream);
        for (int i = 0; i < len / 2; ++i)
            peak = std::max(peak, std::abs(int(samples[i])));
        if (peak < silencePeak || frames >= end + int64_t(maxReleaseSeconds * outputRate.load())) {
            reported = true;
            post(play);
        }
    }
};

SdlMediaPlayer::SdlMediaPlayer(const QString &font, QObject *parent)
    : QObject(parent), soundFont(font.isEmpty() ? defaultSoundFont() : font) {}

SdlMediaPlayer::~SdlMediaPlayer() {
    OnNotify = nullptr;
    if (abandoned)
        return;
    Close();
    releaseAudio();
}

QString SdlMediaPlayer::defaultSoundFont() {
    static const char *const candidates[] = {
        "/usr/share/sounds/sf2/default-GM.sf2",        "/usr/share/sounds/sf3/default-GM.sf3",
        "/usr/share/sounds/sf2/TimGM6mb.sf2",          "/usr/share/sounds/sf2/FluidR3_GM.sf2",
        "/usr/share/sounds/sf3/MuseScore_General.sf3",
    };
    for (const char *path : candidates)
        if (QFileInfo(QString::fromLatin1(path)).isFile())
            return QString::fromLatin1(path);
    return {};
}

void SdlMediaPlayer::acquireAudio() {
    if (audioHeld)
        return;
    if (audioUsers == 0) {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0)
            throw MediaError(QString::fromUtf8(SDL_GetError()));
        SynthLog::install();
        Mix_Init(MIX_INIT_MID); // without it WAVE files still play
        // Before the output opens, or Debian's build ignores the choice.
        if (!soundFont.isEmpty())
            Mix_SetSoundFonts(QFile::encodeName(soundFont).constData());
        if (Mix_OpenAudio(sampleRate, AUDIO_S16SYS, 2, chunkFrames) < 0) {
            const QString error = sdlError("The audio output cannot be opened.");
            Mix_Quit();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            throw MediaError(error);
        }
        int rate = sampleRate, channels = 2;
        Uint16 format = AUDIO_S16SYS;
        Mix_QuerySpec(&rate, &format, &channels);
        outputRate = rate;
        bytesPerFrame = channels * 2;
        Mix_HookMusicFinished(&SdlMixerHooks::musicFinished);
        Mix_SetPostMix(&SdlMixerHooks::postMix, nullptr);
    }
    ++audioUsers;
    audioHeld = true;
}

void SdlMediaPlayer::releaseAudio() {
    if (!audioHeld)
        return;
    audioHeld = false;
    {
        std::lock_guard lock(targetMutex);
        if (target == this)
            target = nullptr;
    }
    if (--audioUsers == 0) {
        Mix_HookMusicFinished(nullptr);
        Mix_SetPostMix(nullptr, nullptr);
        Mix_CloseAudio();
        instrumentLibrary.give();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void SdlMediaPlayer::postNotice(NotifyValue value) {
    if (!pendingPlay)
        return;
    pendingPlay = 0;
    QMetaObject::invokeMethod(
        this,
        [this, value] {
            if (OnNotify)
                OnNotify(value);
        },
        Qt::QueuedConnection);
}

void SdlMediaPlayer::haltMusic() {
    if (owner != this)
        return;
    currentPlay = 0; // the hook's call from the halt is then ignored
    endFrames = -1;
    Mix_HaltMusic();
}

void SdlMediaPlayer::Open() {
    Close();
    acquireAudio();
    const QString path = FileName();

    // The file is looked at before the library sees it: the library can hang
    // on a FIFO, crash on a malformed WAVE header and accept any bytes as a
    // MIDI song, and its own error texts name neither the file nor the fault.
    const QFileInfo info(path);
    if (!info.exists())
        throw MediaError(cannotPlay(path, QStringLiteral("the file does not exist")));
    if (info.isDir())
        throw MediaError(cannotPlay(path, QStringLiteral("it is a folder, not a sound file")));
    if (!info.isFile())
        throw MediaError(cannotPlay(path, QStringLiteral("it is not an ordinary file")));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw MediaError(
            cannotPlay(path, QStringLiteral("it cannot be read (%1)").arg(file.errorString())));
    const qint64 size = file.size();
    if (size == 0)
        throw MediaError(cannotPlay(path, QStringLiteral("the file is empty")));
    // Mapped rather than read: a long WAVE file is checked without a copy.
    const uchar *mapped = file.map(0, size);
    const QByteArray bytes =
        mapped ? QByteArray::fromRawData(reinterpret_cast<const char *>(mapped), qsizetype(size))
               : file.read(qint64(16) * 1024 * 1024);

    const MPDeviceTypes type = DeviceType();
    const bool wave = type == dtWaveAudio || (type == dtAutoSelect && looksLikeWave(bytes));
    const bool midi = type == dtSequencer ||
                      (type == dtAutoSelect && !wave && (isMidiName(path) || isMidiData(bytes)));
    if (wave) {
        QString problem;
        if (!checkWaveHeader(bytes, &problem))
            throw MediaError(cannotPlay(path, problem));
    }
    std::optional<double> seconds;
    if (midi) {
        // FluidSynth takes any bytes and only fails to play them later.
        if (!isMidiData(bytes))
            throw MediaError(cannotPlay(path, QStringLiteral("it is not a MIDI file")));
        if (size > maxMidiBytes)
            throw MediaError(cannotPlay(
                path, QStringLiteral("at %1 MB it is far larger than any MIDI song (at most %2 MB)")
                          .arg(size / megabyte)
                          .arg(maxMidiBytes / megabyte)));
        SynthLog::newFile();
        if (const std::optional<MidiTiming> timing = MidiTimingOf(bytes)) {
            if (timing->busiestTenth > maxEventsPerTenth)
                throw MediaError(cannotPlay(
                    path, QStringLiteral("it has %1 notes and other events within a tenth of a "
                                         "second, more than the synthesizer can play in time "
                                         "(at most %2)")
                              .arg(timing->busiestTenth)
                              .arg(maxEventsPerTenth)));
            seconds = timing->seconds;
        }
    }

    const QByteArray name = QFile::encodeName(path);
    Mix_Music *loaded = nullptr;
    if (wave) {
        loaded = Mix_LoadMUSType_RW(SDL_RWFromFile(name.constData(), "rb"), MUS_WAV, 1);
    } else if (midi) {
        instrumentLibrary.take();
        loadSamplesOnThisThread();
        loaded = Mix_LoadMUSType_RW(SDL_RWFromFile(name.constData(), "rb"), MUS_MID, 1);
    } else {
        loaded = Mix_LoadMUS(name.constData());
    }
    if (!loaded)
        throw MediaError(cannotPlay(path, libraryProblem(wave, midi)));
    midiSeconds = seconds;
    music = loaded;
    mode = mpStopped;
}

void SdlMediaPlayer::Play() {
    if (!music)
        throw MediaError(QStringLiteral("No device is open."));
    postNotice(nvSuperseded);
    if (owner && owner != this)
        owner->takenOver();
    currentPlay = 0; // whatever music runs ends without a notice of its own
    endFrames = -1;
    Mix_HaltMusic();
    owner = this;
    {
        std::lock_guard lock(targetMutex);
        target = this;
    }
    pendingPlay = ++nextPlayId;
    endFrames = midiSeconds ? int64_t(*midiSeconds * outputRate.load()) : -1;
    currentPlay = pendingPlay;
    if (Mix_PlayMusic(music, 0) < 0) {
        currentPlay = 0;
        mode = mpStopped;
        postNotice(nvFailure);
        return;
    }
    mode = mpPlaying;
}

void SdlMediaPlayer::Stop() {
    if (!music)
        throw MediaError(QStringLiteral("No device is open."));
    postNotice(nvAborted);
    haltMusic();
    mode = mpStopped;
}

void SdlMediaPlayer::Close() {
    if (!music)
        return;
    postNotice(nvAborted);
    haltMusic();
    if (owner == this)
        owner = nullptr;
    Mix_FreeMusic(music);
    music = nullptr;
    midiSeconds.reset();
    mode = mpNotReady;
}

void SdlMediaPlayer::abandon() {
    OnNotify = nullptr;
    pendingPlay = 0;
    abandoned = true;
    // Every call into SDL_mixer takes the audio lock, which the audio thread
    // holds while the synthesizer renders; a dense MIDI song can keep it for
    // seconds. Only the hooks are cut off here, without the lock: they post
    // nothing once the target is gone and no Play is current.
    if (owner == this) {
        currentPlay = 0;
        endFrames = -1;
    }
    std::lock_guard lock(targetMutex);
    if (target == this)
        target = nullptr;
}

void SdlMediaPlayer::takenOver() {
    postNotice(nvSuperseded);
    if (mode == mpPlaying)
        mode = mpStopped;
    owner = nullptr;
}

void SdlMediaPlayer::musicEnded(uint64_t playId) {
    if (playId == 0 || playId != pendingPlay)
        return;  // a notice for this Play went out already
    haltMusic(); // a MIDI song's silent tail, or nothing
    mode = mpStopped;
    pendingPlay = 0;
    if (OnNotify)
        OnNotify(nvSuccessful);
}

} // namespace tavrin
