// The display engine built from the settings.
#include "SaverEngine.h"

#include <utility>

namespace tavrin {

SaverEngine::SaverEngine(const SaverSettings &settings, EngineServices services, qreal fontScale)
    : renderer_(services.rasterizer, &services.beeper, services.window),
      sequencer_(renderer_, services.timer1, services.pump, services.clock, services.beeper,
                 services.locale) {
    TCanvas &canvas = renderer_.Crt1.Canvas();
    canvas.SetBrushColor(clBlack);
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

void SaverEngine::resize(const QSize &deviceSize) {
    sequencer_.setWindowSize(deviceSize.expandedTo(QSize(0, 0)));
}

} // namespace tavrin
