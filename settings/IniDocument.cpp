// The settings file's content: its lines kept as bytes and as decoded text
// side by side, so that a lookup works on text and an edit touches only the
// bytes of the line it changes.
#include "IniDocument.h"

#include "CaseFold.h"
#include "TextCodec.h"

#include <charconv>
#include <system_error>

namespace tavrin {

namespace {

constexpr std::size_t kMaxValueLength = 2047;
constexpr std::u16string_view kCrLf = u"\r\n";

bool isBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

std::u16string_view trimBlanks(std::u16string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

// The code point at `i` of `s` (a surrogate pair read as one), moving `i` on.
char32_t nextCodePoint(std::u16string_view s, std::size_t &i) {
    const char16_t u = s[i++];
    if (u >= 0xD800 && u <= 0xDBFF && i < s.size() && s[i] >= 0xDC00 && s[i] <= 0xDFFF)
        return 0x10000 + (char32_t(u - 0xD800) << 10) + char32_t(s[i++] - 0xDC00);
    return u;
}

// Unicode simple case folding (SimpleCaseFold). The dotted and dotless
// capital and small I of Turkish fold to themselves.
char32_t foldCase(char32_t c) {
    if (c < 0x80)
        return c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c;
    if (c == 0x130 || c == 0x131)
        return c;
    return SimpleCaseFold(c);
}

enum class LineKind { Blank, Section, Key };

struct ParsedLine {
    LineKind kind = LineKind::Blank;
    std::u16string_view name;  // section or key name, trimmed
    std::u16string_view value; // trimmed, quotes still on
};

ParsedLine parseLine(std::u16string_view body) {
    ParsedLine p;
    const std::u16string_view t = trimBlanks(body);
    if (t.empty())
        return p;
    if (t.front() == u'[') {
        const std::size_t close = t.rfind(u']');
        if (close != std::u16string_view::npos && close > 0) {
            p.kind = LineKind::Section;
            p.name = trimBlanks(t.substr(1, close - 1));
            return p;
        }
    }
    // A line without "=" names a key with an empty value.
    p.kind = LineKind::Key;
    const std::size_t eq = t.find(u'=');
    if (eq == std::u16string_view::npos) {
        p.name = t;
    } else {
        p.name = trimBlanks(t.substr(0, eq));
        p.value = trimBlanks(t.substr(eq + 1));
    }
    return p;
}

std::u16string_view unquote(std::u16string_view v) {
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// A value with blanks at its ends, or one that looks quoted, is written in
// double quotes so that it reads back exactly.
std::u16string storedValue(std::u16string_view v) {
    if (trimBlanks(v).size() != v.size() || unquote(v).size() != v.size())
        return u'"' + std::u16string(v) + u'"';
    return std::u16string(v);
}

// Line bodies and break lengths (in units) of a sequence of units.
struct Span {
    std::size_t start, length, breakLength;
};

template <typename UnitAt> std::vector<Span> splitUnits(std::size_t n, UnitAt &&unitAt) {
    std::vector<Span> spans;
    std::size_t start = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t c = unitAt(i);
        if (c != u'\r' && c != u'\n')
            continue;
        const std::size_t brk = (c == u'\r' && i + 1 < n && unitAt(i + 1) == u'\n') ? 2 : 1;
        spans.push_back({start, i - start, brk});
        i += brk - 1;
        start = i + 1;
    }
    if (start < n)
        spans.push_back({start, n - start, 0});
    return spans;
}

std::u16string latin1(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    for (char b : bytes)
        out += char16_t(static_cast<unsigned char>(b));
    return out;
}

bool isAscii(std::string_view bytes) {
    for (char b : bytes)
        if (static_cast<unsigned char>(b) >= 0x80)
            return false;
    return true;
}

} // namespace

bool SameIniName(std::u16string_view a, std::u16string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size())
        if (foldCase(nextCodePoint(a, i)) != foldCase(nextCodePoint(b, j)))
            return false;
    return i == a.size() && j == b.size();
}

bool StrToIntChecked(std::u16string_view text, std::int32_t &value) {
    const std::size_t n = text.size();
    std::size_t i = 0;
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
    // The rest is all digits. A character beyond ASCII becomes '?', which is
    // none; from_chars takes ASCII digits only, and no sign.
    std::string digits;
    digits.reserve(n - i);
    for (; i < n; ++i)
        digits += text[i] < 0x80 ? char(text[i]) : '?';
    const char *const end = digits.data() + digits.size();
    std::uint64_t acc = 0;
    const auto [stop, error] = std::from_chars(digits.data(), end, acc, hex ? 16 : 10);
    const std::uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    if (error != std::errc() || stop != end || acc > limit)
        return false;
    // Hexadecimal digits give the bit pattern; a sign then negates it.
    const auto bits = std::uint32_t(acc);
    value = std::int32_t(negative ? std::uint32_t(0u - bits) : bits);
    return true;
}

std::int32_t IniTextToInt(std::u16string_view text, std::int32_t def) {
    std::u16string t(text);
    if (t.size() >= 3 && t[0] == u'0' && (t[1] == u'x' || t[1] == u'X'))
        t.replace(0, 2, u"$");
    std::int32_t v;
    return StrToIntChecked(t, v) ? v : def;
}

IniDocument::IniDocument(std::string bytes) : bytes_(std::move(bytes)) {
    parse();
}

void IniDocument::parse() {
    encoding_ = Encoding::Ansi;
    markLength_ = 0;
    if (const auto mark = DetectMark(bytes_)) {
        markLength_ = mark->length;
        encoding_ = mark->encoding == TextEncoding::Utf16LE   ? Encoding::Utf16Le
                    : mark->encoding == TextEncoding::Utf16BE ? Encoding::Utf16Be
                                                              : Encoding::Utf8;
    }
    text_ = DecodeWithMark(bytes_);

    // The lines of the bytes, unit by unit; a lone last byte of a UTF-16
    // file stays in the last line's body.
    const bool wide = encoding_ == Encoding::Utf16Le || encoding_ == Encoding::Utf16Be;
    const std::size_t unit = wide ? 2 : 1;
    const std::size_t body = bytes_.size() - markLength_;
    const char *p = bytes_.data() + markLength_;
    const bool bigEndian = encoding_ == Encoding::Utf16Be;
    const auto unitAt = [&](std::size_t i) -> char16_t {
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
        splitUnits(text_.size(), [&](std::size_t i) { return text_[i]; });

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
    std::u16string text;
    for (std::size_t i = 0; i < byteSpans.size(); ++i) {
        Line l;
        l.byteStart = markLength_ + byteSpans[i].start * unit;
        std::size_t bodyBytes = byteSpans[i].length * unit;
        if (i + 1 == byteSpans.size() && body % unit != 0)
            bodyBytes += 1;
        l.byteLength = bodyBytes + byteSpans[i].breakLength * unit;
        const std::string one =
            bytes_.substr(0, markLength_) + bytes_.substr(l.byteStart, bodyBytes);
        const std::u16string decoded = DecodeWithMark(one);
        l.textStart = text.size();
        l.textLength = decoded.size();
        l.breakLength = byteSpans[i].breakLength;
        text += decoded;
        for (std::size_t b = 0; b < byteSpans[i].breakLength; ++b)
            text += unitAt(byteSpans[i].start + byteSpans[i].length + b);
        lines_.push_back(l);
    }
    text_ = std::move(text);
}

IniDocument::Location IniDocument::locate(std::u16string_view section,
                                          std::u16string_view ident) const {
    Location loc;
    for (std::ptrdiff_t i = 0; i < std::ptrdiff_t(lines_.size()); ++i) {
        const ParsedLine p = parseLine(lineText(lines_[std::size_t(i)]));
        if (p.kind == LineKind::Section) {
            if (loc.sectionLine >= 0)
                break; // the section ends here
            if (SameIniName(p.name, section))
                loc.sectionLine = loc.lastContent = i;
            continue;
        }
        if (loc.sectionLine < 0 || p.kind == LineKind::Blank)
            continue;
        loc.lastContent = i;
        if (SameIniName(p.name, ident)) {
            loc.keyLine = i;
            break;
        }
    }
    return loc;
}

std::optional<std::u16string> IniDocument::value(std::u16string_view section,
                                                 std::u16string_view ident) const {
    const Location loc = locate(trimBlanks(section), trimBlanks(ident));
    if (loc.keyLine < 0)
        return std::nullopt;
    const std::u16string_view v =
        unquote(parseLine(lineText(lines_[std::size_t(loc.keyLine)])).value);
    return std::u16string(v.substr(0, kMaxValueLength));
}

std::u16string IniDocument::readString(std::u16string_view section, std::u16string_view ident,
                                       std::u16string_view def) const {
    std::optional<std::u16string> v = value(section, ident);
    return v ? std::move(*v) : std::u16string(def);
}

std::int32_t IniDocument::readInteger(std::u16string_view section, std::u16string_view ident,
                                      std::int32_t def) const {
    return IniTextToInt(value(section, ident).value_or(std::u16string()), def);
}

std::vector<std::pair<std::u16string, std::u16string>> IniDocument::keys() const {
    std::vector<std::pair<std::u16string, std::u16string>> out;
    std::u16string_view section;
    bool inSection = false;
    for (std::ptrdiff_t i = 0; i < std::ptrdiff_t(lines_.size()); ++i) {
        const ParsedLine p = parseLine(lineText(lines_[std::size_t(i)]));
        if (p.kind == LineKind::Section) {
            section = p.name;
            inSection = true;
        } else if (p.kind == LineKind::Key && inSection && locate(section, p.name).keyLine == i) {
            out.emplace_back(section, p.name);
        }
    }
    return out;
}

std::optional<std::string> IniDocument::encodeInFile(std::u16string_view text) const {
    switch (encoding_) {
    case Encoding::Utf16Le:
        return EncodeUtf16(text, false);
    case Encoding::Utf16Be:
        return EncodeUtf16(text, true);
    case Encoding::Utf8:
        return EncodeUtf8(text);
    case Encoding::Ansi:
        break;
    }
    // A file that reads as UTF-8 takes UTF-8; one in code page 932, or
    // plain ASCII, takes code page 932 as the profile functions write it.
    if (!isAscii(bytes_) && IsValidUtf8(bytes_))
        return EncodeUtf8(text);
    std::string out;
    if (!EncodeAnsi(text, out))
        return std::nullopt;
    return out;
}

// Replaces a stretch of the file by `text` in the file's encoding. When the
// encoding cannot hold it, or the whole file would then read differently,
// the file becomes UTF-16LE first, every line keeping its text.
void IniDocument::replaceRange(std::size_t byteStart, std::size_t byteLength, std::size_t textStart,
                               std::size_t textLength, std::u16string_view text) {
    if (const std::optional<std::string> encoded = encodeInFile(text)) {
        std::string bytes = bytes_;
        bytes.replace(byteStart, byteLength, *encoded);
        std::u16string expected = text_;
        expected.replace(textStart, textLength, text);
        if (DecodeWithMark(bytes) == expected) {
            bytes_ = std::move(bytes);
            parse();
            return;
        }
    }
    convertToUtf16Le(byteStart, textStart, textLength, text);
}

void IniDocument::convertToUtf16Le(std::size_t byteStart, std::size_t textStart,
                                   std::size_t textLength, std::u16string_view text) {
    // A line whose bytes its text does not give back (bytes that did not
    // decode) keeps each such byte as the Latin-1 character of its value.
    const bool byteWise = encoding_ == Encoding::Ansi || encoding_ == Encoding::Utf8;
    std::u16string all;
    all.reserve(text_.size() + text.size());
    for (const Line &l : lines_) {
        const std::size_t bodyBytes = l.byteLength - l.breakLength * (byteWise ? 1 : 2);
        const std::size_t lineEnd = l.byteStart + l.byteLength;
        if (byteStart >= l.byteStart && byteStart < lineEnd) {
            // The edit starts in this line: its body is the edited text.
            std::u16string edited = text_.substr(l.textStart, l.textLength + l.breakLength);
            edited.replace(textStart - l.textStart, textLength, text);
            all += edited;
            continue;
        }
        const std::u16string_view body = lineText(l);
        const std::string_view raw = std::string_view(bytes_).substr(l.byteStart, bodyBytes);
        if (byteWise && encodeInFile(body) != raw)
            all += encoding_ == Encoding::Ansi ? DecodeCp932KeepingBytes(raw) : latin1(raw);
        else
            all += body;
        all += std::u16string_view(text_).substr(l.textStart + l.textLength, l.breakLength);
    }
    if (byteStart >= bytes_.size())
        all += text; // appended after the last line
    bytes_ = "\xFF\xFE" + EncodeUtf16(all, false);
    parse();
}

bool IniDocument::setValue(std::u16string_view section, std::u16string_view ident,
                           std::u16string_view value) {
    if (value.find_first_of(u"\r\n") != std::u16string_view::npos)
        return false;
    const std::u16string_view sect = trimBlanks(section);
    const std::u16string_view key = trimBlanks(ident);
    const Location loc = locate(sect, key);
    const std::size_t unit =
        (encoding_ == Encoding::Utf16Le || encoding_ == Encoding::Utf16Be) ? 2 : 1;

    if (loc.keyLine >= 0) {
        // Keep the key's own spelling and line break; replace the rest.
        const Line l = lines_[std::size_t(loc.keyLine)];
        const std::u16string line =
            std::u16string(parseLine(lineText(l)).name) + u'=' + storedValue(value);
        replaceRange(l.byteStart, l.byteLength - l.breakLength * unit, l.textStart, l.textLength,
                     line);
        return true;
    }
    std::u16string added;
    std::size_t byteAt = bytes_.size();
    std::size_t textAt = text_.size();
    if (loc.sectionLine >= 0) {
        const Line l = lines_[std::size_t(loc.lastContent)];
        byteAt = l.byteStart + l.byteLength;
        textAt = l.textStart + l.textLength + l.breakLength;
        if (l.breakLength == 0)
            added += kCrLf;
    } else {
        if (!lines_.empty() && lines_.back().breakLength == 0)
            added += kCrLf;
        added += u'[';
        added += sect;
        added += u']';
        added += kCrLf;
    }
    added += key;
    added += u'=';
    added += storedValue(value);
    added += kCrLf;
    replaceRange(byteAt, 0, textAt, 0, added);
    return true;
}

} // namespace tavrin
