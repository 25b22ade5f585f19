// A clean end when the display server goes away. The front end's toolkit
// then ends the process from inside its event loop, after a warning of its
// own, and the exit handlers would destroy the application object while
// windows still use it: the process would die on a signal. While armed, this
// watches the front end's connection and, once the connection has failed,
// ends the process itself: one line on standard error, "tavrin: lost the
// connection to the <display>", exit status 1, and no destructors of the
// running windows.
#pragma once

#include <QByteArray>

#include <memory>

namespace tavrin {

inline constexpr int DisplayLostExitCode = 1;

// A front end's connection to its display server, as the watch sees it.
// Both functions may be called from any thread.
class DisplayConnection {
public:
    virtual ~DisplayConnection() = default;
    // True once the connection has failed for good.
    virtual bool broken() const = 0;
    // The display as the line names it, e.g. "X display :1".
    virtual QByteArray name() const = 0;
};

// Arms the watch over `connection`; call once the application object exists
// and its event dispatcher runs on this thread. The connection is looked at
// each time the event loop wakes up or is about to wait, when the toolkit
// reports anything (it reports the broken connection just before it ends the
// process), and when the process ends from inside the loop. Without a
// connection (a platform without one), only an end from inside the loop is
// caught: "tavrin: the window system ended the program", status 1.
void ArmDisplayLossExit(std::unique_ptr<DisplayConnection> connection);

// Disarms it; call before the application object is destroyed on the normal
// path.
void DisarmDisplayLossExit();

} // namespace tavrin
