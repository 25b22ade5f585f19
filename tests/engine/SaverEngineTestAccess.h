// Reaches into an engine that a front end owns, for tests that disturb its
// picture on purpose (draw over it, change its colour) or listen to its
// copies to the window themselves. The program has no such access: a front
// end only reads the engine.
#pragma once

#include "SaverEngine.h"

namespace tavrin {

struct SaverEngineTestAccess {
    static LineRenderer &renderer(const SaverEngine &engine) {
        // The engine is the front end's; the test stands in for its tick.
        return const_cast<SaverEngine &>(engine).renderer_;
    }
};

} // namespace tavrin
