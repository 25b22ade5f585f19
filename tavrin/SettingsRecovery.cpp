// The recovery of the folder the settings are written to, which every run
// that reads the settings does first.
#include "SettingsRecovery.h"
#include "FileReplace.h"
#include "Paths.h"
#include "SettingsError.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace tavrin {

void RecoverWrittenSettingsFolder() {
    const SettingsLocation location = SettingsLocation::current();
    const auto folderOf = [](const std::filesystem::path &file) {
        std::error_code error;
        return std::filesystem::absolute(file, error).parent_path();
    };
    if (folderOf(location.write.settingsFile) == folderOf(location.read.settingsFile))
        return;
    try {
        RecoverInterruptedSave(location.write);
    } catch (const SettingsError &e) {
        std::fprintf(stderr, "tavrin: %s\n", e.message().c_str());
    }
}

} // namespace tavrin
