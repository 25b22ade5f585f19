// The full-screen window's keyboard and pointer grabs. Another client (a
// menu, the window manager) may hold a grab when the window appears, so a
// refused grab is asked for again a few times, 50 ms apart, for about two
// seconds.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace tavrin {

class InputGrab {
public:
    explicit InputGrab(QWidget &window) : window_(&window) {}

    // Asks for both grabs now and keeps asking while one is refused, as long
    // as the window is visible and stop() was not called.
    void start();
    void stop() { stopped_ = true; }

private:
    void attempt();

    QPointer<QWidget> window_;
    int tries_ = 0;
    bool stopped_ = false;
};

} // namespace tavrin
