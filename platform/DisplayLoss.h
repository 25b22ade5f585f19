// A clean end when the display server goes away. The front end's toolkit
// then ends the process from inside its event loop, after a warning of its
// own, and the exit handlers would destroy the application object while
// windows still use it: the process would die on a signal. While armed, this
// watches the front end's connection and, once the connection has failed,
// ends the process itself: one line on standard error, "tavrin: lost the
// connection to the <display>", exit status 1, and no destructors of the
// running windows.
//
// This part knows no toolkit: it holds the connection, answers the checks
// and catches an end from inside the loop with an exit handler. The
// toolkit's side (qt/QtDisplayLoss.h) calls CheckDisplayConnection from its
// event loop and its message handler.
#pragma once

#include <memory>
#include <string>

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
    virtual std::string name() const = 0;
};

// Arms the watch over `connection`. When the process ends from inside the
// loop while armed, the exit handler leaves with status 1: with the line
// naming the display when the connection is broken, else "tavrin: the
// window system ended the program". Without a connection (a platform
// without one), only that end is caught.
void ArmDisplayLossExit(std::unique_ptr<DisplayConnection> connection);

// Disarms it; call before the application object is destroyed on the normal
// path.
void DisarmDisplayLossExit();

// While armed and the connection is broken, ends the process with the line
// naming the display; otherwise returns. Any thread may call it.
void CheckDisplayConnection();

} // namespace tavrin
