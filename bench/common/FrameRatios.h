// What the display benchmarks share: the full-HD frame size, the baseline
// (a memmove of the whole frame by one row) and a main that prints every
// benchmark's CPU time as a ratio to that baseline measured in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tavrin::bench {

constexpr int frameWidth = 1920;
constexpr int frameHeight = 1080;
inline const char *const baselineName = "BM_FrameMemmove";

inline void BM_FrameMemmove(benchmark::State &state) {
    const size_t stride = frameWidth * 4;
    std::vector<unsigned char> frame(stride * frameHeight, 0x40);
    for (auto _ : state) {
        std::memmove(frame.data(), frame.data() + stride, frame.size() - stride);
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
}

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

// Runs the registered benchmarks (BM_FrameMemmove among them) and prints the
// ratios; `more` may print further ratios from the same times.
inline int
runWithRatios(int argc, char **argv,
              const std::function<void(const std::map<std::string, double> &)> &more = {}) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::map<std::string, double> times = reporter.times();
    const auto base = times.find(baselineName);
    if (base != times.end() && base->second > 0) {
        std::printf("\nRatio to %s (lower is faster):\n", baselineName);
        for (const auto &[name, seconds] : times)
            std::printf("  %-28s %8.2f\n", name.c_str(), seconds / base->second);
        if (more)
            more(times);
    }
    benchmark::Shutdown();
    return 0;
}

} // namespace tavrin::bench
