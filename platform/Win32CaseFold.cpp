// Case folding from the system's invariant case tables (LCMapStringEx), the
// same for every user locale. Linguistic casing: the file system's tables,
// the default, leave some letters out (final sigma has no capital there).
#include "CaseFold.h"

#include <windows.h>

namespace tavrin {

namespace {

// `c` mapped by LCMapStringEx with `flag`; itself when the mapping changes
// its length.
char32_t mapped(char32_t c, DWORD flag) {
    wchar_t in[2];
    int length = 1;
    if (c >= 0x10000) {
        in[0] = wchar_t(0xD800 + ((c - 0x10000) >> 10));
        in[1] = wchar_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        length = 2;
    } else {
        in[0] = wchar_t(c);
    }
    wchar_t out[2] = {};
    if (LCMapStringEx(LOCALE_NAME_INVARIANT, flag | LCMAP_LINGUISTIC_CASING, in, length, out, 2,
                      nullptr, nullptr, 0) != length)
        return c;
    if (length == 1)
        return out[0];
    if (out[0] < 0xD800 || out[0] > 0xDBFF || out[1] < 0xDC00 || out[1] > 0xDFFF)
        return c;
    return 0x10000 + (char32_t(out[0] - 0xD800) << 10) + char32_t(out[1] - 0xDC00);
}

} // namespace

char32_t SimpleCaseFold(char32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return c;
    const char32_t lower = mapped(c, LCMAP_LOWERCASE);
    if (lower != c)
        return lower;
    return mapped(mapped(c, LCMAP_UPPERCASE), LCMAP_LOWERCASE);
}

} // namespace tavrin
