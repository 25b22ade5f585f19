// Replacing several settings files as one step. Every file's new bytes are
// prepared first (a temporary beside the file, or the file itself opened for
// writing), then a journal in the settings folder records the commit and
// keeps the old contents, and only then are the files replaced. A failure
// puts back the files already replaced; a kill leaves the journal, and the
// next start of the dialog or the saver undoes the interrupted commit
// (RecoverInterruptedSave). One save at a time runs per settings folder.
//
// A file that exists keeps its owner, group and mode; a symbolic link stays
// and its target is written. A file that has other hard links, that cannot
// be given back to its owner, or whose folder does not let a temporary be
// created beside it is written in place, so that it stays the same file.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

namespace tavrin {

struct PendingFile {
    QString path;
    QByteArray bytes;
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
using ReplaceFault = std::function<int(ReplaceStep, const QString &path)>;

// Throws SettingsError naming the file that failed, with the system's
// reason; every file is then as it was. A save already running on the same
// folder makes it throw without writing anything.
void ReplaceFiles(const std::vector<PendingFile> &files, const ReplaceFault &fault = {});

// Undoes a save in `folder` that a kill or a crash interrupted, and removes
// the temporaries such a save left behind. Does nothing while another save
// runs on the folder or when there is nothing to do. Throws SettingsError
// when a file cannot be put back (the journal then stays for the next try).
void RecoverInterruptedSave(const QString &folder);

} // namespace tavrin
