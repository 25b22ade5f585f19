// The saver's command line.
#include "CommandLine.h"

namespace tavrin {

std::vector<std::u16string> NonEmptyArgs(const std::vector<std::u16string> &args) {
    std::vector<std::u16string> kept;
    for (const std::u16string &a : args)
        if (!a.empty())
            kept.push_back(a);
    return kept;
}

// Only the copy is upper-cased, so "/p" comes back as "/P", the form ModeOf expects.
std::u16string ModeArgOf(const std::vector<std::u16string> &args) {
    const std::vector<std::u16string> kept = NonEmptyArgs(args);
    if (kept.empty())
        return u"/C";
    std::u16string mode = kept.front();
    for (char16_t &c : mode)
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - u'a' + u'A');
    return mode;
}

// The first character is never looked at, so "/P", "-P" and "/P:123" all give Preview. Only
// capitals match: "/p" not passed through ModeArgOf first would end up as FullScreen.
SaverMode ModeOf(std::u16string_view modeArg) {
    if (modeArg.size() < 2)
        return SaverMode::FullScreen;
    switch (modeArg[1]) {
    case u'A':
        return SaverMode::PasswordChange;
    case u'C':
        return SaverMode::Settings;
    case u'P':
        return SaverMode::Preview;
    default:
        return SaverMode::FullScreen;
    }
}

std::int32_t ParseDecimalHandle(std::u16string_view text) {
    const bool negative = !text.empty() && text.front() == u'-';
    if (negative)
        text.remove_prefix(1);
    // A lone "-" is empty by now and gives 0 like an empty text.
    if (text.empty())
        return 0;
    // The negative side reaches one further: "-2147483648" is accepted, while "2147483648" gives
    // 0.
    const std::int64_t limit = negative ? std::int64_t(INT32_MAX) + 1 : INT32_MAX;
    std::int64_t value = 0;
    for (const char16_t c : text) {
        if (c < u'0' || c > u'9')
            return 0;
        value = value * 10 + (c - u'0');
        // Checked after each digit, so the 64-bit value cannot overflow however long the text is.
        if (value > limit)
            return 0;
    }
    return std::int32_t(negative ? -value : value);
}

std::int32_t ParentWndOf(const std::vector<std::u16string> &args) {
    // Empty arguments go before counting: "/P", "", "123" gives 123.
    const std::vector<std::u16string> kept = NonEmptyArgs(args);
    return kept.size() < 2 ? 0 : ParseDecimalHandle(kept[1]);
}

} // namespace tavrin
