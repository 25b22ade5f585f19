// The settings folder's file operations for a save over the Windows file API
// (CreateFileW, ReplaceFileW, MoveFileExW, LockFileEx, FlushFileBuffers),
// driven by FileReplace.cpp.
//
// Every file a save makes is in the settings folder and named there by a
// plain name. The folder's lock is a LockFileEx on ".tavrin-save.lock" in
// the folder (the system releases it when its holder ends in any way). A
// file written in place (it has other hard links, it is a symbolic link, or
// the folder takes no new file) is opened for writing; ReplaceFileW puts
// each temporary in place of its file, which keeps the old file's security,
// attributes and creation time (a new file is moved into place), and the
// journal is moved into place with MOVEFILE_WRITE_THROUGH. Where the Linux
// save keeps a hard link to a replaced file, this one keeps a copy of its
// bytes, and puts it back with ReplaceFileW, so the file keeps its security
// there too.
#include "SaveFolder.h"

#include "Win32Error.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <thread>
#include <windows.h>

namespace tavrin {

namespace {

namespace fs = std::filesystem;
using save::Clock;
using save::Entry;
using save::Failure;

constexpr std::string_view kLockName = ".tavrin-save.lock";

// The folder or the file does not let this user make or change it.
bool refused(const Failure &f) {
    return f.code == ERROR_ACCESS_DENIED || f.code == ERROR_WRITE_PROTECT ||
           f.errnoValue == EACCES || f.errnoValue == EPERM || f.errnoValue == EROFS;
}

Failure lastError() {
    const DWORD code = GetLastError();
    return Failure{code ? code : DWORD(ERROR_GEN_FAILURE), 0};
}

Failure failureOr(bool ok) {
    return ok ? Failure{} : lastError();
}

[[noreturn]] void fail(const fs::path &path, const Failure &failure) {
    save::Fail(path, failure);
}

std::string utf8(const fs::path &path) {
    const std::u8string s = path.u8string();
    return {s.begin(), s.end()};
}

fs::path fromUtf8(std::string_view name) {
    return fs::path(std::u8string(name.begin(), name.end()));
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

// Creates a file of ours in the folder, never over an existing one, under a
// fresh name that `nameFor` makes from a suffix.
Handle createOurFile(const Folder &dir, const std::string &of,
                     std::string (*nameFor)(std::string_view, std::string_view), std::string &made,
                     Failure &failure) {
    for (int attempt = 0;; ++attempt) {
        made = nameFor(of, save::FreshSuffix());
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

// A file written in place, open for reading and writing.
class Win32InPlaceFile : public save::InPlaceFile {
public:
    explicit Win32InPlaceFile(Handle h) : handle_(std::move(h)) {}
    Failure write(std::string_view bytes) override { return overwrite(handle_.get(), bytes); }
    Failure restore(std::string_view old, bool changed) override {
        return changed ? overwrite(handle_.get(), old) : Failure{};
    }
    HANDLE get() const { return handle_.get(); }

private:
    Handle handle_;
};

class Win32SaveFolder : public save::SaveFolder {
public:
    // Where the lock file cannot be made (a folder that takes no new file),
    // there is no lock to take and every take succeeds.
    explicit Win32SaveFolder(fs::path folder) : dir_(std::move(folder)) {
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

    const fs::path &path() const override { return dir_.path(); }
    fs::path at(std::string_view name) const override { return dir_.at(name); }
    Failure openError() const override { return openError_; }

    bool take(bool exclusive, Clock::time_point deadline) const override {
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
    void unlock() const override {
        OVERLAPPED at{};
        if (file_.valid())
            UnlockFileEx(file_.get(), 0, 1, 0, &at);
    }
    // Windows handles fit in 32 bits, so the lock's handle is kept as one.
    int releaseLock() override { return HandleToLong(file_.release()); }

    save::Kind kindOf(const std::string &name) const override {
        const DWORD attributes = dir_.attributes(name);
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return save::Kind::None;
        switch (tavrin::kindOf(attributes)) {
        case Kind::Regular:
            return save::Kind::Regular;
        case Kind::Link:
            return save::Kind::Link;
        case Kind::Folder:
            return save::Kind::Folder;
        case Kind::Other:
            break;
        }
        return save::Kind::Other;
    }
    std::vector<std::string> names() const override { return folderNames(dir_); }
    Failure remove(const std::string &name) const override { return dir_.remove(name); }
    void sync() const override {} // every step here is written through already

    save::JournalRead readJournal() const override {
        save::JournalRead j;
        const Handle h(CreateFileW(
            dir_.at(kJournalName).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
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
        switch (tavrin::kindOf(h.get(), info)) {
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
            j.problem = save::ReasonOf(f);
        return j;
    }
    // ReplaceFileW would follow the link.
    bool putsBackOverLinks() const override { return false; }
    // ReplaceFileW keeps the security and attributes of the file it
    // replaces; a file that is gone is made again from the copy.
    Failure putBack(const std::string &kept, const std::string &name) const override {
        const fs::path to = dir_.at(name), from = dir_.at(kept);
        if (dir_.exists(name))
            return failureOr(ReplaceFileW(to.c_str(), from.c_str(), nullptr,
                                          REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr));
        return failureOr(MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH));
    }
    Failure readRegular(const std::string &name, std::string &out) const override {
        Failure failure;
        const Handle in = openRegular(dir_.at(name), GENERIC_READ, failure);
        return failure ? failure : readAll(in.get(), out);
    }
    Failure overwriteRegular(const std::string &name, std::string_view bytes) const override {
        Failure failure;
        const Handle out = openRegular(dir_.at(name), GENERIC_WRITE, failure);
        return failure ? failure : overwrite(out.get(), bytes);
    }

    bool keepsByLink() const override { return false; }

    void prepare(Entry &e, const ReplaceFault &fault) override {
        const DWORD attributes = dir_.attributes(e.name);
        const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
        if (exists && tavrin::kindOf(attributes) == Kind::Link) {
            prepareLink(e);
            return;
        }
        if (exists && tavrin::kindOf(attributes) == Kind::Folder)
            fail(e.path, Failure{0, EISDIR});
        e.kind = exists ? JournalEntry::Replaced : JournalEntry::Created;
        if (exists) {
            Failure failure;
            const Handle old = openRegular(dir_.at(e.name), GENERIC_READ, failure);
            BY_HANDLE_FILE_INFORMATION info{};
            if (failure || !GetFileInformationByHandle(old.get(), &info))
                fail(e.path, failure ? failure : lastError());
            if (const Failure r = readAll(old.get(), e.old))
                fail(e.path, r);
            // Another hard link would keep the old bytes if the file were replaced.
            if (info.nNumberOfLinks > 1)
                e.kind = JournalEntry::InPlace;
        }
        if (e.kind != JournalEntry::InPlace)
            stageTemporary(e, exists, fault);
        if (e.kind == JournalEntry::InPlace)
            openInPlace(dir_.at(e.name), e);
    }

    void keepByLink(Entry &) override {}

    save::Written writeOurFile(const std::string &of,
                               std::string (*nameFor)(std::string_view, std::string_view),
                               std::string_view bytes, std::string &made) const override {
        const Failure failure = tavrin::writeOurFile(dir_, of, nameFor, bytes, made);
        return {failure, failure && refused(failure)};
    }
    Failure placeJournal(const std::string &temp) const override {
        return failureOr(MoveFileExW(dir_.at(temp).c_str(), dir_.at(kJournalName).c_str(),
                                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    }
    Failure commitTemporary(const Entry &e) const override {
        const fs::path name = dir_.at(e.name), temp = dir_.at(e.temp);
        if (e.kind == JournalEntry::Replaced)
            return failureOr(ReplaceFileW(name.c_str(), temp.c_str(), nullptr,
                                          REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr));
        return failureOr(MoveFileExW(temp.c_str(), name.c_str(), MOVEFILE_WRITE_THROUGH));
    }

private:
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
    void stageTemporary(Entry &e, bool exists, const ReplaceFault &fault) {
        Failure err = save::Injected(fault, ReplaceStep::CreateTemporary, e.path);
        Handle h;
        if (!err)
            h = createOurFile(dir_, e.name, TemporaryName, e.temp, err);
        if (err) {
            if (exists && refused(err)) {
                e.kind = JournalEntry::InPlace;
                return;
            }
            fail(e.path, err);
        }
        err = save::Injected(fault, ReplaceStep::WriteTemporary, e.path);
        if (!err)
            err = overwrite(h.get(), e.bytes);
        if (err)
            fail(e.path, err);
    }

    void openInPlace(const fs::path &file, Entry &e) {
        Failure failure;
        Handle h = openRegular(file, GENERIC_READ | GENERIC_WRITE, failure);
        if (failure)
            fail(e.path, failure);
        auto opened = std::make_unique<Win32InPlaceFile>(std::move(h));
        const HANDLE handle = opened->get();
        e.file = std::move(opened);
        if (const Failure r = readAll(handle, e.old))
            fail(e.path, r);
    }

    Folder dir_;
    Handle file_;
    Failure openError_;
};

} // namespace

std::string save::ReasonOf(const Failure &failure) {
    return failure.errnoValue ? SystemReason(failure.errnoValue)
                              : WindowsErrorText(DWORD(failure.code));
}

std::string save::NameText(const std::filesystem::path &name) {
    return utf8(name);
}

std::unique_ptr<save::SaveFolder> save::OpenSaveFolder(std::filesystem::path folder) {
    return std::make_unique<Win32SaveFolder>(std::move(folder));
}

SettingsReadLock::~SettingsReadLock() {
    if (fd_ != -1)
        CloseHandle(LongToHandle(fd_));
}

} // namespace tavrin
