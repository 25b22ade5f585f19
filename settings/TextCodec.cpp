// UTF-8 and UTF-16 are decoded and encoded here; code page 932 goes through
// the system's converter (CodePage.h).
#include "TextCodec.h"

#include "CodePage.h"

#include <cstdint>
#include <cstring>

namespace tavrin {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

unsigned char byteAt(std::string_view s, std::size_t i) {
    return static_cast<unsigned char>(s[i]);
}

bool isContinuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

// The end of the run of ASCII bytes from `i`, eight bytes at a time.
std::size_t asciiRunEnd(std::string_view s, std::size_t i) {
    while (i + 8 <= s.size()) {
        std::uint64_t word;
        std::memcpy(&word, s.data() + i, 8);
        if (word & 0x8080808080808080ull)
            break;
        i += 8;
    }
    while (i < s.size() && byteAt(s, i) < 0x80)
        ++i;
    return i;
}

// The length of the well-formed UTF-8 sequence at `i`, and its code point;
// 0 when none starts there (a bad lead byte, a bad or missing continuation
// byte, an overlong form, a surrogate or a value beyond U+10FFFF).
std::size_t utf8SequenceAt(std::string_view s, std::size_t i, char32_t &cp) {
    const unsigned char b = byteAt(s, i);
    std::size_t length = 0;
    char32_t min = 0;
    if (b < 0x80) {
        cp = b;
        return 1;
    }
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
        cp = b & 0x1F;
        min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        cp = b & 0x0F;
        min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        cp = b & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    if (i + length > s.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char c = byteAt(s, i + k);
        if (!isContinuation(c))
            return 0;
        cp = cp << 6 | (c & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return length;
}

// UTF-8 to UTF-16; each byte that starts no well-formed sequence becomes one
// U+FFFD and decoding goes on with the next byte. A mark is kept as U+FEFF.
std::u16string decodeUtf8(std::string_view s, bool *error = nullptr) {
    std::u16string out;
    out.reserve(s.size());
    bool bad = false;
    for (std::size_t i = 0; i < s.size();) {
        if (const std::size_t end = asciiRunEnd(s, i); end != i) {
            const std::size_t at = out.size();
            out.resize(at + (end - i));
            for (std::size_t k = 0; i + k < end; ++k)
                out[at + k] = char16_t(byteAt(s, i + k));
            i = end;
            continue;
        }
        char32_t cp = 0;
        const std::size_t n = utf8SequenceAt(s, i, cp);
        if (n == 0) {
            out += kReplacement;
            bad = true;
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            out += char16_t(0xD800 + ((cp - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += char16_t(cp);
        }
        i += n;
    }
    if (error)
        *error = bad;
    return out;
}

// UTF-16 units as they are, a lone surrogate included; an odd last byte
// after at least one unit becomes U+FFFD (a single byte gives nothing).
std::u16string decodeUtf16(std::string_view s, bool bigEndian) {
    std::u16string out;
    out.reserve(s.size() / 2 + 1);
    for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
        const unsigned char b0 = byteAt(s, i), b1 = byteAt(s, i + 1);
        out += bigEndian ? char16_t(b0 << 8 | b1) : char16_t(b1 << 8 | b0);
    }
    if (s.size() % 2 != 0 && s.size() > 1)
        out += kReplacement;
    return out;
}

// `head` without a UTF-8 sequence that its end cuts short.
std::string_view withoutCutSequence(std::string_view head) {
    // The last lead byte, at most three bytes back over continuation bytes.
    std::ptrdiff_t lead = std::ptrdiff_t(head.size()) - 1;
    while (lead >= 0 && std::ptrdiff_t(head.size()) - lead <= 3 &&
           isContinuation(byteAt(head, std::size_t(lead))))
        --lead;
    if (lead < 0)
        return head;
    const unsigned char b = byteAt(head, std::size_t(lead));
    const std::size_t length = b >= 0xF5 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 1;
    return std::size_t(lead) + length > head.size() ? head.substr(0, std::size_t(lead)) : head;
}

} // namespace

std::u16string DecodeCp932KeepingBytes(std::string_view bytes) {
    return DecodeCodePage932(bytes, true);
}

bool IsValidUtf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        if (const std::size_t end = asciiRunEnd(bytes, i); end != i) {
            i = end;
            continue;
        }
        char32_t cp = 0;
        const std::size_t n = utf8SequenceAt(bytes, i, cp);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

std::u16string DecodeAnsi(std::string_view bytes) {
    // The check stops at the first byte that is not UTF-8.
    return IsValidUtf8(bytes) ? decodeUtf8(bytes) : DecodeCodePage932(bytes);
}

bool EncodeAnsi(std::u16string_view text, std::string &out) {
    std::optional<std::string> encoded = EncodeCodePage932(text);
    if (!encoded)
        return false;
    out = std::move(*encoded);
    // iconv maps a few characters one way only ("¥" to 0x5C, "‾" to 0x7E);
    // such a text would come back changed, so it counts as not representable.
    return DecodeCodePage932(out) == text;
}

std::string EncodeUtf16(std::u16string_view text, bool bigEndian) {
    std::string out;
    out.reserve(text.size() * 2);
    for (const char16_t u : text) {
        const char hi = char(u >> 8), lo = char(u & 0xFF);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    }
    return out;
}

std::string EncodeUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size() * 3 / 2 + 1);
    const auto put = [&out](char32_t cp) {
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | cp >> 6);
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | cp >> 12);
            out += char(0x80 | (cp >> 6 & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | cp >> 18);
            out += char(0x80 | (cp >> 12 & 0x3F));
            out += char(0x80 | (cp >> 6 & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            put(0x10000 + (char32_t(u - 0xD800) << 10) + char32_t(text[i + 1] - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            out += '?';
        } else {
            put(u);
        }
    }
    return out;
}

std::optional<ByteOrderMark> DetectMark(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF"))
        return ByteOrderMark{TextEncoding::Utf8, 3};
    if (bytes.starts_with("\xFF\xFE"))
        return ByteOrderMark{TextEncoding::Utf16LE, 2};
    if (bytes.starts_with("\xFE\xFF"))
        return ByteOrderMark{TextEncoding::Utf16BE, 2};
    return std::nullopt;
}

DetectedEncoding DetectEncoding(std::string_view head, bool more) {
    if (const auto mark = DetectMark(head))
        return {mark->encoding, int(mark->length)};
    const bool utf8 = IsValidUtf8(more ? withoutCutSequence(head) : head);
    return {utf8 ? TextEncoding::Utf8 : TextEncoding::Ansi, 0};
}

std::u16string DecodeAs(TextEncoding encoding, std::string_view bytes) {
    switch (encoding) {
    case TextEncoding::Utf8:
        return decodeUtf8(bytes);
    case TextEncoding::Utf16LE:
        return decodeUtf16(bytes, false);
    case TextEncoding::Utf16BE:
        return decodeUtf16(bytes, true);
    case TextEncoding::Ansi:
        break;
    }
    return DecodeCodePage932(bytes);
}

std::u16string DecodeWithMark(std::string_view bytes) {
    const DetectedEncoding found = DetectEncoding(bytes);
    return DecodeAs(found.encoding, bytes.substr(std::size_t(found.markBytes)));
}

} // namespace tavrin
