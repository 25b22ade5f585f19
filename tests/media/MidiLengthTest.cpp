// MIDI file lengths from delta times, tempo changes and the time division,
// and the files that must be refused.
#include "MidiLength.h"
#include "SmfBuilder.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <string>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// A file and the length it must have. Delta times in the tables carry seven bits a byte, with the
// top bit set on all but the last byte: 0x83 0x60 is 3 * 128 + 96 = 480 ticks, one quarter note at
// a division of 480.
struct LengthCase {
    const char *name;
    Bytes file;
    // Expected length up to the end of track where there is one, not up to the last note: deltas
    // of 96 and 1920 ticks give 0.1 + 2.0 = 2.1 s. With the SMPTE division the tempo plays no
    // part: 1000 ticks at 25 * 40 ticks a second last 1.0 s.
    double seconds;
};

// 480 ticks a quarter note; the default tempo is 0.5 s a quarter note.
const LengthCase lengthCases[] = {
    {"one quarter at the default tempo",
     smf(0, 480, {cat({{0x00, 0x90, 60, 100}, {0x83, 0x60, 0x80, 60, 0}, endOfTrack})}), 0.5},
    {"running status and a two-byte delta",
     smf(0, 480,
         {cat({{0x00, 0x90, 60, 100, 0x00, 64, 100},
               {0x87, 0x40, 60, 0, 0x00, 64, 0},
               endOfTrack})}),
     1.0},
    {"end of track later than the last note",
     smf(0, 480, {cat({{0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0}, {0x8F, 0x00, 0xFF, 0x2F, 0x00}})}),
     2.1},
    {"tempo change halfway",
     smf(0, 480,
         {cat({tempo(1000000),
               {0x83, 0x60, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20},
               {0x83, 0x60, 0x80, 60, 0},
               endOfTrack})}),
     1.5},
    {"format 1: the longest track counts, the tempo map in track 0 applies to all",
     smf(1, 480,
         {cat({tempo(250000), endOfTrack}),
          cat({{0x00, 0xC0, 5, 0x00, 0xD0, 10}, {0x8F, 0x00, 0x80, 60, 0}, endOfTrack})}),
     1.0},
    {"sysex and other meta events are skipped",
     smf(0, 480,
         {cat({{0x00, 0xF0, 0x03, 0x7E, 0x7F, 0xF7, 0x00, 0xFF, 0x03, 0x02, 'h', 'i'},
               {0x83, 0x60, 0x90, 60, 0},
               endOfTrack})}),
     0.5},
    {"SMPTE division: 25 frames of 40 ticks",
     smf(0, uint16_t((uint8_t(-25) << 8) | 40), {cat({{0x87, 0x68, 0x90, 60, 0}, endOfTrack})}),
     1.0},
    {"track without an end-of-track event",
     smf(0, 480, {Bytes{0x00, 0x90, 60, 100, 0x83, 0x60, 0x80, 60, 0}}), 0.5},
    {"wrapped in a RIFF RMID file",
     rmid(smf(0, 480, {cat({{0x83, 0x60, 0x90, 60, 0}, endOfTrack})})), 0.5},
    // Players read such a track as far as the file goes.
    {"last track's length past the end of the file, its end-of-track inside",
     [] {
         Bytes f = smf(0, 480, {cat({{0x83, 0x60, 0x90, 60, 0}, endOfTrack})});
         // Byte 21 is the low byte of the track's big-endian length, after the 14-byte header
         // chunk and the letters MTrk. The track holds 9 bytes, so it now claims 49, which is 40
         // more than the file has.
         f[21] += 40;
         return f;
     }(),
     0.5},
};

// Holds no state; it ties each LengthCase to the test body, so that a table row runs and fails as
// a test of its own.
class MidiLengthTest : public ::testing::TestWithParam<LengthCase> {};

TEST_P(MidiLengthTest, Seconds) {
    const auto seconds = MidiDurationSeconds(q(GetParam().file));
    // Ends the case on a refusal, before the empty optional would be dereferenced.
    ASSERT_TRUE(seconds.has_value());
    // Sums such as 0.1 + 2.0 are not exact in binary, hence a tolerance, far shorter than one tick
    // of any file in the table.
    EXPECT_NEAR(*seconds, GetParam().seconds, 1e-9);
}

// GoogleTest takes only letters, digits and underscores in a test name, so the case names with
// their spaces cannot serve. The index does: the third row runs as case2, and a row inserted above
// it renumbers it.
INSTANTIATE_TEST_SUITE_P(Files, MidiLengthTest, ::testing::ValuesIn(lengthCases),
                         [](const auto &info) { return "case" + std::to_string(info.index); });

