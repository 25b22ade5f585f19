// Standard MIDI files put together byte by byte in the tests: chunks,
// big-endian numbers, variable-length delta times and the common events.
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin::test {

using Bytes = std::vector<unsigned char>;

inline Bytes be(uint32_t v, int n) {
    Bytes b;
    for (int i = n - 1; i >= 0; --i)
        b.push_back((v >> (8 * i)) & 0xFF);
    return b;
}

inline Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A variable-length quantity (a delta time or a length).
inline Bytes vlq(uint32_t v) {
    Bytes out{uint8_t(v & 0x7F)};
    while (v >>= 7)
        out.insert(out.begin(), uint8_t(0x80 | (v & 0x7F)));
    return out;
}

inline Bytes track(const Bytes &events) {
    return cat({{'M', 'T', 'r', 'k'}, be(uint32_t(events.size()), 4), events});
}

inline Bytes smf(uint16_t format, uint16_t division, std::initializer_list<Bytes> tracks) {
    Bytes out = cat({{'M', 'T', 'h', 'd'},
                     be(6, 4),
                     be(format, 2),
                     be(uint16_t(tracks.size()), 2),
                     be(division, 2)});
    for (const Bytes &t : tracks) {
        Bytes tr = track(t);
        out.insert(out.end(), tr.begin(), tr.end());
    }
    return out;
}

inline const Bytes endOfTrack{0x00, 0xFF, 0x2F, 0x00};

inline Bytes tempo(uint32_t us) {
    return cat({{0x00, 0xFF, 0x51, 0x03}, be(us, 3)});
}

// A meta event of `type` holding `data`, `delta` ticks after the last event.
inline Bytes meta(uint32_t delta, uint8_t type, const Bytes &data) {
    return cat({vlq(delta), {0xFF, type}, vlq(uint32_t(data.size())), data});
}

inline Bytes text(uint32_t delta, uint8_t type, const std::string &s) {
    return meta(delta, type, Bytes(s.begin(), s.end()));
}

// `midi` as the data chunk of a RIFF RMID file, after a LIST chunk.
inline Bytes rmid(const Bytes &midi) {
    const uint32_t n = uint32_t(midi.size());
    auto le = [](uint32_t v) {
        return Bytes{Bytes::value_type(v), Bytes::value_type(v >> 8), Bytes::value_type(v >> 16),
                     Bytes::value_type(v >> 24)};
    };
    return cat({{'R', 'I', 'F', 'F'},
                le(4 + 8 + 2 + 8 + n),
                {'R', 'M', 'I', 'D'},
                {'L', 'I', 'S', 'T'},
                le(1),
                {'x', 0},
                {'d', 'a', 't', 'a'},
                le(n),
                midi});
}

// The bytes as the readers take them.
inline std::string q(const Bytes &b) {
    return std::string(b.begin(), b.end());
}

// The bytes in hexadecimal, two digits and a blank each, for a readable failure.
inline std::string hex(std::string_view bytes) {
    std::string out;
    char digits[4];
    for (const char c : bytes) {
        std::snprintf(digits, sizeof digits, out.empty() ? "%02x" : " %02x", unsigned(uint8_t(c)));
        out += digits;
    }
    return out;
}

} // namespace tavrin::test
