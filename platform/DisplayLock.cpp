// The per-display lock over flock(2).
#include "DisplayLock.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrin {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Without a screen number: ":0.1" is display ":0". Only a ":digits.digits"
// end is one.
std::string withoutScreen(std::string name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot + 1 == name.size())
        return name;
    for (std::size_t i = dot + 1; i < name.size(); ++i)
        if (!isDigit(name[i]))
            return name;
    std::size_t colon = dot;
    while (colon > 0 && isDigit(name[colon - 1]))
        --colon;
    if (colon == dot || colon == 0 || name[colon - 1] != ':')
        return name;
    name.erase(dot);
    return name;
}

bool safeInName(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || isDigit(c) || c == '.' || c == '_' ||
           c == '-';
}

// The folder for temporary files: $TMPDIR, else /tmp.
std::filesystem::path tempFolder() {
    const char *tmp = std::getenv("TMPDIR");
    if (!tmp || !*tmp)
        return "/tmp";
    std::string folder = tmp;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

} // namespace

DisplayLock::DisplayLock(std::filesystem::path path) : path_(std::move(path)) {}

DisplayLock::~DisplayLock() {
    if (fd_ >= 0)
        ::close(fd_); // releases the lock
}

bool DisplayLock::tryAcquire() {
    if (held_ || path_.empty())
        return true;
    if (fd_ < 0) {
        fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ < 0)
            return true;
    }
    held_ = ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
    return held_;
}

std::filesystem::path DisplayLock::pathFor(const std::filesystem::path &folder,
                                           std::string_view purpose, std::string_view display) {
    // The screen number after the display number does not change the display.
    std::string name = withoutScreen(std::string(display));
    if (name.empty())
        name = "none";
    for (char &c : name)
        if (!safeInName(c))
            c = '_';
    return folder / ("tavrin-" + std::string(purpose) + "-display" + name + ".lock");
}

std::filesystem::path DisplayLock::runtimeFolder() {
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code error;
    if (runtime && *runtime && std::filesystem::is_directory(runtime, error))
        return runtime;
    // The temporary folder is shared between users: one folder per user, and
    // only one that nobody else could have made or can enter.
    std::filesystem::path own = tempFolder() / ("tavrin-" + std::to_string(::getuid()));
    std::string why;
    if (PrivateFolder(own, &why))
        return own;
    static bool told = false;
    if (!told)
        std::fprintf(stderr, "tavrin: %s: %s; the music plays without its lock\n", own.c_str(),
                     why.c_str());
    told = true;
    return {};
}

std::filesystem::path DisplayLock::musicPath() {
    const std::filesystem::path folder = runtimeFolder();
    if (folder.empty())
        return {};
    const char *display = std::getenv("DISPLAY");
    return pathFor(folder, "music", display ? display : "");
}

bool DisplayLock::PrivateFolder(const std::filesystem::path &path, std::string *why) {
    const auto refuse = [why](std::string reason) {
        if (why)
            *why = std::move(reason);
        return false;
    };
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return refuse(std::strerror(errno));
    // Checked on the folder opened, so that one swapped in after a look at
    // the path is not taken.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return refuse(errno == ELOOP || errno == ENOTDIR
                          ? "not a folder (a symbolic link or a file)"
                          : std::strerror(errno));
    struct stat st {};
    const bool read = ::fstat(fd, &st) == 0;
    ::close(fd);
    if (!read || !S_ISDIR(st.st_mode))
        return refuse("not a folder");
    if (st.st_uid != ::getuid())
        return refuse("owned by another user");
    if ((st.st_mode & 07777) != 0700) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", unsigned(st.st_mode & 07777));
        return refuse(std::string("open to other users (mode ") + mode + ")");
    }
    return true;
}

} // namespace tavrin
