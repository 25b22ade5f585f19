// The sequencer test harness.
#include "SequencerHarness.h"

#include <gtest/gtest.h>

namespace tavrin::test {

SequencerHarness::SequencerHarness(int rows, int width, bool smooth) : rows_(rows) {
    settings.font = testFont();
    settings.BackColor = clBlack;
    settings.fsmooth = smooth;
    TBitmap probe{test::testRasterizer()};
    probe.Canvas().SetFont(testFont());
    pitch_ = probe.Canvas().TextHeight(u"H");
    // A few spare pixels below the last row keep the bitmap's bottom pixel row,
    // which a scroll does not move, out of every text row.
    size_ = Size{width, rows * pitch_ + 3};
}

SaverEngine &SequencerHarness::engine() {
    if (!engine_) {
        engine_ = std::make_unique<SaverEngine>(
            settings,
            EngineServices{timer, pump, clock, dateTime, beeper, testRasterizer(), &window, {}});
        engine_->resize(size_);
    }
    return *engine_;
}

TickResult SequencerHarness::tick() {
    SaverEngine &e = engine();
    const size_t before = window.copies.size();
    const int beepsBefore = beeper.count;
    e.Timer1Timer();
    TickResult r;
    r.copies.assign(window.copies.begin() + before, window.copies.end());
    r.beeps = beeper.count - beepsBefore;
    return r;
}

QStringList SequencerHarness::fetches(int n, const QStringList &candidates) {
    QStringList shown;
    const int maxTicks = n * (pitch_ + 2) + 2;
    for (int i = 0; i < maxTicks && shown.size() < n; ++i) {
        const TickResult r = tick();
        // A fetch tick leaves SumStep at 0, or at NumStep when it opened a file.
        if (seq().SumStep != 0 && seq().SumStep != renderer().NumStep)
            continue;
        shown << (r.copies.empty() ? QStringLiteral("-")
                                   : textOnRow(r.copies.back(), rows_ - 1, candidates));
    }
    EXPECT_EQ(shown.size(), n) << "fewer fetch ticks than expected";
    return shown;
}

QImage SequencerHarness::rowOf(const QImage &image, int row) const {
    return image.copy(0, row * pitch_, image.width(), pitch_);
}

QImage SequencerHarness::rowShowing(const QString &text) const {
    LineRenderer ref{testRasterizer()};
    ref.Crt1.Canvas().SetFont(testFont());
    ref.Crt1.Canvas().SetBrushColor(clBlack);
    ref.Crt1.SetSize((engine_ ? engine_->size() : size_).width, pitch_);
    ref.ClearScreen();
    ref.CurLine = toU16(text);
    ref.PrintLine();
    return toQImage(ref.Crt1.picture().copy());
}

QString SequencerHarness::textOnRow(const QImage &image, int row,
                                    const QStringList &candidates) const {
    const QImage shown = rowOf(image, row);
    for (const QString &c : candidates) {
        if (shown == rowShowing(c))
            return c;
    }
    return QStringLiteral("?");
}

} // namespace tavrin::test
