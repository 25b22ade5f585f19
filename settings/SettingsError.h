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

    // For the code that still names its files in Qt's strings (the files'
    // replacement): a file name and a reason that give their UTF-8 bytes.
    template <typename Text>
    requires requires(const Text &t) { t.toUtf8().toStdString(); }
    SettingsError(const Text &fileName, const Text &reason)
        : SettingsError(std::filesystem::path(fileName.toUtf8().toStdString()),
                        reason.toUtf8().toStdString()) {}

    const std::filesystem::path &fileName() const { return fileName_; }
    const std::string &reason() const { return reason_; }
    // "<file>: <reason>", for a message box; UTF-8.
    std::string message() const { return what(); }

private:
    std::filesystem::path fileName_;
    std::string reason_;
};

} // namespace tavrin
