// Length of a Standard MIDI File, from its tracks, delta times and tempo
// changes. FluidSynth reports the end of a song seconds late, so the player
// uses this length to tell when the song's notes are over.
#pragma once

#include <QByteArray>

#include <optional>

namespace tavrin {

// Seconds from the start to the last track's end (its end-of-track event or
// last event). Accepts a plain MIDI file or one wrapped in a RIFF "RMID"
// chunk. Returns nothing for data that is not a well-formed MIDI file.
std::optional<double> MidiDurationSeconds(const QByteArray &bytes);

} // namespace tavrin
