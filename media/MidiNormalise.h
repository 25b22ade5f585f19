// A copy of a Standard MIDI File that the MIDI synthesizer plays as other
// players play the file. The synthesizer refuses a whole file for one meta
// event of a length it does not expect (a key or time signature, a tempo, an
// SMPTE offset, an end of track), reads the data bytes of a channel event in
// running status after a meta event as another meta event (which loses the
// event, or the whole file), and plays nothing of a file wrapped in RIFF or
// whose header counts more tracks than it has. Whatever sounds is kept: notes, controllers,
// programs, pitch bends, sysex and tempo events keep their bytes, and every event keeps its time.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavrin {

// The copy: a plain MIDI file with a header of six bytes counting the
// tracks it has, each track ending in one end-of-track event and its chunk
// length counted anew. In its tracks,
// - a meta event of a kind whose length is fixed but with another length
//   is left out, its delta time added to the next event's;
// - an empty text event (types 01 to 0F) holds one blank;
// - a channel event in running status right after a meta or sysex event
//   gets its status byte written out;
// - bytes after the end-of-track event are left out.
// Nothing for data that is not a well-formed MIDI file (as MidiTimingOf).
std::optional<std::string> NormaliseMidi(std::string_view bytes);

} // namespace tavrin
