// The watch on Qt's screens.
#include "ScreenChangeWatch.h"

#include <QGuiApplication>
#include <QScreen>

namespace tavrin {

// Turns Qt's screen signals into one delayed callback: each signal restarts a zero-interval
// single-shot timer, so a burst of them ends in one timeout. Screens present at construction are
// watched directly, since screenAdded reports just the later ones.
ScreenChangeWatch::ScreenChangeWatch(std::function<void()> onChanged) {
    settle_.setSingleShot(true);
    settle_.setInterval(0);
    connect(&settle_, &QTimer::timeout, this, std::move(onChanged));
    auto *app = qGuiApp;
    if (!app)
        return;
    auto changed = [this] { settle_.start(); };
    connect(app, &QGuiApplication::screenAdded, this, [this, changed](QScreen *screen) {
        watch(screen);
        changed();
    });
    connect(app, &QGuiApplication::screenRemoved, this, changed);
    connect(app, &QGuiApplication::primaryScreenChanged, this, changed);
    for (QScreen *screen : QGuiApplication::screens())
        watch(screen);
}

void ScreenChangeWatch::watch(QScreen *screen) {
    connect(screen, &QScreen::geometryChanged, &settle_, [this] { settle_.start(); });
}

} // namespace tavrin
