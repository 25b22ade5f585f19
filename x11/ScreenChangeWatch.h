// Tells the full-screen saver window that the monitors changed while it
// runs: a mode change, a monitor plugged in or out, another primary one.
#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

class QScreen;

namespace tavrin {

// Calls `onChanged` after Qt reports a screen added or removed, another
// primary screen, or a screen's new geometry. One change of the display
// moves several of these at once; they make one call, from the event loop.
class ScreenChangeWatch final : public QObject {
public:
    explicit ScreenChangeWatch(std::function<void()> onChanged);

private:
    void watch(QScreen *screen);

    QTimer settle_;
};

} // namespace tavrin
