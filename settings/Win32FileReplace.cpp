// The journalled replace of the settings files over the Windows file API
// (CreateFileW, ReplaceFileW, MoveFileExW, LockFileEx, FlushFileBuffers).
//
// Every file a save makes is in the settings folder and named there by a
// plain name. A save runs in four steps while it holds the folder's lock, an
// exclusive LockFileEx on ".tavrin-save.lock" in the folder (readers hold it
// shared; the system releases it when its holder ends in any way):
//  1. prepare: each file gets a temporary with its new bytes, flushed, or,
//     when it must stay the same file (it has other hard links, it is a
//     symbolic link, or the folder takes no new file), is opened for writing
//     and its old bytes read;
//  2. journal: the old contents of every existing file are copied to kept
//     copies, flushed, and the record of the commit (SaveJournal.h) is moved
//     into the folder as ".tavrin-save.journal" with MOVEFILE_WRITE_THROUGH;
//  3. commit: ReplaceFileW puts each temporary in place of its file, which
//     keeps the old file's security, attributes and creation time (a new file
//     is moved into place), and the in-place files are written;
//  4. the journal is removed (the commit point), then the kept copies.
// A failure in step 3 puts back what step 3 changed. After a kill the next
// recovery reads the journal without following a link, checks that every
// file it names can be put back, and only then undoes the commit; a journal
// it cannot act on stays, with every kept copy. Where the Linux save keeps a
// hard link to a replaced file, this one keeps a copy of its bytes, and puts
// it back with ReplaceFileW, so the file keeps its security there too.
#include "FileReplace.h"

#include "SaveJournal.h"
#include "Win32Error.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <windows.h>

namespace tavrin {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kLockName = ".tavrin-save.lock";

// Why a step failed: a Windows error code, or an errno value (a test's
// fault, a file kind told in POSIX terms).
struct Failure {
    DWORD code = 0;
    int errnoValue = 0;

    explicit operator bool() const { return code != 0 || errnoValue != 0; }
    std::string text() const {
        return errnoValue ? SystemReason(errnoValue) : WindowsErrorText(code);
    }
    // The folder or the file does not let this user make or change it.
    bool refused() const {
        return code == ERROR_ACCESS_DENIED || code == ERROR_WRITE_PROTECT || errnoValue == EACCES ||
               errnoValue == EPERM || errnoValue == EROFS;
    }
};

Failure lastError() {
    const DWORD code = GetLastError();
    return Failure{code ? code : DWORD(ERROR_GEN_FAILURE), 0};
}

Failure failureOr(bool ok) {
    return ok ? Failure{} : lastError();
}

[[noreturn]] void fail(const fs::path &path, const Failure &failure) {
    throw SettingsError(path, failure.text());
}

std::string utf8(const fs::path &path) {
    const std::u8string s = path.u8string();
    return {s.begin(), s.end()};
}

fs::path fromUtf8(std::string_view name) {
    return fs::path(std::u8string(name.begin(), name.end()));
}

// The folder of a file named by a save, absolute and without "." or ".."
// parts, as every save and recovery names it.
fs::path folderOf(const fs::path &file) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(file, ec);
    return (ec ? file : absolute).lexically_normal().parent_path();
}

class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle() { reset(); }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    Handle(Handle &&other) noexcept : h_(other.h_) { other.h_ = INVALID_HANDLE_VALUE; }
    Handle &operator=(Handle &&other) noexcept {
        reset();
        h_ = other.h_;
        other.h_ = INVALID_HANDLE_VALUE;
        return *this;
    }
    HANDLE get() const { return h_; }
    bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
    void reset() {
        if (valid())
            CloseHandle(h_);
        h_ = INVALID_HANDLE_VALUE;
    }
    HANDLE release() {
        const HANDLE h = h_;
        h_ = INVALID_HANDLE_VALUE;
        return h;
    }

private:
    HANDLE h_ = INVALID_HANDLE_VALUE;
};

