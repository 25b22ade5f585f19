// The system's ANSI code page (CP_ACP) through MultiByteToWideChar and
// WideCharToMultiByte: code page 932 on a Japanese system. The bytes that
// reach it are those the callers found not to be UTF-8, so a byte that
// starts no sequence of the code page is replaced and the rest decoded.
#include "CodePage.h"

#include <windows.h>

namespace tavrin {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Decodes `bytes` whole; false when some byte is not valid in `cp`.
bool decodeStrict(UINT cp, std::string_view bytes, std::u16string &out) {
    if (bytes.empty())
        return true;
    const int n =
        MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, bytes.data(), int(bytes.size()), nullptr, 0);
    if (n <= 0)
        return false;
    const std::size_t at = out.size();
    out.resize(at + std::size_t(n));
    MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, bytes.data(), int(bytes.size()),
                        reinterpret_cast<wchar_t *>(out.data() + at), n);
    return true;
}

// The length of the sequence that starts with `lead` in `cp`.
std::size_t sequenceLength(UINT cp, unsigned char lead) {
    if (cp == CP_UTF8)
        return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return IsDBCSLeadByteEx(cp, lead) ? 2 : 1;
}

} // namespace

std::u16string DecodeCodePage932(std::string_view bytes, bool keepBytes) {
    const UINT cp = GetACP();
    std::u16string out;
    if (bytes.size() < 0x7FFFFFFF && decodeStrict(cp, bytes, out))
        return out;
    out.clear();
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const std::size_t length = sequenceLength(cp, lead);
        if (i + length <= bytes.size() && decodeStrict(cp, bytes.substr(i, length), out)) {
            i += length;
            continue;
        }
        out += keepBytes ? char16_t(lead) : kReplacement;
        ++i;
    }
    return out;
}

std::optional<std::string> EncodeCodePage932(std::u16string_view text) {
    if (text.empty())
        return std::string();
    if (text.size() >= 0x3FFFFFFF)
        return std::nullopt;
    const UINT cp = GetACP();
    const auto *wide = reinterpret_cast<const wchar_t *>(text.data());
    // UTF-8 takes neither the flag nor the question whether a default was used.
    const DWORD flags = cp == CP_UTF8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL *askDefault = cp == CP_UTF8 ? nullptr : &usedDefault;
    const int n =
        WideCharToMultiByte(cp, flags, wide, int(text.size()), nullptr, 0, nullptr, askDefault);
    if (n <= 0 || usedDefault)
        return std::nullopt;
    std::string out(std::size_t(n), '\0');
    WideCharToMultiByte(cp, flags, wide, int(text.size()), out.data(), n, nullptr, askDefault);
    if (usedDefault)
        return std::nullopt;
    return out;
}

} // namespace tavrin
