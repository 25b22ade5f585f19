// The journalled replace of the settings files, over POSIX file calls (open
// flags, link, rename, fchown, flock).
//
// Every file a save makes is in the settings folder, and every call on a file
// there goes through the folder's descriptor by a plain name. A save runs in
// four steps under an exclusive advisory lock on the folder:
//  1. prepare: each file gets a temporary (created 0600 or with its final
//     mode, given the old file's owner and mode before a byte is written,
//     synced), or, when it must stay the same file, is opened for writing
//     and its old bytes read;
//  2. journal: the old contents are kept (a hard link to a replaced file, a
//     copy of a file written in place), and the record of the commit
//     (SaveJournal.h) is renamed into the folder as ".tavrin-save.journal";
//  3. commit: the temporaries are renamed over their files, the in-place
//     files written;
//  4. the journal is removed (the commit point), then the kept contents.
// A failure in step 3 puts back what step 3 changed. After a kill the next
// recovery reads the journal without following a link or waiting on a FIFO,
// checks that every file it names can be put back, and only then undoes the
// commit; a journal it cannot act on stays, with every kept copy.
#include "FileReplace.h"

#include "SaveJournal.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <random>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tavrin {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

[[noreturn]] void fail(const fs::path &path, int error) {
    throw SettingsError(path, SystemReason(error));
}

// The folder of a file named by a save, absolute and without "." or ".."
// parts, as every save and recovery names it.
fs::path folderOf(const fs::path &file) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(file, ec);
    return (ec ? file : absolute).lexically_normal().parent_path();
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

bool existsAt(int dir, const std::string &name) {
    struct stat st {};
    return statAt(dir, name, st);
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

// A random number in base 36.
std::string freshSuffix() {
    thread_local std::mt19937_64 random{[] {
        std::random_device device;
        return (std::uint64_t(device()) << 32) ^ device();
    }()};
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, random(), 36).ptr;
    return {digits, end};
}

