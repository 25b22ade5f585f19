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
    return rgbOfPlain(value);
}

} // namespace tavrin
