// Length of a Standard MIDI File, from its tracks, delta times and tempo
// changes. FluidSynth reports the end of a song seconds late, so the player
// uses this length to tell when the song's notes are over, and the busiest
// tenth of a second to refuse a file the synthesizer could not play in time.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tavrin {

// Seconds from the start to the last track's end (its end-of-track event or
// last event). Accepts a plain MIDI file or one wrapped in a RIFF "RMID"
// chunk, and a last track whose chunk length runs past the end of the file
// when its end-of-track event is inside it (players take such a track as
// far as the file goes). Returns nothing for data that is not a well-formed
// MIDI file.
std::optional<double> MidiDurationSeconds(std::string_view bytes);

struct MidiTiming {
    double seconds = 0; // as MidiDurationSeconds
    // The most channel events (notes, controllers, programs, pitch bends...)
    // of all tracks within one tenth of a second of the song (the song cut
    // into tenths from its start).
    std::int64_t busiestTenth = 0;
};

// The length and the busiest tenth of a second; nothing for data that is
// not a well-formed MIDI file.
std::optional<MidiTiming> MidiTimingOf(std::string_view bytes);

} // namespace tavrin
