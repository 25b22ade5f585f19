// The Help button's address for the Qt dialog.
#include "HelpAddress.h"

#include "EditorRules.h"
#include "QtConvert.h"

#include <QUrl>

namespace tavrin {

QString helpAddress(const QString &host, const QString &localPage) {
    if (!host.isEmpty())
        return toQString(helpUrl(toU16(host)));
    return QUrl::fromLocalFile(localPage).toString();
}

} // namespace tavrin
