// Checks the header of a WAVE file before the audio library sees it. The
// library divides by the channel count and the block size and trusts the
// sizes in the file, so a malformed header must be refused here, with words a
// user understands, instead of reaching it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrin {

struct WaveFormat {
    uint16_t encoding = 0; // format code: 1 PCM, 3 floating point, 6 A-law, 7 mu-law
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint16_t bitsPerSample = 0;
    uint16_t blockAlign = 0;
    uint64_t dataBytes = 0; // sound data present in the file (whole blocks)
};

// True when `bytes` starts like a RIFF WAVE file.
bool looksLikeWave(std::string_view bytes);

// The format of a well-formed WAVE file, or, in `problem`, a sentence saying
// what is wrong with it (without the file's name; the caller adds it).
std::optional<WaveFormat> checkWaveHeader(std::string_view bytes, std::string *problem = nullptr);

} // namespace tavrin
