// WAVE header check (see WaveHeader.h). Walks the RIFF chunks up to the
// sound data and checks the format chunk against what its encoding allows.
#include "WaveHeader.h"

#include <algorithm>
#include <string>

namespace tavrin {

namespace {

// Checks the header of a WAVE file held in memory and gives back the format it states.
// checkWaveHeader tests the opening marks with looksLikeWave, then steps from chunk to chunk,
// reading the format fields through le16 and le32 and stopping at the sound data; only then does
// it check the values against each other. Its rejections go through refuse, which pairs a reason
// for the caller with an empty result.
constexpr uint16_t EncodingPcm = 1;
constexpr uint16_t EncodingFloat = 3;
constexpr uint16_t EncodingALaw = 6;
constexpr uint16_t EncodingMuLaw = 7;
constexpr uint16_t EncodingExtensible = 0xFFFE;

constexpr uint16_t MaxChannels = 8;
constexpr uint32_t MaxSampleRate = 768000;

// Joins single bytes, so neither alignment nor the machine's byte order matters: 0x44 0xAC gives
// 0xAC44, which is 44100.
uint16_t le16(const unsigned char *p) {
    return uint16_t(p[0] | (p[1] << 8));
}
uint32_t le32(const unsigned char *p) {
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

std::optional<WaveFormat> refuse(std::string *problem, const std::string &why) {
    // The caller may pass null when it does not want the reason.
    if (problem)
        *problem = why;
    return std::nullopt;
}

} // namespace

bool looksLikeWave(std::string_view bytes) {
    // The size test comes first because substr throws when its start lies past the end. Bytes 4 to
    // 7, the RIFF size, are not examined.
    return bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WAVE";
}

std::optional<WaveFormat> checkWaveHeader(std::string_view bytes, std::string *problem) {
    if (!looksLikeWave(bytes))
        return refuse(problem, "it is not a WAVE file");
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
    const uint64_t size = uint64_t(bytes.size());

    WaveFormat format;
    bool haveFormat = false;
    uint64_t at = 12;
    for (;;) {
        // `at` never exceeds size here, so the unsigned subtraction cannot wrap. Fewer than 8
        // bytes cannot hold another chunk's name and size.
        if (size - at < 8) {
            return refuse(problem, haveFormat ? "it holds no sound data"
                                              : "its format description is missing");
        }
        const std::string_view id(reinterpret_cast<const char *>(data + at), 4);
        // Held in 64 bits so that adding a size near 0xFFFFFFFF to `at` below cannot overflow.
        const uint64_t chunkSize = le32(data + at + 4);
        at += 8;
        const uint64_t left = size - at;
        if (id == "fmt ") {
            // Both the stated size and the bytes really present must cover the 16 bytes read
            // below.
            if (chunkSize < 16 || left < 16)
                return refuse(problem, "its format description is cut short");
            const unsigned char *f = data + at;
            format.encoding = le16(f);
            format.channels = le16(f + 2);
            format.sampleRate = le32(f + 4);
            format.blockAlign = le16(f + 12);
            format.bitsPerSample = le16(f + 14);
            if (format.encoding == EncodingExtensible) {
                // The real encoding is the first two bytes of the sub-format.
                if (chunkSize < 40 || left < 40)
                    return refuse(problem, "its format description is cut short");
                format.encoding = le16(f + 24);
            }
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat)
                return refuse(problem, "its sound data comes before its format "
                                       "description");
            // A file cut short plays what it holds; only whole blocks count.
            format.dataBytes = std::min(chunkSize, left);
            break;
        }
        // A chunk other than the sound data that runs past the end leaves no room for a later one,
        // so the search stops here.
        if (chunkSize > left)
            return refuse(problem, haveFormat ? "it holds no sound data"
                                              : "its format description is missing");
        // RIFF pads odd chunks to an even length: a chunk of 5 bytes moves `at` on by 6.
        at += chunkSize + (chunkSize & 1);
        // A final odd chunk may lack its pad byte, which puts `at` one past the end; without the
        // clamp, size - at would wrap to a huge number.
        if (at > size)
            at = size;
    }

    const uint16_t bits = format.bitsPerSample;
    const std::string bitsText = std::to_string(bits);
    switch (format.encoding) {
    case EncodingPcm:
        if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
            return refuse(problem, "it gives " + bitsText +
                                       " bits a sample, which is not a size of plain sound "
                                       "samples (8, 16, 24 or 32)");
        break;
    case EncodingFloat:
        if (bits != 32 && bits != 64)
            return refuse(problem, "it gives " + bitsText +
                                       " bits a floating-point sample (32 or 64 are possible)");
        break;
    case EncodingALaw:
    case EncodingMuLaw:
        if (bits != 8)
            return refuse(problem, "it gives " + bitsText +
                                       " bits a telephone-coded sample (8 is possible)");
        break;
    default:
        return refuse(problem, "its sound is stored in a compressed form that cannot be played "
                               "(format " +
                                   std::to_string(format.encoding) +
                                   "); save it as plain PCM WAVE");
    }
    if (format.channels == 0)
        return refuse(problem, "it says it has no sound channels");
    if (format.channels > MaxChannels)
        return refuse(problem, "it has " + std::to_string(format.channels) +
                                   " sound channels; at most " + std::to_string(MaxChannels) +
                                   " can be played");
    if (format.sampleRate == 0 || format.sampleRate > MaxSampleRate)
        return refuse(problem, "its sample rate of " + std::to_string(format.sampleRate) +
                                   " per second is not usable");
    // The switch has left only multiples of 8 bits, so the division is exact: 2 channels of 16
    // bits need blocks of 4 bytes.
    if (uint32_t(format.blockAlign) != uint32_t(format.channels) * (bits / 8))
        return refuse(problem, "its block size of " + std::to_string(format.blockAlign) +
                                   " bytes does not match " + std::to_string(format.channels) +
                                   " channels of " + bitsText + " bits");
    // blockAlign cannot be zero by now, as it equals a nonzero channel count times at least one
    // byte. With blocks of 4, 1003 bytes become 1000.
    format.dataBytes -= format.dataBytes % format.blockAlign;
    if (format.dataBytes == 0)
        return refuse(problem, "it holds no sound data");
    return format;
}

} // namespace tavrin
