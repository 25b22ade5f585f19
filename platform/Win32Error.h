// The system's text for a Windows error code (GetLastError), in UTF-8, for
// the Windows implementations of the seams that report a reason.
#pragma once

#include <string>

namespace tavrin {

// FormatMessageW's text without its line end; "error <code>" when the
// system has none.
std::string WindowsErrorText(unsigned long code);

} // namespace tavrin
