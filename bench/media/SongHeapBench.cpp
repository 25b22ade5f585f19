// The heap the SDL_mixer player keeps with each song it opens and closes, as
// the music list does at the end of each song: a MIDI song (a synthesizer and
// its soundfont made and deleted each time) and a WAVE file. The audio goes to
// SDL's disk driver writing to /dev/null. Besides the time per song, each
// prints "kept_per_song": the bytes still allocated (all of malloc's arenas)
// after the last song less those after the first, shared out over the songs
// between. Close to zero when nothing builds up; a long run of short songs
// multiplies anything else.
#include "SdlMediaPlayer.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <malloc.h>

namespace tavrin {
namespace {

void BM_SongOpenClose(benchmark::State &state, const char *file) {
    SdlMediaPlayer player;
    player.setFileName(QStringLiteral(TAVRIN_MEDIA_DATA "/") + QString::fromLatin1(file));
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
    qputenv("SDL_AUDIODRIVER", "disk");
    qputenv("SDL_DISKAUDIOFILE", "/dev/null");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
