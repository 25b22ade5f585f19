// The saver's connection to the X server, made with xcb alone: the screen
// and its root window, the atoms by name, and the events handed to whoever
// asked for them (the window, its covers, the preview's watches, the
// presenter) as the connection reads them. On the program's event loop the
// connection is watched for input and its queue is emptied after each wake
// and before each wait (a reply that xcb waited for may have brought events
// with it, which the descriptor no longer shows).
#pragma once

#include "DisplayLoss.h"

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <xcb/xcb.h>

namespace tavrin {

class EventLoop;

// An xcb reply or error, which the caller owns and frees with free().
struct XcbDelete {
    void operator()(void *p) const { std::free(p); }
};
template <typename T> using XcbOwned = std::unique_ptr<T, XcbDelete>;

// True when the X server DISPLAY names accepts a connection, which is
// closed again. Asked before a front end or a toolkit is chosen: Qt ends the
// process when it cannot reach its display.
bool X11DisplayReachable();

class X11Display {
public:
    // Connects to the display DISPLAY names; nullptr, with `why` set to one
    // line without the program's name, when it does not answer.
    static std::unique_ptr<X11Display> connect(std::string *why = nullptr);
    ~X11Display();
    X11Display(const X11Display &) = delete;
    X11Display &operator=(const X11Display &) = delete;

    xcb_connection_t *connection() const { return c_; }
    const xcb_screen_t *screen() const { return screen_; }
    std::uint32_t root() const;
    // The atom of `name`, made when the server has none yet; 0 when the
    // server does not answer.
    std::uint32_t atom(const char *name);
    // True once the connection has failed for good.
    bool broken() const;
    // The display's name for messages: "X display :1".
    std::string name() const { return "X display " + display_; }
    // The connection as the display-loss exit watches it.
    std::unique_ptr<DisplayConnection> lossWatch() const;

    // `handler` sees every event from now on, in the order handlers were
    // added, until one returns true (the event was its own). The id
    // returned ends it (removeHandler); a handler may end any handler.
    using Handler = std::function<bool(const xcb_generic_event_t &)>;
    int addHandler(Handler handler);
    void removeHandler(int id);
    // Hands every event the connection has read, or can read without
    // waiting, to the handlers.
    void dispatchPending();
    void dispatch(const xcb_generic_event_t &event);

    // Watches the connection on `loop` until detach() or destruction: its
    // events go to the handlers after every wake-up and before every wait,
    // and a broken connection ends the process with the display-loss line.
    void attach(EventLoop &loop);
    void detach();

    // The pointer's place on the root window (device pixels); false when the
    // server does not answer.
    bool pointer(std::int32_t &x, std::int32_t &y);
    // The value of `name` in the X resources of the root window (as xrdb
    // sets them, "Xft.dpi"); empty when it is not set.
    std::string resource(const std::string &name);

private:
    X11Display(xcb_connection_t *c, std::string display);

    xcb_connection_t *c_;
    const xcb_screen_t *screen_;
    std::string display_;
    std::map<std::string, std::uint32_t> atoms_;
    std::map<int, Handler> handlers_;
    int nextHandler_ = 1;
    EventLoop *loop_ = nullptr;
    int watchId_ = 0;
    int hookId_ = 0;
};

// The value of `name` in `resources`, the text of the root window's
// RESOURCE_MANAGER property ("name:\tvalue" lines); empty when it is not
// there. Only exact names count, not patterns with '*' or '?'.
std::string ResourceValue(const std::string &resources, const std::string &name);

} // namespace tavrin
