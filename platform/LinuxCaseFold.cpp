// Case folding from the case tables of the UTF-8 locale that every glibc has
// built in, whatever locale the program runs in.
#include "CaseFold.h"

#include <cwctype>
#include <locale.h>

namespace tavrin {

char32_t SimpleCaseFold(char32_t c) {
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
    if (!utf8)
        return c;
    const auto wc = static_cast<wint_t>(c);
    const wint_t lower = towlower_l(wc, utf8);
    if (lower != wc)
        return char32_t(lower);
    return char32_t(towlower_l(towupper_l(wc, utf8), utf8));
}

} // namespace tavrin
