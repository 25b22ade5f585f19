// The display-loss exit (DisplayLoss.h) hooked into Qt: the connection is
// also looked at each time the event loop wakes up or is about to wait, and
// when Qt reports anything (it reports the broken connection just before it
// ends the process).
#pragma once

#include "DisplayLoss.h"

#include <memory>

namespace tavrin {

// Arms the watch over `connection` with Qt's hooks; call once the
// application object exists and its event dispatcher runs on this thread.
void ArmQtDisplayLossExit(std::unique_ptr<DisplayConnection> connection);

// Disarms the watch and its hooks; call before the application object is
// destroyed on the normal path.
void DisarmQtDisplayLossExit();

} // namespace tavrin
