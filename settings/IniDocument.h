// The settings file's content as a value: bytes in, lookups and edits, bytes
// out, with no file and no global state. Reading follows the Windows profile
// functions (names without regard to case, blanks trimmed, quotes dropped);
// an edit replaces or adds one line and keeps the bytes of every other line
// exactly as they were, whatever they hold. New text goes into the file's own
// encoding; only when that cannot hold it does the whole file become UTF-16LE
// with its mark, each other line keeping its text.
#pragma once

#include "SettingsKeys.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>
#include <utility>
#include <vector>

namespace tavrin {

// The platform's string-to-integer rule: leading blanks, optional sign, then
// "$"/"x"/"0x" hexadecimal or decimal digits; the whole text must be used and
// the value must fit in 32 bits (eight hex digits give the full bit pattern).
bool StrToIntChecked(const QString &text, qint32 &value);

// ReadInteger's conversion of a stored value: "0x"/"0X" with at least three
// characters becomes "$", then StrToIntChecked; any failure gives `def`.
qint32 IniTextToInt(const QString &text, qint32 def);

class IniDocument {
public:
    enum class Encoding {
        Ansi,    // no mark: UTF-8 when every byte is valid UTF-8, else code page 932
        Utf8,    // EF BB BF
        Utf16Le, // FF FE
        Utf16Be, // FE FF
    };

    IniDocument() = default; // an empty (or missing) file
    explicit IniDocument(QByteArray bytes);

    const QByteArray &bytes() const { return bytes_; }
    Encoding encoding() const { return encoding_; }

    // The value as stored (quotes dropped, at most 2047 characters), or
    // nothing when the key is absent. A key with an empty value is present.
    std::optional<QString> value(QStringView section, QStringView ident) const;
    QString readString(QStringView section, QStringView ident, const QString &def) const;
    qint32 readInteger(QStringView section, QStringView ident, qint32 def) const;

    // Replaces the key's value, or adds the key at the end of its section, or
    // the section at the end of the file. False (and nothing changed) when
    // the value holds a line break, which a line cannot store.
    bool setValue(QStringView section, QStringView ident, const QString &value);
    bool setValue(const SettingKey &key, const QString &value) {
        return setValue(key.section, key.ident, value);
    }

    // Every (section, key) in the file's order, the first of duplicates only
    // as `value` would find it; keys before the first section are skipped.
    QList<std::pair<QString, QString>> keys() const;

private:
    struct Line {
        qsizetype byteStart = 0, byteLength = 0; // body and break
        qsizetype textStart = 0, textLength = 0; // body only
        qsizetype breakLength = 0;               // in text units
    };
    struct Location {
        qsizetype sectionLine = -1; // the first header of the section
        qsizetype keyLine = -1;     // the first line of the key in it
        qsizetype lastContent = -1; // the section's last line that is not blank
    };

    void parse();
    Location locate(QStringView section, QStringView ident) const;
    QStringView lineText(const Line &l) const {
        return QStringView(text_).sliced(l.textStart, l.textLength);
    }
    // Bytes of `text` in this file's encoding, or nothing when it cannot hold it.
    std::optional<QByteArray> encodeInFile(const QString &text) const;
    void replaceRange(qsizetype byteStart, qsizetype byteLength, qsizetype textStart,
                      qsizetype textLength, const QString &text);
    void convertToUtf16Le(qsizetype byteStart, qsizetype textStart, qsizetype textLength,
                          const QString &text);

    QByteArray bytes_;
    QString text_; // decoded, mark dropped
    qsizetype markLength_ = 0;
    Encoding encoding_ = Encoding::Ansi;
    std::vector<Line> lines_;
};

} // namespace tavrin
