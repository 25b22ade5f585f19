// The copy of a MIDI file that the synthesizer reads: meta events it
// mishandles made harmless, every sounding event's bytes and every event's
// time kept, the chunks counted anew.
#include "MidiLength.h"
#include "MidiNormalise.h"
#include "SmfBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Starts with a delta of 0 and leaves 0x90 as the running status, which the cases with bare data
// bytes after it rely on.
const Bytes noteOn{0x00, 0x90, 60, 100};
// 0x83 0x60 is 480 ticks, a quarter at the division `song` uses. It has a status byte of its own,
// so it is valid after any event.
const Bytes noteOffAfterAQuarter{0x83, 0x60, 0x80, 60, 0};

// Wraps the events as the single track of a format 0 file. No end of track is added, so a case
// that wants one must list it, and a case can leave it out on purpose.
Bytes song(const Bytes &events) {
    return smf(0, 480, {events});
}

// The same file with its header's length and track count as given.
Bytes withHeader(Bytes file, uint32_t headerLen, uint16_t tracks) {
    // The length is stored big-endian in bytes 4 to 7, right after the letters MThd.
    const Bytes lenBytes = be(headerLen, 4);
    std::copy(lenBytes.begin(), lenBytes.end(), file.begin() + 4);
    // The track count is big-endian too: 3 is stored as 0, 3. The number of track chunks in the
    // file stays as it was.
    file[10] = uint8_t(tracks >> 8);
    file[11] = uint8_t(tracks);
    // A standard header has 6 bytes of data and ends at offset 14, so a length of 8 puts two zero
    // bytes before the first track. `headerLen` must be at least 6, or the unsigned subtraction
    // wraps to a huge count.
    file.insert(file.begin() + 14, headerLen - 6, 0);
    return file;
}

