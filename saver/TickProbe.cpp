// The tick probe's signal handler: only open, write, close, rename and
// unlink, all async-signal-safe, on paths prepared before the handler is
// installed. The count goes into a file of the probe's own, made new for each
// write (O_EXCL, never through a symbolic link, named after the process), and
// is then renamed over the named path, so no existing file is ever written to.
#include "TickProbe.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tavrin {

namespace {

char g_path[4096];
char g_tmpPath[4096 + 32];
struct sigaction g_previous {};

void writeCount() {
    // to_chars neither allocates nor looks at the locale: safe in a handler.
    char text[32];
    const unsigned long long n = tickprobe::ticks.load(std::memory_order_relaxed);
    char *end = std::to_chars(text, text + sizeof text - 1, n).ptr;
    *end++ = '\n';
    const int len = int(end - text);
    const int fd = open(g_tmpPath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return; // a file of that name exists: it is not ours to touch
    const ssize_t written = write(fd, text, size_t(len));
    close(fd);
    if (written != len || rename(g_tmpPath, g_path) != 0)
        unlink(g_tmpPath);
}

extern "C" void onTickQuery(int) {
    const int savedErrno = errno;
    writeCount();
    errno = savedErrno;
}

} // namespace

TickProbe::TickProbe() {
    const char *path = std::getenv("TAVRIN_TICK_FILE");
    if (!path || !*path || std::strlen(path) >= sizeof g_path)
        return;
    std::strcpy(g_path, path);
    std::snprintf(g_tmpPath, sizeof g_tmpPath, "%s.%ld.tmp", path, long(getpid()));
    struct sigaction sa {};
    sa.sa_handler = onTickQuery;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGUSR1, &sa, &g_previous);
    tickprobe::armed = true;
}

TickProbe::~TickProbe() {
    if (!tickprobe::armed)
        return;
    sigaction(SIGUSR1, &g_previous, nullptr);
    writeCount();
    tickprobe::armed = false;
}

} // namespace tavrin
