// WAVE header check (see WaveHeader.h). Walks the RIFF chunks up to the
// sound data and checks the format chunk against what its encoding allows.
#include "WaveHeader.h"

#include <algorithm>

namespace tavrin {

namespace {

// Values of the format chunk's first field. The extensible one only says that the real encoding
// stands further on, so it is replaced during the walk; a sub-format that names it again ends in
// the switch's default and is refused.
constexpr uint16_t EncodingPcm = 1;
constexpr uint16_t EncodingFloat = 3;
constexpr uint16_t EncodingALaw = 6;
constexpr uint16_t EncodingMuLaw = 7;
constexpr uint16_t EncodingExtensible = 0xFFFE;

constexpr uint16_t MaxChannels = 8;
constexpr uint32_t MaxSampleRate = 768000;

// Built byte by byte, so neither alignment nor the host's byte order matters; the caller must have
// checked that the bytes are there. 0x44 0xAC gives 0xAC44, 44100.
uint16_t le16(const unsigned char *p) {
    return uint16_t(p[0] | (p[1] << 8));
}
uint32_t le32(const unsigned char *p) {
    // Each byte is widened before its shift: as a plain int, a top byte of 0x80 or more shifted by
    // 24 would not fit.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Lets each failed check leave with one return statement; a null `problem` drops the reason.
std::optional<WaveFormat> refuse(QString *problem, const QString &why) {
    if (problem)
        *problem = why;
    return std::nullopt;
}

} // namespace

bool looksLikeWave(const QByteArray &bytes) {
    // The RIFF size in bytes 4 to 7 is not compared with the real size. The minimum of 12 bytes
    // also lets the chunk walk start at offset 12.
    return bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WAVE";
}

std::optional<WaveFormat> checkWaveHeader(const QByteArray &bytes, QString *problem) {
    if (!looksLikeWave(bytes))
        return refuse(problem, QStringLiteral("it is not a WAVE file"));
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    const uint64_t size = uint64_t(bytes.size());

    WaveFormat format;
    bool haveFormat = false;
    uint64_t at = 12;
    for (;;) {
        // `at` never exceeds `size` here, so the unsigned subtraction cannot wrap. Fewer than 8
        // bytes cannot hold another chunk's id and size.
        if (size - at < 8) {
            return refuse(problem, haveFormat
                                       ? QStringLiteral("it holds no sound data")
                                       : QStringLiteral("its format description is missing"));
        }
        const QByteArray id(reinterpret_cast<const char *>(data + at), 4);
        const uint64_t chunkSize = le32(data + at + 4);
        at += 8;
        const uint64_t left = size - at;
        if (id == "fmt ") {
            // Both the declared size and the bytes really present must cover the 16 bytes read
            // below.
            if (chunkSize < 16 || left < 16)
                return refuse(problem, QStringLiteral("its format description is cut short"));
            const unsigned char *f = data + at;
            format.encoding = le16(f);
            format.channels = le16(f + 2);
            format.sampleRate = le32(f + 4);
            format.blockAlign = le16(f + 12);
            format.bitsPerSample = le16(f + 14);
            if (format.encoding == EncodingExtensible) {
                // The real encoding is the first two bytes of the sub-format.
                if (chunkSize < 40 || left < 40)
                    return refuse(problem, QStringLiteral("its format description is cut short"));
                format.encoding = le16(f + 24);
            }
            // A further format chunk before the sound data overwrites the values of this one.
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat)
                return refuse(problem, QStringLiteral("its sound data comes before its format "
                                                      "description"));
            // A file cut short plays what it holds; only whole blocks count.
            format.dataBytes = std::min(chunkSize, left);
            break;
        }
        // A chunk that runs past the end leaves no room for a later one, so the sound data can no
        // longer follow.
        if (chunkSize > left)
            return refuse(problem, haveFormat
                                       ? QStringLiteral("it holds no sound data")
                                       : QStringLiteral("its format description is missing"));
        // Chunks start at even offsets: a size of 5 moves on by 6. In 64 bits even the largest
        // 32-bit size cannot overflow.
        at += chunkSize + (chunkSize & 1);
        // An odd last chunk without its pad byte would put `at` one past the end and make the next
        // `size - at` wrap to a huge number.
        if (at > size)
            at = size;
    }

    const uint16_t bits = format.bitsPerSample;
    switch (format.encoding) {
    case EncodingPcm:
        if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
            return refuse(problem, QStringLiteral("it gives %1 bits a sample, which is not a size "
                                                  "of plain sound samples (8, 16, 24 or 32)")
                                       .arg(bits));
        break;
    case EncodingFloat:
        if (bits != 32 && bits != 64)
            return refuse(problem, QStringLiteral("it gives %1 bits a floating-point sample "
                                                  "(32 or 64 are possible)")
                                       .arg(bits));
        break;
    case EncodingALaw:
    case EncodingMuLaw:
        if (bits != 8)
            return refuse(problem, QStringLiteral("it gives %1 bits a telephone-coded sample "
                                                  "(8 is possible)")
                                       .arg(bits));
        break;
    default:
        return refuse(problem, QStringLiteral("its sound is stored in a compressed form that "
                                              "cannot be played (format %1); save it as plain "
                                              "PCM WAVE")
                                   .arg(format.encoding));
    }
    if (format.channels == 0)
        return refuse(problem, QStringLiteral("it says it has no sound channels"));
    if (format.channels > MaxChannels)
        return refuse(problem, QStringLiteral("it has %1 sound channels; at most %2 can be played")
                                   .arg(format.channels)
                                   .arg(MaxChannels));
    if (format.sampleRate == 0 || format.sampleRate > MaxSampleRate)
        return refuse(problem, QStringLiteral("its sample rate of %1 per second is not usable")
                                   .arg(format.sampleRate));
    // Two channels of 16 bits need blocks of 4 bytes. Channels and bits are known to be nonzero by
    // now, so a matching block size is too, and the remainder below never divides by zero.
    if (uint32_t(format.blockAlign) != uint32_t(format.channels) * (bits / 8))
        return refuse(problem, QStringLiteral("its block size of %1 bytes does not match %2 "
                                              "channels of %3 bits")
                                   .arg(format.blockAlign)
                                   .arg(format.channels)
                                   .arg(bits));
    // Drops a partial last block: 1003 bytes in blocks of 4 become 1000, and 3 bytes become 0,
    // which is refused next.
    format.dataBytes -= format.dataBytes % format.blockAlign;
    if (format.dataBytes == 0)
        return refuse(problem, QStringLiteral("it holds no sound data"));
    return format;
}

} // namespace tavrin
