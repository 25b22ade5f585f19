// Save journals written by hand, for the tests of the journal's reader and of
// the recovery: a bit-by-bit CRC-32, a format-2 journal around its entry
// lines, and the %XX encoding of a journal's names. Plain C++, no Qt.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace tavrin::test {

// CRC-32 bit by bit (reflected 0x04C11DB7), to write journals by hand.
inline std::uint32_t referenceCrc(const std::string &bytes) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (const char b : bytes) {
        c ^= static_cast<unsigned char>(b);
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// A save journal around `body` (its entry lines), with a header that fits.
inline std::string journalAround(const std::string &body, std::size_t entries) {
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08x", referenceCrc(body));
    return "tavrin-save 2 " + std::to_string(entries) + ' ' + std::to_string(body.size()) + ' ' +
           crc + '\n' + body + "end\n";
}

// Every byte but letters, digits and "-._~" as %XX, as journals write names.
inline std::string percentEncoded(const std::string &bytes) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
            u == '-' || u == '.' || u == '_' || u == '~') {
            out += b;
        } else {
            out += '%';
            out += hex[u >> 4];
            out += hex[u & 15];
        }
    }
    return out;
}

} // namespace tavrin::test
