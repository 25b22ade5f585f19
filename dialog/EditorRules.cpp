// The window-free rules of the settings dialog's editors.
#include "EditorRules.h"

#include "IniDocument.h"
#include "QtConvert.h"

#include <QUrl>

namespace tavrin {

qint32 numberOnEntry(const QString &text, NumericBounds bounds) {
    qint32 n = 0;
    return StrToIntChecked(toU16(text), n) ? n : bounds.lower;
}

qint32 numberOnExit(const QString &text, qint32 onEntry, NumericBounds bounds) {
    qint32 n = 0;
    // The fallback passes through the limits below as well: an entry value of 500 under TabBounds
    // comes out as 360.
    if (!StrToIntChecked(toU16(text), n))
        n = onEntry;
    if (n > bounds.upper)
        n = bounds.upper;
    if (n < bounds.lower)
        n = bounds.lower;
    return n;
}

QString extractFileExt(const QString &path) {
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const qsizetype sep =
        qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    // A dot before the last separator belongs to a folder: in "a.b/c" dot is 1 and sep is 3, so
    // the result is empty, not ".b/c".
    if (dot < 0 || dot < sep)
        return {};
    return path.mid(dot);
}

bool isSoundFile(const QString &path) {
    // Upper-casing lets "song.mid" match ".MID"; only the name is looked at, the file is not
    // opened.
    const QString ext = extractFileExt(path).toUpper();
    return ext == QLatin1String(".MID") || ext == QLatin1String(".WAV");
}

QString helpUrl(const QString &host) {
    // The host is inserted unchanged, so it must carry neither scheme nor trailing slash.
    return QStringLiteral("http://") + host + QStringLiteral("/Ovla/help/tavrin000.htm");
}

QString helpAddress(const QString &host, const QString &localPage) {
    if (!host.isEmpty())
        return helpUrl(host);
    return QUrl::fromLocalFile(localPage).toString();
}

} // namespace tavrin
