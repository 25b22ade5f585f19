// UTF-8 and UTF-16 conversions (see Utf8.h).
#include "Utf8.h"

#include <cstdint>

namespace tavrin {

namespace {

constexpr char32_t replacement = 0xFFFD;

void putUtf16(std::u16string &out, char32_t c) {
    if (c < 0x10000) {
        out.push_back(char16_t(c));
        return;
    }
    // What is left fits in 20 bits, ten for each surrogate: U+1F600 leaves 0xF600, which gives
    // 0xD83D and 0xDE00.
    c -= 0x10000;
    out.push_back(char16_t(0xD800 + (c >> 10)));
    out.push_back(char16_t(0xDC00 + (c & 0x3FF)));
}

// Writes one to four bytes by the size of `c`. Surrogates are not checked for here; utf16ToUtf8
// replaces lone ones before the call.
void putUtf8(std::string &out, char32_t c) {
    if (c < 0x80) {
        out.push_back(char(c));
    } else if (c < 0x800) {
        out.push_back(char(0xC0 | (c >> 6)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(char(0xE0 | (c >> 12)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (c >> 18)));
        out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}

} // namespace

std::u16string utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    // Enough for the whole result: no sequence yields more UTF-16 units than it has bytes.
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = std::uint8_t(utf8[i]);
        int extra = 0;
        char32_t c = 0;
        char32_t least = 0; // the smallest value the length may carry
        if (lead < 0x80) {
            c = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1, c = lead & 0x1F, least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, c = lead & 0x0F, least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, c = lead & 0x07, least = 0x10000;
        } else {
            out.push_back(char16_t(replacement));
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        // Stops at the first byte that is no continuation byte and leaves it unread, so `j` is
        // where decoding resumes.
        for (; j < utf8.size() && j <= i + std::size_t(extra); ++j) {
            const auto b = std::uint8_t(utf8[j]);
            if ((b & 0xC0) != 0x80)
                break;
            c = (c << 6) | (b & 0x3F);
        }
        // Refuses sequences that are cut short, overlong, out of range or surrogates. C0 AF
        // decodes to 0x2F, below its least value 0x80, and both bytes become one U+FFFD; E2 82
        // before "A" gives one U+FFFD, then "A".
        if (j != i + 1 + std::size_t(extra) || c < least || c > 0x10FFFF ||
            (c >= 0xD800 && c <= 0xDFFF)) {
            out.push_back(char16_t(replacement));
            i = j > i + 1 ? j : i + 1;
            continue;
        }
        putUtf16(out, c);
        i = j;
    }
    return out;
}

std::string utf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t c = utf16[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            // The increment also consumes the low surrogate: 0xD83D 0xDE00 gives 0x10000 + 0xF400
            // + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (utf16[++i] - 0xDC00);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = replacement; // a lone surrogate
        }
        putUtf8(out, c);
    }
    return out;
}

} // namespace tavrin
