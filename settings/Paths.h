// The four files beside the executable, named after it.
#pragma once

#include <QString>

namespace tavrin {

// The part of the file name from its last "." on is replaced by `ext`; a file
// name without "." gets `ext` appended. Dots in folder names do not count.
QString ChangeFileExt(const QString &path, const QString &ext);

// True when `path` names an existing file that is not a folder.
bool FileExists(const QString &path);

// The running executable's full path (QCoreApplication::applicationFilePath()).
QString ExeName();

struct SettingsPaths {
    QString settingsFile; // ".ini"
    QString textList;     // ".T"
    QString fileList;     // ".F"
    QString soundList;    // ".S"

    static SettingsPaths forExe(const QString &exePath);
    static SettingsPaths current() { return forExe(ExeName()); }
};

} // namespace tavrin
