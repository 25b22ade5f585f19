// Replacing several settings files as one step. Every file's new bytes are
// prepared first (a temporary in the settings folder, or the file itself
// opened for writing), then a journal in the folder records the commit and
// keeps the old contents, and only then are the files replaced. A failure
// puts back the files already replaced; a kill leaves the journal, and the
// next start of the dialog or the saver undoes the interrupted commit. One
// save at a time runs per settings folder, and a reader of the folder
// (SettingsReadLock) sees the files all before a save or all after it.
//
// A file that exists keeps its owner, group and mode. A symbolic link stays
// and its target is written in place, so that nothing is made beside the
// target. A file that has other hard links, that cannot be given back to its
// owner, or whose folder does not let a temporary be created is written in
// place too, so that it stays the same file.
//
// The next start acts on a journal only when it is whole and names nothing
// but the folder's settings files and their own temporaries and kept copies
// (SaveJournal.h), and when every file it names can be put back without
// following a link; otherwise the files are left as they are, the kept
// copies stay, and one line says so and names them.
//
// The interface and its driver (FileReplace.cpp) are portable; the file
// operations under it (SaveFolder.h) are POSIX (LinuxFileReplace.cpp) and the
// Windows file API (Win32FileReplace.cpp, where a replaced file keeps its
// security and attributes through ReplaceFileW, and the folder's lock is a
// lock file there).
#pragma once

#include "Paths.h"
#include "SettingsError.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tavrin {

struct PendingFile {
    std::filesystem::path path;
    std::string bytes;
};

// The steps of a save that a test can make fail (see ReplaceFault).
enum class ReplaceStep {
    CreateTemporary, // creating the temporary beside a file
    KeepOwner,       // giving a temporary the old file's owner and group
    WriteTemporary,  // writing a temporary's bytes (it exists and has its mode)
    Rename,          // renaming a temporary over its file
    WriteInPlace,    // writing a file's new bytes into it
};

// Called before each step with the file it is for; a non-zero return makes
// the step fail with that errno value. Empty in the program.
using ReplaceFault = std::function<int(ReplaceStep, const std::filesystem::path &path)>;

// How long a save or a reader waits for another save of the same folder.
inline constexpr std::chrono::milliseconds kSaveWaitBound{2000};

// Replaces the files, all in one folder. Throws SettingsError naming the
// file that failed, with the system's reason; every file is then as it was.
// A save still running on the same folder after kSaveWaitBound, or an
// interrupted save there that cannot be undone, makes it throw without
// writing anything.
void ReplaceFiles(const std::vector<PendingFile> &files, const ReplaceFault &fault = {});

// Undoes a save of the files in `paths` that a kill or a crash interrupted,
// and removes the temporaries such a save left behind. Does nothing while
// another save runs on their folder or when there is nothing to do. Throws
// SettingsError with one line when the save cannot be undone (the journal
// and the kept copies then stay).
void RecoverInterruptedSave(const SettingsPaths &paths);

// Held while the files in `paths` are read: a save of their folder waits
// until it is gone. Taking it waits for a save that is running, at most
// `bound`, and undoes one that a kill interrupted; past the bound the files
// are read anyway.
class SettingsReadLock {
public:
    explicit SettingsReadLock(const SettingsPaths &paths,
                              std::chrono::milliseconds bound = kSaveWaitBound);
    ~SettingsReadLock();
    SettingsReadLock(const SettingsReadLock &) = delete;
    SettingsReadLock &operator=(const SettingsReadLock &) = delete;

    // One line each for the reader to pass on: a save still running past
    // the bound, an interrupted save that could not be undone.
    const std::vector<SettingsError> &notes() const { return notes_; }

private:
    int fd_ = -1; // the folder, held locked; -1 when no lock is held
    std::vector<SettingsError> notes_;
};

} // namespace tavrin
