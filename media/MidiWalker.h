// The walk through a Standard MIDI File that the length reader and the
// normaliser share: the header, the track chunks (inside a RIFF "RMID"
// wrapper too), and each track's events with their delta times and bytes.
// Everything points into the caller's bytes and stays inside them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace tavrin::midi {

struct Span {
    const unsigned char *begin = nullptr;
    const unsigned char *end = nullptr;
    std::size_t size() const { return std::size_t(end - begin); }
};

struct Track {
    Span body;
    // The chunk's length ran past the end of the file: the track is what
    // the file holds, and it counts only when its end-of-track event is there.
    bool cutShort = false;
};

struct Layout {
    uint32_t format = 0;
    uint32_t division = 0;
    std::vector<Track> tracks; // the MTrk chunks, in file order
};

// The header and the track chunks; nothing when the bytes are not a MIDI file.
std::optional<Layout> readLayout(std::string_view bytes);

struct Event {
    enum Kind { Channel, Sysex, Meta };
    Kind kind = Channel;
    uint32_t delta = 0;
    uint64_t tick = 0;
    uint8_t status = 0;         // channel: the status in effect; sysex: F0 or F7; meta: FF
    bool runningStatus = false; // channel: the file left the status byte out
    uint8_t metaType = 0;
    Span data;  // channel: the data bytes; sysex and meta: the bytes after the length
    Span bytes; // the whole event as the file has it, after its delta time
};

// Walks one track, giving each event to `onEvent` (when set) up to and with
// its end-of-track event, or to its last byte. `endTick`: the tick of the
// track's end. False for a malformed track.
bool walkTrack(const Track &track, const std::function<void(const Event &)> &onEvent,
               uint64_t &endTick);

} // namespace tavrin::midi
