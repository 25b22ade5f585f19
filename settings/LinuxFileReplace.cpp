// The settings folder's file operations for a save over POSIX calls (open
// flags, link, rename, fchown, flock), driven by FileReplace.cpp.
//
// Every file a save makes is in the settings folder, and every call on a file
// there goes through the folder's descriptor by a plain name, never through a
// link (O_NOFOLLOW) and never waiting on a FIFO. The folder's lock is flock
// on the folder itself. A temporary is created 0600 or with its final mode
// and given the old file's owner and mode before a byte is written; a
// replaced file's old contents are kept as a hard link to it, a file written
// in place keeps a copy of its old bytes.
#include "SaveFolder.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tavrin {

namespace save {

std::string ReasonOf(const Failure &failure) {
    return SystemReason(failure.errnoValue);
}

std::string NameText(const std::filesystem::path &name) {
    return name.native();
}

} // namespace save

namespace {

namespace fs = std::filesystem;
using save::Clock;
using save::Entry;
using save::Failure;

[[noreturn]] void fail(const fs::path &path, int error) {
    throw SettingsError(path, SystemReason(error));
}

Failure failure(int error) {
    return Failure{0, error};
}

int errnoOr(bool ok) {
    return ok ? 0 : errno;
}

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    Fd(Fd &&other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Fd &operator=(Fd &&other) noexcept {
        reset();
        fd_ = other.fd_;
        other.fd_ = -1;
        return *this;
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    void reset() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // close() with its result, for a file whose last write must be seen.
    int close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int fd_ = -1;
};

int writeAllAt(int fd, std::string_view bytes) {
    const char *p = bytes.data();
    std::size_t left = bytes.size();
    off_t at = 0;
    while (left > 0) {
        const ssize_t n = ::pwrite(fd, p, left, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : ENOSPC;
        p += n;
        at += n;
        left -= std::size_t(n);
    }
    return 0;
}

// Reads to the end, or until more than `limit` bytes are in.
int readAll(int fd, std::string &out, std::size_t limit = std::string::npos) {
    out.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return 0;
        out.append(buffer, std::size_t(n));
        if (out.size() > limit)
            return 0;
    }
}

// Makes an open file hold exactly `bytes`, synced.
int overwrite(int fd, std::string_view bytes) {
    if (const int e = writeAllAt(fd, bytes))
        return e;
    if (::ftruncate(fd, off_t(bytes.size())) != 0)
        return errno;
    if (::fsync(fd) != 0 && errno != EINVAL)
        return errno;
    return 0;
}

int syncDir(int dir) {
    return ::fsync(dir) != 0 && errno != EINVAL ? errno : 0;
}

int syncFolder(const fs::path &folder) {
    const Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return dir.valid() ? syncDir(dir.get()) : errno;
}

// What is at `name` in the folder, links not followed; false when nothing is.
bool statAt(int dir, const std::string &name, struct stat &st) {
    return ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

int removeAt(int dir, const std::string &name) {
    if (::unlinkat(dir, name.c_str(), 0) == 0 || errno == ENOENT)
        return 0;
    return errno;
}

// Opens a file of the folder that must be a regular file, never through a
// link and never waiting for a FIFO's other end.
Fd openRegularAt(int dir, const std::string &name, int access, int &error) {
    Fd fd(::openat(dir, name.c_str(), access | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    struct stat st {};
    error = !fd.valid() ? errno : ::fstat(fd.get(), &st) != 0 ? errno : 0;
    if (!error && !S_ISREG(st.st_mode))
        error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    if (error)
        fd.reset();
    return fd;
}

// Creates a file of ours in the folder, with O_EXCL, under a fresh name
// that `nameFor` makes from a suffix.
Fd createOurFile(int dir, const std::string &of,
                 std::string (*nameFor)(std::string_view, std::string_view), mode_t mode,
                 std::string &made, int &error) {
    for (int attempt = 0;; ++attempt) {
        made = nameFor(of, save::FreshSuffix());
        Fd fd(::openat(dir, made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                       mode));
        if (fd.valid() || errno != EEXIST || attempt > 100) {
            error = fd.valid() ? 0 : errno;
            if (!fd.valid())
                made.clear();
            return fd;
        }
    }
}

// The names of the folder's entries.
std::vector<std::string> folderNames(int dir) {
    std::vector<std::string> names;
    const int copy = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (copy < 0)
        return names;
    DIR *d = ::fdopendir(copy);
    if (!d) {
        ::close(copy);
        return names;
    }
    while (const dirent *e = ::readdir(d))
        names.emplace_back(e->d_name);
    ::closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

bool isLink(const fs::path &path) {
    std::error_code ec;
    return fs::is_symlink(fs::symlink_status(path, ec));
}

// The file a path names after following its symbolic links; the links stay.
fs::path resolveLinks(const fs::path &path) {
    std::error_code ec;
    fs::path target = fs::absolute(path, ec).lexically_normal();
    for (int hop = 0; hop < 40; ++hop) {
        if (!isLink(target))
            return target;
        const fs::path next = fs::read_symlink(target, ec);
        if (ec)
            return target;
        target = (target.parent_path() / next).lexically_normal();
    }
    return target; // a loop: preparing the file reports it
}

// A file written in place: the file itself, open, or the file a symbolic
// link leads to, to be made by the commit when the link leads nowhere.
class LinuxInPlaceFile : public save::InPlaceFile {
public:
    Fd fd;
    fs::path linkTarget;
    bool makesTarget = false;
    bool madeTarget = false;

    Failure write(std::string_view bytes) override {
        if (makesTarget) {
            fd = Fd(::open(linkTarget.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                           0666));
            madeTarget = fd.valid();
        }
        return failure(fd.valid() ? overwrite(fd.get(), bytes) : errno);
    }
    Failure restore(std::string_view old, bool changed) override {
        if (madeTarget) {
            if (::unlink(linkTarget.c_str()) != 0 && errno != ENOENT)
                return failure(errno);
        } else if (changed && !makesTarget) {
            return failure(overwrite(fd.get(), old));
        }
        return {};
    }
    void syncOutside() override {
        if (makesTarget)
            syncFolder(linkTarget.parent_path());
    }
};

class LinuxSaveFolder : public save::SaveFolder {
public:
    explicit LinuxSaveFolder(fs::path folder)
        : path_(std::move(folder)), fd_(::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
          openError_(fd_.valid() ? 0 : errno) {}

    const fs::path &path() const override { return path_; }
    fs::path at(std::string_view name) const override { return path_ / name; }
    Failure openError() const override { return failure(openError_); }

    // A file system without flock counts as locked.
    bool take(bool exclusive, Clock::time_point deadline) const override {
        const int how = exclusive ? LOCK_EX : LOCK_SH;
        for (;;) {
            if (::flock(fd_.get(), how | LOCK_NB) == 0)
                return true;
            if (errno == EINTR)
                continue;
            if (errno != EWOULDBLOCK)
                return true;
            if (Clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    void unlock() const override { ::flock(fd_.get(), LOCK_UN); }
    int releaseLock() override { return fd_.release(); }

    save::Kind kindOf(const std::string &name) const override {
        struct stat st {};
        if (!statAt(dir(), name, st))
            return save::Kind::None;
        if (S_ISLNK(st.st_mode))
            return save::Kind::Link;
        if (S_ISREG(st.st_mode))
            return save::Kind::Regular;
        return S_ISDIR(st.st_mode) ? save::Kind::Folder : save::Kind::Other;
    }
    std::vector<std::string> names() const override { return folderNames(dir()); }
    Failure remove(const std::string &name) const override {
        return failure(removeAt(dir(), name));
    }
    void sync() const override { syncDir(dir()); }

    save::JournalRead readJournal() const override {
        save::JournalRead j;
        const std::string name(kJournalName);
        Fd fd(::openat(dir(), name.c_str(),
                       O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
        if (!fd.valid() && errno == ENOENT)
            return j;
        j.present = true;
        struct stat st {};
        if (!fd.valid())
            j.problem = errno == ELOOP ? "it is a symbolic link" : SystemReason(errno);
        else if (::fstat(fd.get(), &st) != 0)
            j.problem = SystemReason(errno);
        else if (!S_ISREG(st.st_mode))
            j.problem = "it is not a regular file";
        else if (st.st_uid != ::geteuid())
            j.problem = "it belongs to another user";
        else if (st.st_nlink != 1)
            j.problem = "it has other hard links";
        else if (const int err = readAll(fd.get(), j.text, kMaxJournalBytes))
            j.problem = SystemReason(err);
        return j;
    }
    // Renaming over a link replaces the link, not its file.
    bool putsBackOverLinks() const override { return true; }
    // The kept copy is the old file itself: renaming it back restores its
    // bytes, owner and mode.
    Failure putBack(const std::string &kept, const std::string &name) const override {
        return failure(errnoOr(::renameat(dir(), kept.c_str(), dir(), name.c_str()) == 0));
    }
    Failure readRegular(const std::string &name, std::string &out) const override {
        int err = 0;
        const Fd in = openRegularAt(dir(), name, O_RDONLY, err);
        return failure(err ? err : readAll(in.get(), out));
    }
    Failure overwriteRegular(const std::string &name, std::string_view bytes) const override {
        int err = 0;
        const Fd out = openRegularAt(dir(), name, O_WRONLY, err);
        return failure(err ? err : overwrite(out.get(), bytes));
    }

    bool keepsByLink() const override { return true; }

    void prepare(Entry &e, const ReplaceFault &fault) override {
        struct stat old {};
        const bool exists = statAt(dir(), e.name, old);
        if (exists && S_ISLNK(old.st_mode)) {
            prepareLink(e);
            return;
        }
        if (exists && S_ISDIR(old.st_mode))
            fail(e.path, EISDIR);
        e.kind = exists ? JournalEntry::Replaced : JournalEntry::Created;
        // Another hard link would keep the old bytes if the file were replaced.
        if (exists && old.st_nlink > 1)
            e.kind = JournalEntry::InPlace;
        else
            stageTemporary(e, exists ? &old : nullptr, fault);
        if (e.kind == JournalEntry::InPlace)
            openInPlace(e);
    }

    void keepByLink(Entry &e) override {
        int err = EEXIST;
        for (int attempt = 0; err == EEXIST && attempt < 100; ++attempt) {
            e.kept = KeptName(e.name, save::FreshSuffix());
            err = errnoOr(::linkat(dir(), e.name.c_str(), dir(), e.kept.c_str(), 0) == 0);
        }
        if (!err)
            return;
        // A file system without hard links (or one that refuses this one):
        // the file is written in place and its bytes kept as a copy.
        e.kept.clear();
        removeAt(dir(), e.temp);
        e.temp.clear();
        e.kind = JournalEntry::InPlace;
        openInPlace(e);
    }

    save::Written writeOurFile(const std::string &of,
                               std::string (*nameFor)(std::string_view, std::string_view),
                               std::string_view bytes, std::string &made) const override {
        int err = 0;
        Fd fd = createOurFile(dir(), of, nameFor, 0600, made, err);
        if (err == EACCES || err == EPERM || err == EROFS)
            return {failure(err), true};
        if (!err)
            err = writeAllAt(fd.get(), bytes);
        if (!err && ::fsync(fd.get()) != 0 && errno != EINVAL)
            err = errno;
        if (!err)
            err = fd.close();
        return {failure(err), false};
    }
    Failure placeJournal(const std::string &temp) const override {
        return failure(errnoOr(
            ::renameat(dir(), temp.c_str(), dir(), std::string(kJournalName).c_str()) == 0));
    }
    Failure commitTemporary(const Entry &e) const override {
        return failure(errnoOr(::renameat(dir(), e.temp.c_str(), dir(), e.name.c_str()) == 0));
    }

private:
    int dir() const { return fd_.get(); }

    static LinuxInPlaceFile &fileOf(Entry &e) {
        if (!e.file)
            e.file = std::make_unique<LinuxInPlaceFile>();
        return static_cast<LinuxInPlaceFile &>(*e.file);
    }

    // A link stays a link: its file is written in place, and its old bytes
    // are kept in the settings folder like any other file's.
    void prepareLink(Entry &e) {
        e.kind = JournalEntry::InPlace;
        LinuxInPlaceFile &file = fileOf(e);
        file.linkTarget = resolveLinks(e.path);
        if (isLink(file.linkTarget))
            fail(e.path, ELOOP);
        Fd fd(::open(file.linkTarget.c_str(),
                     O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
        if (!fd.valid() && errno == ENOENT) {
            file.makesTarget = true;
            return;
        }
        if (!fd.valid())
            fail(e.path, errno);
        file.fd = std::move(fd);
        readInPlace(e);
    }

    // The temporary with the new bytes; the entry turns InPlace when the
    // folder refuses a new file or the old owner cannot be kept.
    void stageTemporary(Entry &e, const struct stat *old, const ReplaceFault &fault) {
        int err = save::Injected(fault, ReplaceStep::CreateTemporary, e.path).errnoValue;
        Fd fd;
        if (!err)
            fd = createOurFile(dir(), e.name, TemporaryName, old ? 0600 : 0666, e.temp, err);
        if (err) {
            if (old && (err == EACCES || err == EPERM)) {
                e.kind = JournalEntry::InPlace;
                return;
            }
            fail(e.path, err);
        }
        if (old) {
            // Root saving another user's file gives it back to that user;
            // anyone else who cannot writes the file in place, so it stays theirs.
            err = save::Injected(fault, ReplaceStep::KeepOwner, e.path).errnoValue;
            if (!err)
                err = errnoOr(::fchown(fd.get(), old->st_uid, old->st_gid) == 0);
            if (err == EPERM) {
                removeAt(dir(), e.temp);
                e.temp.clear();
                e.kind = JournalEntry::InPlace;
                return;
            }
            if (err || ::fchmod(fd.get(), old->st_mode & 07777) != 0)
                fail(e.path, err ? err : errno);
        }
        err = save::Injected(fault, ReplaceStep::WriteTemporary, e.path).errnoValue;
        if (!err)
            err = writeAllAt(fd.get(), e.bytes);
        if (!err && ::fsync(fd.get()) != 0 && errno != EINVAL)
            err = errno;
        if (!err)
            err = fd.close();
        if (err)
            fail(e.path, err);
    }

    void openInPlace(Entry &e) {
        LinuxInPlaceFile &file = fileOf(e);
        file.fd = Fd(::openat(dir(), e.name.c_str(),
                              O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
        if (!file.fd.valid())
            fail(e.path, errno);
        readInPlace(e);
    }

    static void readInPlace(Entry &e) {
        const int fd = static_cast<LinuxInPlaceFile &>(*e.file).fd.get();
        struct stat st {};
        if (::fstat(fd, &st) != 0)
            fail(e.path, errno);
        if (!S_ISREG(st.st_mode))
            throw SettingsError(e.path, "not a regular file");
        if (const int err = readAll(fd, e.old))
            fail(e.path, err);
    }

    fs::path path_;
    Fd fd_;
    int openError_;
};

} // namespace

std::unique_ptr<save::SaveFolder> save::OpenSaveFolder(std::filesystem::path folder) {
    return std::make_unique<LinuxSaveFolder>(std::move(folder));
}

SettingsReadLock::~SettingsReadLock() {
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace tavrin
