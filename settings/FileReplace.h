// Replacing several settings files as one step: every file's new bytes are
// written to a temporary file beside it first, and the files are replaced
// only when all of them are ready, so a failure (a full disk, a file-size
// limit, a folder in a file's place) leaves every file as it was. A file that
// exists keeps its owner, group and mode; a symbolic link stays and its
// target is written.
#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace tavrin {

struct PendingFile {
    QString path;
    QByteArray bytes;
};

// Throws SettingsError naming the file that failed, with the system's reason.
void ReplaceFiles(const std::vector<PendingFile> &files);

} // namespace tavrin
