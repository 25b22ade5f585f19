// The executable's path from GetModuleFileNameW, which names the file the
// process was started from.
#include "ExecutablePath.h"

#include <string>
#include <windows.h>

namespace tavrin {

std::filesystem::path ExecutablePath() {
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, name.data(), DWORD(name.size()));
        if (n == 0)
            return {};
        if (n < name.size()) {
            name.resize(n);
            break;
        }
        if (name.size() >= 32768)
            return {};
        name.resize(name.size() * 2);
    }
    std::filesystem::path exe(name);
    return exe.is_absolute() ? exe : std::filesystem::path();
}

} // namespace tavrin
