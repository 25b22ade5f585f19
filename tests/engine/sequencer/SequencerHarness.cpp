// The sequencer test harness.
#include "SequencerHarness.h"

#include <gtest/gtest.h>

namespace tavrin::test {

// Builds the engine on first use, drives it one timer tick at a time and identifies a row's text
// by comparing its pixels with a reference drawing. The settings must be filled before anything
// reaches the engine, which ticks, fetches and the state accessors all do.
SequencerHarness::SequencerHarness(int rows, int width, bool smooth) : rows_(rows) {
    settings.font = codedFont();
    settings.BackColor = clBlack;
    settings.fsmooth = smooth;
    TBitmap probe{codedRasterizer()};
    probe.Canvas().SetFont(codedFont());
    pitch_ = probe.Canvas().TextHeight(u"H");
    // A few spare pixels below the last row keep the bitmap's bottom pixel row,
    // which a scroll does not move, out of every text row.
    size_ = Size{width, rows * pitch_ + 3};
}

SaverEngine &SequencerHarness::engine() {
    if (!engine_) {
        engine_ = std::make_unique<SaverEngine>(
            settings,
            EngineServices{timer, pump, clock, dateTime, beeper, codedRasterizer(), &window, {}});
        engine_->resize(size_);
    }
    return *engine_;
}

TickResult SequencerHarness::tick() {
    SaverEngine &e = engine();
    // The window and beeper accumulate over the whole run, so the counts taken here separate this
    // tick's share.
    const std::size_t before = window.copies.size();
    const int beepsBefore = beeper.count;
    e.Timer1Timer();
    TickResult r;
    r.copies.assign(window.copies.begin() + std::ptrdiff_t(before), window.copies.end());
    r.beeps = beeper.count - beepsBefore;
    return r;
}

Texts SequencerHarness::fetches(int n, const Texts &candidates) {
    Texts shown;
    // Smooth mode spends about a pitch of ticks per fetch. At a pitch of 10, two fetches may take
    // 2 * 12 + 2 = 26 ticks.
    const int maxTicks = n * (pitch_ + 2) + 2;
    for (int i = 0; i < maxTicks && int(shown.size()) < n; ++i) {
        const TickResult r = tick();
        // A fetch tick leaves SumStep at 0, or at NumStep when it opened a file.
        if (seq().SumStep != 0 && seq().SumStep != renderer().NumStep)
            continue;
        shown.push_back(r.copies.empty() ? u"-"
                                         : textOnRow(r.copies.back(), rows_ - 1, candidates));
    }
    EXPECT_EQ(int(shown.size()), n) << "fewer fetch ticks than expected";
    return shown;
}

PixelImage SequencerHarness::rowOf(const PixelImage &image, int row) const {
    return image.copy(Rect{0, row * pitch_, image.width(), pitch_});
}

PixelImage SequencerHarness::rowShowing(const std::u16string &text) const {
    LineRenderer ref{codedRasterizer()};
    ref.Crt1.Canvas().SetFont(codedFont());
    ref.Crt1.Canvas().SetBrushColor(clBlack);
    // The width must match the pictures compared, so a resized engine's own size wins. Without an
    // engine the planned size serves, and none is built.
    ref.Crt1.SetSize((engine_ ? engine_->size() : size_).width, pitch_);
    ref.ClearScreen();
    ref.CurLine = text;
    ref.PrintLine();
    return ref.Crt1.picture().copy();
}

std::u16string SequencerHarness::textOnRow(const PixelImage &image, int row,
                                           const Texts &candidates) const {
    const PixelImage shown = rowOf(image, row);
    // The first match wins, and a blank row is recognised only when the empty text is a candidate.
    for (const std::u16string &c : candidates) {
        if (shown == rowShowing(c))
            return c;
    }
    return u"?";
}

} // namespace tavrin::test
