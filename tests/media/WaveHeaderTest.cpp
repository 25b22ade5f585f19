// The WAVE header check: the formats the player can take, and the malformed
// headers it must refuse before the audio library sees them (a zero channel
// count once killed the process with a division by zero inside it).
#include "WaveHeader.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tavrin;
using tavrin::test::readBytes;

namespace {

using Bytes = std::vector<unsigned char>;

// Low byte first, as RIFF stores its numbers. Bits above the lowest 16 are dropped.
void put16(Bytes &b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
// The low half goes first: 44100, or 0xAC44, becomes 44 AC 00 00.
void put32(Bytes &b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
// Copies exactly four characters without the closing null, so a shorter name needs its blank, as
// in "fmt ".
void putId(Bytes &b, const char *id) {
    b.insert(b.end(), id, id + 4);
}

// The defaults describe valid 16-bit stereo PCM. The cases fill the fields by position, as in {1,
// 2, 44100, 16, 3}, so their order must not change.
struct Fmt {
    uint16_t encoding = 1;
    uint16_t channels = 2;
    uint32_t rate = 44100;
    uint16_t bits = 16;
    int blockAlign = -1; // -1: channels * bits / 8
};

Bytes fmtChunk(const Fmt &f) {
    Bytes b;
    putId(b, "fmt ");
    put32(b, 16);
    put16(b, f.encoding);
    put16(b, f.channels);
    put32(b, f.rate);
    // A negative blockAlign means the value is worked out, which leaves 0 free to be written as a
    // wrong one. The division drops part bytes: two channels of 12 bits give 2, of 4 bits give 0.
    const uint16_t align =
        f.blockAlign >= 0 ? uint16_t(f.blockAlign) : uint16_t(f.channels * (f.bits / 8));
    // Unsigned 32-bit arithmetic: the absurd rate 0xFFFFFFFF simply wraps here.
    put32(b, f.rate * align);
    put16(b, align);
    put16(b, f.bits);
    return b;
}

// The size written and the bytes that follow are separate, so a cut file can be made:
// dataChunk(1000, 10) promises 1000 bytes and holds 10. No pad byte is added after an odd size.
Bytes dataChunk(uint32_t declared, std::size_t present) {
    Bytes b;
    putId(b, "data");
    put32(b, declared);
    b.insert(b.end(), present, 0x40);
    return b;
}

Bytes riff(std::initializer_list<Bytes> chunks) {
    Bytes body;
    putId(body, "WAVE");
    for (const Bytes &c : chunks)
        body.insert(body.end(), c.begin(), c.end());
    Bytes out;
    putId(out, "RIFF");
    // The size counts "WAVE" and the chunks but not the eight bytes before it, so riff({}) writes
    // 4 and is 12 bytes long.
    put32(out, uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes wave(const Fmt &f, std::size_t dataBytes = 64) {
    return riff({fmtChunk(f), dataChunk(uint32_t(dataBytes), dataBytes)});
}

std::string q(const Bytes &b) {
    return std::string(b.begin(), b.end());
}

struct GoodCase {
    const char *name;
    Bytes file;
    uint16_t channels;
    uint64_t dataBytes;
};

Bytes withListChunkFirst() {
    Bytes list;
    putId(list, "LIST");
    // The pad byte is not part of the size. A reader that moved on by 3 instead of 4 would look
    // for the next chunk name one byte early.
    put32(list, 3); // odd: a pad byte follows
    list.insert(list.end(), {'a', 'b', 'c', 0});
    return riff({list, fmtChunk({}), dataChunk(8, 8)});
}

Bytes extensible(uint16_t subEncoding, uint16_t bits) {
    Bytes f;
    putId(f, "fmt ");
    // The 16 basic bytes, the extension size (2) and the extension (22) make 40. The real encoding
    // is in the first two bytes of the sub-format identifier.
    put32(f, 40);
    put16(f, 0xFFFE);
    put16(f, 2);
    put32(f, 48000);
    put32(f, 48000 * 2 * (bits / 8));
    put16(f, uint16_t(2 * (bits / 8)));
    put16(f, bits);
    put16(f, 22);   // extension size
    put16(f, bits); // valid bits
    put32(f, 3);    // channel mask
    put16(f, subEncoding);
    f.insert(f.end(), 14, 0); // rest of the sub-format identifier
    return riff({f, dataChunk(16, 16)});
}

// The 24-bit case asks for 60 bytes because its block is 6 bytes and 64 would not be whole blocks.
// In the last case, 10 bytes present with blocks of 4 count as 8.
const GoodCase goodCases[] = {
    {"16-bit stereo PCM", wave({}), 2, 64},
    {"8-bit mono PCM", wave({1, 1, 8000, 8}), 1, 64},
    {"24-bit PCM", wave({1, 2, 48000, 24}, 60), 2, 60},
    {"32-bit float", wave({3, 2, 48000, 32}), 2, 64},
    {"mu-law", wave({7, 1, 8000, 8}), 1, 64},
    {"extensible PCM", extensible(1, 16), 2, 16},
    {"a LIST chunk of odd size before the format", withListChunkFirst(), 2, 8},
    {"data cut short: what is there counts, in whole blocks",
     riff({fmtChunk({}), dataChunk(1000, 10)}), 2, 8},
};

class WaveHeaderAccepted : public ::testing::TestWithParam<GoodCase> {};

TEST_P(WaveHeaderAccepted, GivesTheFormat) {
    std::string problem;
    const auto format = checkWaveHeader(q(GetParam().file), &problem);
    // Has to stop the test, as the lines below read the format.
    ASSERT_TRUE(format.has_value()) << problem;
    EXPECT_EQ(format->channels, GetParam().channels);
    EXPECT_EQ(format->dataBytes, GetParam().dataBytes);
}

INSTANTIATE_TEST_SUITE_P(Files, WaveHeaderAccepted, ::testing::ValuesIn(goodCases),
                         [](const auto &info) { return "case" + std::to_string(info.index); });

struct BadCase {
    const char *name;
    Bytes file;
    const char *says; // a part of the reason given
};

// Shortens the file but leaves its size fields as they were. `n` must not exceed the length, or
// zeros would be added. The sums in the cases are the RIFF header (12), the chunk header (8) and
// the bytes kept of the format.
Bytes cut(Bytes b, std::size_t n) {
    b.resize(n);
    return b;
}

// Some headers are wrong in more than one way, and `says` fixes which reason is given: the ADPCM
// case and the zero-bit case both have a block size of 0, yet must be refused for the encoding and
// for the bits.
const BadCase badCases[] = {
    // Each of these once reached the audio library.
    {"no channels", wave({1, 0, 44100, 16, 0}), "no sound channels"},
    {"no channels, block size claimed", wave({1, 0, 44100, 16, 4}), "no sound channels"},
    {"sample rate zero", wave({1, 2, 0, 16}), "sample rate"},
    {"sample rate absurd", wave({1, 2, 0xFFFFFFFF, 16}), "sample rate"},
    {"zero bits", wave({1, 2, 44100, 0}), "0 bits"},
    {"12 bits", wave({1, 2, 44100, 12}), "12 bits"},
    {"block size zero", wave({1, 2, 44100, 16, 0}), "block size"},
    {"block size not the frame size", wave({1, 2, 44100, 16, 3}), "block size"},
    {"too many channels", wave({1, 300, 44100, 16}), "300 sound channels"},
    {"compressed (ADPCM)", wave({2, 2, 44100, 4}), "compressed"},
    {"float of 16 bits", wave({3, 2, 44100, 16}), "floating-point"},
    {"no data chunk", riff({fmtChunk({})}), "no sound data"},
    {"empty data chunk", wave({}, 0), "no sound data"},
    {"less than one block of data", riff({fmtChunk({}), dataChunk(3, 3)}), "no sound data"},
    {"data before the format", riff({dataChunk(8, 8), fmtChunk({})}), "before its format"},
    {"no format chunk", riff({dataChunk(8, 8)}), "before its format"},
    {"only the RIFF header", riff({}), "format description is missing"},
    {"format chunk cut short", cut(wave({}), 12 + 8 + 10), "cut short"},
    {"format chunk declared too small",
     [] {
         Bytes b = wave({});
         // Offset 16 is the 12-byte RIFF header plus the four-letter name: the low byte of the
         // size, whose other bytes are already 0.
         b[16] = 8; // the fmt chunk's size
         return b;
     }(),
     "cut short"},
    {"chunk larger than the file",
     [] {
         Bytes junk;
         putId(junk, "junk");
         // The junk data starts at offset 20, and 20 + 0xFFFFFFF0 wraps to 4 in 32 bits. The check
         // must end its search there and not find the valid format chunk that follows.
         put32(junk, 0xFFFFFFF0);
         return riff({junk, fmtChunk({})});
     }(),
     "format description is missing"},
    {"extensible cut short", cut(extensible(1, 16), 12 + 8 + 30), "cut short"},
    {"not RIFF", {'M', 'T', 'h', 'd', 0, 0, 0, 6}, "not a WAVE file"},
    {"RIFF but not WAVE", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'R', 'M', 'I', 'D'}, "not a WAVE file"},
    {"empty", {}, "not a WAVE file"},
};

TEST(WaveHeaderRefused, SaysWhatIsWrong) {
    for (const BadCase &c : badCases) {
        std::string problem;
        EXPECT_FALSE(checkWaveHeader(q(c.file), &problem).has_value()) << c.name;
        // Looks for a part of the message, so the wording around it may change.
        EXPECT_NE(problem.find(c.says), std::string::npos) << c.name << ": " << problem;
    }
}

TEST(WaveHeaderFixture, ShippedSoundsAreAccepted) {
    for (const char *name : {"quiet.wav", "loud.wav"}) {
        const std::string bytes = readBytes(std::string(TAVRIN_TEST_DATA "/media/") + name);
        // Stops on an empty result, so that it is not reported as a refused header.
        ASSERT_FALSE(bytes.empty()) << name;
        std::string problem;
        EXPECT_TRUE(checkWaveHeader(bytes, &problem).has_value()) << name << ": " << problem;
    }
}

} // namespace
