// Fuzzes the settings file's document: every key of any file reads without
// fault, one key is written, it reads back as written, and every other key
// still reads as before; the written bytes read back as the same document.
#include "IniDocument.h"
#include "SettingsKeys.h"
#include "TextCodec.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace tavrin;

using Keys = std::vector<std::pair<std::u16string, std::u16string>>;

constexpr char16_t kReplacement = 0xFFFD;

void check(bool ok) {
    if (!ok)
        std::abort();
}

bool has(std::u16string_view text, char16_t c) {
    return text.find(c) != std::u16string_view::npos;
}

// The values of every key, each with its section and name.
std::vector<std::u16string> allValues(const IniDocument &doc, const Keys &keys) {
    std::vector<std::u16string> values;
    for (const auto &[section, ident] : keys) {
        values.push_back(doc.readString(section, ident, u"<absent>"));
        (void)doc.readInteger(section, ident, 0);
    }
    return values;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzedDataProvider in(data, size);
    const auto which = in.ConsumeIntegral<uint8_t>();
    const std::string value = in.ConsumeRandomLengthString(64);
    const std::vector<uint8_t> rest = in.ConsumeRemainingBytes<uint8_t>();
    IniDocument doc(std::string(rest.begin(), rest.end()));

    const Keys keys = doc.keys();
    const std::vector<std::u16string> before = allValues(doc, keys);

    // A key of the table, or one the file has whose name reads back as a key.
    std::u16string section, ident;
    if (which < SettingKeys.size() * 8 || keys.empty()) {
        const SettingKey &k = SettingKeys[which % SettingKeys.size()];
        section = k.section;
        ident = k.ident;
    } else {
        std::tie(section, ident) = keys[which % keys.size()];
        if (ident.starts_with(u'['))
            return 0; // "[x" with a value holding "]" would be a section header
        if (has(section, kReplacement) || has(ident, kReplacement))
            return 0; // a name that never decoded may read otherwise once the file is UTF-16
    }
    const std::u16string written = DecodeAs(TextEncoding::Utf8, value);
    const std::string old = doc.bytes();
    if (!doc.setValue(section, ident, written)) {
        check(has(written, u'\r') || has(written, u'\n'));
        check(doc.bytes() == old);
        return 0;
    }
    check(doc.readString(section, ident, u"<absent>") == written);

    const std::vector<std::u16string> after = allValues(doc, keys);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const bool same = SameIniName(keys[i].first, section) && SameIniName(keys[i].second, ident);
        // A name or value that never decoded is none to keep.
        const bool decoded = !has(before[i], kReplacement) && !has(keys[i].first, kReplacement) &&
                             !has(keys[i].second, kReplacement);
        if (!same && decoded)
            check(after[i] == before[i]);
    }

    const IniDocument again(doc.bytes());
    check(again.readString(section, ident, u"<absent>") == written);
    check(allValues(again, keys) == after);
    return 0;
}
