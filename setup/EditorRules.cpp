// The window-free rules of the settings dialog's editors.
#include "EditorRules.h"

#include "IniDocument.h"

#include <algorithm>

namespace tavrin {

std::int32_t numberOnEntry(std::u16string_view text, NumericBounds bounds) {
    std::int32_t n = 0;
    return StrToIntChecked(text, n) ? n : bounds.lower;
}

std::int32_t numberOnExit(std::u16string_view text, std::int32_t onEntry, NumericBounds bounds) {
    std::int32_t n = 0;
    if (!StrToIntChecked(text, n))
        n = onEntry;
    if (n > bounds.upper)
        n = bounds.upper;
    if (n < bounds.lower)
        n = bounds.lower;
    return n;
}

std::u16string extractFileExt(std::u16string_view path) {
    const std::size_t dot = path.rfind(u'.');
    const std::size_t sep = path.find_last_of(u"/\\");
    if (dot == std::u16string_view::npos || (sep != std::u16string_view::npos && dot < sep))
        return {};
    return std::u16string(path.substr(dot));
}

bool isSoundFile(std::u16string_view path) {
    std::u16string ext = extractFileExt(path);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; });
    return ext == u".MID" || ext == u".WAV";
}

std::u16string helpUrl(std::u16string_view host) {
    return u"http://" + std::u16string(host) + u"/Ovla/help/tavrin000.htm";
}

} // namespace tavrin
