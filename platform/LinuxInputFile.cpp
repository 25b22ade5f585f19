// InputFile over POSIX descriptors.
#include "InputFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrin {

bool InputFile::open(const std::filesystem::path &path) {
    close();
    if (path.empty())
        return false;
    // O_NONBLOCK: a FIFO swapped in for the file does not hold the open; the
    // kind is then checked on what was opened.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    handle_ = fd;
    size_ = st.st_size;
    return true;
}

void InputFile::close() {
    if (handle_ >= 0)
        ::close(int(handle_));
    handle_ = -1;
    size_ = 0;
}

std::int64_t InputFile::read(char *into, std::size_t size) {
    if (handle_ < 0)
        return -1;
    for (;;) {
        const ssize_t n = ::read(int(handle_), into, size);
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

bool InputFile::seek(std::int64_t offset) {
    return handle_ >= 0 && ::lseek(int(handle_), off_t(offset), SEEK_SET) == offset;
}

} // namespace tavrin
