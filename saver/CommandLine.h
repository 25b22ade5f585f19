// The saver's command line without a toolkit: the run mode chosen by the
// second character of the upper-cased first argument, and the window handle
// of the second argument, for the entries that read their arguments as
// UTF-16 (the Windows one).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

enum class SaverMode {
    PasswordChange, // A
    Settings,       // C
    Preview,        // P
    FullScreen,     // anything else
};

// The arguments after the program name without the empty ones: an empty pair
// of quotes counts as no argument.
std::vector<std::u16string> NonEmptyArgs(const std::vector<std::u16string> &args);

// `ModeArg`: the first of `args` with ASCII a-z upper-cased, or "/C" when
// there is none.
std::u16string ModeArgOf(const std::vector<std::u16string> &args);

// The mode chosen by the second character of `modeArg`.
SaverMode ModeOf(std::u16string_view modeArg);

// A signed 32-bit decimal number (an optional minus sign, then digits only);
// 0 for anything else, a number out of range included.
std::int32_t ParseDecimalHandle(std::u16string_view text);

// `ParentWnd`: the second of `args` read as a decimal handle; 0 when missing.
std::int32_t ParentWndOf(const std::vector<std::u16string> &args);

} // namespace tavrin
