// The settings file: a small INI reader and a writer that edits one line of
// the file's text and keeps the rest exactly as it was.
#include "IniFile.h"

#include "ListFile.h"
#include "SettingsError.h"
#include "TextCodec.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <limits>
#include <vector>

namespace tavrin {

namespace {

constexpr qsizetype kMaxValueLength = 2047;
const QByteArray kUtf16LeMark("\xFF\xFE");

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

QStringView trimBlanks(QStringView s) {
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.sliced(b, e - b);
}

bool sameName(QStringView a, QStringView b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// One line of the file: its text and the line break after it (possibly none).
struct Line {
    qsizetype start = 0;
    qsizetype length = 0;
    qsizetype breakLength = 0;
};

std::vector<Line> splitLines(QStringView text) {
    std::vector<Line> lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        const qsizetype brk = (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ? 2 : 1;
        lines.push_back({start, i - start, brk});
        i += brk - 1;
        start = i + 1;
    }
    if (start < n)
        lines.push_back({start, n - start, 0});
    return lines;
}

enum class LineKind { Blank, Section, Key };

struct ParsedLine {
    LineKind kind = LineKind::Blank;
    QStringView name;  // section or key name, trimmed
    QStringView value; // trimmed, quotes still on
};

ParsedLine parseLine(QStringView body) {
    ParsedLine p;
    const QStringView t = trimBlanks(body);
    if (t.isEmpty())
        return p;
    if (t.front() == u'[') {
        const qsizetype close = t.lastIndexOf(u']');
        if (close > 0) {
            p.kind = LineKind::Section;
            p.name = trimBlanks(t.sliced(1, close - 1));
            return p;
        }
    }
    // A line without "=" names a key with an empty value.
    p.kind = LineKind::Key;
    const qsizetype eq = t.indexOf(u'=');
    if (eq < 0) {
        p.name = t;
    } else {
        p.name = trimBlanks(t.left(eq));
        p.value = trimBlanks(t.sliced(eq + 1));
    }
    return p;
}

// Where a key is, or where it would go.
struct Location {
    qsizetype sectionLine = -1; // the first header of the section
    qsizetype keyLine = -1;     // the first line of the key in it
    qsizetype lastContent = -1; // the section's last line that is not blank
};

Location locate(QStringView text, const std::vector<Line> &lines, QStringView section,
                QStringView ident) {
    Location loc;
    for (qsizetype i = 0; i < qsizetype(lines.size()); ++i) {
        const ParsedLine p = parseLine(text.sliced(lines[i].start, lines[i].length));
        if (p.kind == LineKind::Section) {
            if (loc.sectionLine >= 0)
                break; // the section ends here
            if (sameName(p.name, section))
                loc.sectionLine = loc.lastContent = i;
            continue;
        }
        if (loc.sectionLine < 0 || p.kind == LineKind::Blank)
            continue;
        loc.lastContent = i;
        if (sameName(p.name, ident)) {
            loc.keyLine = i;
            break;
        }
    }
    return loc;
}

QStringView unquote(QStringView v) {
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        return v.sliced(1, v.size() - 2);
    return v;
}

// The text of the settings file. A missing file is empty; one that exists
// but cannot be read is empty for a reader and an error for a writer.
struct IniText {
    QString text;
    bool utf16Le = false;
};

IniText readIni(const QString &path, bool forWriting) {
    IniText ini;
    QFile file(path);
    if (!file.exists())
        return ini;
    QString reason;
    if (QFileInfo(path).isDir()) {
        reason = QString::fromLocal8Bit(strerror(EISDIR));
    } else if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        if (file.error() == QFileDevice::NoError) {
            ini.utf16Le = bytes.startsWith(kUtf16LeMark);
            ini.text = DecodeWithMark(bytes);
            return ini;
        }
        reason = file.errorString();
    } else {
        reason = file.errorString();
    }
    if (forWriting)
        throw SettingsError(path, reason);
    return ini;
}

QByteArray utf16LeBytes(const QString &text) {
    QByteArray out = kUtf16LeMark;
    out.reserve(2 + text.size() * 2);
    for (QChar c : text) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

// A value with blanks at its ends, or one that looks quoted, is written in
// double quotes so that it reads back exactly.
QString storedValue(const QString &value) {
    const QStringView v(value);
    if (trimBlanks(v).size() != v.size() || unquote(v).size() != v.size())
        return QLatin1Char('"') + value + QLatin1Char('"');
    return value;
}

} // namespace

bool StrToIntChecked(const QString &text, qint32 &value) {
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    bool hex = false;
    if (i < n && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        hex = true;
        i += 2;
    }
    if (i == n)
        return false;
    quint64 acc = 0;
    const quint64 limit = hex ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (hex && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (hex && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return false;
        acc = acc * (hex ? 16 : 10) + quint64(digit);
        if (acc > limit)
            return false;
    }
    // Hexadecimal digits give the bit pattern; a sign then negates it.
    const quint32 bits = negative ? quint32(0u - quint32(acc)) : quint32(acc);
    value = qint32(bits);
    return true;
}

qint32 IniTextToInt(const QString &text, qint32 def) {
    QString t = text;
    if (t.size() >= 3 && t[0] == u'0' && (t[1] == u'x' || t[1] == u'X'))
        t.replace(0, 2, QStringLiteral("$"));
    qint32 v;
    return StrToIntChecked(t, v) ? v : def;
}

TIniFile::TIniFile(const QString &fileName) : fileName_(fileName) {}

qint32 TIniFile::ReadInteger(const QString &section, const QString &ident, qint32 def) const {
    return IniTextToInt(ReadString(section, ident, QString()), def);
}

QString TIniFile::ReadString(const QString &section, const QString &ident,
                             const QString &def) const {
    const IniText ini = readIni(fileName_, false);
    const QStringView text(ini.text);
    const std::vector<Line> lines = splitLines(text);
    const Location loc = locate(text, lines, trimBlanks(section), trimBlanks(ident));
    if (loc.keyLine < 0)
        return def;
    const Line &l = lines[size_t(loc.keyLine)];
    const QStringView value = unquote(parseLine(text.sliced(l.start, l.length)).value);
    return value.left(kMaxValueLength).toString();
}

void TIniFile::WriteInteger(const QString &section, const QString &ident, qint32 value) {
    WriteString(section, ident, QString::number(value));
}

void TIniFile::WriteString(const QString &section, const QString &ident, const QString &value) {
    if (value.contains(u'\r') || value.contains(u'\n'))
        throw SettingsError(fileName_, QStringLiteral("a value cannot hold a line break"));
    const QStringView sect = trimBlanks(section);
    const QStringView key = trimBlanks(ident);
    const IniText ini = readIni(fileName_, true);
    const QStringView text(ini.text);
    const std::vector<Line> lines = splitLines(text);
    const Location loc = locate(text, lines, sect, key);
    const QString crlf = QStringLiteral("\r\n");

    QString out;
    out.reserve(text.size() + key.size() + value.size() + sect.size() + 16);
    if (loc.keyLine >= 0) {
        // Keep the key's own spelling and line break; replace the rest.
        const Line &l = lines[size_t(loc.keyLine)];
        const ParsedLine p = parseLine(text.sliced(l.start, l.length));
        out += text.left(l.start);
        out += p.name;
        out += u'=';
        out += storedValue(value);
        out += text.sliced(l.start + l.length);
    } else if (loc.sectionLine >= 0) {
        const Line &l = lines[size_t(loc.lastContent)];
        const qsizetype at = l.start + l.length + l.breakLength;
        out += text.left(at);
        if (l.breakLength == 0)
            out += crlf;
        out += key;
        out += u'=';
        out += storedValue(value);
        out += crlf;
        out += text.sliced(at);
    } else {
        out += text;
        if (!lines.empty() && lines.back().breakLength == 0)
            out += crlf;
        out += u'[';
        out += sect;
        out += u']';
        out += crlf;
        out += key;
        out += u'=';
        out += storedValue(value);
        out += crlf;
    }

    // Code page 932 as the profile functions write it, unless the file is
    // UTF-16 already or code page 932 would not give this text back: then
    // the whole file is written as UTF-16LE with its mark.
    QByteArray bytes;
    if (ini.utf16Le || !EncodeAnsi(out, bytes) || DecodeWithMark(bytes) != out)
        bytes = utf16LeBytes(out);
    WriteFileAtomically(fileName_, bytes);
}

} // namespace tavrin
