// Any bytes as a MIDI file for the synthesizer's copy: the normaliser must
// stay inside them, refuse exactly what the length reader refuses, and give
// a copy of the same length and busiest tenth that needs no more changes.
#include "MidiLength.h"
#include "MidiNormalise.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    const auto copy = tavrin::NormaliseMidi(bytes);
    const auto timing = tavrin::MidiTimingOf(bytes);
    if (copy.has_value() != timing.has_value())
        __builtin_trap();
    if (!copy)
        return 0;
    const auto again = tavrin::MidiTimingOf(*copy);
    if (!again || again->seconds != timing->seconds || again->busiestTenth != timing->busiestTenth)
        __builtin_trap();
    if (tavrin::NormaliseMidi(*copy) != copy)
        __builtin_trap();
    return 0;
}
