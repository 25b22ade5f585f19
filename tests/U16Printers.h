// UTF-16 text in test failures, and UTF-8 literals as UTF-16, with the
// standard library alone. GoogleTest prints a std::u16string as escaped code
// units; these printers show it as readable UTF-8 instead (a line break or a
// control as an escape, half of a surrogate pair as \uXXXX). Include this
// before any case compares such text.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>

namespace tavrin::test {

// `text` in UTF-8; half of a surrogate pair becomes `lone(unit)`'s text.
template <typename Lone> std::string utf8Of(std::u16string_view text, Lone lone) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (c >= 0xD800 && c < 0xE000) {
            out += lone(char16_t(c));
            continue;
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// `text` in UTF-8 with "?" for half of a surrogate pair.
inline std::string utf8Of(std::u16string_view text) {
    return utf8Of(text, [](char16_t) { return std::string("?"); });
}

// The UTF-16 of well-formed UTF-8 `utf8` (NULs included), for tests that
// keep their texts as narrow literals; a byte that starts no sequence
// becomes U+FFFD.
inline std::u16string u16Of(std::string_view utf8) {
    std::u16string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        const std::size_t n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
        if (n == 0 || i + n > utf8.size()) {
            out += u'\uFFFD';
            ++i;
            continue;
        }
        std::uint32_t c = n == 1 ? b : b & (0x7F >> n);
        for (std::size_t k = 1; k < n; ++k)
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += n;
        if (c >= 0x10000) {
            out += char16_t(0xD800 + ((c - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += char16_t(c);
        }
    }
    return out;
}

// u"..." with the text in UTF-8 and escapes for what a terminal hides.
inline void printU16(std::u16string_view text, std::ostream *os) {
    std::string shown;
    const auto escape = [&](const char *format, unsigned value) {
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, format, value);
        shown += buffer;
    };
    const std::string utf8 = utf8Of(text, [](char16_t unit) {
        // A byte no UTF-8 holds marks the place of half a pair.
        return std::string(1, '\xFF') + char(unit >> 8) + char(unit & 0xFF);
    });
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        switch (c) {
        case '\r':
            shown += "\\r";
            break;
        case '\n':
            shown += "\\n";
            break;
        case '\t':
            shown += "\\t";
            break;
        case '"':
            shown += "\\\"";
            break;
        case '\\':
            shown += "\\\\";
            break;
        case '\xFF':
            escape("\\u%04X", unsigned(static_cast<unsigned char>(utf8[i + 1])) << 8 |
                                  static_cast<unsigned char>(utf8[i + 2]));
            i += 2;
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                escape("\\x%02X", unsigned(c));
            else
                shown += c;
        }
    }
    *os << "u\"" << shown << '"';
}

} // namespace tavrin::test

// GoogleTest has its own printer for these standard types, so a PrintTo
// found by lookup would be ambiguous; its printer template is specialized
// instead, which every value it prints (in containers and pairs too) uses.
namespace testing::internal {

template <> class UniversalPrinter<std::u16string> {
public:
    static void Print(const std::u16string &text, std::ostream *os) {
        tavrin::test::printU16(text, os);
    }
};

template <> class UniversalPrinter<std::u16string_view> {
public:
    static void Print(std::u16string_view text, std::ostream *os) {
        tavrin::test::printU16(text, os);
    }
};

} // namespace testing::internal
