// Fuzzes the list files' reader and decoder: any bytes load without fault,
// the entries hold no empty entry and no line break, and the entries (and
// the typed text) saved and loaded again are the same.
#include "ListFile.h"

#include <cstdint>
#include <cstdlib>

namespace {

using namespace tavrin;

void check(bool ok) {
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    const LoadedListFile list = DecodeListFile(bytes);
    for (const QString &e : list.entries)
        check(!e.isEmpty() && !e.contains(u'\r') && !e.contains(u'\n') && !e.contains(QChar(0)));
    const LoadedListFile listAgain = DecodeListFile(ListFileBytes(list.entries));
    if (!(list.losses & LossLoneSurrogate)) {
        check(listAgain.entries == list.entries);
        check(listAgain.losses == LossNone);
    }

    const LoadedListFile text = DecodeTextFile(bytes);
    check(!text.text.contains(QChar(0)));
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
