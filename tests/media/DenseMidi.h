// A MIDI song no composer writes: note pairs (a note on and its note off)
// across the 16 channels, all at the song's first instant. Played, the
// synthesizer handles them all in one audio callback.
#pragma once

#include <cstdint>
#include <string>

namespace tavrin::test {

inline std::string denseMidi(int notePairs) {
    std::string track;
    track.reserve(std::size_t(notePairs) * 8 + 4);
    for (int i = 0; i < notePairs; ++i) {
        const char channel = char(i % 16);
        const char key = char(36 + i % 60);
        const char pair[] = {0, char(0x90 | channel), key, 100, 0, char(0x80 | channel), key, 0};
        track.append(pair, sizeof pair);
    }
    track.append("\0\xFF\x2F\0", 4);
    const auto n = std::uint32_t(track.size());
    const char length[] = {char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
    return std::string("MThd\0\0\0\6\0\0\0\1\0\x60", 14) + "MTrk" + std::string(length, 4) + track;
}

} // namespace tavrin::test
