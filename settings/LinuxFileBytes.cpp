// A whole file through POSIX open and read, so that a failure gives its
// errno.
#include "FileBytes.h"

#include "SettingsError.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrin {

// Reads a file in chunks until read returns 0, and hands back its bytes, or a reason taken from
// errno before close can change it.
FileBytes ReadFileBytes(const std::filesystem::path &path) {
    FileBytes out;
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return out;
    // Set early so that the error returns below carry it; only reaching the end of the file turns
    // it into Read.
    out.status = FileBytes::Failed;
    if (S_ISDIR(st.st_mode)) {
        out.reason = SystemReason(EISDIR);
        return out;
    }
    // O_NONBLOCK keeps the open from waiting for a writer on a FIFO.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        out.reason = SystemReason(errno);
        return out;
    }
    // Only a hint: the loop decides the real length.
    if (S_ISREG(st.st_mode) && st.st_size > 0)
        out.bytes.reserve(std::size_t(st.st_size));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            out.bytes.append(buffer, std::size_t(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            out.reason = SystemReason(errno);
            // A failure partway hands back no truncated content.
            out.bytes.clear();
            ::close(fd);
            return out;
        }
        break;
    }
    ::close(fd);
    out.status = FileBytes::Read;
    return out;
}

} // namespace tavrin
