// Fuzzes the save journal's reader: any bytes read without fault, a journal
// read as one names only the scope's files and their own temporaries and kept
// copies, and its entries written and read again are the same.
#include "SaveJournal.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

using namespace tavrin;

void check(bool ok) {
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const JournalScope scope{"/home/u/.config/tavrin",
                             {"tavrin.ini", "tavrin.T", "tavrin.F", "tavrin.S"}};
    const ParsedJournal parsed = ParseJournal(text, scope);
    check(parsed.problem.empty() != parsed.entries.empty());
    for (const JournalEntry &e : parsed.entries) {
        check(e.name.find('/') == std::string::npos);
        check(e.temp.empty() || IsSaveLeftover(e.temp, scope));
        check(e.kept.empty() || IsKeptCopy(e.kept, scope));
    }
    if (!parsed.entries.empty())
        check(ParseJournal(JournalText(parsed.entries), scope).entries == parsed.entries);
    return 0;
}