TEST(MidiLengthRefused, NotAWellFormedMidiFile) {
    // The cut files are made from this one. Its track has 13 bytes, 9 of notes and 4 of end of
    // track, and cutting the file leaves the stored length at 13. Without 3 bytes the end of track
    // is broken, without 4 it is gone. The accepted cases above differ: there the length matches
    // the bytes, or the end of track is still within the file.
    const Bytes good =
        smf(0, 480, {cat({{0x00, 0x90, 60, 100, 0x83, 0x60, 0x80, 60, 0}, endOfTrack})});
    const struct {
        const char *name;
        // Some sizes probe the bounds. The RMID chunk of size 1 has its data at offset 20; with a
        // pad byte the next chunk would start at 22, past the 21 bytes there are. A size of
        // 0xFFFFFFFF would wrap a position kept in 32 bits.
        Bytes file;
    } cases[] = {
        {"empty", {}},
        {"a WAVE file", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}},
        {"text", {'h', 'e', 'l', 'l', 'o', '\n'}},
        {"header only", Bytes(good.begin(), good.begin() + 14)},
        {"track cut short", Bytes(good.begin(), good.end() - 3)},
        {"track cut short between two events", Bytes(good.begin(), good.end() - 4)},
        {"no tracks", smf(0, 480, {})},
        {"zero division", smf(0, 0, {endOfTrack})},
        {"data byte without a status", smf(0, 480, {cat({{0x00, 60, 100}, endOfTrack})})},
        {"endless delta time", smf(0, 480, {Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x7F}})},
        {"meta event longer than its track", smf(0, 480, {Bytes{0x00, 0xFF, 0x01, 0x7F, 'a'}})},
        // The last chunk has an odd size and no pad byte: the walk must stop
        // at the end instead of stepping past it.
        {"RMID whose last chunk lacks its pad byte",
         {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'R', 'M', 'I', 'D', 'a', 'b', 'c', 'd', 1, 0, 0, 0, 'x'}},
        {"RMID chunk larger than the file",
         {'R', 'I', 'F', 'F', 0,   0,    0,    0,    'R',  'M', 'I',
          'D', 'a', 'b', 'c', 'd', 0xFF, 0xFF, 0xFF, 0xFF, 'x'}},
        {"RMID without a data chunk", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'R', 'M', 'I', 'D'}},
        {"RMID data chunk that is not a MIDI file",
         {'R', 'I', 'F', 'F', 0,   0, 0, 0, 'R', 'M', 'I',
          'D', 'd', 'a', 't', 'a', 2, 0, 0, 0,   'M', 'T'}},
    };
    // EXPECT rather than ASSERT, so one file wrongly accepted does not hide the rest.
    for (const auto &c : cases)
        EXPECT_FALSE(MidiDurationSeconds(q(c.file)).has_value()) << c.name;
}

// `event` `n` times over.
Bytes times(const Bytes &event, int n) {
    Bytes out;
    // Each copy brings its own delta time, so the copies are spaced by it: a delta of 2 repeated
    // 299 times covers 598 ticks. An `n` of 0 gives no bytes.
    for (int i = 0; i < n; ++i)
        out.insert(out.end(), event.begin(), event.end());
    return out;
}

// The busiest tenth of a second counts the channel events of all tracks by
// the time they sound at, tempo changes and the time division applied.
TEST(MidiBusiestTenth, CountsChannelEventsOfAllTracksByTheirTime) {
    // The delta of 0 keeps all repeated copies on the same tick.
    const Bytes noteAtOnce{0x00, 0x90, 60, 100};
    const struct {
        const char *name;
        Bytes file;
        // Expected count in the fullest tenth. A tempo of 1 microsecond a quarter puts 1000 events
        // within 1 ms, so all 1000 share a tenth. Where events sit at odd ticks, none falls on the
        // edge between two tenths counted from the start, so rounding there cannot change the
        // count.
        std::int64_t busiest;
    } cases[] = {
        {"two tracks' events at one instant add up",
         smf(1, 480,
             {cat({times(noteAtOnce, 1500), endOfTrack}),
              cat({times({0x00, 0x80, 60, 0}, 1500), endOfTrack})}),
         3000},
        // A tick lasts 10 ms: events at the odd ticks, five in every tenth.
        {"two ticks apart at a tempo of a second a quarter",
         smf(0, 100,
             {cat({tempo(1000000),
                   {0x01, 0x90, 60, 100},
                   times({0x02, 0x90, 60, 100}, 299),
                   endOfTrack})}),
         5},
        {"a quarter apart after a tempo of 1 microsecond a quarter",
         smf(1, 480,
             {cat({tempo(1), endOfTrack}),
              cat({times({0x83, 0x60, 0x90, 60, 100}, 1000), endOfTrack})}),
         1000},
        {"running status, programs and pitch bends count",
         smf(0, 480,
             {cat({{0x00, 0xC0, 5, 0x00, 0xE0, 0, 64, 0x00, 0x90, 60, 100, 0x00, 61, 100},
                   endOfTrack})}),
         4},
        {"meta and sysex events do not",
         smf(0, 480,
             {cat({times({0x00, 0xFF, 0x01, 0x01, 'a'}, 50), times({0x00, 0xF0, 0x01, 0xF7}, 50),
                   noteAtOnce, endOfTrack})}),
         1},
        // A thousand ticks a second: events at the odd ticks, 50 a tenth.
        {"SMPTE division: 25 frames of 40 ticks, two ticks apart",
         smf(0, uint16_t((uint8_t(-25) << 8) | 40),
             {cat({{0x01, 0x90, 60, 100}, times({0x02, 0x90, 60, 100}, 299), endOfTrack})}),
         50},
    };
    for (const auto &c : cases) {
        const std::optional<MidiTiming> timing = MidiTimingOf(q(c.file));
        // Leaves the whole test at the first refused file, since the next line dereferences the
        // result.
        ASSERT_TRUE(timing.has_value()) << c.name;
        EXPECT_EQ(timing->busiestTenth, c.busiest) << c.name;
    }
}

TEST(MidiLengthFixture, NoteMidIsSixTenthsOfASecond) {
    // The macro must be a string literal: the compiler joins it with the literal that follows.
    const std::string bytes = readBytes(TAVRIN_TEST_DATA "/media/note.mid");
    ASSERT_FALSE(bytes.empty());
    // A refused file is compared as -1 and fails here, without dereferencing an empty optional.
    EXPECT_NEAR(MidiDurationSeconds(bytes).value_or(-1), 0.6, 1e-9);
}

} // namespace
