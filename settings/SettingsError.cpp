// The settings layer's error: a file name and the system's reason.
#include "SettingsError.h"

#include <utility>

namespace tavrin {

SettingsError::SettingsError(std::filesystem::path fileName, std::string reason)
    : std::runtime_error(fileName.string() + ": " + reason), fileName_(std::move(fileName)),
      reason_(std::move(reason)) {}

} // namespace tavrin
