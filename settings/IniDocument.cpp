// The settings file's content: its lines kept as bytes and as decoded text
// side by side, so that a lookup works on text and an edit touches only the
// bytes of the line it changes.
#include "IniDocument.h"

#include "TextCodec.h"

#include <charconv>
#include <system_error>

namespace tavrin {

namespace {

constexpr qsizetype kMaxValueLength = 2047;
const QString kCrLf = QStringLiteral("\r\n");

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

QStringView unquote(QStringView v) {
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        return v.sliced(1, v.size() - 2);
    return v;
}

// A value with blanks at its ends, or one that looks quoted, is written in
// double quotes so that it reads back exactly.
QString storedValue(const QString &value) {
    const QStringView v(value);
    if (trimBlanks(v).size() != v.size() || unquote(v).size() != v.size())
        return QLatin1Char('"') + value + QLatin1Char('"');
    return value;
}

// Line bodies and break lengths (in units) of a sequence of units.
struct Span {
    qsizetype start, length, breakLength;
};

template <typename UnitAt> std::vector<Span> splitUnits(qsizetype n, UnitAt &&unitAt) {
    std::vector<Span> spans;
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = unitAt(i);
        if (c != u'\r' && c != u'\n')
            continue;
        const qsizetype brk = (c == u'\r' && i + 1 < n && unitAt(i + 1) == u'\n') ? 2 : 1;
        spans.push_back({start, i - start, brk});
        i += brk - 1;
        start = i + 1;
    }
    if (start < n)
        spans.push_back({start, n - start, 0});
    return spans;
}

bool isAscii(const QByteArray &bytes) {
    for (char b : bytes)
        if (static_cast<unsigned char>(b) >= 0x80)
            return false;
    return true;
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
    // The rest is all digits. A character beyond Latin-1 becomes '?', which
    // is none; from_chars takes ASCII digits only, and no sign.
    const QByteArray digits = QStringView(text).sliced(i).toLatin1();
    const char *const end = digits.constData() + digits.size();
    quint64 acc = 0;
    const auto [stop, error] = std::from_chars(digits.constData(), end, acc, hex ? 16 : 10);
    const quint64 limit = hex ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    if (error != std::errc() || stop != end || acc > limit)
        return false;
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

IniDocument::IniDocument(QByteArray bytes) : bytes_(std::move(bytes)) {
    parse();
}

void IniDocument::parse() {
    encoding_ = Encoding::Ansi;
    markLength_ = 0;
    if (const auto mark = DetectMark(bytes_)) {
        markLength_ = mark->length;
        encoding_ = mark->encoding == QStringConverter::Utf16LE   ? Encoding::Utf16Le
                    : mark->encoding == QStringConverter::Utf16BE ? Encoding::Utf16Be
                                                                  : Encoding::Utf8;
    }
    text_ = DecodeWithMark(bytes_);

    // The lines of the bytes, unit by unit; a lone last byte of a UTF-16
    // file stays in the last line's body.
    const bool wide = encoding_ == Encoding::Utf16Le || encoding_ == Encoding::Utf16Be;
    const qsizetype unit = wide ? 2 : 1;
    const qsizetype body = bytes_.size() - markLength_;
    const char *p = bytes_.constData() + markLength_;
    const bool bigEndian = encoding_ == Encoding::Utf16Be;
    const auto unitAt = [&](qsizetype i) -> char16_t {
        if (!wide)
            return char16_t(static_cast<unsigned char>(p[i]));
        const auto b0 = static_cast<unsigned char>(p[2 * i]);
        const auto b1 = static_cast<unsigned char>(p[2 * i + 1]);
        return bigEndian ? char16_t(b0 << 8 | b1) : char16_t(b1 << 8 | b0);
    };
    std::vector<Span> byteSpans = splitUnits(body / unit, unitAt);
    if (body % unit != 0) {
        if (byteSpans.empty() || byteSpans.back().breakLength != 0)
            byteSpans.push_back({body / unit, 0, 0});
        // Counted in bytes below: the odd byte belongs to the last body.
    }
    const std::vector<Span> textSpans =
        splitUnits(text_.size(), [&](qsizetype i) { return text_[i].unicode(); });

    lines_.clear();
    lines_.reserve(textSpans.size());
    if (byteSpans.size() == textSpans.size()) {
        for (std::size_t i = 0; i < textSpans.size(); ++i) {
            Line l;
            l.byteStart = markLength_ + byteSpans[i].start * unit;
            l.byteLength = (byteSpans[i].length + byteSpans[i].breakLength) * unit;
            l.textStart = textSpans[i].start;
            l.textLength = textSpans[i].length;
            l.breakLength = textSpans[i].breakLength;
            lines_.push_back(l);
        }
        if (body % unit != 0 && !lines_.empty())
            lines_.back().byteLength += 1;
        return;
    }

    // The decoder merged or split a line break (never seen; kept so that a
    // line's bytes and its text always belong together): each line is
    // decoded on its own.
    QString text;
    for (std::size_t i = 0; i < byteSpans.size(); ++i) {
        Line l;
        l.byteStart = markLength_ + byteSpans[i].start * unit;
        qsizetype bodyBytes = byteSpans[i].length * unit;
        if (i + 1 == byteSpans.size() && body % unit != 0)
            bodyBytes += 1;
        l.byteLength = bodyBytes + byteSpans[i].breakLength * unit;
        QByteArray one = bytes_.left(markLength_) + bytes_.mid(l.byteStart, bodyBytes);
        const QString decoded = DecodeWithMark(one);
        l.textStart = text.size();
        l.textLength = decoded.size();
        l.breakLength = byteSpans[i].breakLength;
        text += decoded;
        for (qsizetype b = 0; b < byteSpans[i].breakLength; ++b)
            text += QChar(unitAt(byteSpans[i].start + byteSpans[i].length + b));
        lines_.push_back(l);
    }
    text_ = text;
}

IniDocument::Location IniDocument::locate(QStringView section, QStringView ident) const {
    Location loc;
    for (qsizetype i = 0; i < qsizetype(lines_.size()); ++i) {
        const ParsedLine p = parseLine(lineText(lines_[std::size_t(i)]));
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

std::optional<QString> IniDocument::value(QStringView section, QStringView ident) const {
    const Location loc = locate(trimBlanks(section), trimBlanks(ident));
    if (loc.keyLine < 0)
        return std::nullopt;
    const QStringView v = unquote(parseLine(lineText(lines_[std::size_t(loc.keyLine)])).value);
    return v.left(kMaxValueLength).toString();
}

QString IniDocument::readString(QStringView section, QStringView ident, const QString &def) const {
    return value(section, ident).value_or(def);
}

qint32 IniDocument::readInteger(QStringView section, QStringView ident, qint32 def) const {
    return IniTextToInt(value(section, ident).value_or(QString()), def);
}

QList<std::pair<QString, QString>> IniDocument::keys() const {
    QList<std::pair<QString, QString>> out;
    QStringView section;
    bool inSection = false;
    for (qsizetype i = 0; i < qsizetype(lines_.size()); ++i) {
        const ParsedLine p = parseLine(lineText(lines_[std::size_t(i)]));
        if (p.kind == LineKind::Section) {
            section = p.name;
            inSection = true;
        } else if (p.kind == LineKind::Key && inSection && locate(section, p.name).keyLine == i) {
            out.append({section.toString(), p.name.toString()});
        }
    }
    return out;
}

std::optional<QByteArray> IniDocument::encodeInFile(const QString &text) const {
    switch (encoding_) {
    case Encoding::Utf16Le:
        return EncodeUtf16(text, false);
    case Encoding::Utf16Be:
        return EncodeUtf16(text, true);
    case Encoding::Utf8:
        return text.toUtf8();
    case Encoding::Ansi:
        break;
    }
    // A file that reads as UTF-8 takes UTF-8; one in code page 932, or
    // plain ASCII, takes code page 932 as the profile functions write it.
    if (!isAscii(bytes_) && IsValidUtf8(bytes_))
        return text.toUtf8();
    QByteArray out;
    if (!EncodeAnsi(text, out))
        return std::nullopt;
    return out;
}

// Replaces a stretch of the file by `text` in the file's encoding. When the
// encoding cannot hold it, or the whole file would then read differently,
// the file becomes UTF-16LE first, every line keeping its text.
void IniDocument::replaceRange(qsizetype byteStart, qsizetype byteLength, qsizetype textStart,
                               qsizetype textLength, const QString &text) {
    if (const std::optional<QByteArray> encoded = encodeInFile(text)) {
        QByteArray bytes = bytes_;
        bytes.replace(byteStart, byteLength, *encoded);
        QString expected = text_;
        expected.replace(textStart, textLength, text);
        if (DecodeWithMark(bytes) == expected) {
            bytes_ = std::move(bytes);
            parse();
            return;
        }
    }
    convertToUtf16Le(byteStart, textStart, textLength, text);
}

void IniDocument::convertToUtf16Le(qsizetype byteStart, qsizetype textStart, qsizetype textLength,
                                   const QString &text) {
    // A line whose bytes its text does not give back (bytes that did not
    // decode) keeps each such byte as the Latin-1 character of its value.
    const bool byteWise = encoding_ == Encoding::Ansi || encoding_ == Encoding::Utf8;
    QString all;
    all.reserve(text_.size() + text.size());
    for (const Line &l : lines_) {
        const qsizetype bodyBytes = l.byteLength - l.breakLength * (byteWise ? 1 : 2);
        const qsizetype lineEnd = l.byteStart + l.byteLength;
        if (byteStart >= l.byteStart && byteStart < lineEnd) {
            // The edit starts in this line: its body is the edited text.
            QString edited = text_.mid(l.textStart, l.textLength + l.breakLength);
            edited.replace(textStart - l.textStart, textLength, text);
            all += edited;
            continue;
        }
        const QStringView body = lineText(l);
        const QByteArray raw = bytes_.mid(l.byteStart, bodyBytes);
        if (byteWise && encodeInFile(body.toString()) != raw)
            all += encoding_ == Encoding::Ansi ? DecodeCp932KeepingBytes(raw)
                                               : QString::fromLatin1(raw);
        else
            all += body;
        all += QStringView(text_).sliced(l.textStart + l.textLength, l.breakLength);
    }
    if (byteStart >= bytes_.size())
        all += text; // appended after the last line
    bytes_ = QByteArray("\xFF\xFE") + EncodeUtf16(all, false);
    parse();
}

bool IniDocument::setValue(QStringView section, QStringView ident, const QString &value) {
    if (value.contains(u'\r') || value.contains(u'\n'))
        return false;
    const QStringView sect = trimBlanks(section);
    const QStringView key = trimBlanks(ident);
    const Location loc = locate(sect, key);
    const qsizetype unit =
        (encoding_ == Encoding::Utf16Le || encoding_ == Encoding::Utf16Be) ? 2 : 1;

    if (loc.keyLine >= 0) {
        // Keep the key's own spelling and line break; replace the rest.
        const Line l = lines_[std::size_t(loc.keyLine)];
        const QString line =
            parseLine(lineText(l)).name.toString() + QLatin1Char('=') + storedValue(value);
        replaceRange(l.byteStart, l.byteLength - l.breakLength * unit, l.textStart, l.textLength,
                     line);
        return true;
    }
    QString added;
    qsizetype byteAt = bytes_.size();
    qsizetype textAt = text_.size();
    if (loc.sectionLine >= 0) {
        const Line l = lines_[std::size_t(loc.lastContent)];
        byteAt = l.byteStart + l.byteLength;
        textAt = l.textStart + l.textLength + l.breakLength;
        if (l.breakLength == 0)
            added += kCrLf;
    } else {
        if (!lines_.empty() && lines_.back().breakLength == 0)
            added += kCrLf;
        added += QLatin1Char('[') + sect.toString() + QLatin1Char(']') + kCrLf;
    }
    added += key.toString() + QLatin1Char('=') + storedValue(value) + kCrLf;
    replaceRange(byteAt, 0, textAt, 0, added);
    return true;
}

} // namespace tavrin
