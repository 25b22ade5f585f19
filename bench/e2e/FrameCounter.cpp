// The end-to-end benchmark's frame counter for a peer program it measures
// against: loaded with LD_PRELOAD, it counts the program's pauses between
// frames (a select() with no descriptors and a timeout, the way the peer
// sleeps once per frame) in a 64-bit counter inside the file named by
// FRAME_COUNT_FILE, mapped shared, so the script reads the count at any time
// without a signal or a system call in the measured program.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/select.h>
#include <unistd.h>

namespace {

using SelectFn = int (*)(int, fd_set *, fd_set *, fd_set *, timeval *);

std::atomic<std::uint64_t> *g_frames = nullptr;
SelectFn g_select = nullptr;

__attribute__((constructor)) void openCounter() {
    g_select = reinterpret_cast<SelectFn>(dlsym(RTLD_NEXT, "select"));
    const char *path = std::getenv("FRAME_COUNT_FILE");
    if (!path || !*path)
        return;
    const int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    if (ftruncate(fd, sizeof(std::uint64_t)) == 0) {
        void *p = mmap(nullptr, sizeof(std::uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (p != MAP_FAILED)
            g_frames = static_cast<std::atomic<std::uint64_t> *>(p);
    }
    close(fd);
}

} // namespace

extern "C" int select(int nfds, fd_set *readfds, fd_set *writefds, fd_set *exceptfds,
                      timeval *timeout) {
    if (nfds == 0 && timeout && g_frames)
        g_frames->fetch_add(1, std::memory_order_relaxed);
    if (!g_select)
        g_select = reinterpret_cast<SelectFn>(dlsym(RTLD_NEXT, "select"));
    return g_select(nfds, readfds, writefds, exceptfds, timeout);
}
