// The settings layer's error: a file name and the system's reason.
#include "SettingsError.h"

namespace tavrin {

SettingsError::SettingsError(const QString &fileName, const QString &reason)
    : std::runtime_error((fileName + QStringLiteral(": ") + reason).toStdString()),
      fileName_(fileName), reason_(reason) {}

QString SettingsError::message() const {
    return fileName_ + QStringLiteral(": ") + reason_;
}

} // namespace tavrin
