// Speed of one fetch tick of the text sequencer on a 1920 x 1080 bitmap, for
// the typed text and for the file list (a line read from a text file), each
// printed at the end as a ratio to a plain memmove of the whole frame measured
// in the same run. Step mode, so every tick is a fetch tick.
#include "Fonts.h"
#include "QtConvert.h"
#include "QtDateTimeFormat.h"
#include "QtFonts.h"
#include "TextSequencer.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include "FrameRatios.h"
#include "TextScreen.h"

namespace tavrin {
namespace {

using bench::BM_FrameMemmove;
using bench::frameHeight;
using bench::frameWidth;
using bench::setTextLook;

class IdleTimer final : public Timer {
public:
    void setEnabled(bool on) override { on_ = on; }
    bool enabled() const override { return on_; }
    void setInterval(int ms) override { ms_ = ms; }
    int interval() const override { return ms_; }

private:
    bool on_ = false;
    int ms_ = 10;
};

class IdlePump final : public MessagePump {
public:
    void processMessages() override {}
};

class SilentBeeper final : public Beeper {
public:
    void beep() override {}
};

// An 80-unit line of Latin and Japanese text with a date macro.
QString sampleLine(int i) {
    QString line =
        QStringLiteral(
            "%1 $d The quick brown fox いろはにほへと ちりぬるを 漢字と仮名の混じった文 ")
            .arg(i, 6, 10, QChar(u'0'));
    while (line.size() < 80)
        line += u'x';
    return line.left(80);
}

// A sequencer as the window sets it up: IPAGothic 12 points, white on navy,
// full-HD window, step mode. The first tick sizes the bitmap.
struct Setup {
    IdleTimer timer;
    IdlePump pump;
    SystemClock clock;
    SilentBeeper beeper;
    QtDateTimeFormat dateTime{QLocale(QStringLiteral("ja_JP"))};
    LineRenderer r{bench::rasterizer(), &beeper, nullptr};
    TextSequencer seq{r, timer, pump, clock, beeper, dateTime};

    Setup() {
        setTextLook(r.Crt1.Canvas());
        seq.setWindowSize(Size{frameWidth, frameHeight});
    }
};

void BM_FetchTickTypedText(benchmark::State &state) {
    Setup s;
    for (int i = 0; i < 100; ++i)
        s.seq.Lines.push_back(toU16(sampleLine(i)));
    s.seq.Timer1Timer();
    for (auto _ : state) {
        // Skip the blank run after the last line: only line ticks are timed.
        if (s.seq.Phase < 0)
            s.seq.Phase = 0;
        s.seq.Timer1Timer();
        benchmark::ClobberMemory();
    }
}

void BM_FetchTickFileList(benchmark::State &state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("text.txt"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot write the text file");
            return;
        }
        for (int i = 0; i < 200000; ++i)
            f.write(sampleLine(i).toUtf8() + "\r\n");
    }
    Setup s;
    s.seq.sourcetype = 0;
    s.seq.Lines = {toU16(path)};
    s.seq.Timer1Timer(); // opens the file
    for (auto _ : state) {
        if (s.seq.EndOfFile != 1 || !s.r.CurLine.empty()) {
            // At the end of the file: read it again from the start, untimed.
            state.PauseTiming();
            while (s.seq.EndOfFile != 1 || !s.r.CurLine.empty())
                s.seq.Timer1Timer();
            state.ResumeTiming();
        }
        s.seq.Timer1Timer();
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_FrameMemmove);
BENCHMARK(BM_FetchTickTypedText);
BENCHMARK(BM_FetchTickFileList);

} // namespace
} // namespace tavrin

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    tavrin::InstallFontSubstitutions();
    return tavrin::bench::runWithRatios(argc, argv);
}
