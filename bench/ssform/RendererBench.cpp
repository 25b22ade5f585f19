// Speed of the line renderer on a 1920 x 1080 bitmap: one-pixel and one-row
// scrolls and the drawing of an 80-character Latin or Japanese line, each
// printed at the end as a ratio to a plain memmove of the whole frame
// measured in the same run.
#include "EngineGlobals.h"
#include "Fonts.h"
#include "LineRenderer.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace tavrin {
namespace {

constexpr int frameWidth = 1920;
constexpr int frameHeight = 1080;
const char *const baselineName = "BM_FrameMemmove";

// A renderer as the first display tick leaves it: IPAGothic (fonts-ipafont-
// gothic) at 12 points, cleared, cursor on the bottom row, no window.
struct Setup {
    LineRenderer r;
    Setup() {
        TFont font;
        font.Name = QStringLiteral("IPAGothic");
        font.Size = 12;
        font.Color = clWhite;
        r.Crt1.Canvas().SetFont(font);
        r.Crt1.Canvas().SetBrushColor(clNavy);
        r.dYH = r.Crt1.Canvas().TextHeight(QStringLiteral("H"));
        r.Crt1.SetSize(frameWidth, frameHeight);
        r.ClearScreen();
        r.NumStep = r.dYH + r._Step;
        r.Locate(0, frameHeight / r.NumStep - 1);
    }
};

void BM_FrameMemmove(benchmark::State &state) {
    const size_t stride = frameWidth * 4;
    std::vector<unsigned char> frame(stride * frameHeight, 0x40);
    for (auto _ : state) {
        std::memmove(frame.data(), frame.data() + stride, frame.size() - stride);
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
}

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
        CurLine = line;
        s.r.PrintLine();
        benchmark::ClobberMemory();
    }
    resetEngineGlobals();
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

// The console output, plus each benchmark's CPU time kept for the ratios
// (CPU time, not wall time: the machine may be shared while it runs). With
// repetitions, the median is used.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.error_occurred)
                continue;
            const double seconds =
                run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            const std::string &name = run.run_name.function_name;
            if (run.run_type == Run::RT_Iteration)
                samples_[name].push_back(seconds);
            else if (run.aggregate_name == "median")
                medians_[name] = seconds;
        }
    }

    std::map<std::string, double> times() const {
        std::map<std::string, double> t = medians_;
        for (auto [name, v] : samples_) {
            if (t.count(name) || v.empty())
                continue;
            std::sort(v.begin(), v.end());
            t[name] = v[v.size() / 2];
        }
        return t;
    }

private:
    std::map<std::string, std::vector<double>> samples_;
    std::map<std::string, double> medians_;
};

} // namespace
} // namespace tavrin

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    tavrin::InstallFontSubstitutions();
    benchmark::Initialize(&argc, argv);
    tavrin::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::map<std::string, double> times = reporter.times();
    const auto base = times.find(tavrin::baselineName);
    if (base != times.end() && base->second > 0) {
        std::printf("\nRatio to %s (lower is faster):\n", tavrin::baselineName);
        for (const auto &[name, seconds] : times)
            std::printf("  %-28s %8.2f\n", name.c_str(), seconds / base->second);
        const auto scroll = times.find("BM_ScrollUp1");
        const auto latin = times.find("BM_PrintLineLatin80");
        const auto japanese = times.find("BM_PrintLineJapanese80");
        if (scroll != times.end() && scroll->second > 0) {
            if (latin != times.end())
                std::printf("  PrintLine Latin / ScrollUp(1)    %8.2f\n",
                            latin->second / scroll->second);
            if (japanese != times.end())
                std::printf("  PrintLine Japanese / ScrollUp(1) %8.2f\n",
                            japanese->second / scroll->second);
        }
    }
    benchmark::Shutdown();
    return 0;
}
