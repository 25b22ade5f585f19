// UTF-8 and UTF-16 conversions for text that crosses between the core's
// UTF-16 strings and byte strings (file names, a library's messages). A
// malformed sequence becomes U+FFFD instead of failing.
#pragma once

#include <string>
#include <string_view>

namespace tavrin {

std::u16string utf8ToUtf16(std::string_view utf8);
std::string utf16ToUtf8(std::u16string_view utf16);

} // namespace tavrin
