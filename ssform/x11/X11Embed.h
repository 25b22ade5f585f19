// The X11 side of the preview: the size of the foreign window we are drawn
// in (asked of the X server, since Qt reports 0 x 0 for a foreign window),
// and a watch that reports when our own window is destroyed, which happens
// when its parent goes away. The connection itself comes from X11Connection.h.
#pragma once

#include "X11Connection.h"

#include <QAbstractNativeEventFilter>
#include <QSize>
#include <QtGlobal>

#include <functional>
#include <optional>

namespace tavrin {

// The size of X11 window `window`; nullopt when no window has that id or the
// application does not run on X11.
std::optional<QSize> X11WindowSize(quint32 window);

// Calls `onDestroyed` once when the X server reports that `window` was
// destroyed. Installed on the application for as long as it lives.
class X11DestroyWatch final : public QAbstractNativeEventFilter {
public:
    X11DestroyWatch(quint32 window, std::function<void()> onDestroyed);
    ~X11DestroyWatch() override;
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    quint32 window_;
    std::function<void()> onDestroyed_;
    bool fired_ = false;
};

} // namespace tavrin
