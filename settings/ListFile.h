// The three list files: the typed text (one block of lines) and the lists of
// file paths (one entry a line). Loading detects the byte-order mark; saving
// writes code page 932, or UTF-8 with its mark when CP932 cannot hold the
// text, through a temporary file renamed over the old one.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tavrin {

// Pure helpers on decoded text.
// Every line break (CR LF, lone CR, lone LF) becomes CR LF; the text ends at
// its first NUL.
QString NormalizeEditorText(const QString &text);
// Entries cut at CR LF, lone CR or lone LF; the text ends at its first NUL.
// An empty line names no file and gives no entry.
QStringList SplitListEntries(const QString &text);

// What a load could not keep of a file's bytes: a file with any of these is
// not what its text or entries would save as.
enum ListLoss : unsigned {
    LossNone = 0,
    LossNul = 1,           // a NUL and everything after it
    LossUndecodable = 2,   // bytes that are no character of the file's encoding
    LossLoneSurrogate = 4, // half of a UTF-16 surrogate pair
    LossEmptyEntries = 8,  // empty lines of a list
};

struct LoadedListFile {
    QString text;        // editor text with CR LF breaks (LoadTextFile)
    QStringList entries; // the entries (LoadListFile)
    unsigned losses = LossNone;
};

// Pure: the load of a file's bytes, and what it could not keep.
LoadedListFile DecodeTextFile(const QByteArray &bytes);
LoadedListFile DecodeListFile(const QByteArray &bytes);

// Loading. Throw SettingsError naming the file when it exists but cannot be
// read; a missing file is an empty text or list.
LoadedListFile LoadTextFile(const QString &path);
LoadedListFile LoadListFile(const QString &path);
QString LoadTextFromFile(const QString &path);     // editor text, CR LF breaks
QStringList LoadListFromFile(const QString &path); // entries

// Bytes for saving (pure): CP932 when it holds the whole text, else UTF-8 with mark.
QByteArray EncodeListFileBytes(const QString &text);

// The bytes SaveListToFile writes for a list: each entry followed by CR LF.
QByteArray ListFileBytes(const QStringList &entries);

// Saving. Throw SettingsError naming the file when it cannot be written; the
// old file is then intact.
void SaveTextToFile(const QString &path, const QString &text);        // text unchanged
void SaveListToFile(const QString &path, const QStringList &entries); // each + CR LF

// Writes bytes through a temporary file beside `path` and renames it over
// `path`. Throws SettingsError naming `path`.
void WriteFileAtomically(const QString &path, const QByteArray &bytes);

} // namespace tavrin
