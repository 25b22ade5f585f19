// Any bytes as a shared library's first bytes: the check must stay inside
// them, whatever sizes and offsets the headers give, and answer in one line.
#include "ElfCheck.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto problem = tavrin::SharedLibraryProblem(bytes, quint64(size));
    if (problem && (problem->isEmpty() || problem->contains(QLatin1Char('\n'))))
        __builtin_trap();
    return 0;
}