// A file's place in the settings folder.
class Folder {
public:
    explicit Folder(fs::path path) : path_(std::move(path)) {}
    const fs::path &path() const { return path_; }
    fs::path at(std::string_view name) const { return path_ / fromUtf8(name); }
    DWORD attributes(std::string_view name) const { return GetFileAttributesW(at(name).c_str()); }
    bool exists(std::string_view name) const { return attributes(name) != INVALID_FILE_ATTRIBUTES; }
    Failure remove(std::string_view name) const {
        if (DeleteFileW(at(name).c_str()))
            return {};
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
            return {};
        return Failure{code, 0};
    }

private:
    fs::path path_;
};

Failure writeAll(HANDLE h, std::string_view bytes) {
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(h, start, nullptr, FILE_BEGIN))
        return lastError();
    while (!bytes.empty()) {
        const DWORD ask = bytes.size() > 0x40000000 ? DWORD(0x40000000) : DWORD(bytes.size());
        DWORD wrote = 0;
        if (!WriteFile(h, bytes.data(), ask, &wrote, nullptr))
            return lastError();
        if (wrote == 0)
            return Failure{ERROR_DISK_FULL, 0};
        bytes.remove_prefix(wrote);
    }
    return {};
}

// Makes an open file hold exactly `bytes`, flushed to the disk.
Failure overwrite(HANDLE h, std::string_view bytes) {
    if (const Failure f = writeAll(h, bytes))
        return f;
    if (!SetEndOfFile(h) || !FlushFileBuffers(h))
        return lastError();
    return {};
}

// Reads from the start to the end, or until more than `limit` bytes are in.
Failure readAll(HANDLE h, std::string &out, std::size_t limit = std::string::npos) {
    out.clear();
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(h, start, nullptr, FILE_BEGIN))
        return lastError();
    char buffer[65536];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(h, buffer, sizeof buffer, &n, nullptr))
            return lastError();
        if (n == 0)
            return {};
        out.append(buffer, n);
        if (out.size() > limit)
            return {};
    }
}

// What kind of thing is at a path, from an open handle.
enum class Kind { Regular, Link, Folder, Other };

Kind kindOf(HANDLE h, BY_HANDLE_FILE_INFORMATION &info) {
    if (!GetFileInformationByHandle(h, &info))
        return Kind::Other;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return Kind::Link;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return Kind::Folder;
    return GetFileType(h) == FILE_TYPE_DISK ? Kind::Regular : Kind::Other;
}

Kind kindOf(DWORD attributes) {
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return Kind::Link;
    return attributes & FILE_ATTRIBUTE_DIRECTORY ? Kind::Folder : Kind::Regular;
}

