// SDL_mixer implementation of the media player (see SdlMediaPlayer.h).
//
// SDL_mixer has one music stream per process. Its end-of-music hook runs on
// the audio thread at the natural end and on the calling thread when the
// music is halted; a post-mix callback on the audio thread counts the frames
// played since Play and, for a MIDI file, reports the end once the file's
// length has been played and the synthesiser has fallen silent (FluidSynth
// itself reports it seconds later). Both only post to the player's thread.
//
// The synthesizer reads a normalised copy of a MIDI file (MidiNormalise.h),
// which it plays as other players play the file. And since it can hold a
// note for ever (it then never reports the end), and a stalled output stops
// a song where it is, a timer on the player's thread ends a Play a few
// seconds after its sound should have ended, as if it had.
#include "SdlMediaPlayer.h"

#include "MidiLength.h"
#include "MidiNormalise.h"
#include "WaveHeader.h"

#include "RegularFile.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <fluidsynth.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <string_view>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace tavrin {

namespace {

constexpr int sampleRate = 44100;
constexpr int chunkFrames = 1024;
// A MIDI song has ended once its length has passed and the output peak is
// below this (16-bit full scale 32767), or at the latest this long after.
constexpr int silencePeak = 96;
constexpr double maxReleaseSeconds = 1.0;
// A Play still going this long after its file's length is ended.
constexpr double lateEndSeconds = 5.0;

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
    static inline std::string last_;
    static inline long repeats_ = 0;
    static inline int lines_ = 0;
};

// A MIDI song is read whole into the synthesizer's memory, several times its
// size; real songs stay far below this.
constexpr std::int64_t megabyte = std::int64_t(1024) * 1024;
constexpr std::int64_t maxMidiBytes = 16 * megabyte;
// The synthesizer handles a song's events inside the audio callback, which
// holds the audio lock and runs at a high priority: a file with far more
// events at once than any song (a million notes at one instant) would keep a
// core busy and every call into the library waiting for seconds. Dense songs
// have a few hundred events in a tenth of a second.
constexpr std::int64_t maxEventsPerTenth = 2000;

bool isMidiName(const std::filesystem::path &path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".mid" || ext == ".midi" || ext == ".rmi" || ext == ".kar";
}

bool isMidiData(std::string_view bytes) {
    return bytes.starts_with("MThd") || (bytes.starts_with("RIFF") && bytes.substr(8, 4) == "RMID");
}

