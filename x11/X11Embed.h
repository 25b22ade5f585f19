// The X11 side of the preview: the size of the foreign window we are drawn
// in (asked of the X server, since Qt reports 0 x 0 for a foreign window), a
// watch that reports when it changes size, a watch that reports when our
// own window is destroyed, which happens when its parent goes away, and our
// window inside the host's, made with xcb. The connection itself comes from
// X11Connection.h.
#pragma once

#include "X11Connection.h"

#include <QAbstractNativeEventFilter>
#include <QList>
#include <QRect>
#include <QSize>
#include <QtGlobal>

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tavrin {

// The size of X11 window `window`; nullopt when no window has that id or the
// application does not run on X11.
std::optional<QSize> X11WindowSize(quint32 window);

// The parent of X11 window `window`; nullopt when no window has that id.
std::optional<quint32> X11ParentOf(quint32 window);

// Asks the X server to tell this client when foreign window `window` is
// destroyed (adds the structure events to what this client selects on it).
// False when no window has that id.
bool X11SelectDestroyNotify(quint32 window);

// Calls `onDestroyed` once when the X server reports that one of `windows`
// was destroyed. Installed on the application for as long as it lives.
class X11DestroyWatch final : public QAbstractNativeEventFilter {
public:
    X11DestroyWatch(QList<quint32> windows, std::function<void()> onDestroyed);
    bool fired() const { return fired_; }
    ~X11DestroyWatch() override;
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    QList<quint32> windows_;
    std::function<void()> onDestroyed_;
    bool fired_ = false;
};

// Calls `onResized` with the new size (device pixels) whenever the X server
// reports that foreign window `window` changed size. Asks the server for the
// window's structure events itself; installed on the application for as long
// as it lives.
class X11SizeWatch final : public QAbstractNativeEventFilter {
public:
    X11SizeWatch(quint32 window, std::function<void(const QSize &)> onResized);
    ~X11SizeWatch() override;
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    quint32 window_;
    std::function<void(const QSize &)> onResized_;
    QSize size_;
};

// A plain child window of a host's window, made and owned by this client and
// unknown to Qt. Qt gives each window it makes the window manager's state
// (_NET_WM_STATE requests to the root), which a host that watches the root
// reports as unexpected; a window inside a host has no window manager, so
// this one is made with xcb directly. It takes no input: keys and buttons go
// on to the host. It takes the host's visual and depth, or the screen's own
// visual when asked (for a host whose pixels the saver cannot write).
class X11HostedWindow final : public QAbstractNativeEventFilter {
public:
    enum class Visual { Host, Screen };
    // A window of `size` (device pixels) at the top-left of `host`, named
    // `title`, of the host's or the screen's visual, not mapped yet; nullptr
    // when the application does not run on X11 or `host` names no window.
    static std::unique_ptr<X11HostedWindow>
    create(quint32 host, const QSize &size, const QString &title, Visual visual = Visual::Host);
    ~X11HostedWindow() override;
    X11HostedWindow(const X11HostedWindow &) = delete;
    X11HostedWindow &operator=(const X11HostedWindow &) = delete;

    quint32 id() const { return window_; }
    void map();
    void resize(const QSize &size);

    // Called with each area of the window that the server says must be
    // drawn again (its Expose events).
    std::function<void(const QRect &)> onExposed;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    X11HostedWindow(void *connection, quint32 window);

    void *c_;
    quint32 window_;
};

} // namespace tavrin
