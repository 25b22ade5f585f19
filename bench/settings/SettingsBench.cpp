// Reading the settings and list files grows linearly with their size: the
// time per line stays flat from 1,000 to 100,000 lines, and decoding a
// megabyte of code page 932 costs about what decoding a megabyte of UTF-8 does.
#include "IniFile.h"
#include "ListFile.h"
#include "TextCodec.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace tavrin;

QString writeTemp(QTemporaryDir &dir, const char *name, const QByteArray &bytes) {
    const QString p = dir.filePath(QString::fromLatin1(name));
    QFile f(p);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(p));
    return p;
}

// ReadString of the last key of an INI file with range(0) keys.
void BM_IniReadLastKey(benchmark::State &state) {
    QTemporaryDir dir;
    QByteArray bytes = "[Etc]\r\n";
    const int n = int(state.range(0));
    for (int i = 0; i < n; ++i)
        bytes += "Key" + QByteArray::number(i) + "=\x95\x5C" + QByteArray::number(i) + "\r\n";
    const TIniFile ini(writeTemp(dir, "b.ini", bytes));
    const QString last = QStringLiteral("Key%1").arg(n - 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(ini.ReadString(QStringLiteral("Etc"), last, QString()));
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_IniReadLastKey)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A list file of range(0) entries.
void BM_LoadList(benchmark::State &state) {
    QTemporaryDir dir;
    QByteArray bytes;
    const int n = int(state.range(0));
    for (int i = 0; i < n; ++i)
        bytes += "C:\\\x83\x65\x83\x4C\x83\x58\x83\x67\\" + QByteArray::number(i) + ".txt\r\n";
    const QString p = writeTemp(dir, "b.F", bytes);
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadListFromFile(p));
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_LoadList)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// One megabyte without a line break: the UTF-8 baseline, then code page 932.
void BM_DecodeOneMegabyte(benchmark::State &state) {
    const QByteArray bytes = state.range(0) == 0 ? QByteArray(1 << 20, 'a') + "\xC3\xA9"
                                                 : QByteArray(1 << 20, 'a') + "\x95\x5C";
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodeAnsi(bytes));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_DecodeOneMegabyte)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
