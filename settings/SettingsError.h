// The error that the settings layer raises when a file cannot be read or
// written. It carries the file's name and the system's reason; the window
// that called decides how to show it.
#pragma once

#include <QString>

#include <stdexcept>

namespace tavrin {

class SettingsError : public std::runtime_error {
public:
    SettingsError(const QString &fileName, const QString &reason);
    const QString &fileName() const { return fileName_; }
    const QString &reason() const { return reason_; }
    // "<file>: <reason>", for a message box.
    QString message() const;

private:
    QString fileName_;
    QString reason_;
};

} // namespace tavrin
