// The rules behind the settings dialog's editors that need no window: the
// bounds of the numeric fields and how a field's text becomes its number, the
// extensions the sound list accepts, and the address of the help page.
#pragma once

#include <QString>
#include <QtGlobal>

namespace tavrin {

struct NumericBounds {
    qint32 lower;
    qint32 upper;
};

inline constexpr NumericBounds IntervalBounds{10, 10000}; // ScrollBar1's range
inline constexpr NumericBounds TabBounds{1, 360};
inline constexpr NumericBounds StepBounds{0, 100};

// The number a numeric field holds when it gets the focus. Its text is always
// a number there; should it not be one, the field's lower bound stands in.
qint32 numberOnEntry(const QString &text, NumericBounds bounds);

// The number a numeric field takes when it loses the focus: its text read as
// a whole number, or `onEntry` when the text is none, then limited to the
// upper and after that to the lower bound.
qint32 numberOnExit(const QString &text, qint32 onEntry, NumericBounds bounds);

// The extension of a path's file name from its last "." on, "." included;
// empty when the name has no ".".
QString extractFileExt(const QString &path);

// True for the sound files the sound list takes: ".MID" and ".WAV" in any case.
bool isSoundFile(const QString &path);

// The help page on the web site `host`.
QString helpUrl(const QString &host);

// Where the Help button leads: the web page when a host is set at build time,
// otherwise `localPage` (the page shipped with tavrin) as a file URL.
QString helpAddress(const QString &host, const QString &localPage);

} // namespace tavrin
