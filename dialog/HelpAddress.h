// Where the Qt dialog's Help button leads.
#pragma once

#include <QString>

namespace tavrin {

// The web page when a host is set at build time, otherwise `localPage` (the
// page shipped with tavrin) as a file URL.
QString helpAddress(const QString &host, const QString &localPage);

} // namespace tavrin
