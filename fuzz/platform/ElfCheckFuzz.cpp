// Any bytes as a shared library's first bytes: the check must stay inside
// them, whatever sizes and offsets the headers give, and answer in one line.
#include "ElfCheck.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    const auto problem = tavrin::SharedLibraryProblem(bytes, std::uint64_t(size));
    if (problem && (problem->empty() || problem->find('\n') != std::string::npos))
        __builtin_trap();
    return 0;
}
