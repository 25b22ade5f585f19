// The settings file in the INI format, read and written the way the Windows
// profile functions do: every call reads or writes the file at once, section
// and key names compare without regard to case, a write keeps every other line.
#pragma once

#include <QString>
#include <QtGlobal>

namespace tavrin {

// The platform's string-to-integer rule: leading blanks, optional sign, then
// "$"/"x"/"0x" hexadecimal or decimal digits; the whole text must be used and
// the value must fit in 32 bits (eight hex digits give the full bit pattern).
bool StrToIntChecked(const QString &text, qint32 &value);

// ReadInteger's conversion of a stored value: "0x"/"0X" with at least three
// characters becomes "$", then StrToIntChecked; any failure gives `def`.
qint32 IniTextToInt(const QString &text, qint32 def);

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

private:
    QString fileName_;
};

} // namespace tavrin
