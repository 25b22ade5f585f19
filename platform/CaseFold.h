// Unicode simple case folding of one code point, from the system's case
// tables, so that key names match without regard to case in any script
// (LinuxCaseFold.cpp, Win32CaseFold.cpp).
#pragma once

namespace tavrin {

// The code point `c` folds to (itself when it has no other case).
char32_t SimpleCaseFold(char32_t c);

} // namespace tavrin
