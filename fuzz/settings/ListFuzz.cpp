// Fuzzes the list files' reader and decoder: any bytes load without fault,
// the entries hold no empty entry and no line break, and the entries (and
// the typed text) saved and loaded again are the same.
#include "ListFile.h"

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
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);

    const LoadedListFile list = DecodeListFile(bytes);
    for (const std::u16string &e : list.entries)
        check(!e.empty() &&
              e.find_first_of(std::u16string_view(u"\r\n\0", 3)) == std::u16string::npos);
    const LoadedListFile listAgain = DecodeListFile(ListFileBytes(list.entries));
    if (!(list.losses & LossLoneSurrogate)) {
        check(listAgain.entries == list.entries);
        check(listAgain.losses == LossNone);
    }

    const LoadedListFile text = DecodeTextFile(bytes);
    check(text.text.find(u'\0') == std::u16string::npos);
    const LoadedListFile textAgain = DecodeTextFile(EncodeListFileBytes(text.text));
    if (!(text.losses & LossLoneSurrogate)) {
        check(textAgain.text == text.text);
        check(textAgain.losses == LossNone);
    }
    // Without a loss the entries are what the text's lines are.
    if (list.losses == LossNone)
        check(ListFileBytes(list.entries) == ListFileBytes(SplitListEntries(text.text)));
    return 0;
}
