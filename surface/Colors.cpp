// The pixels of Windows colour values.
#include "Colors.h"

namespace tavrin {

std::uint32_t rgbFromWin(std::int32_t value, const SystemColors &system) {
    if (value & clSystemColor) {
        const int index = value & 0xFF;
        if ((value & 0x7FFFFF00) == 0 && index < SystemColorCount)
            return system[std::size_t(index)] & 0xFFFFFFu;
        return 0;
    }
    return (std::uint32_t(value) & 0xFF) << 16 | (std::uint32_t(value) & 0xFF00) |
           ((std::uint32_t(value) >> 16) & 0xFF);
}

} // namespace tavrin
