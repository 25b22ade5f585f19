// The file operations a save and its recovery make in the settings folder,
// as one small interface that FileReplace.cpp drives: the steps of a save,
// the journal's use and the recovery's decisions are written once there, and
// each system's file calls (LinuxFileReplace.cpp, Win32FileReplace.cpp) sit
// behind this. Every name here is a plain file name in the folder.
#pragma once

#include "FileReplace.h"
#include "SaveJournal.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin::save {

using Clock = std::chrono::steady_clock;

// Why a file operation failed: the system's own error code (Windows), or an
// errno value (every failure on Linux, a test's fault, a file kind told in
// POSIX terms).
struct Failure {
    unsigned long code = 0;
    int errnoValue = 0;

    explicit operator bool() const { return code != 0 || errnoValue != 0; }
};

// The failure's reason, one line.
std::string ReasonOf(const Failure &failure);

[[noreturn]] inline void Fail(const std::filesystem::path &path, const Failure &failure) {
    throw SettingsError(path, ReasonOf(failure));
}

// A file name as the journal and the messages spell it.
std::string NameText(const std::filesystem::path &name);

// A fresh suffix for the name of a file of ours: a random number in base 36.
std::string FreshSuffix();

// A file of the save written in place, held open from its preparation on.
class InPlaceFile {
public:
    virtual ~InPlaceFile() = default;
    // Makes it hold exactly `bytes`, synced.
    virtual Failure write(std::string_view bytes) = 0;
    // Puts its old bytes back after a failed step; `changed` tells whether a
    // write was tried.
    virtual Failure restore(std::string_view old, bool changed) = 0;
    // Syncs what the commit made outside the settings folder.
    virtual void syncOutside() {}
};

// One file of a save.
struct Entry {
    JournalEntry::Kind kind = JournalEntry::Created;
    std::filesystem::path path; // as the caller named it, for messages
    std::string name;           // in the folder
    std::string temp;
    std::string kept;
    std::string bytes;
    std::string old;                   // the old bytes of a file written in place (or copied)
    std::unique_ptr<InPlaceFile> file; // InPlace: the file, open for writing
    bool changed = false;
};

// A new file of ours written whole; `refused` when the folder did not let it
// be made, which a save may go on without.
struct Written {
    Failure failure;
    bool refused = false;
};

// The journal in the folder, when one is there.
struct JournalRead {
    bool present = false;
    std::string text;
    std::string problem; // why it is not read as a journal
};

// What is at a name in the folder, links not followed.
enum class Kind { None, Regular, Link, Folder, Other };

// The settings folder with its lock, opened on one folder; a save and a
// recovery hold the lock exclusive, a reader shared.
class SaveFolder {
public:
    virtual ~SaveFolder() = default;

    // The folder, absolute.
    virtual const std::filesystem::path &path() const = 0;
    virtual std::filesystem::path at(std::string_view name) const = 0;
    // Why the folder could not be opened; none when it could.
    virtual Failure openError() const = 0;

    // Takes the lock, trying until `deadline`; false while another process
    // still holds it.
    virtual bool take(bool exclusive, Clock::time_point deadline) const = 0;
    virtual void unlock() const = 0;
    // Hands the held lock over to a SettingsReadLock.
    virtual int releaseLock() = 0;

    virtual Kind kindOf(const std::string &name) const = 0;
    bool exists(const std::string &name) const { return kindOf(name) != Kind::None; }
    // The names of the folder's entries, sorted.
    virtual std::vector<std::string> names() const = 0;
    // Removes a file; one already gone is no failure.
    virtual Failure remove(const std::string &name) const = 0;
    // Makes the folder's changes durable where the system needs it said.
    virtual void sync() const = 0;

    // Reads the journal with every check that it is ours and whole enough
    // to read.
    virtual JournalRead readJournal() const = 0;
    // Whether putting a kept copy back over a symbolic link is safe here.
    virtual bool putsBackOverLinks() const = 0;
    // Puts the kept copy back as `name`, as one step.
    virtual Failure putBack(const std::string &kept, const std::string &name) const = 0;
    // A regular file's bytes, or its bytes replaced, never through a link.
    virtual Failure readRegular(const std::string &name, std::string &out) const = 0;
    virtual Failure overwriteRegular(const std::string &name, std::string_view bytes) const = 0;

    // Whether a replaced file's old contents are kept as a hard link to it
    // (the kept copy is then the old file itself), not as a copy.
    virtual bool keepsByLink() const = 0;
    // Prepares one file: its temporary with the new bytes, or the file
    // opened for writing in place with its old bytes read.
    virtual void prepare(Entry &e, const ReplaceFault &fault) = 0;
    // Keeps the old file of a Replaced entry as a hard link; when that
    // cannot be done the entry turns InPlace. Only where keepsByLink().
    virtual void keepByLink(Entry &e) = 0;
    // Writes `bytes` into a new file of ours, named by `nameFor` from `of`
    // and a fresh suffix, synced and closed; `made` names it.
    virtual Written writeOurFile(const std::string &of,
                                 std::string (*nameFor)(std::string_view, std::string_view),
                                 std::string_view bytes, std::string &made) const = 0;
    // Renames a written journal into place as kJournalName, durably.
    virtual Failure placeJournal(const std::string &temp) const = 0;
    // Puts an entry's temporary in place of its file.
    virtual Failure commitTemporary(const Entry &e) const = 0;
};

std::unique_ptr<SaveFolder> OpenSaveFolder(std::filesystem::path folder);

// The test's fault for a step, as a failure.
inline Failure Injected(const ReplaceFault &fault, ReplaceStep step,
                        const std::filesystem::path &path) {
    return Failure{0, fault ? fault(step, path) : 0};
}

} // namespace tavrin::save