// Opens a file that must be a regular file, never through a link; others may
// read it meanwhile.
Handle openRegular(const fs::path &path, DWORD access, Failure &failure) {
    Handle h(CreateFileW(path.c_str(), access, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    failure = h.valid() ? Failure{} : lastError();
    BY_HANDLE_FILE_INFORMATION info{};
    if (!failure) {
        switch (kindOf(h.get(), info)) {
        case Kind::Regular:
            break;
        case Kind::Folder:
            failure = Failure{0, EISDIR};
            break;
        case Kind::Link:
            failure = Failure{0, ELOOP};
            break;
        case Kind::Other:
            failure = Failure{0, EINVAL};
            break;
        }
    }
    if (failure)
        h.reset();
    return h;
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

// Creates a file of ours in the folder, never over an existing one, under a
// fresh name that `nameFor` makes from a suffix.
Handle createOurFile(const Folder &dir, const std::string &of,
                     std::string (*nameFor)(std::string_view, std::string_view), std::string &made,
                     Failure &failure) {
    for (int attempt = 0;; ++attempt) {
        made = nameFor(of, freshSuffix());
        Handle h(CreateFileW(dir.at(made).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                             CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        const DWORD code = h.valid() ? 0 : GetLastError();
        if (h.valid() || (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) ||
            attempt > 100) {
            failure = Failure{code, 0};
            if (!h.valid())
                made.clear();
            return h;
        }
    }
}

// Writes `bytes` into a new file of ours and closes it, flushed.
Failure writeOurFile(const Folder &dir, const std::string &of,
                     std::string (*nameFor)(std::string_view, std::string_view),
                     std::string_view bytes, std::string &made) {
    Failure failure;
    Handle h = createOurFile(dir, of, nameFor, made, failure);
    if (!failure)
        failure = overwrite(h.get(), bytes);
    return failure;
}

// The names of the folder's entries.
std::vector<std::string> folderNames(const Folder &dir) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found{};
    const HANDLE find = FindFirstFileW((dir.path() / L"*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        names.push_back(utf8(fs::path(found.cFileName)));
    } while (FindNextFileW(find, &found));
    FindClose(find);
    std::sort(names.begin(), names.end());
    return names;
}

// Puts the bytes of the kept copy `kept` back as `name`. ReplaceFileW keeps
// the security and attributes of the file it replaces; a file that is gone
// is made again from the copy.
Failure putBack(const Folder &dir, const std::string &kept, const std::string &name) {
    const fs::path to = dir.at(name), from = dir.at(kept);
    if (dir.exists(name))
        return failureOr(ReplaceFileW(to.c_str(), from.c_str(), nullptr,
                                      REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr));
    return failureOr(MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH));
}

// The advisory lock on a settings folder: LockFileEx on a lock file of its
// own there, which stays. A save and a recovery hold it exclusive, a reader
// shared. Where the lock file cannot be made (a folder that takes no new
// file), there is no lock to take and every take succeeds.
class FolderLock {
public:
    explicit FolderLock(fs::path folder) : dir_(std::move(folder)) {
        const fs::path lock = dir_.at(kLockName);
        file_ = Handle(CreateFileW(lock.c_str(), GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr));
        if (!file_.valid())
            file_ = Handle(CreateFileW(lock.c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, 0, nullptr));
        if (!file_.valid()) {
            const DWORD attributes = GetFileAttributesW(dir_.path().c_str());
            if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
                openError_ =
                    attributes == INVALID_FILE_ATTRIBUTES ? lastError() : Failure{0, ENOTDIR};
        }
    }
    const fs::path &path() const { return dir_.path(); }
    const Folder &dir() const { return dir_; }
    const Failure &openError() const { return openError_; }
    // Takes the lock, trying until `deadline`; false while another process
    // still holds it.
    bool take(bool exclusive, Clock::time_point deadline) const {
        if (!file_.valid())
            return true;
        const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
        for (;;) {
            OVERLAPPED at{};
            if (LockFileEx(file_.get(), flags, 0, 1, 0, &at))
                return true;
            const DWORD code = GetLastError();
            if (code != ERROR_LOCK_VIOLATION && code != ERROR_IO_PENDING)
                return true; // a file system without locks counts as locked
            if (Clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    void unlock() const {
        OVERLAPPED at{};
        if (file_.valid())
            UnlockFileEx(file_.get(), 0, 1, 0, &at);
    }
    HANDLE release() { return file_.release(); }

private:
    Folder dir_;
    Handle file_;
    Failure openError_;
};

// The files a journal in `folder` may name: the settings files named like
// `files` (each one's .ini, .T, .F and .S) and the files themselves.
JournalScope scopeOf(const fs::path &folder, const std::vector<fs::path> &files) {
    JournalScope scope;
    scope.folder = utf8(folder);
    const auto add = [&](const fs::path &name) {
        const std::string n = utf8(name);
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
std::string leftAsTheyAre(const Folder &dir, const JournalScope &scope) {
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

JournalRead readJournal(const Folder &dir) {
    JournalRead j;
    const Handle h(CreateFileW(dir.at(kJournalName).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING,
                               FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!h.valid()) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
            return j;
        j.present = true;
        j.problem = WindowsErrorText(code);
        return j;
    }
    j.present = true;
    BY_HANDLE_FILE_INFORMATION info{};
    switch (kindOf(h.get(), info)) {
    case Kind::Link:
        j.problem = "it is a symbolic link";
        return j;
    case Kind::Folder:
    case Kind::Other:
        j.problem = "it is not a regular file";
        return j;
    case Kind::Regular:
        break;
    }
    if (info.nNumberOfLinks != 1)
        j.problem = "it has other hard links";
    else if (const Failure f = readAll(h.get(), j.text, kMaxJournalBytes))
        j.problem = f.text();
    return j;
}

// Why one recorded file cannot be put back; empty when it can.
std::string undoProblem(const Folder &dir, const JournalEntry &e) {
    const auto kind = [&](const std::string &file) -> std::string {
        const DWORD attributes = dir.attributes(file);
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return {};
        switch (kindOf(attributes)) {
        case Kind::Link:
            return file + " is a symbolic link";
        case Kind::Regular:
            return {};
        case Kind::Folder:
        case Kind::Other:
            break;
        }
        return file + " is not a regular file";
    };
    switch (e.kind) {
    case JournalEntry::Replaced: {
        if (std::string p = kind(e.kept); !p.empty())
            return p;
        const DWORD attributes = dir.attributes(e.name);
        if (attributes != INVALID_FILE_ATTRIBUTES && kindOf(attributes) == Kind::Link)
            return e.name + " is a symbolic link";
        return attributes != INVALID_FILE_ATTRIBUTES && kindOf(attributes) == Kind::Folder
                   ? e.name + " is a folder"
                   : std::string();
    }
    case JournalEntry::Created:
        return dir.exists(e.temp) ? std::string() : kind(e.name);
    case JournalEntry::InPlace:
        if (!dir.exists(e.kept))
            return {}; // put back by an earlier recovery
        if (std::string p = kind(e.kept); !p.empty())
            return p;
        if (!dir.exists(e.name))
            return e.name + " is missing";
        return kind(e.name);
    }
    return {};
}

// Puts one recorded file back as it was before the save. Safe to repeat.
Failure undoRecorded(const Folder &dir, const JournalEntry &e) {
    switch (e.kind) {
    case JournalEntry::Replaced:
        if (dir.exists(e.kept))
            if (const Failure f = putBack(dir, e.kept, e.name))
                return f;
        if (const Failure f = dir.remove(e.kept))
            return f;
        return dir.remove(e.temp);
    case JournalEntry::Created:
        return dir.exists(e.temp) ? dir.remove(e.temp) : dir.remove(e.name);
    case JournalEntry::InPlace: {
        if (!dir.exists(e.kept))
            return {};
        Failure failure;
        const Handle in = openRegular(dir.at(e.kept), GENERIC_READ, failure);
        std::string old;
        if (!failure)
            failure = readAll(in.get(), old);
        const Handle out = failure ? Handle() : openRegular(dir.at(e.name), GENERIC_WRITE, failure);
        if (!failure)
            failure = overwrite(out.get(), old);
        return failure ? failure : dir.remove(e.kept);
    }
    }
    return {};
}

// Undoes the journal's commit, if any, and removes what interrupted saves
// of the scope's files left; the caller holds the folder's lock. Throws
// SettingsError, with nothing removed, when the journal cannot be acted on.
void recoverLocked(const FolderLock &lock, const JournalScope &scope) {
    const Folder &dir = lock.dir();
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
            if (const Failure f = undoRecorded(dir, *it))
                throw SettingsError(dir.at(it->name),
                                    f.text() + " (putting back the file an interrupted save had "
                                               "replaced)");
        }
        if (const Failure f = dir.remove(kJournalName))
            fail(journal, f);
    }
    for (const std::string &name : folderNames(dir))
        if (IsSaveLeftover(name, scope))
            dir.remove(name);
}

// One file of a save.
struct Entry {
    JournalEntry::Kind kind = JournalEntry::Created;
    fs::path path;    // as the caller named it, for messages
    std::string name; // in the folder
    std::string temp;
    std::string kept;
    std::string bytes;
    std::string old; // the old bytes of a file that exists
    Handle file;     // InPlace: the file, open for writing
    bool changed = false;
};

class Commit {
public:
    Commit(const FolderLock &folder, const ReplaceFault &fault)
        : dir_(folder.dir()), fault_(fault) {}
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
        e.name = utf8(f.path.filename());
        const DWORD attributes = dir_.attributes(e.name);
        const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
        if (exists && kindOf(attributes) == Kind::Link) {
            prepareLink(e);
            return;
        }
        if (exists && kindOf(attributes) == Kind::Folder)
            fail(f.path, Failure{0, EISDIR});
        e.kind = exists ? JournalEntry::Replaced : JournalEntry::Created;
        if (exists) {
            Failure failure;
            const Handle old = openRegular(dir_.at(e.name), GENERIC_READ, failure);
            BY_HANDLE_FILE_INFORMATION info{};
            if (failure || !GetFileInformationByHandle(old.get(), &info))
                fail(f.path, failure ? failure : lastError());
            if (const Failure r = readAll(old.get(), e.old))
                fail(f.path, r);
            // Another hard link would keep the old bytes if the file were replaced.
            if (info.nNumberOfLinks > 1)
                e.kind = JournalEntry::InPlace;
        }
        if (e.kind != JournalEntry::InPlace)
            stageTemporary(e, exists);
        if (e.kind == JournalEntry::InPlace)
            openInPlace(dir_.at(e.name), e);
    }

    void run() {
        keepOldContents();
        writeJournal();
        for (const auto &e : entries_) {
            Failure err;
            if (e->kind == JournalEntry::InPlace) {
                err = step(ReplaceStep::WriteInPlace, e->path);
                if (!err) {
                    e->changed = true; // even a failed write may have changed it
                    err = overwrite(e->file.get(), e->bytes);
                }
            } else {
                err = step(ReplaceStep::Rename, e->path);
                const fs::path name = dir_.at(e->name), temp = dir_.at(e->temp);
                if (!err && e->kind == JournalEntry::Replaced)
                    err =
                        failureOr(ReplaceFileW(name.c_str(), temp.c_str(), nullptr,
                                               REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr));
                else if (!err)
                    err =
                        failureOr(MoveFileExW(temp.c_str(), name.c_str(), MOVEFILE_WRITE_THROUGH));
                e->changed = !err;
            }
            if (err)
                rollBack(*e, err);
        }
        // The commit point: from here on the new files stay.
        finished_ = true;
        if (journalled_)
            dir_.remove(kJournalName);
        for (const auto &e : entries_)
            if (!e->kept.empty())
                dir_.remove(e->kept);
    }

private:
    Failure step(ReplaceStep s, const fs::path &path) const {
        return Failure{0, fault_ ? fault_(s, path) : 0};
    }

    // A link stays a link: the file it leads to is written in place, and its
    // old bytes are kept in the settings folder like any other file's.
    void prepareLink(Entry &e) {
        e.kind = JournalEntry::InPlace;
        std::error_code ec;
        const fs::path target = fs::canonical(e.path, ec);
        if (ec)
            throw SettingsError(e.path, "a symbolic link that leads to no file");
        openInPlace(target, e);
    }

    // The temporary with the new bytes; the entry turns InPlace when the
    // folder refuses a new file.
    void stageTemporary(Entry &e, bool exists) {
        Failure err = step(ReplaceStep::CreateTemporary, e.path);
        Handle h;
        if (!err)
            h = createOurFile(dir_, e.name, TemporaryName, e.temp, err);
        if (err) {
            if (exists && err.refused()) {
                e.kind = JournalEntry::InPlace;
                return;
            }
            fail(e.path, err);
        }
        err = step(ReplaceStep::WriteTemporary, e.path);
        if (!err)
            err = overwrite(h.get(), e.bytes);
        if (err)
            fail(e.path, err);
    }

    void openInPlace(const fs::path &file, Entry &e) {
        Failure failure;
        e.file = openRegular(file, GENERIC_READ | GENERIC_WRITE, failure);
        if (failure)
            fail(e.path, failure);
        if (const Failure r = readAll(e.file.get(), e.old))
            fail(e.path, r);
    }

    void keepOldContents() {
        for (const auto &e : entries_) {
            if (e->kind == JournalEntry::Created)
                continue;
            const Failure err = writeOurFile(dir_, e->name, KeptName, e->old, e->kept);
            // A folder that refuses new files keeps the old bytes of a file
            // written in place only here, in memory.
            if (err && e->kind == JournalEntry::InPlace && err.refused()) {
                dir_.remove(e->kept);
                e->kept.clear();
                continue;
            }
            if (err)
                fail(e->path, err);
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
        const fs::path name = dir_.at(kJournalName);
        Failure err =
            writeOurFile(dir_, "journal", TemporaryName, JournalText(record), journalTemp_);
        if (err && err.refused()) {
            dir_.remove(journalTemp_);
            journalTemp_.clear();
            return;
        }
        if (!err)
            err = failureOr(MoveFileExW(dir_.at(journalTemp_).c_str(), name.c_str(),
                                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
        if (err)
            fail(name, err);
        journalTemp_.clear();
        journalled_ = true;
    }

    // Puts one file back after a failed step.
    Failure undo(Entry &e) const {
        switch (e.kind) {
        case JournalEntry::Replaced:
            if (e.changed && !e.kept.empty())
                if (const Failure f = putBack(dir_, e.kept, e.name))
                    return f;
            if (const Failure f = dir_.remove(e.kept))
                return f;
            return dir_.remove(e.temp);
        case JournalEntry::Created:
            return e.changed ? dir_.remove(e.name) : dir_.remove(e.temp);
        case JournalEntry::InPlace:
            if (e.changed)
                if (const Failure f = overwrite(e.file.get(), e.old))
                    return f;
            return e.kept.empty() ? Failure{} : dir_.remove(e.kept);
        }
        return {};
    }

    [[noreturn]] void rollBack(const Entry &failed, const Failure &error) {
        std::string message = error.text();
        bool restored = true;
        for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
            if (const Failure f = undo(**it)) {
                restored = false;
                message += "; " + utf8((*it)->path) + " could not be put back (" + f.text() + ")";
            }
        }
        // When a file could not be put back the journal stays, and the next
        // start tries again.
        finished_ = true;
        if (restored && journalled_)
            dir_.remove(kJournalName);
        throw SettingsError(failed.path, message);
    }

    // Before the commit: nothing but our own files changed.
    void discard() {
        for (const auto &e : entries_) {
            if (!e->temp.empty())
                dir_.remove(e->temp);
            if (!e->kept.empty())
                dir_.remove(e->kept);
        }
        if (!journalTemp_.empty())
            dir_.remove(journalTemp_);
        if (journalled_)
            dir_.remove(kJournalName);
    }

    const Folder &dir_;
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
    if (!lock.take(true, Clock::now() + kSaveWaitBound))
        throw SettingsError(folder, "another save of these settings is running; nothing was saved");
    recoverLocked(lock, scopeOf(folder, names));
    Commit commit(lock, fault);
    for (const PendingFile &f : files)
        commit.prepare(f);
    commit.run();
}

void RecoverInterruptedSave(const SettingsPaths &paths) {
    const FolderLock lock(folderOf(paths));
    if (!lock.openError() && lock.take(true, Clock::now()))
        recoverLocked(lock, scopeOf(paths));
}

SettingsReadLock::SettingsReadLock(const SettingsPaths &paths, std::chrono::milliseconds bound) {
    FolderLock lock(folderOf(paths));
    if (lock.openError())
        return; // no folder: no save to wait for
    const Clock::time_point deadline = Clock::now() + bound;
    bool recovered = false;
    for (;;) {
        if (!lock.take(false, deadline)) {
            notes_.push_back(stillRunning(lock.path(), bound));
            return;
        }
        if (recovered || !lock.dir().exists(kJournalName)) {
            // Windows handles fit in 32 bits, so the lock's handle is kept as one.
            fd_ = HandleToLong(lock.release());
            return;
        }
        // A save that a kill interrupted, or one just ending.
        lock.unlock();
        if (!lock.take(true, deadline)) {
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
    if (fd_ != -1)
        CloseHandle(LongToHandle(fd_));
}

} // namespace tavrin
