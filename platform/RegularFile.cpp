// ReadRegularFile on POSIX: O_NONBLOCK keeps open() from waiting for a
// FIFO's writer, O_NOFOLLOW refuses a link, and the type is checked on the
// opened descriptor, so a file swapped in after a check is not read.
#include "RegularFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrin {

std::string SystemErrorText(int error) {
    return strerror(error);
}

RegularFileRead ReadRegularFile(const std::filesystem::path &path) {
    RegularFileRead result;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT) {
            result.status = RegularFileRead::Missing;
        } else {
            result.status = error == ELOOP ? RegularFileRead::NotRegular : RegularFileRead::Failed;
            result.reason = SystemErrorText(error);
        }
        return result;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        result.status = RegularFileRead::NotRegular;
        result.reason = S_ISDIR(st.st_mode) ? SystemErrorText(EISDIR) : "not a regular file";
        ::close(fd);
        return result;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            result.status = RegularFileRead::Failed;
            result.reason = SystemErrorText(errno);
            break;
        }
        if (n == 0) {
            result.status = RegularFileRead::Read;
            break;
        }
        result.bytes.append(buffer, std::size_t(n));
    }
    ::close(fd);
    return result;
}

} // namespace tavrin
