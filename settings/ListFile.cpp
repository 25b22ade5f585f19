// Reading and writing the three list files, and the atomic file write that
// every settings file shares.
#include "ListFile.h"

#include "FileReplace.h"
#include "SettingsError.h"
#include "TextCodec.h"

#include <QFile>
#include <QFileInfo>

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

// True when some unit of `text` is half of a surrogate pair alone.
bool hasLoneSurrogate(QStringView text) {
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (text[i].isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return true;
    }
    return false;
}

// The decoded text up to its end or first NUL, and what was lost on the way.
struct Decoded {
    QString text;
    unsigned losses = LossNone;
};

Decoded decodeListBytes(const QByteArray &bytes) {
    Decoded d;
    const auto mark = DetectMark(bytes);
    const bool le = mark && mark->encoding == QStringConverter::Utf16LE;
    const bool be = mark && mark->encoding == QStringConverter::Utf16BE;
    const bool utf8Mark = mark && mark->encoding == QStringConverter::Utf8;
    QByteArray body = bytes;
    if (!le && !be) {
        // Without a mark a NUL byte ends the text before the encoding is
        // guessed, so binary junk after it cannot turn UTF-8 text into code
        // page 932.
        const qsizetype nul = bytes.indexOf('\0');
        if (nul >= 0) {
            body = bytes.left(nul);
            d.losses |= LossNul;
        }
    }
    d.text = DecodeWithMark(body);

    // Does the text give back the bytes it came from?
    QByteArray again;
    if (le)
        again = "\xFF\xFE" + EncodeUtf16(d.text, false);
    else if (be)
        again = "\xFE\xFF" + EncodeUtf16(d.text, true);
    else if (utf8Mark)
        again = "\xEF\xBB\xBF" + d.text.toUtf8();
    else if (IsValidUtf8(body))
        again = body;
    else if (!EncodeAnsi(d.text, again))
        again.clear();
    if (again != body)
        d.losses |= LossUndecodable;
    if (hasLoneSurrogate(d.text))
        d.losses |= LossLoneSurrogate;
    const qsizetype nul = d.text.indexOf(QChar(u'\0'));
    if (nul >= 0) {
        d.text.truncate(nul);
        d.losses |= LossNul;
    }
    return d;
}

QByteArray readListBytes(const QString &path) {
    QFile file(path);
    if (!file.exists())
        return QByteArray(); // a missing list file is an empty list
    if (QFileInfo(path).isDir())
        throw SettingsError(path, QString::fromLocal8Bit(strerror(EISDIR)));
    if (!file.open(QIODevice::ReadOnly))
        throw SettingsError(path, file.errorString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw SettingsError(path, file.errorString());
    return bytes;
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
    forEachLine(upToNul(text), [&](QStringView line) {
        if (!line.isEmpty())
            entries.append(line.toString());
    });
    return entries;
}

LoadedListFile DecodeTextFile(const QByteArray &bytes) {
    const Decoded d = decodeListBytes(bytes);
    LoadedListFile out;
    out.text = NormalizeEditorText(d.text);
    out.losses = d.losses;
    return out;
}

LoadedListFile DecodeListFile(const QByteArray &bytes) {
    const Decoded d = decodeListBytes(bytes);
    LoadedListFile out;
    out.entries = SplitListEntries(d.text);
    out.losses = d.losses;
    qsizetype lines = 0;
    forEachLine(d.text, [&](QStringView) { ++lines; });
    if (lines != out.entries.size())
        out.losses |= LossEmptyEntries;
    return out;
}

LoadedListFile LoadTextFile(const QString &path) {
    return DecodeTextFile(readListBytes(path));
}

LoadedListFile LoadListFile(const QString &path) {
    return DecodeListFile(readListBytes(path));
}

QString LoadTextFromFile(const QString &path) {
    return LoadTextFile(path).text;
}

QStringList LoadListFromFile(const QString &path) {
    return LoadListFile(path).entries;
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

QByteArray ListFileBytes(const QStringList &entries) {
    QString text;
    for (const QString &e : entries)
        text += e + kCrLf;
    return EncodeListFileBytes(text);
}

void SaveListToFile(const QString &path, const QStringList &entries) {
    WriteFileAtomically(path, ListFileBytes(entries));
}

void WriteFileAtomically(const QString &path, const QByteArray &bytes) {
    ReplaceFiles({{path, bytes}});
}

} // namespace tavrin