// A path's bytes as UTF-8 text, for a message.
std::string shown(const std::filesystem::path &path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// "<file> cannot be played: <why>." for the user.
MediaError cannotPlay(const std::filesystem::path &path, const std::string &why) {
    return MediaError(utf8ToUtf16(shown(path) + " cannot be played: " + why + "."));
}

// The bytes of an open file: mapped rather than read, so that a long WAVE
// file is checked without a copy; read (at most 16 MB) where it cannot be
// mapped.
class FileBytes {
public:
    FileBytes(int fd, std::int64_t size) {
        void *mapped = ::mmap(nullptr, std::size_t(size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (mapped != MAP_FAILED) {
            map_ = mapped;
            mapSize_ = std::size_t(size);
            view_ = std::string_view(static_cast<const char *>(mapped), mapSize_);
            return;
        }
        copy_.resize(std::size_t(std::min<std::int64_t>(size, 16 * megabyte)));
        std::size_t got = 0;
        while (got < copy_.size()) {
            const ssize_t n = ::read(fd, copy_.data() + got, copy_.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += std::size_t(n);
        }
        copy_.resize(got);
        view_ = copy_;
    }
    ~FileBytes() {
        if (map_)
            ::munmap(map_, mapSize_);
    }
    FileBytes(const FileBytes &) = delete;
    FileBytes &operator=(const FileBytes &) = delete;

    std::string_view view() const { return view_; }

private:
    void *map_ = nullptr;
    std::size_t mapSize_ = 0;
    std::string copy_;
    std::string_view view_;
};

// A file descriptor closed at the end of its scope.
struct OpenFile {
    int fd;
    ~OpenFile() {
        if (fd >= 0)
            ::close(fd);
    }
};

// The library's failure to load a file, in words that say what is wrong with
// it. Its own texts ("Unknown WAVE format", "ModPlug_Load failed") stand
// only behind a sentence a user can act on.
std::string libraryProblem(bool wave, bool midi) {
    const char *e = Mix_GetError();
    const std::string text = e && *e ? e : "no reason given";
    if (wave)
        return "its WAVE data cannot be decoded (the sound library says: " + text + ")";
    if (midi)
        return "its MIDI data cannot be played; is a General MIDI soundfont installed? (the "
               "sound library says: " +
               text + ")";
    return "it is not a sound file that can be played (WAVE or MIDI files are; the sound "
           "library says: " +
           text + ")";
}

std::u16string sdlError(const char *fallback) {
    const char *e = Mix_GetError();
    return utf8ToUtf16(e && *e ? e : fallback);
}

} // namespace

struct SdlMixerHooks {
    static void post(uint64_t playId) {
        std::lock_guard lock(targetMutex);
        if (!target || playId == 0)
            return;
        SdlMediaPlayer *to = target;
        to->later([to, playId] { to->musicEnded(playId); });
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

SdlMediaPlayer::SdlMediaPlayer(const PlayerLoop &loop, const std::filesystem::path &font)
    : ui(loop.ui), soundFont(font.empty() ? defaultSoundFont() : font),
      self(std::make_shared<SdlMediaPlayer *>(this)), lateEnd(loop.makeTimer(0)) {
    lateEnd->setEnabled(false);
    lateEnd->onTimer = [this] {
        lateEnd->setEnabled(false); // once per Play
        musicEnded(lateEndPlay);
    };
}

SdlMediaPlayer::~SdlMediaPlayer() {
    OnNotify = nullptr;
    {
        // Nothing more is posted for this player.
        std::lock_guard lock(targetMutex);
        if (target == this)
            target = nullptr;
    }
    if (abandoned)
        return;
    Close();
    releaseAudio();
}

void SdlMediaPlayer::later(std::function<void()> work) {
    ui.post([alive = std::weak_ptr<SdlMediaPlayer *>(self), work = std::move(work)] {
        if (alive.lock())
            work();
    });
}

std::filesystem::path SdlMediaPlayer::defaultSoundFont() {
    static const char *const candidates[] = {
        "/usr/share/sounds/sf2/default-GM.sf2",        "/usr/share/sounds/sf3/default-GM.sf3",
        "/usr/share/sounds/sf2/TimGM6mb.sf2",          "/usr/share/sounds/sf2/FluidR3_GM.sf2",
        "/usr/share/sounds/sf3/MuseScore_General.sf3",
    };
    for (const char *path : candidates) {
        std::error_code ignored;
        if (std::filesystem::is_regular_file(path, ignored))
            return path;
    }
    return {};
}

void SdlMediaPlayer::acquireAudio() {
    if (audioHeld)
        return;
    if (audioUsers == 0) {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0)
            throw MediaError(utf8ToUtf16(SDL_GetError()));
        SynthLog::install();
        Mix_Init(MIX_INIT_MID); // without it WAVE files still play
        // Before the output opens, or Debian's build ignores the choice.
        if (!soundFont.empty())
            Mix_SetSoundFonts(soundFont.c_str());
        if (Mix_OpenAudio(sampleRate, AUDIO_S16SYS, 2, chunkFrames) < 0) {
            const std::u16string error = sdlError("The audio output cannot be opened.");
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
    lateEnd->setEnabled(false);
    if (!pendingPlay)
        return;
    pendingPlay = 0;
    later([this, value] {
        if (OnNotify)
            OnNotify(value);
    });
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
    const std::filesystem::path path = FileName();

    // The file is looked at before the library sees it: the library can hang
    // on a FIFO, crash on a malformed WAVE header and accept any bytes as a
    // MIDI song, and its own error texts name neither the file nor the fault.
    std::error_code statError;
    const std::filesystem::file_status status = std::filesystem::status(path, statError);
    if (!std::filesystem::exists(status))
        throw cannotPlay(path, "the file does not exist");
    if (std::filesystem::is_directory(status))
        throw cannotPlay(path, "it is a folder, not a sound file");
    if (!std::filesystem::is_regular_file(status))
        throw cannotPlay(path, "it is not an ordinary file");
    const OpenFile file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    struct stat info {};
    if (file.fd < 0 || ::fstat(file.fd, &info) != 0)
        throw cannotPlay(path, "it cannot be read (" + SystemErrorText(errno) + ")");
    if (!S_ISREG(info.st_mode))
        throw cannotPlay(path, "it is not an ordinary file");
    const std::int64_t size = info.st_size;
    if (size == 0)
        throw cannotPlay(path, "the file is empty");
    const FileBytes contents(file.fd, size);
    const std::string_view bytes = contents.view();

    const MPDeviceTypes type = DeviceType();
    const bool wave = type == dtWaveAudio || (type == dtAutoSelect && looksLikeWave(bytes));
    const bool midi = type == dtSequencer ||
                      (type == dtAutoSelect && !wave && (isMidiName(path) || isMidiData(bytes)));
    std::optional<double> length;
    if (wave) {
        std::string problem;
        const std::optional<WaveFormat> format = checkWaveHeader(bytes, &problem);
        if (!format)
            throw cannotPlay(path, problem);
        length = double(format->dataBytes) / format->blockAlign / format->sampleRate;
    }
    std::optional<double> seconds;
    std::string copy;
    if (midi) {
        // FluidSynth takes any bytes and only fails to play them later.
        if (!isMidiData(bytes))
            throw cannotPlay(path, "it is not a MIDI file");
        if (size > maxMidiBytes)
            throw cannotPlay(path, "at " + std::to_string(size / megabyte) +
                                       " MB it is far larger than any MIDI song (at most " +
                                       std::to_string(maxMidiBytes / megabyte) + " MB)");
        SynthLog::newFile();
        if (const std::optional<MidiTiming> timing = MidiTimingOf(bytes)) {
            if (timing->busiestTenth > maxEventsPerTenth)
                throw cannotPlay(path, "it has " + std::to_string(timing->busiestTenth) +
                                           " notes and other events within a tenth of a second, "
                                           "more than the synthesizer can play in time (at most " +
                                           std::to_string(maxEventsPerTenth) + ")");
            seconds = timing->seconds;
            length = seconds;
        }
        if (std::optional<std::string> normalised = NormaliseMidi(bytes))
            copy = std::move(*normalised);
    }

    const char *name = path.c_str();
    Mix_Music *loaded = nullptr;
    if (midi) {
        instrumentLibrary.take();
        loadSamplesOnThisThread();
    }
    if (wave)
        loaded = Mix_LoadMUSType_RW(SDL_RWFromFile(name, "rb"), MUS_WAV, 1);
    else if (midi && !copy.empty())
        loaded = Mix_LoadMUSType_RW(SDL_RWFromConstMem(copy.data(), int(copy.size())), MUS_MID, 1);
    else if (midi) // a file the reader cannot follow, left to the library
        loaded = Mix_LoadMUSType_RW(SDL_RWFromFile(name, "rb"), MUS_MID, 1);
    else
        loaded = Mix_LoadMUS(name);
    if (!loaded)
        throw cannotPlay(path, libraryProblem(wave, midi));
    midiSeconds = seconds;
    soundSeconds = length;
    midiCopy = std::move(copy);
    music = loaded;
    mode = mpStopped;
}

void SdlMediaPlayer::Play() {
    if (!music)
        throw MediaError(u"No device is open.");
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
    if (soundSeconds) {
        const double ms = (*soundSeconds + lateEndSeconds) * 1000;
        lateEndPlay = pendingPlay;
        lateEnd->setInterval(int(std::min(ms, double(std::numeric_limits<int>::max()))));
        lateEnd->setEnabled(true);
    }
}

void SdlMediaPlayer::Stop() {
    if (!music)
        throw MediaError(u"No device is open.");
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
    midiCopy.clear();
    midiSeconds.reset();
    soundSeconds.reset();
    mode = mpNotReady;
}

void SdlMediaPlayer::abandon() {
    OnNotify = nullptr;
    pendingPlay = 0;
    abandoned = true;
    lateEnd->setEnabled(false);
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
        return; // a notice for this Play went out already
    lateEnd->setEnabled(false);
    haltMusic(); // a MIDI song's silent tail, a note held for ever, or nothing
    mode = mpStopped;
    pendingPlay = 0;
    if (OnNotify)
        OnNotify(nvSuccessful);
}

} // namespace tavrin
