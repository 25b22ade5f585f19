// The error that the settings layer raises when a file cannot be read or
// written. It carries the file's name and the system's reason; the window
// that called decides how to show it.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace tavrin {

class SettingsError : public std::runtime_error {
public:
    // `reason` is text in UTF-8.
    SettingsError(std::filesystem::path fileName, std::string reason);

    const std::filesystem::path &fileName() const { return fileName_; }
    const std::string &reason() const { return reason_; }
    // "<file>: <reason>", for a message box; UTF-8.
    std::string message() const { return what(); }

private:
    std::filesystem::path fileName_;
    std::string reason_;
};

// The system's text for an errno value.
std::string SystemReason(int error);

} // namespace tavrin
