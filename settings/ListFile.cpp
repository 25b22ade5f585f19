// Reading the three list files, and the bytes they are saved as.
#include "ListFile.h"

#include "FileBytes.h"
#include "SettingsError.h"
#include "TextCodec.h"

namespace tavrin {

namespace {

constexpr std::u16string_view kCrLf = u"\r\n";

std::u16string_view upToNul(std::u16string_view text) {
    return text.substr(0, text.find(u'\0'));
}

// Calls `line` for each line of `text`; a final line break adds no line.
template <typename F> void forEachLine(std::u16string_view text, F &&line) {
    std::size_t start = 0;
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        line(text.substr(start, i - start));
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        line(text.substr(start));
}

bool isHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool isLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// True when some unit of `text` is half of a surrogate pair alone.
bool hasLoneSurrogate(std::u16string_view text) {
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (isHighSurrogate(text[i]) && i + 1 < n && isLowSurrogate(text[i + 1]))
            ++i;
        else if (isHighSurrogate(text[i]) || isLowSurrogate(text[i]))
            return true;
    }
    return false;
}

// The decoded text up to its end or first NUL, and what was lost on the way.
struct Decoded {
    std::u16string text;
    unsigned losses = LossNone;
};

Decoded decodeListBytes(std::string_view bytes) {
    Decoded d;
    const auto mark = DetectMark(bytes);
    const bool le = mark && mark->encoding == TextEncoding::Utf16LE;
    const bool be = mark && mark->encoding == TextEncoding::Utf16BE;
    const bool utf8Mark = mark && mark->encoding == TextEncoding::Utf8;
    std::string_view body = bytes;
    if (!le && !be) {
        // Without a mark a NUL byte ends the text before the encoding is
        // guessed, so binary junk after it cannot turn UTF-8 text into code
        // page 932.
        const std::size_t nul = bytes.find('\0');
        if (nul != std::string_view::npos) {
            body = bytes.substr(0, nul);
            d.losses |= LossNul;
        }
    }
    d.text = DecodeWithMark(body);

    // Does the text give back the bytes it came from?
    std::string again;
    if (le)
        again = "\xFF\xFE" + EncodeUtf16(d.text, false);
    else if (be)
        again = "\xFE\xFF" + EncodeUtf16(d.text, true);
    else if (utf8Mark)
        again = "\xEF\xBB\xBF" + EncodeUtf8(d.text);
    else if (IsValidUtf8(body))
        again = body;
    else if (!EncodeAnsi(d.text, again))
        again.clear();
    if (again != body)
        d.losses |= LossUndecodable;
    if (hasLoneSurrogate(d.text))
        d.losses |= LossLoneSurrogate;
    const std::size_t nul = d.text.find(u'\0');
    if (nul != std::u16string::npos) {
        d.text.resize(nul);
        d.losses |= LossNul;
    }
    return d;
}

std::string readListBytes(const std::filesystem::path &path) {
    FileBytes file = ReadFileBytes(path);
    if (file.status == FileBytes::Failed)
        throw SettingsError(path, file.reason);
    return std::move(file.bytes); // a missing list file is an empty list
}

} // namespace

std::u16string NormalizeEditorText(std::u16string_view text) {
    const std::u16string_view v = upToNul(text);
    std::u16string out;
    out.reserve(v.size() + v.size() / 16 + 2);
    const std::size_t n = v.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t c = v[i];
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

std::vector<std::u16string> SplitListEntries(std::u16string_view text) {
    std::vector<std::u16string> entries;
    forEachLine(upToNul(text), [&](std::u16string_view line) {
        if (!line.empty())
            entries.emplace_back(line);
    });
    return entries;
}

LoadedListFile DecodeTextFile(std::string_view bytes) {
    const Decoded d = decodeListBytes(bytes);
    LoadedListFile out;
    out.text = NormalizeEditorText(d.text);
    out.losses = d.losses;
    return out;
}

LoadedListFile DecodeListFile(std::string_view bytes) {
    const Decoded d = decodeListBytes(bytes);
    LoadedListFile out;
    out.entries = SplitListEntries(d.text);
    out.losses = d.losses;
    std::size_t lines = 0;
    forEachLine(d.text, [&](std::u16string_view) { ++lines; });
    if (lines != out.entries.size())
        out.losses |= LossEmptyEntries;
    return out;
}

LoadedListFile LoadTextFile(const std::filesystem::path &path) {
    return DecodeTextFile(readListBytes(path));
}

LoadedListFile LoadListFile(const std::filesystem::path &path) {
    return DecodeListFile(readListBytes(path));
}

std::string EncodeListFileBytes(std::u16string_view text) {
    // Code page 932 only when the bytes read back as this very text: a
    // character it lacks, or bytes that would pass for UTF-8, take UTF-8 with
    // its mark instead, so nothing is lost.
    std::string ansi;
    if (EncodeAnsi(text, ansi) && DecodeWithMark(ansi) == text)
        return ansi;
    return "\xEF\xBB\xBF" + EncodeUtf8(text);
}

std::string ListFileBytes(const std::vector<std::u16string> &entries) {
    std::u16string text;
    for (const std::u16string &e : entries) {
        text += e;
        text += kCrLf;
    }
    return EncodeListFileBytes(text);
}

} // namespace tavrin
