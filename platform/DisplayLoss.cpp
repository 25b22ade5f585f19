// The display-loss exit (see DisplayLoss.h): the armed state, the one line
// and the exit handler. exit() runs the functions registered with atexit()
// in the reverse order of their registration, and the one here is
// registered after the application object's owner, so it runs first and can
// leave with _exit() before any of them.
#include "DisplayLoss.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace tavrin {

namespace {

std::atomic<bool> g_armed{false};
// Set when armed, kept afterwards: a message or the exit handler may still
// look at it from another thread.
std::atomic<DisplayConnection *> g_connection{nullptr};
std::unique_ptr<DisplayConnection> g_owned;
bool g_registered = false;

[[noreturn]] void leave(const char *line) {
    // Two threads may see the loss at once: the first one says it and ends
    // the process, the other waits for that.
    static std::atomic<bool> leaving{false};
    if (leaving.exchange(true))
        for (;;)
            pause();
    std::fprintf(stderr, "%s\n", line);
    std::fflush(stderr);
    _exit(DisplayLostExitCode);
}

bool lost() {
    const DisplayConnection *connection = g_connection.load();
    return g_armed.load() && connection && connection->broken();
}

void leaveOnExit() {
    if (!g_armed.load())
        return;
    CheckDisplayConnection();
    leave("tavrin: the window system ended the program");
}

} // namespace

void CheckDisplayConnection() {
    if (!lost())
        return;
    const std::string line = "tavrin: lost the connection to the " + g_connection.load()->name();
    leave(line.c_str());
}

void ArmDisplayLossExit(std::unique_ptr<DisplayConnection> connection) {
    if (!g_registered) {
        std::atexit(leaveOnExit);
        g_registered = true;
    }
    DisarmDisplayLossExit();
    // An earlier connection is left alive: another thread may still be
    // asking it.
    (void)g_owned.release();
    g_connection = connection.get();
    g_owned = std::move(connection);
    g_armed = true;
}

void DisarmDisplayLossExit() {
    g_armed = false;
}

} // namespace tavrin
