// The loop's thread under Qt: notices are queued to the application object,
// so they run on its thread from Qt's event loop.
#pragma once

#include "UiThread.h"

namespace tavrin {

class QtUiThread final : public UiThread {
public:
    // Needs the application object when a notice is posted; without one the
    // notice is dropped.
    void post(std::function<void()> notice) override;
};

} // namespace tavrin
