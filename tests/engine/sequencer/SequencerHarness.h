// The display engine wired to fakes: a timer that records its switching, a
// message pump that records when it runs, a clock the test sets, a fixed
// date and time format, a counting beeper and a window that keeps every copy
// of the picture. The text is drawn by the coded test rasterizer, on which
// two texts look different wherever they differ, at a fixed font, and the
// window is sized to a chosen row count, so a test can say which text each
// tick put on which row. A test fills `settings` before the first tick,
// which builds the engine from them.
#pragma once

#include "SaverEngine.h"
#include "U16Printers.h"
#include "engine/CodedRasterizer.h"
#include "platform/CountingBeeper.h"
#include "platform/FakeTimer.h"
#include "platform/FixedDateTimeFormat.h"
#include "surface/PixelImagePrinter.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tavrin::test {

using Texts = std::vector<std::u16string>;

class FakeClock final : public Clock {
public:
    LocalDateTime now() const override { return time; }
    LocalDateTime time{2024, 3, 5, 13, 4, 5};
};

class RecordingWindow final : public BlitTarget {
public:
    void bitBlt(const PictureView &source, int width, int height) override {
        copies.push_back(source.copy(Rect{0, 0, width, height}));
    }
    std::vector<PixelImage> copies;
};

class RecordingPump final : public MessagePump {
public:
    explicit RecordingPump(const FakeTimer &timer, const RecordingWindow &window)
        : timer_(timer), window_(window) {}
    void processMessages() override {
        ++calls;
        if (timer_.enabled())
            ++callsWithTimerRunning;
        copiesBefore.push_back(window_.copies.size());
        if (onMessages)
            onMessages();
    }
    int calls = 0;
    int callsWithTimerRunning = 0;
    std::vector<std::size_t> copiesBefore;
    std::function<void()> onMessages;

private:
    const FakeTimer &timer_;
    const RecordingWindow &window_;
};

// What one tick did.
struct TickResult {
    std::vector<PixelImage> copies; // the bitmap copies to the window, in order
    int beeps = 0;
};

class SequencerHarness {
public:
    // A window `rows` row pitches high (plus a few pixels) and `width` wide.
    explicit SequencerHarness(int rows = 20, int width = 400, bool smooth = false);

    // The engine, built from `settings` at the first call.
    SaverEngine &engine();
    const TextSequencer &seq() { return engine().sequencer(); }
    const LineRenderer &renderer() { return engine().renderer(); }

    TickResult tick();
    // Ticks until `n` fetch ticks have passed (failing after far more ticks
    // than that can take) and gives for each the text on the bottom row of its
    // last copy to the window, matched against `candidates` ("?" when none
    // matches), or "-" when the tick copied nothing.
    Texts fetches(int n, const Texts &candidates);

    // The text row `row` (0 = top) of `image`, and the same row as the
    // renderer draws `text` on an empty screen.
    PixelImage rowOf(const PixelImage &image, int row) const;
    PixelImage rowShowing(const std::u16string &text) const;
    // Which of `candidates` the row shows, or "?".
    std::u16string textOnRow(const PixelImage &image, int row, const Texts &candidates) const;

    int pitch() const { return pitch_; }
    int rows() const { return rows_; }

    // Black background, the test font, typed text, step mode unless asked.
    SaverSettings settings;
    FakeTimer timer;
    RecordingWindow window;
    RecordingPump pump{timer, window};
    FakeClock clock;
    FixedDateTimeFormat dateTime;
    CountingBeeper beeper;

private:
    int rows_;
    int pitch_;
    Size size_;
    std::unique_ptr<SaverEngine> engine_;
};

} // namespace tavrin::test
