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
// Entries cut at CR LF, lone CR or lone LF; a final break adds no entry; an
// empty line between two others is an empty entry; the text ends at its first NUL.
QStringList SplitListEntries(const QString &text);

// Loading. Throw SettingsError naming the file when it exists but cannot be read.
QString LoadTextFromFile(const QString &path);     // editor text, CR LF breaks
QStringList LoadListFromFile(const QString &path); // entries

// Bytes for saving (pure): CP932 when it holds the whole text, else UTF-8 with mark.
QByteArray EncodeListFileBytes(const QString &text);

// Saving. Throw SettingsError naming the file when it cannot be written; the
// old file is then intact.
void SaveTextToFile(const QString &path, const QString &text);        // text unchanged
void SaveListToFile(const QString &path, const QStringList &entries); // each + CR LF

// Writes bytes through a temporary file beside `path` and renames it over
// `path`. Throws SettingsError naming `path`.
void WriteFileAtomically(const QString &path, const QByteArray &bytes);

} // namespace tavrin
