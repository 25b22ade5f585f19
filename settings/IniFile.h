// The settings file in the INI format, read and written the way the Windows
// profile functions do: every call reads or writes the file at once, section
// and key names compare without regard to case, a write keeps every other line.
// The parsing and editing live in IniDocument; this is the file around it.
#pragma once

#include "IniDocument.h"
#include "SettingsKeys.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace tavrin {

class TIniFile {
public:
    // Creating the object does not touch the file.
    explicit TIniFile(const QString &fileName);

    const QString &FileName() const { return fileName_; }

    qint32 ReadInteger(const QString &section, const QString &ident, qint32 def) const;
    // The value as stored (at most 2047 characters), or `def` when the key is
    // absent. A key present with an empty value gives the empty text.
    QString ReadString(const QString &section, const QString &ident, const QString &def) const;

    // Throw SettingsError naming the file when it cannot be written.
    void WriteInteger(const QString &section, const QString &ident, qint32 value);
    void WriteString(const QString &section, const QString &ident, const QString &value);

    // The same through the table of keys: with the table's default, or with
    // the reader's own.
    qint32 ReadInteger(const SettingKey &key) const;
    qint32 ReadInteger(const SettingKey &key, qint32 def) const;
    bool ReadFlag(const SettingKey &key) const { return ReadInteger(key) == 1; }
    QString ReadString(const SettingKey &key, const QString &def) const;

private:
    QString fileName_;
};

// The settings file's content for a reading: empty when the file is missing
// or cannot be read, so that every key takes its default.
IniDocument ReadIni(const QString &path);

// The settings file's content for an edit: empty when the file is missing.
// Throws SettingsError naming the file when it exists but cannot be read
// (a folder in its place included).
IniDocument ReadIniForWriting(const QString &path);

} // namespace tavrin
