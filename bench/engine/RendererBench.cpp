// Speed of the line renderer on a 1920 x 1080 bitmap: one-pixel and one-row
// scrolls and the drawing of an 80-character Latin or Japanese line, each
// printed at the end as a ratio to a plain memmove of the whole frame
// measured in the same run.
#include "LineRenderer.h"
#include "QtConvert.h"
#include "QtFonts.h"

#include <QGuiApplication>

#include "FrameRatios.h"
#include "TextScreen.h"

#include <cstdio>

namespace tavrin {
namespace {

using bench::BM_FrameMemmove;
using bench::frameHeight;
using bench::frameWidth;

// A renderer as the first display tick leaves it: IPAGothic (fonts-ipafont-
// gothic) at 12 points, cleared, cursor on the bottom row, no window.
struct Setup {
    LineRenderer r{bench::rasterizer()};
    Setup() {
        bench::setUpTextScreen(r);
        r.Locate(0, frameHeight / r.NumStep - 1);
    }
};

void BM_ScrollUp1(benchmark::State &state) {
    Setup s;
    for (auto _ : state) {
        s.r.ScrollUp(1);
        benchmark::ClobberMemory();
    }
}

void BM_ScrollUpNumStep(benchmark::State &state) {
    Setup s;
    for (auto _ : state) {
        s.r.ScrollUp(s.r.NumStep);
        benchmark::ClobberMemory();
    }
}

void printLine(benchmark::State &state, const QString &line) {
    Setup s;
    for (auto _ : state) {
        s.r.CurLine = toU16(line);
        s.r.PrintLine();
        benchmark::ClobberMemory();
    }
}

void BM_PrintLineLatin80(benchmark::State &state) {
    printLine(
        state,
        QStringLiteral(
            "The quick brown fox jumps over the lazy dog; pack my box with five dozen jugs!!"));
}

void BM_PrintLineJapanese80(benchmark::State &state) {
    QString line;
    const QString text = QString::fromUtf16(
        u"いろはにほへと　ちりぬるを　わかよたれそ　つねならむ　漢字と仮名の混じった文です。");
    while (line.size() < 80)
        line += text;
    printLine(state, line.left(80));
}

BENCHMARK(BM_FrameMemmove);
BENCHMARK(BM_ScrollUp1);
BENCHMARK(BM_ScrollUpNumStep);
BENCHMARK(BM_PrintLineLatin80);
BENCHMARK(BM_PrintLineJapanese80);

} // namespace
} // namespace tavrin

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    tavrin::InstallFontSubstitutions();
    return tavrin::bench::runWithRatios(argc, argv, [](const std::map<std::string, double> &times) {
        const auto scroll = times.find("BM_ScrollUp1");
        const auto latin = times.find("BM_PrintLineLatin80");
        const auto japanese = times.find("BM_PrintLineJapanese80");
        if (scroll == times.end() || scroll->second <= 0)
            return;
        if (latin != times.end())
            std::printf("  PrintLine Latin / ScrollUp(1)    %8.2f\n",
                        latin->second / scroll->second);
        if (japanese != times.end())
            std::printf("  PrintLine Japanese / ScrollUp(1) %8.2f\n",
                        japanese->second / scroll->second);
    });
}