// Creates a file of ours in the folder, with O_EXCL, under a fresh name
// that `nameFor` makes from a suffix.
Fd createOurFile(int dir, const std::string &of,
                 std::string (*nameFor)(std::string_view, std::string_view), mode_t mode,
                 std::string &made, int &error) {
    for (int attempt = 0;; ++attempt) {
        made = nameFor(of, freshSuffix());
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

// The advisory lock on a settings folder: flock on the folder itself, which
// needs no file to be made there. A save and a recovery hold it exclusive,
// a reader shared.
class FolderLock {
public:
    explicit FolderLock(fs::path folder)
        : path_(std::move(folder)), fd_(::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
          openError_(fd_.valid() ? 0 : errno) {}
    const fs::path &path() const { return path_; }
    int dir() const { return fd_.get(); }
    int openError() const { return openError_; }
    // Takes the lock as `how` (LOCK_EX or LOCK_SH), trying until `deadline`;
    // false while another process still holds it. A file system without
    // flock counts as locked.
    bool take(int how, Clock::time_point deadline) const {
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
    void unlock() const { ::flock(fd_.get(), LOCK_UN); }
    int release() { return fd_.release(); }

private:
    fs::path path_;
    Fd fd_;
    int openError_;
};

// The files a journal in `folder` may name: the settings files named like
// `files` (each one's .ini, .T, .F and .S) and the files themselves.
JournalScope scopeOf(const fs::path &folder, const std::vector<fs::path> &files) {
    JournalScope scope;
    scope.folder = folder.native();
    const auto add = [&](const fs::path &name) {
        const std::string &n = name.native();
        if (std::find(scope.names.begin(), scope.names.end(), n) == scope.names.end())
            scope.names.push_back(n);
    };
    for (const fs::path &file : files) {
        const fs::path name = file.filename();
        add(name);
        for (const char *ext : {".ini", ".T", ".F", ".S"})
            add(ChangeFileExt(name, ext));
    }
    return scope;
}

fs::path folderOf(const SettingsPaths &paths) {
    return folderOf(paths.settingsFile);
}

JournalScope scopeOf(const SettingsPaths &paths) {
    return scopeOf(folderOf(paths),
                   {paths.settingsFile, paths.textList, paths.fileList, paths.soundList});
}

// The end of the line told when a journal is not acted on.
std::string leftAsTheyAre(int dir, const JournalScope &scope) {
    std::string kept;
    for (const std::string &name : folderNames(dir))
        if (IsKeptCopy(name, scope))
            kept += (kept.empty() ? "" : ", ") + name;
    const std::string files =
        kept.empty() ? "no old contents are kept"
                     : "their old contents are kept in " + kept + " (copy what you need from them)";
    return "the settings files are left as they are and " + files +
           "; remove the journal to save again";
}

// The journal in the folder, when one is there.
struct JournalRead {
    bool present = false;
    std::string text;
    std::string problem; // why it is not read as a journal
};

JournalRead readJournal(int dir) {
    JournalRead j;
    const std::string name(kJournalName);
    Fd fd(::openat(dir, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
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

// Why one recorded file cannot be put back; empty when it can.
std::string undoProblem(int dir, const JournalEntry &e) {
    struct stat st {};
    const auto kind = [&](const std::string &file) -> std::string {
        if (!statAt(dir, file, st))
            return {};
        if (S_ISLNK(st.st_mode))
            return file + " is a symbolic link";
        if (!S_ISREG(st.st_mode))
            return file + " is not a regular file";
        return {};
    };
    switch (e.kind) {
    case JournalEntry::Replaced:
        if (std::string p = kind(e.kept); !p.empty())
            return p;
        return statAt(dir, e.name, st) && S_ISDIR(st.st_mode) ? e.name + " is a folder"
                                                              : std::string();
    case JournalEntry::Created:
        return existsAt(dir, e.temp) ? std::string() : kind(e.name);
    case JournalEntry::InPlace:
        if (!existsAt(dir, e.kept))
            return {}; // put back by an earlier recovery
        if (std::string p = kind(e.kept); !p.empty())
            return p;
        if (!statAt(dir, e.name, st))
            return e.name + " is missing";
        return kind(e.name);
    }
    return {};
}

// Puts one recorded file back as it was before the save; 0 or the errno of
// the step that failed. Safe to repeat.
int undoRecorded(int dir, const JournalEntry &e) {
    switch (e.kind) {
    case JournalEntry::Replaced:
        // The kept copy is the old file itself: renaming it back restores its
        // bytes, owner and mode (a no-op when the temporary never replaced it).
        if (existsAt(dir, e.kept) && ::renameat(dir, e.kept.c_str(), dir, e.name.c_str()) != 0)
            return errno;
        if (const int err = removeAt(dir, e.kept))
            return err;
        return removeAt(dir, e.temp);
    case JournalEntry::Created:
        return existsAt(dir, e.temp) ? removeAt(dir, e.temp) : removeAt(dir, e.name);
    case JournalEntry::InPlace: {
        if (!existsAt(dir, e.kept))
            return 0;
        int err = 0;
        const Fd in = openRegularAt(dir, e.kept, O_RDONLY, err);
        std::string old;
        if (!err)
            err = readAll(in.get(), old);
        const Fd out = err ? Fd() : openRegularAt(dir, e.name, O_WRONLY, err);
        if (!err)
            err = overwrite(out.get(), old);
        return err ? err : removeAt(dir, e.kept);
    }
    }
    return 0;
}

// Undoes the journal's commit, if any, and removes what interrupted saves
// of the scope's files left; the caller holds the folder's lock. Throws
// SettingsError, with nothing removed, when the journal cannot be acted on.
void recoverLocked(const FolderLock &lock, const JournalScope &scope) {
    const int dir = lock.dir();
    const fs::path journal = lock.path() / kJournalName;
    const JournalRead read = readJournal(dir);
    if (read.present) {
        std::string problem = read.problem;
        ParsedJournal parsed;
        if (problem.empty()) {
            parsed = ParseJournal(read.text, scope);
            problem = parsed.problem;
        }
        if (!problem.empty())
            throw SettingsError(journal, "the journal of an interrupted save is not acted on: " +
                                             problem + "; " + leftAsTheyAre(dir, scope));
        for (const JournalEntry &e : parsed.entries) {
            if (const std::string p = undoProblem(dir, e); !p.empty())
                throw SettingsError(journal, "the interrupted save cannot be undone: " + p + "; " +
                                                 leftAsTheyAre(dir, scope));
        }
        for (auto it = parsed.entries.rbegin(); it != parsed.entries.rend(); ++it) {
            if (const int err = undoRecorded(dir, *it))
                throw SettingsError(lock.path() / it->name, SystemReason(err) +
                                                                " (putting back the file an "
                                                                "interrupted save had replaced)");
        }
        syncDir(dir);
        if (const int err = removeAt(dir, std::string(kJournalName)))
            fail(journal, err);
    }
    for (const std::string &name : folderNames(dir))
        if (IsSaveLeftover(name, scope))
            removeAt(dir, name);
    syncDir(dir);
}

// One file of a save.
struct Entry {
    JournalEntry::Kind kind = JournalEntry::Created;
    fs::path path;    // as the caller named it, for messages
    std::string name; // in the folder
    std::string temp;
    std::string kept;
    // A symbolic link's file, written in place through the link; and whether
    // the link led nowhere, so that the save makes that file.
    fs::path linkTarget;
    bool makesTarget = false;
    bool madeTarget = false;

    std::string bytes;
    std::string old; // InPlace: the old bytes
    Fd file;         // InPlace: the file, open for writing
    bool changed = false;
};

class Commit {
public:
    Commit(const FolderLock &folder, const ReplaceFault &fault)
        : dir_(folder.dir()), folder_(folder.path()), fault_(fault) {}
    ~Commit() {
        if (!finished_)
            discard();
    }
    Commit(const Commit &) = delete;
    Commit &operator=(const Commit &) = delete;

    void prepare(const PendingFile &f) {
        // Listed first, so that a failure below removes what it made.
        Entry &e = *entries_.emplace_back(std::make_unique<Entry>());
        e.path = f.path;
        e.bytes = f.bytes;
        e.name = f.path.filename().native();
        struct stat old {};
        const bool exists = statAt(dir_, e.name, old);
        if (exists && S_ISLNK(old.st_mode)) {
            prepareLink(e);
            return;
        }
        if (exists && S_ISDIR(old.st_mode))
            fail(f.path, EISDIR);
        e.kind = exists ? JournalEntry::Replaced : JournalEntry::Created;
        // Another hard link would keep the old bytes if the file were replaced.
        if (exists && old.st_nlink > 1)
            e.kind = JournalEntry::InPlace;
        else
            stageTemporary(e, exists ? &old : nullptr);
        if (e.kind == JournalEntry::InPlace)
            openInPlace(e);
    }

    void run() {
        keepOldContents();
        writeJournal();
        for (const auto &e : entries_) {
            int err = 0;
            if (e->kind == JournalEntry::InPlace) {
                err = step(ReplaceStep::WriteInPlace, e->path);
                if (!err) {
                    e->changed = true; // even a failed write may have changed it
                    if (e->makesTarget) {
                        e->file =
                            Fd(::open(e->linkTarget.c_str(),
                                      O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
                        e->madeTarget = e->file.valid();
                    }
                    err = e->file.valid() ? overwrite(e->file.get(), e->bytes) : errno;
                }
            } else {
                err = step(ReplaceStep::Rename, e->path);
                if (!err)
                    err = errnoOr(::renameat(dir_, e->temp.c_str(), dir_, e->name.c_str()) == 0);
                e->changed = err == 0;
            }
            if (err)
                rollBack(*e, err);
        }
        syncDir(dir_);
        for (const auto &e : entries_)
            if (e->makesTarget)
                syncFolder(e->linkTarget.parent_path());
        // The commit point: from here on the new files stay.
        finished_ = true;
        if (journalled_)
            removeAt(dir_, std::string(kJournalName));
        syncDir(dir_);
        for (const auto &e : entries_)
            if (!e->kept.empty())
                removeAt(dir_, e->kept);
    }

private:
    int step(ReplaceStep s, const fs::path &path) const { return fault_ ? fault_(s, path) : 0; }

    // A link stays a link: its file is written in place, and its old bytes
    // are kept in the settings folder like any other file's.
    void prepareLink(Entry &e) {
        e.kind = JournalEntry::InPlace;
        e.linkTarget = resolveLinks(e.path);
        if (isLink(e.linkTarget))
            fail(e.path, ELOOP);
        Fd fd(
            ::open(e.linkTarget.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
        if (!fd.valid() && errno == ENOENT) {
            e.makesTarget = true;
            return;
        }
        if (!fd.valid())
            fail(e.path, errno);
        e.file = std::move(fd);
        readInPlace(e);
    }

    // The temporary with the new bytes; the entry turns InPlace when the
    // folder refuses a new file or the old owner cannot be kept.
    void stageTemporary(Entry &e, const struct stat *old) {
        int err = step(ReplaceStep::CreateTemporary, e.path);
        Fd fd;
        if (!err)
            fd = createOurFile(dir_, e.name, TemporaryName, old ? 0600 : 0666, e.temp, err);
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
            err = step(ReplaceStep::KeepOwner, e.path);
            if (!err)
                err = errnoOr(::fchown(fd.get(), old->st_uid, old->st_gid) == 0);
            if (err == EPERM) {
                removeAt(dir_, e.temp);
                e.temp.clear();
                e.kind = JournalEntry::InPlace;
                return;
            }
            if (err || ::fchmod(fd.get(), old->st_mode & 07777) != 0)
                fail(e.path, err ? err : errno);
        }
        err = step(ReplaceStep::WriteTemporary, e.path);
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
        e.file = Fd(::openat(dir_, e.name.c_str(),
                             O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
        if (!e.file.valid())
            fail(e.path, errno);
        readInPlace(e);
    }

    void readInPlace(Entry &e) {
        struct stat st {};
        if (::fstat(e.file.get(), &st) != 0)
            fail(e.path, errno);
        if (!S_ISREG(st.st_mode))
            throw SettingsError(e.path, "not a regular file");
        if (const int err = readAll(e.file.get(), e.old))
            fail(e.path, err);
    }

    void keepOldContents() {
        for (const auto &e : entries_) {
            if (e->kind == JournalEntry::Replaced) {
                int err = EEXIST;
                for (int attempt = 0; err == EEXIST && attempt < 100; ++attempt) {
                    e->kept = KeptName(e->name, freshSuffix());
                    err = errnoOr(::linkat(dir_, e->name.c_str(), dir_, e->kept.c_str(), 0) == 0);
                }
                if (!err)
                    continue;
                // A file system without hard links (or one that refuses this
                // one): the file is written in place and its bytes kept as a copy.
                e->kept.clear();
                removeAt(dir_, e->temp);
                e->temp.clear();
                e->kind = JournalEntry::InPlace;
                openInPlace(*e);
            }
            if (e->kind == JournalEntry::InPlace) {
                // A folder that refuses new files keeps the old bytes only here,
                // in memory.
                int err = 0;
                Fd fd = createOurFile(dir_, e->name, KeptName, 0600, e->kept, err);
                if (err == EACCES || err == EPERM || err == EROFS)
                    continue;
                if (!err)
                    err = writeAllAt(fd.get(), e->old);
                if (!err && ::fsync(fd.get()) != 0 && errno != EINVAL)
                    err = errno;
                if (!err)
                    err = fd.close();
                if (err)
                    fail(e->path, err);
            }
        }
    }

    void writeJournal() {
        // Without every old content kept, an interrupted save cannot be
        // undone; a failure is still undone here.
        for (const auto &e : entries_)
            if (e->kind != JournalEntry::Created && e->kept.empty())
                return;
        std::vector<JournalEntry> record;
        for (const auto &e : entries_)
            record.push_back({e->kind, e->name, e->temp, e->kept});
        const std::string text = JournalText(record);
        const fs::path name = folder_ / kJournalName;
        int err = 0;
        Fd fd = createOurFile(dir_, "journal", TemporaryName, 0600, journalTemp_, err);
        if (err == EACCES || err == EPERM || err == EROFS)
            return;
        if (!err)
            err = writeAllAt(fd.get(), text);
        if (!err && ::fsync(fd.get()) != 0 && errno != EINVAL)
            err = errno;
        if (!err)
            err = fd.close();
        if (!err)
            err = errnoOr(::renameat(dir_, journalTemp_.c_str(), dir_,
                                     std::string(kJournalName).c_str()) == 0);
        if (err)
            fail(name, err);
        journalTemp_.clear();
        journalled_ = true;
        syncDir(dir_);
    }

    // Puts one file back after a failed step; 0 or the errno of the step
    // that failed.
    int undo(Entry &e) const {
        switch (e.kind) {
        case JournalEntry::Replaced:
            if (existsAt(dir_, e.kept) &&
                ::renameat(dir_, e.kept.c_str(), dir_, e.name.c_str()) != 0)
                return errno;
            if (const int err = removeAt(dir_, e.kept))
                return err;
            return removeAt(dir_, e.temp);
        case JournalEntry::Created:
            return e.changed ? removeAt(dir_, e.name) : removeAt(dir_, e.temp);
        case JournalEntry::InPlace:
            if (e.madeTarget) {
                if (::unlink(e.linkTarget.c_str()) != 0 && errno != ENOENT)
                    return errno;
            } else if (e.changed && !e.makesTarget) {
                if (const int err = overwrite(e.file.get(), e.old))
                    return err;
            }
            return e.kept.empty() ? 0 : removeAt(dir_, e.kept);
        }
        return 0;
    }

    [[noreturn]] void rollBack(const Entry &failed, int error) {
        std::string message = SystemReason(error);
        bool restored = true;
        for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
            if (const int err = undo(**it)) {
                restored = false;
                message += "; " + (*it)->path.native() + " could not be put back (" +
                           SystemReason(err) + ")";
            }
        }
        // When a file could not be put back the journal stays, and the next
        // start tries again.
        finished_ = true;
        if (restored && journalled_)
            removeAt(dir_, std::string(kJournalName));
        throw SettingsError(failed.path, message);
    }

    // Before the commit: nothing but our own files changed.
    void discard() {
        for (const auto &e : entries_) {
            if (!e->temp.empty())
                removeAt(dir_, e->temp);
            if (!e->kept.empty())
                removeAt(dir_, e->kept);
        }
        if (!journalTemp_.empty())
            removeAt(dir_, journalTemp_);
        if (journalled_)
            removeAt(dir_, std::string(kJournalName));
    }

    int dir_;
    fs::path folder_;
    const ReplaceFault &fault_;
    std::vector<std::unique_ptr<Entry>> entries_;
    std::string journalTemp_;
    bool journalled_ = false;
    bool finished_ = false;
};

SettingsError stillRunning(const fs::path &folder, std::chrono::milliseconds bound) {
    char seconds[32];
    const auto end =
        std::to_chars(seconds, seconds + sizeof seconds, double(bound.count()) / 1000.0).ptr;
    return SettingsError(folder, "a save of the settings was still running after " +
                                     std::string(seconds, end) + " s; they are read as they are");
}

} // namespace

void ReplaceFiles(const std::vector<PendingFile> &files, const ReplaceFault &fault) {
    if (files.empty())
        return;
    const fs::path folder = folderOf(files.front().path);
    std::vector<fs::path> names;
    for (const PendingFile &f : files) {
        if (folderOf(f.path) != folder)
            throw SettingsError(f.path, "is not in the folder of the other files of the save; "
                                        "nothing was saved");
        names.push_back(f.path);
    }
    const FolderLock lock(folder);
    if (lock.openError())
        fail(files.front().path, lock.openError());
    if (!lock.take(LOCK_EX, Clock::now() + kSaveWaitBound))
        throw SettingsError(folder, "another save of these settings is running; nothing was saved");
    recoverLocked(lock, scopeOf(folder, names));
    Commit commit(lock, fault);
    for (const PendingFile &f : files)
        commit.prepare(f);
    commit.run();
}

void RecoverInterruptedSave(const SettingsPaths &paths) {
    const FolderLock lock(folderOf(paths));
    if (!lock.openError() && lock.take(LOCK_EX, Clock::now()))
        recoverLocked(lock, scopeOf(paths));
}

SettingsReadLock::SettingsReadLock(const SettingsPaths &paths, std::chrono::milliseconds bound) {
    FolderLock lock(folderOf(paths));
    if (lock.openError())
        return; // no folder: no save to wait for
    const Clock::time_point deadline = Clock::now() + bound;
    bool recovered = false;
    for (;;) {
        if (!lock.take(LOCK_SH, deadline)) {
            notes_.push_back(stillRunning(lock.path(), bound));
            return;
        }
        if (recovered || !existsAt(lock.dir(), std::string(kJournalName))) {
            fd_ = lock.release();
            return;
        }
        // A save that a kill interrupted, or one just ending.
        lock.unlock();
        if (!lock.take(LOCK_EX, deadline)) {
            notes_.push_back(stillRunning(lock.path(), bound));
            return;
        }
        try {
            recoverLocked(lock, scopeOf(paths));
        } catch (const SettingsError &e) {
            notes_.push_back(e);
        }
        recovered = true;
        lock.unlock();
    }
}

SettingsReadLock::~SettingsReadLock() {
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace tavrin
