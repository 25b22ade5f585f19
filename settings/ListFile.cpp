// Reading and writing the three list files, and the atomic file write that
// every settings file shares.
#include "ListFile.h"

#include "SettingsError.h"
#include "TextCodec.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

namespace tavrin {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QStringView upToNul(const QString &text) {
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    return nul < 0 ? QStringView(text) : QStringView(text).left(nul);
}

// Calls `line` for each line of `text`; a final line break adds no line.
template <typename F> void forEachLine(QStringView text, F &&line) {
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        line(text.sliced(start, i - start));
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        line(text.sliced(start));
}

QString decodeListBytes(const QByteArray &bytes) {
    // Without a mark a NUL byte ends the text before the encoding is guessed,
    // so binary junk after it cannot turn UTF-8 text into code page 932.
    if (!bytes.startsWith("\xFF\xFE") && !bytes.startsWith("\xFE\xFF")) {
        const qsizetype nul = bytes.indexOf('\0');
        if (nul >= 0)
            return DecodeWithMark(bytes.left(nul));
    }
    return DecodeWithMark(bytes);
}

QString readListFile(const QString &path) {
    QFile file(path);
    if (!file.exists())
        return QString(); // a missing list file is an empty list
    if (QFileInfo(path).isDir())
        throw SettingsError(path, QString::fromLocal8Bit(strerror(EISDIR)));
    if (!file.open(QIODevice::ReadOnly))
        throw SettingsError(path, file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw SettingsError(path, file.errorString());
    return decodeListBytes(bytes);
}

} // namespace

QString NormalizeEditorText(const QString &text) {
    const QStringView v = upToNul(text);
    QString out;
    out.reserve(v.size() + v.size() / 16 + 2);
    const qsizetype n = v.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = v[i];
        if (c == u'\r') {
            if (i + 1 < n && v[i + 1] == u'\n')
                ++i;
            out += kCrLf;
        } else if (c == u'\n') {
            out += kCrLf;
        } else {
            out += c;
        }
    }
    return out;
}

QStringList SplitListEntries(const QString &text) {
    QStringList entries;
    forEachLine(upToNul(text), [&](QStringView line) { entries.append(line.toString()); });
    return entries;
}

QString LoadTextFromFile(const QString &path) {
    return NormalizeEditorText(readListFile(path));
}

QStringList LoadListFromFile(const QString &path) {
    return SplitListEntries(readListFile(path));
}

QByteArray EncodeListFileBytes(const QString &text) {
    // Code page 932 only when the bytes read back as this very text: a
    // character it lacks, or bytes that would pass for UTF-8, take UTF-8 with
    // its mark instead, so nothing is lost.
    QByteArray ansi;
    if (EncodeAnsi(text, ansi) && DecodeWithMark(ansi) == text)
        return ansi;
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

void SaveTextToFile(const QString &path, const QString &text) {
    WriteFileAtomically(path, EncodeListFileBytes(text));
}

void SaveListToFile(const QString &path, const QStringList &entries) {
    QString text;
    for (const QString &e : entries)
        text += e + kCrLf;
    WriteFileAtomically(path, EncodeListFileBytes(text));
}

void WriteFileAtomically(const QString &path, const QByteArray &bytes) {
    // QSaveFile writes a temporary file in the same folder, keeps the old
    // file's permissions, and renames it over the old file only when every
    // byte is written; on failure it removes the temporary file.
    // Unbuffered, so that a short write (a full disk) shows here and is not
    // lost in a later flush.
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw SettingsError(path, file.errorString());
    qsizetype done = 0;
    while (done < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0) {
            QString reason = file.errorString();
            if (file.error() == QFileDevice::NoError)
                reason = QString::fromLocal8Bit(strerror(errno));
            file.cancelWriting();
            throw SettingsError(path, reason);
        }
        done += n;
    }
    if (!file.commit())
        throw SettingsError(path, file.errorString());
}

} // namespace tavrin
