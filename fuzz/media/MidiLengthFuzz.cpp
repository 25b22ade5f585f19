// Any bytes as a MIDI file: the length reader must stay inside them and give
// either nothing or a finite, non-negative length.
#include "MidiLength.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    const auto seconds = tavrin::MidiDurationSeconds(bytes);
    if (seconds && !(std::isfinite(*seconds) && *seconds >= 0))
        __builtin_trap();
    return 0;
}
