// Code page 932 (Japanese Shift_JIS with the NEC and IBM extensions), the
// encoding the settings and list files use without a byte-order mark when
// their bytes are not UTF-8. The system's converter does the work: on Linux,
// which has no ANSI code page, code page 932 stands in for it
// (LinuxCodePage.cpp); on Windows it is the system's ANSI code page, 932 on a
// Japanese system (Win32CodePage.cpp).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavrin {

// Decodes code page 932. A byte that starts no valid sequence becomes U+FFFD,
// or with `keepBytes` the Latin-1 character of its value, and decoding goes
// on with the next byte.
std::u16string DecodeCodePage932(std::string_view bytes, bool keepBytes = false);

// Encodes in code page 932; nothing when some character has no form in it.
// A few characters map one way only ("¥" to 0x5C): the caller checks the
// round trip when it matters.
std::optional<std::string> EncodeCodePage932(std::u16string_view text);

} // namespace tavrin
