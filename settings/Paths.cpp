// The names of the settings file and the three list files, derived from the
// executable's path.
#include "Paths.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace tavrin {

QString ChangeFileExt(const QString &path, const QString &ext) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot > slash)
        return path.left(dot) + ext;
    return path + ext;
}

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

SettingsPaths SettingsPaths::forExe(const QString &exePath) {
    SettingsPaths p;
    p.settingsFile = ChangeFileExt(exePath, QStringLiteral(".ini"));
    p.textList = ChangeFileExt(exePath, QStringLiteral(".T"));
    p.fileList = ChangeFileExt(exePath, QStringLiteral(".F"));
    p.soundList = ChangeFileExt(exePath, QStringLiteral(".S"));
    return p;
}

} // namespace tavrin
