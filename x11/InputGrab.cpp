// The grabs and their retries.
#include "InputGrab.h"

#include <QTimer>
#include <QWindow>

namespace tavrin {

namespace {
// Asks for both grabs through the widget and its native window, and repeats from a single-shot
// timer until both are granted, the window is gone or hidden, stop() is called or the tries run
// out.
constexpr int GrabRetryMs = 50;
constexpr int GrabTries = 40;
} // namespace

void InputGrab::start() {
    stopped_ = false;
    attempt();
}

void InputGrab::attempt() {
    QWidget *w = window_.data();
    if (stopped_ || !w || !w->isVisible() || !w->windowHandle())
        return;
    w->grabKeyboard();
    w->grabMouse();
    const bool keyboard = w->windowHandle()->setKeyboardGrabEnabled(true);
    const bool pointer = w->windowHandle()->setMouseGrabEnabled(true);
    // Forty tries have 39 waits between them: 39 x 50 ms = 1950 ms.
    if ((!keyboard || !pointer) && ++tries_ < GrabTries)
        QTimer::singleShot(GrabRetryMs, w, [this] { attempt(); });
}

} // namespace tavrin
