// The heap the SDL_mixer player keeps with each song it opens and closes, as
// the music list does at the end of each song: a MIDI song (a synthesizer and
// its soundfont made and deleted each time) and a WAVE file. The audio goes to
// SDL's disk driver writing to /dev/null. Besides the time per song, each
// prints "kept_per_song": the bytes still allocated (all of malloc's arenas)
// after the last song less those after the first, shared out over the songs
// between. Close to zero when nothing builds up; a long run of short songs
// multiplies anything else.
#include "SdlMediaPlayer.h"
#include "Timer.h"
#include "UiThread.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <malloc.h>
#include <memory>

namespace tavrin {
namespace {

// No loop runs here: notices are dropped, and the watchdog never ticks.
class NoLoop final : public UiThread {
public:
    void post(std::function<void()>) override {}
};

class StillTimer final : public Timer {
public:
    void setEnabled(bool enabled) override { enabled_ = enabled; }
    bool enabled() const override { return enabled_; }
    void setInterval(int ms) override { interval_ = ms; }
    int interval() const override { return interval_; }

private:
    bool enabled_ = false;
    int interval_ = 0;
};

void BM_SongOpenClose(benchmark::State &state, const char *file) {
    NoLoop ui;
    SdlMediaPlayer player(PlayerLoop{
        ui, [](int) -> std::unique_ptr<Timer> { return std::make_unique<StillTimer>(); }});
    player.setFileName(std::filesystem::path(TAVRIN_MEDIA_DATA) / file);
    player.setDeviceType(dtAutoSelect);
    size_t first = 0;
    int64_t songs = 0;
    for (auto _ : state) {
        player.Open();
        player.Close();
        if (++songs == 1)
            first = mallinfo2().uordblks;
    }
    const double kept = double(mallinfo2().uordblks) - double(first);
    state.counters["kept_per_song"] = songs > 1 ? kept / double(songs - 1) : 0.0;
}

BENCHMARK_CAPTURE(BM_SongOpenClose, midi, "note.mid")
    ->Iterations(60)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SongOpenClose, wave, "quiet.wav")
    ->Iterations(60)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tavrin

int main(int argc, char **argv) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
