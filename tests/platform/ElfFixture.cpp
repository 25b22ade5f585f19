// A small shared library for the ELF header checks to take apart: code, a
// table of read-only data and some writable data, so that it has the usual
// loaded segments, each longer than the cuts the checks make into it.
#include <cstddef>
#include <cstdint>

namespace {

constexpr std::size_t TableSize = 2048;

constexpr auto makeTable() {
    struct {
        std::uint32_t values[TableSize];
    } table{};
    std::uint32_t v = 2166136261u;
    for (std::uint32_t &entry : table.values) {
        v = (v ^ 0x5Au) * 16777619u;
        entry = v;
    }
    return table;
}

constexpr auto table = makeTable();
std::uint32_t counters[256];

} // namespace

extern "C" __attribute__((visibility("default"))) std::uint32_t
tavrin_elf_fixture_step(std::uint32_t i) {
    counters[i % 256] += table.values[i % TableSize];
    return counters[i % 256];
}
