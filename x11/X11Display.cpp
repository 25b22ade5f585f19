// The xcb connection, its event handlers and its watch on the event loop.
#include "X11Display.h"

#include "EventLoop.h"

#include <xcb/xcb.h>

#include <cstring>
#include <vector>

namespace tavrin {

namespace {

// Owns one xcb connection and shares its events among registered handlers. connect() opens it and
// finds the screen, addHandler() registers receivers, and attach() ties reading and flushing to an
// event loop. Loop callbacks and direct calls of dispatchPending() both drain the queue through
// dispatch(). Calls that need an answer, such as atom() and pointer(), wait for the server's
// reply. The loss watch borrows the connection pointer, so it must not be asked once the display
// is destroyed.
class X11LossWatch final : public DisplayConnection {
public:
    X11LossWatch(xcb_connection_t *c, std::string name) : c_(c), name_(std::move(name)) {}
    // xcb guards the connection's error state for its threads.
    bool broken() const override { return xcb_connection_has_error(c_) != 0; }
    std::string name() const override { return name_; }

private:
    xcb_connection_t *c_;
    std::string name_;
};

std::string trimmed(const std::string &s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

} // namespace

bool X11DisplayReachable() {
    // xcb_connect returns an object even when it fails, so the error state is the test, and the
    // object must be disconnected in both cases.
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    const bool ok = xcb_connection_has_error(c) == 0;
    xcb_disconnect(c);
    return ok;
}

std::unique_ptr<X11Display> X11Display::connect(std::string *why) {
    const char *value = std::getenv("DISPLAY");
    const std::string display = value ? value : "";
    if (display.empty()) {
        if (why)
            *why = "no X display: DISPLAY is not set";
        return nullptr;
    }
    int screen = 0;
    xcb_connection_t *c = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        if (why)
            *why = "cannot open the X display " + display;
        return nullptr;
    }
    auto d = std::unique_ptr<X11Display>(new X11Display(c, display));
    auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // The roots form a list that has to be walked: DISPLAY ":0.1" gives screen 1, hence one step
    // from the first root.
    for (int i = 0; i < screen && it.rem; ++i)
        xcb_screen_next(&it);
    d->screen_ = it.data;
    return d;
}

X11Display::X11Display(xcb_connection_t *c, std::string display)
    : c_(c), screen_(nullptr), display_(std::move(display)) {}

X11Display::~X11Display() {
    // Detaching comes first, while the descriptor and connection that the loop's callbacks use
    // still exist.
    detach();
    xcb_disconnect(c_);
}

std::uint32_t X11Display::root() const {
    return screen_ ? screen_->root : 0;
}

// A known name costs no round trip. A failed request is not stored, so the next call asks again.
std::uint32_t X11Display::atom(const char *name) {
    const auto known = atoms_.find(name);
    if (known != atoms_.end())
        return known->second;
    const XcbOwned<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c_, xcb_intern_atom(c_, 0, uint16_t(std::strlen(name)), name), nullptr));
    if (!reply)
        return 0;
    atoms_.emplace(name, reply->atom);
    return reply->atom;
}

bool X11Display::broken() const {
    return xcb_connection_has_error(c_) != 0;
}

std::unique_ptr<DisplayConnection> X11Display::lossWatch() const {
    return std::make_unique<X11LossWatch>(c_, name());
}

int X11Display::addHandler(Handler handler) {
    const int id = nextHandler_++;
    handlers_.emplace(id, std::move(handler));
    return id;
}

void X11Display::removeHandler(int id) {
    handlers_.erase(id);
}

void X11Display::dispatch(const xcb_generic_event_t &event) {
    // The ids are copied first because a handler may add or remove handlers, which would upset a
    // walk over the map itself. A handler removed meanwhile is skipped by the lookup below, and
    // one added meanwhile first sees the next event. Ids grow and the map is sorted by them, which
    // gives the order of adding.
    std::vector<int> ids;
    ids.reserve(handlers_.size());
    for (const auto &[id, handler] : handlers_)
        ids.push_back(id);
    for (const int id : ids) {
        const auto it = handlers_.find(id);
        if (it == handlers_.end())
            continue;
        // A copy: the handler may end itself.
        const Handler handler = it->second;
        if (handler && handler(event))
            return;
    }
}

void X11Display::dispatchPending() {
    while (xcb_generic_event_t *event = xcb_poll_for_event(c_)) {
        const XcbOwned<xcb_generic_event_t> owned(event);
        dispatch(*event);
    }
}

void X11Display::attach(EventLoop &loop) {
    // Attaching again replaces the earlier watch and hook instead of leaving both sets registered.
    detach();
    loop_ = &loop;
    // The queue is emptied before the error test, so events read before the connection failed
    // still reach the handlers.
    const auto check = [this] {
        dispatchPending();
        if (broken())
            CheckDisplayConnection();
    };
    watchId_ = loop.watch(xcb_get_file_descriptor(c_), check);
    // xcb buffers requests. The flush comes last so that requests made by the handlers are also
    // sent before the loop sleeps; otherwise the server might not see them until something else
    // flushed.
    hookId_ = loop.beforeWait([this, check] {
        check();
        xcb_flush(c_);
    });
}

void X11Display::detach() {
    if (!loop_)
        return;
    loop_->unwatch(watchId_);
    loop_->removeBeforeWait(hookId_);
    loop_ = nullptr;
}

bool X11Display::pointer(std::int32_t &x, std::int32_t &y) {
    // On failure x and y keep the caller's values.
    const XcbOwned<xcb_query_pointer_reply_t> reply(
        xcb_query_pointer_reply(c_, xcb_query_pointer(c_, root()), nullptr));
    if (!reply)
        return false;
    x = reply->root_x;
    y = reply->root_y;
    return true;
}

std::string X11Display::resource(const std::string &name) {
    const std::uint32_t property = atom("RESOURCE_MANAGER");
    if (property == 0)
        return {};
    // The length limit counts 32-bit units, so 1 << 20 allows 4 MiB of text.
    const XcbOwned<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, root(), property, XCB_ATOM_STRING, 0, 1u << 20), nullptr));
    if (!reply || reply->format != 8)
        return {};
    // The property's data has no terminating zero, so its length must be passed.
    const std::string text(static_cast<const char *>(xcb_get_property_value(reply.get())),
                           std::size_t(xcb_get_property_value_length(reply.get())));
    return ResourceValue(text, name);
}

std::string ResourceValue(const std::string &resources, const std::string &name) {
    std::size_t start = 0;
    std::string found;
    while (start < resources.size()) {
        std::size_t end = resources.find('\n', start);
        if (end == std::string::npos)
            end = resources.size();
        const std::string line = resources.substr(start, end - start);
        // When the last line has no newline, end is the text's size and start moves past it, which
        // ends the loop.
        start = end + 1;
        // The first colon splits the line, so a value may contain colons. With "Xft.dpi:\t96"
        // followed by "Xft.dpi:\t120", found is "96" and then "120", the result.
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        // The last setting of a name counts, as in the resource database.
        if (trimmed(line.substr(0, colon)) == name)
            found = trimmed(line.substr(colon + 1));
    }
    return found;
}

} // namespace tavrin
