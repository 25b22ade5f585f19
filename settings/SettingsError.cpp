// The settings layer's error: a file name and the system's reason.
#include "SettingsError.h"

#include <cstring>
#include <utility>

namespace tavrin {

namespace {

// The file system's names are UTF-8 on Linux; elsewhere the path converts.
std::string utf8Name(const std::filesystem::path &path) {
    const std::u8string name = path.u8string();
    return {name.begin(), name.end()};
}

} // namespace

SettingsError::SettingsError(std::filesystem::path fileName, std::string reason)
    : std::runtime_error(utf8Name(fileName) + ": " + reason), fileName_(std::move(fileName)),
      reason_(std::move(reason)) {}

std::string SystemReason(int error) {
    return std::strerror(error);
}

} // namespace tavrin
