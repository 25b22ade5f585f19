// What the native Wayland front end spends on a display tick of a full
// 1920 x 1080 screen of text, without a compositor: the bitmap's damage
// added to three reused buffers and to the compositor's copy, the damaged
// areas worked out and one buffer brought up to date, as a commit does. Each
// is measured with the engine's own tick alone (the scroll and the line
// drawn), so that the front end's part is the difference; and against the
// way of copying every stale column of every stale row whole, which the
// front end used before it knew what its buffers hold. Ratios to a frame
// memmove measured in the same run are printed at the end; the counters
// say how many areas and pixels a commit damages, which is what the
// compositor then draws again.
#include "LineRenderer.h"
#include "PictureCopy.h"
#include "QtConvert.h"
#include "QtFonts.h"
#include "StaleRows.h"

#include <QGuiApplication>

#include "FrameRatios.h"
#include "TextScreen.h"

#include <array>
#include <cstdio>
#include <vector>

namespace tavrin {
namespace {

using bench::BM_FrameMemmove;
using bench::frameHeight;
using bench::frameWidth;

constexpr quint32 Surface = 0xff000080u; // the surface's own background
constexpr std::size_t Buffers = 3;

const QString Line =
    QStringLiteral("042 the quick brown fox jumps over a lazy dog while seven amber lanterns glow");

// A screen full of text, as the saver shows it after a minute: IPAGothic
// (fonts-ipafont-gothic) at 12 points, one line a row pitch.
struct Screen {
    LineRenderer r{bench::rasterizer()};
    int ticks = 0;
    Screen() {
        bench::setUpTextScreen(r);
        for (int row = 0; row < frameHeight / r.NumStep; ++row) {
            r.Locate(0, row);
            r.CurLine = toU16(Line.left(20 + qsizetype(row) * 37 % Line.size()));
            r.PrintLine();
        }
        r.Locate(0, frameHeight / r.NumStep - 1);
        r.Crt1.takeDamage();
    }
    // One tick: smooth scrolls a pixel row and starts a line every row
    // pitch; step scrolls a whole row pitch and draws a line each time.
    void tick(bool smooth) {
        if (smooth) {
            r.ScrollUp(1);
            if (++ticks % r.NumStep != 0)
                return;
        } else {
            r.ScrollLine();
        }
        r.Locate(0, frameHeight / r.NumStep - 1);
        r.CurLine = toU16(Line.left(20 + qsizetype(++ticks) * 37 % Line.size()));
        r.PrintLine();
    }
};

struct Damaged {
    double areas = 0;
    double pixels = 0;
    void count(const std::vector<BitmapDamage::Area> &damage) {
        areas += double(damage.size());
        for (const BitmapDamage::Area &a : damage)
            pixels += double(a.right - a.left) * (a.bottom - a.top);
    }
};

struct BufferMemory {
    std::vector<quint32> pixels = std::vector<quint32>(std::size_t(frameWidth) * frameHeight);
    uchar *data() { return reinterpret_cast<uchar *>(pixels.data()); }
};

// The front end as it is: rows that hold what they need are skipped.
struct Front : Damaged {
    std::array<PictureCopy, Buffers> copies;
    std::array<BufferMemory, Buffers> memory;
    PictureCopy shown;
    std::size_t next = 0;
    Front() {
        for (PictureCopy &c : copies)
            c.reset(frameWidth, frameHeight);
        shown.reset(frameWidth, frameHeight);
    }
    void commit(const TBitmap &bmp, const BitmapDamage &damage) {
        for (PictureCopy &c : copies)
            c.add(damage);
        shown.add(damage);
        const SurfacePicture picture(Size{frameWidth, frameHeight}, Surface, bmp.picture(),
                                     Size{frameWidth, frameHeight});
        count(shown.take(picture));
        copies[next].fill(picture, memory[next].data(), frameWidth * 4);
        next = (next + 1) % Buffers;
    }
};

// Every stale column of every stale row copied whole, the stale rows damaged.
struct WholeRows : Damaged {
    std::array<StaleRows, Buffers> stale;
    std::array<BufferMemory, Buffers> memory;
    StaleRows sinceCommit;
    std::size_t next = 0;
    WholeRows() {
        for (StaleRows &s : stale)
            s.reset(frameWidth, frameHeight);
        sinceCommit.reset(frameWidth, frameHeight);
    }
    void commit(const TBitmap &bmp, const BitmapDamage &damage) {
        for (StaleRows &s : stale)
            s.add(damage);
        sinceCommit.add(damage);
        count(sinceCommit.areas());
        sinceCommit.clear();
        const PictureView picture = bmp.picture();
        StaleRows &s = stale[next];
        for (int y = 0; y < frameHeight; ++y) {
            const BitmapDamage::Span span = s.row(y);
            if (!span.empty())
                picture.readRow(y, span.left, span.right,
                                memory[next].pixels.data() + std::size_t(y) * frameWidth +
                                    std::size_t(span.left));
        }
        s.clear();
        next = (next + 1) % Buffers;
    }
};

template <class Presenter> void run(benchmark::State &state, bool smooth) {
    Screen screen;
    Presenter front;
    front.commit(screen.r.Crt1, BitmapDamage{});
    front.areas = front.pixels = 0;
    for (auto _ : state) {
        screen.tick(smooth);
        front.commit(screen.r.Crt1, screen.r.Crt1.takeDamage());
        benchmark::ClobberMemory();
    }
    state.counters["areas"] = benchmark::Counter(front.areas, benchmark::Counter::kAvgIterations);
    state.counters["pixels"] = benchmark::Counter(front.pixels, benchmark::Counter::kAvgIterations);
}

struct EngineOnly : Damaged {
    void commit(const TBitmap &, const BitmapDamage &) {}
};

void BM_SmoothEngine(benchmark::State &state) {
    run<EngineOnly>(state, true);
}
void BM_SmoothFront(benchmark::State &state) {
    run<Front>(state, true);
}
void BM_SmoothWholeRows(benchmark::State &state) {
    run<WholeRows>(state, true);
}
void BM_StepEngine(benchmark::State &state) {
    run<EngineOnly>(state, false);
}
void BM_StepFront(benchmark::State &state) {
    run<Front>(state, false);
}
void BM_StepWholeRows(benchmark::State &state) {
    run<WholeRows>(state, false);
}

BENCHMARK(BM_FrameMemmove);
BENCHMARK(BM_SmoothEngine);
BENCHMARK(BM_SmoothFront);
BENCHMARK(BM_SmoothWholeRows);
BENCHMARK(BM_StepEngine);
BENCHMARK(BM_StepFront);
BENCHMARK(BM_StepWholeRows);

} // namespace
} // namespace tavrin

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    tavrin::InstallFontSubstitutions();
    return tavrin::bench::runWithRatios(argc, argv, [](const std::map<std::string, double> &t) {
        for (const char *mode : {"Smooth", "Step"}) {
            const std::string m(mode);
            const auto engine = t.find("BM_" + m + "Engine");
            const auto front = t.find("BM_" + m + "Front");
            const auto whole = t.find("BM_" + m + "WholeRows");
            if (engine == t.end() || front == t.end() || whole == t.end())
                continue;
            const double frontPart = front->second - engine->second;
            const double wholePart = whole->second - engine->second;
            if (wholePart > 0)
                std::printf("  %-6s front end's part / copying whole rows' %8.2f\n", mode,
                            frontPart / wholePart);
        }
    });
}
