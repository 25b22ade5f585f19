// The settings file around IniDocument: each read loads the file, each write
// loads it, edits one line and replaces the file whole.
#include "IniFile.h"

#include "ListFile.h"
#include "SettingsError.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <optional>

namespace tavrin {

namespace {

// The file's bytes; nothing when it is missing, or, for a reader, when it
// cannot be read. A writer gets the error instead.
std::optional<QByteArray> readIniBytes(const QString &path, bool forWriting) {
    QFile file(path);
    if (!file.exists())
        return std::nullopt;
    QString reason;
    if (QFileInfo(path).isDir()) {
        reason = QString::fromLocal8Bit(strerror(EISDIR));
    } else if (file.open(QIODevice::ReadOnly)) {
        QByteArray bytes = file.readAll();
        if (file.error() == QFileDevice::NoError)
            return bytes;
        reason = file.errorString();
    } else {
        reason = file.errorString();
    }
    if (forWriting)
        throw SettingsError(path, reason);
    return std::nullopt;
}

} // namespace

IniDocument ReadIni(const QString &path) {
    return IniDocument(readIniBytes(path, false).value_or(QByteArray()));
}

IniDocument ReadIniForWriting(const QString &path) {
    return IniDocument(readIniBytes(path, true).value_or(QByteArray()));
}

TIniFile::TIniFile(const QString &fileName) : fileName_(fileName) {}

qint32 TIniFile::ReadInteger(const QString &section, const QString &ident, qint32 def) const {
    return ReadIni(fileName_).readInteger(section, ident, def);
}

QString TIniFile::ReadString(const QString &section, const QString &ident,
                             const QString &def) const {
    return ReadIni(fileName_).readString(section, ident, def);
}

void TIniFile::WriteInteger(const QString &section, const QString &ident, qint32 value) {
    WriteString(section, ident, QString::number(value));
}

void TIniFile::WriteString(const QString &section, const QString &ident, const QString &value) {
    IniDocument doc = ReadIniForWriting(fileName_);
    if (!doc.setValue(section, ident, value))
        throw SettingsError(fileName_, QStringLiteral("a value cannot hold a line break"));
    WriteFileAtomically(fileName_, doc.bytes());
}

qint32 TIniFile::ReadInteger(const SettingKey &key) const {
    return ReadInteger(key, key.defaultValue);
}

qint32 TIniFile::ReadInteger(const SettingKey &key, qint32 def) const {
    return ReadInteger(key.sectionName(), key.identName(), def);
}

QString TIniFile::ReadString(const SettingKey &key, const QString &def) const {
    return ReadString(key.sectionName(), key.identName(), def);
}

} // namespace tavrin
