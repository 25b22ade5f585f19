// Any bytes as a WAVE file: the header check must stay inside them, give a
// reason for every refusal, and accept only a format the audio library can
// take without dividing by zero or reading past the data it was promised.
#include "WaveHeader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    std::string problem;
    const auto format = tavrin::checkWaveHeader(bytes, &problem);
    if (!format) {
        if (problem.empty())
            __builtin_trap();
        return 0;
    }
    const bool sound = format->channels >= 1 && format->channels <= 8 && format->sampleRate > 0 &&
                       format->bitsPerSample >= 8 && format->bitsPerSample % 8 == 0 &&
                       format->blockAlign == format->channels * (format->bitsPerSample / 8);
    const bool dataFits = format->dataBytes > 0 && format->dataBytes % format->blockAlign == 0 &&
                          size >= 44 && format->dataBytes <= size - 44;
    if (!sound || !dataFits)
        __builtin_trap();
    return 0;
}
