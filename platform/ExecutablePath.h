// The running program's executable, which names the settings files and finds
// the sound module (LinuxExecutablePath.cpp, Win32ExecutablePath.cpp).
#pragma once

#include <filesystem>

namespace tavrin {

// The executable's full path, links resolved; empty when the system cannot
// tell it.
std::filesystem::path ExecutablePath();

} // namespace tavrin
