// The bitmap's own work for one smooth-scroll tick: the whole picture moved
// up a row, the row it uncovers written and what changed taken, as the saver
// does it every display tick. On a screen full of text lines and on an empty
// one (the clock alone), 1920 x 1080 and 3840 x 2160 high; each printed as
// a ratio to a memmove of a full-HD frame measured in the same run, and the
// taller screen's time as a ratio to the shorter one's.
#include "Bitmap.h"

#include <QGuiApplication>

#include "BenchRasterizer.h"
#include "FrameRatios.h"

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace tavrin {
namespace {

using bench::BM_FrameMemmove;

constexpr int LineRows = 18; // rows of a line of text, the last two its gap

// The ink of each pixel row of a typed text: lines of different lengths.
std::vector<BitmapDamage::Span> textRows(int count) {
    std::mt19937 rng(7);
    std::vector<BitmapDamage::Span> rows;
    int right = 0;
    for (int y = 0; y < count; ++y) {
        if (y % LineRows == 0)
            right = std::uniform_int_distribution<int>(80, 1800)(rng);
        rows.push_back(y % LineRows < LineRows - 2 ? BitmapDamage::Span{0, right}
                                                   : BitmapDamage::Span{});
    }
    return rows;
}

void writeRow(TCanvas &c, int width, int y, BitmapDamage::Span ink) {
    c.SetBrushColor(clNavy);
    c.FillRect(0, y, width, y + 1);
    if (ink.empty())
        return;
    c.SetBrushColor(clWhite);
    c.FillRect(ink.left, y, ink.right, y + 1);
}

// One tick after another on a full screen `height` rows high, of text lines
// or empty.
template <int Height, bool Text> void BM_SmoothTick(benchmark::State &state) {
    constexpr int height = Height;
    constexpr int width = Height * 16 / 9;
    constexpr bool text = Text;
    const std::vector<BitmapDamage::Span> rows = textRows(height + 1024);
    TBitmap bmp{bench::rasterizer()};
    bmp.SetSize(width, height);
    TCanvas &c = bmp.Canvas();
    for (int y = 0; y < height; ++y)
        writeRow(c, width, y, text ? rows[size_t(y)] : BitmapDamage::Span{});
    bmp.takeDamage();
    size_t next = size_t(height);
    for (auto _ : state) {
        c.CopyRect(TRect{0, 0, width, height - 1}, TRect{0, 1, width, height});
        writeRow(c, width, height - 1, text ? rows[next] : BitmapDamage::Span{});
        next = next + 1 < rows.size() ? next + 1 : size_t(height);
        BitmapDamage d = bmp.takeDamage();
        benchmark::DoNotOptimize(d);
    }
}

BENCHMARK(BM_FrameMemmove);
BENCHMARK_TEMPLATE2(BM_SmoothTick, 1080, true);
BENCHMARK_TEMPLATE2(BM_SmoothTick, 2160, true);
BENCHMARK_TEMPLATE2(BM_SmoothTick, 1080, false);
BENCHMARK_TEMPLATE2(BM_SmoothTick, 2160, false);

} // namespace
} // namespace tavrin

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    return tavrin::bench::runWithRatios(argc, argv, [](const std::map<std::string, double> &times) {
        // A tick is a small share of a frame memmove: in more digits here.
        const auto base = times.find(tavrin::bench::baselineName);
        for (const char *what : {"true", "false"}) {
            const auto low = times.find(std::string("BM_SmoothTick<1080,") + what + ">");
            const auto high = times.find(std::string("BM_SmoothTick<2160,") + what + ">");
            if (low == times.end() || high == times.end() || low->second <= 0)
                continue;
            std::printf("  text %-5s: 1080 rows %.5f, 2160 rows %.5f of the memmove; 2160 / 1080 "
                        "%.2f\n",
                        what, low->second / base->second, high->second / base->second,
                        high->second / low->second);
        }
    });
}
