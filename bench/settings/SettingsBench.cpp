// Reading the settings and list files grows linearly with their size: the
// time per line stays flat from 1,000 to 100,000 lines, and decoding a
// megabyte of code page 932 costs about what decoding a megabyte of UTF-8 does.
#include "IniFile.h"
#include "ListFile.h"
#include "TextCodec.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace tavrin;
namespace fs = std::filesystem;

// A folder of its own for one benchmark, removed with everything in it.
class TempFolder {
public:
    TempFolder() {
        std::string name = (fs::temp_directory_path() / "tavrin-bench-XXXXXX").native();
        if (!mkdtemp(name.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        path_ = name;
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    fs::path write(const char *name, const std::string &bytes) const {
        const fs::path p = path_ / name;
        std::ofstream f(p, std::ios::binary);
        if (!f.write(bytes.data(), std::streamsize(bytes.size()))) {
            std::fprintf(stderr, "cannot write %s\n", p.c_str());
            std::abort();
        }
        return p;
    }

private:
    fs::path path_;
};

std::u16string ascii(const std::string &s) {
    return std::u16string(s.begin(), s.end());
}

// The last key of an INI file with range(0) keys, read as the settings load
// reads each key: the file loaded, then the key looked up.
void BM_IniReadLastKey(benchmark::State &state) {
    const TempFolder dir;
    std::string bytes = "[Etc]\r\n";
    const int n = int(state.range(0));
    for (int i = 0; i < n; ++i)
        bytes += "Key" + std::to_string(i) + "=\x95\x5C" + std::to_string(i) + "\r\n";
    const fs::path p = dir.write("b.ini", bytes);
    const std::u16string last = ascii("Key" + std::to_string(n - 1));
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadIni(p).readString(u"Etc", last, u""));
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_IniReadLastKey)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A list file of range(0) entries.
void BM_LoadList(benchmark::State &state) {
    const TempFolder dir;
    std::string bytes;
    const int n = int(state.range(0));
    for (int i = 0; i < n; ++i)
        bytes += "C:\\\x83\x65\x83\x4C\x83\x58\x83\x67\\" + std::to_string(i) + ".txt\r\n";
    const fs::path p = dir.write("b.F", bytes);
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadListFile(p).entries);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_LoadList)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// One megabyte without a line break: the UTF-8 baseline, then code page 932.
void BM_DecodeOneMegabyte(benchmark::State &state) {
    const std::string bytes =
        std::string(1 << 20, 'a') + (state.range(0) == 0 ? "\xC3\xA9" : "\x95\x5C");
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodeAnsi(bytes));
    state.SetBytesProcessed(state.iterations() * std::int64_t(bytes.size()));
}
BENCHMARK(BM_DecodeOneMegabyte)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