TEST(NormaliseMidi, MakesMishandledMetaEventsHarmlessAndKeepsEverythingElse) {
    // The largest delta time four bytes can hold: 4 * 7 = 28 bits, all set.
    constexpr uint32_t maxDelta = 0x0FFFFFFF;
    const struct {
        const char *name;
        Bytes file;
        // Left empty, it means the copy must equal the input. A left-out event hands its delta to
        // the next one: 100 + 380 ticks become a single 480. If the sum would exceed `maxDelta`, a
        // blank text event takes the first part.
        Bytes expected;
    } cases[] = {
        {"a well-formed format 1 file stays as it is",
         smf(1, 480,
                                 {cat({text(0, 0x03, "Tempo"), meta(0, 0x58, {4, 2, 24, 8}),
                                       meta(0, 0x59, {0xFD, 1}), tempo(600000), endOfTrack}),
                                  cat({{0x00, 0xC0, 5, 0x00, 0xB0, 7, 100, 0x00, 0xE0, 0, 64},
                                       {0x00, 0xF0, 0x03, 0x7E, 0x7F, 0xF7},
                                       noteOn,
                                       {0x60, 64, 90}, // running status
                                       noteOffAfterAQuarter,
                                       text(0, 0x05, "la"),
                                       {0x00, 0x90, 64, 0},
                                       endOfTrack})}),
         {}},
        {"empty text events hold one blank",
         song(cat({text(0, 0x01, ""), noteOn, text(10, 0x03, ""), text(0, 0x0F, ""),
                   noteOffAfterAQuarter, endOfTrack})),
         song(cat({text(0, 0x01, " "), noteOn, text(10, 0x03, " "), text(0, 0x0F, " "),
                   noteOffAfterAQuarter, endOfTrack}))},
        {"a key signature of the wrong length goes, its time to the next event",
         song(cat({noteOn, meta(100, 0x59, {0}), vlq(380), {0x80, 60, 0}, endOfTrack})),
         song(cat({noteOn, vlq(480), {0x80, 60, 0}, endOfTrack}))},
        {"time signatures of the wrong length go, the last one's time to the end of track",
         song(cat({meta(0, 0x58, {4, 2}), noteOn, noteOffAfterAQuarter,
                   meta(240, 0x58, {4, 2, 24, 8, 0}), endOfTrack})),
         song(cat({noteOn, noteOffAfterAQuarter, vlq(240), {0xFF, 0x2F, 0}}))},
        {"a tempo and an SMPTE offset of the wrong lengths go, a good tempo stays",
         song(cat({meta(0, 0x54, {1, 2, 3, 4}), meta(0, 0x51, {7, 0xA1}), tempo(250000), noteOn,
                   noteOffAfterAQuarter, endOfTrack})),
         song(cat({tempo(250000), noteOn, noteOffAfterAQuarter, endOfTrack}))},
        // The synthesizer takes the data bytes after a meta event for another
        // meta event.
        {"running status right after a meta event gets its status byte",
         song(cat({noteOn, text(0, 0x05, "la"), {0x83, 0x60, 60, 0}, {0x00, 0xB0, 64, 127},
                   meta(0, 0x7F, {0x43}), {0x00, 64, 0}, endOfTrack})),
         song(cat({noteOn, text(0, 0x05, "la"), {0x83, 0x60, 0x90, 60, 0}, {0x00, 0xB0, 64, 127},
                   meta(0, 0x7F, {0x43}), {0x00, 0xB0, 64, 0}, endOfTrack}))},
        {"running status after a left-out event needs no status byte",
         song(cat({noteOn, meta(0, 0x59, {0}), {0x10, 62, 100}, endOfTrack})),
         song(cat({noteOn, {0x10, 62, 100}, endOfTrack}))},
        {"a track without an end of track gets one",
         song(cat({noteOn, noteOffAfterAQuarter})),
         song(cat({noteOn, noteOffAfterAQuarter, endOfTrack}))},
        {"an end of track with data, and bytes after it",
         song(cat({noteOn, noteOffAfterAQuarter, {0x00, 0xFF, 0x2F, 0x01, 0x00}, {'x', 'y'}})),
         song(cat({noteOn, noteOffAfterAQuarter, endOfTrack}))},
        {"a header of eight bytes counting three tracks for the one there is",
         withHeader(song(cat({noteOn, noteOffAfterAQuarter, endOfTrack})), 8, 3),
         song(cat({noteOn, noteOffAfterAQuarter, endOfTrack}))},
        {"a RIFF RMID file", rmid(song(cat({noteOn, noteOffAfterAQuarter, endOfTrack}))),
         song(cat({noteOn, noteOffAfterAQuarter, endOfTrack}))},
        {"a last track whose length runs past the end of the file",
         [] {
             Bytes f = song(cat({noteOn, noteOffAfterAQuarter, endOfTrack}));
             // Raises the low byte of the track length from 13 to 113, 100 bytes past the end of
             // the file. The sum still fits in one byte, so no carry is needed. The expected copy
             // states 13 again.
             f[21] += 100;
             return f;
         }(),
         song(cat({noteOn, noteOffAfterAQuarter, endOfTrack}))},
        {"delta times that add up beyond the largest one are carried by a blank text",
         song(cat({noteOn, meta(maxDelta, 0x58, {1}), vlq(maxDelta), {0x80, 60, 0}, endOfTrack})),
         song(cat({noteOn, vlq(maxDelta), {0xFF, 0x01, 0x01, ' '}, vlq(maxDelta), {0x80, 60, 0},
                   endOfTrack}))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = q(c.file);
        // An empty `expected` stands for the input file itself.
        const std::string expected = q(c.expected.empty() ? c.file : c.expected);
        const std::optional<std::string> copy = NormaliseMidi(input);
        // Both the comparison and the timing below dereference the copy, so a refusal must end the
        // test here.
        ASSERT_TRUE(copy.has_value());
        // Compared as hex text, so that a mismatch in binary data can be read in the failure
        // message.
        EXPECT_EQ(hex(*copy), hex(expected));
        // Nothing moves in time, and the copy needs no more changes.
        const std::optional<MidiTiming> before = MidiTimingOf(input);
        const std::optional<MidiTiming> after = MidiTimingOf(*copy);
        ASSERT_TRUE(before && after);
        // Compares doubles exactly, with no tolerance: a delta split as 100 + 380 before and
        // merged to 480 after must give the very same result.
        EXPECT_EQ(after->seconds, before->seconds);
        // Meta events do not count here, so dropping one or adding a blank text must leave the
        // number alone, and so must writing out a running status.
        EXPECT_EQ(after->busiestTenth, before->busiestTenth);
        // Normalising twice must equal normalising once. `copy` holds a value at this point, so a
        // refusal of the copy fails here as well.
        EXPECT_EQ(NormaliseMidi(*copy), copy);
    }
}

TEST(NormaliseMidi, RefusesWhatIsNotAWellFormedMidiFile) {
    // The track has 13 bytes and its stored length stays 13 when the file is cut. That is why a
    // file cut before its end of track is refused, while the track above that lacks one but states
    // its true length is given one.
    const Bytes good = song(cat({noteOn, noteOffAfterAQuarter, endOfTrack}));
    const struct {
        const char *name;
        Bytes file;
    } cases[] = {
        {"empty", {}},
        {"text", {'h', 'e', 'l', 'l', 'o', '\n'}},
        {"track cut inside an event", Bytes(good.begin(), good.end() - 3)},
        {"track cut before its end of track", Bytes(good.begin(), good.end() - 4)},
        {"data byte without a status", song(cat({{0x00, 60, 100}, endOfTrack}))},
    };
    // A refusal is an empty optional, not an empty string. The loop goes on after a failure, so
    // each file wrongly accepted is named.
    for (const auto &c : cases)
        EXPECT_FALSE(NormaliseMidi(q(c.file)).has_value()) << c.name;
}

} // namespace
