// The names of the settings file and the three list files, and the folder
// that holds them (see SettingsLocation in Paths.h).
#include "Paths.h"

#include "SettingsError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

#ifndef TAVRIN_DATA_FROM_BIN
#define TAVRIN_DATA_FROM_BIN ""
#endif

namespace tavrin {

// The last dot counts only when it comes after the last slash, so a dot in a folder name is left
// alone: in "/opt/app.d/tavrin" the dot is at 8 and the slash at 10, and `ext` is appended. With
// neither present both are -1, which also appends.
QString ChangeFileExt(const QString &path, const QString &ext) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot > slash)
        return path.left(dot) + ext;
    return path + ext;
}

// A folder of that name does not count, while a link to a regular file does.
bool FileExists(const QString &path) {
    if (path.isEmpty())
        return false;
    return QFileInfo(path).isFile();
}

QString ExeName() {
    // Without an application object Qt cannot tell the path.
    if (!QCoreApplication::instance())
        return QString();
    return QCoreApplication::applicationFilePath();
}

// All four names share one stem: "/opt/tavrin" gives "/opt/tavrin.ini", "/opt/tavrin.T" and so on.
// An empty `exePath` gives bare names such as ".ini", relative to the working folder.
SettingsPaths SettingsPaths::forExe(const QString &exePath) {
    SettingsPaths p;
    p.settingsFile = ChangeFileExt(exePath, QStringLiteral(".ini"));
    p.textList = ChangeFileExt(exePath, QStringLiteral(".T"));
    p.fileList = ChangeFileExt(exePath, QStringLiteral(".F"));
    p.soundList = ChangeFileExt(exePath, QStringLiteral(".S"));
    return p;
}

// Only the file name of `exePath` is used: folder "/etc/xdg/tavrin" with "/usr/bin/tavrin" gives
// "/etc/xdg/tavrin/tavrin.ini".
SettingsPaths SettingsPaths::inFolder(const QString &folder, const QString &exePath) {
    return forExe(QDir(folder).filePath(QFileInfo(exePath).fileName()));
}

// The reading side only; `write` can name another folder, so a save must not take its paths from
// here.
SettingsPaths SettingsPaths::current() {
    return SettingsLocation::current().read;
}

bool SettingsPaths::anyExists() const {
    return FileExists(settingsFile) || FileExists(textList) || FileExists(fileList) ||
           FileExists(soundList);
}

// Gathers what `locate` needs from the process and its environment, so that `locate` depends only
// on its argument and the disk.
SettingsLookup SettingsLookup::current() {
    SettingsLookup l;
    l.exePath = ExeName();
    l.installDataFromBin = QString::fromUtf8(TAVRIN_DATA_FROM_BIN);
    l.home = QDir::homePath();
    l.xdgConfigHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    l.xdgConfigDirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
    return l;
}

namespace {

// A folder as it is on disk when it exists (symbolic links resolved), else
// as written, tidied.
QString resolvedFolder(const QString &folder) {
    // Empty when the folder does not exist.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(folder) : canonical;
}

} // namespace

// `dataFromBin` leads from the executable's folder to a data folder: "../share/x" from "/usr/bin"
// tests "/usr/share/x". An empty value would test the executable's own folder, and an absolute one
// would ignore where the executable is, so both are refused.
bool IsInstalledExe(const QString &exePath, const QString &dataFromBin) {
    if (exePath.isEmpty() || dataFromBin.isEmpty() || QDir::isAbsolutePath(dataFromBin))
        return false;
    // Through a link to the executable, its folder is the link's target's.
    const QString exe = QFileInfo(exePath).canonicalFilePath();
    const QString bin = exe.isEmpty() ? resolvedFolder(QFileInfo(exePath).absolutePath())
                                      : QFileInfo(exe).absolutePath();
    return QFileInfo(QDir(bin).filePath(dataFromBin)).isDir();
}

SettingsLocation SettingsLocation::locate(const SettingsLookup &lookup) {
    SettingsLocation where;
    if (!IsInstalledExe(lookup.exePath, lookup.installDataFromBin)) {
        where.read = where.write = SettingsPaths::forExe(lookup.exePath);
        return where;
    }
    // Relative values are not valid XDG base folders and are ignored.
    const QString configHome = QDir::isAbsolutePath(lookup.xdgConfigHome)
                                   ? lookup.xdgConfigHome
                                   : QDir(lookup.home).filePath(QStringLiteral(".config"));
    const QString app = QStringLiteral("tavrin");
    where.write = SettingsPaths::inFolder(QDir(configHome).filePath(app), lookup.exePath);
    where.read = where.write;
    // One file of the four is enough to settle on this folder; the four are never mixed from
    // several folders.
    if (where.write.anyExists())
        return where;
    QStringList dirs;
    for (const QString &d : lookup.xdgConfigDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(d))
            dirs << d;
    if (dirs.isEmpty())
        dirs << QStringLiteral("/etc/xdg");
    // The first folder in the list's order that has a file wins. Only `read` moves there; `write`
    // stays in the user's folder.
    for (const QString &d : dirs) {
        const SettingsPaths system = SettingsPaths::inFolder(QDir(d).filePath(app), lookup.exePath);
        if (system.anyExists()) {
            where.read = system;
            break;
        }
    }
    return where;
}

void CreateSettingsFolder(const SettingsPaths &paths) {
    const QString folder = QFileInfo(paths.settingsFile).absolutePath();
    std::error_code ec;
    std::filesystem::create_directories(
        std::filesystem::path(QFile::encodeName(folder).toStdString()), ec);
    // An existing folder leaves `ec` clear although nothing is created, so the error code is
    // tested and not the returned bool.
    if (ec)
        throw SettingsError(folder, QString::fromLocal8Bit(ec.message().c_str()));
}

} // namespace tavrin
