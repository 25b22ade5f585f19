// The display engine built from the settings.
#include "SaverEngine.h"

#include <algorithm>
#include <utility>

namespace tavrin {

// renderer_ is declared before sequencer_, so it is built first and destroyed last, and the
// reference the sequencer keeps to it stays valid.
SaverEngine::SaverEngine(const SaverSettings &settings, EngineServices services, double fontScale)
    : renderer_(services.rasterizer, &services.beeper, services.window),
      sequencer_(renderer_, services.timer1, services.pump, services.clock, services.beeper,
                 services.dateTime) {
    TCanvas &canvas = renderer_.Crt1.Canvas();
    canvas.SetBrushColor(clBlack);
    // A scale of zero, below zero or NaN fails the comparison and counts as 1.0.
    canvas.SetFontScale(fontScale > 0 ? fontScale : 1.0);
    canvas.SetFont(settings.font);
    renderer_._Tab = settings.Tab;
    renderer_._Step = settings.Step;
    canvas.SetBrushColor(settings.BackColor);
    services.timer1.setInterval(EffectiveInterval(settings.Interval));
    sequencer_.fsmooth = settings.fsmooth;
    sequencer_.sourcetype = settings.sourcetype;
    sequencer_.Lines = settings.sourceLines;
    sequencer_.onPictureTooLarge = std::move(services.pictureTooLarge);
}

void SaverEngine::Timer1Timer() {
    sequencer_.Timer1Timer();
}

void SaverEngine::resize(Size deviceSize) {
    // The size is only stored here, a negative side as 0, so -5 x 300 becomes 0 x 300; the next
    // tick resizes the bitmap.
    sequencer_.setWindowSize(Size{std::max(deviceSize.width, 0), std::max(deviceSize.height, 0)});
}

} // namespace tavrin
