// The executable's path from /proc/self/exe, the link the kernel keeps to the
// file the process runs.
#include "ExecutablePath.h"

#include <system_error>

namespace tavrin {

std::filesystem::path ExecutablePath() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || !exe.is_absolute())
        return {};
    return exe;
}

} // namespace tavrin
