// The saver window's exit rules as plain functions: the mouse reference that
// turns any movement into a close, the close query with its saver-password
// path (used where the version query reports the 9x family).
#pragma once

#include <QString>
#include <QtGlobal>

namespace tavrin {

class OsServices;

// `m_ixStart`, `m_iyStart`: the first position seen, -1 while none is recorded.
struct MouseReference {
    qint32 m_ixStart = -1;
    qint32 m_iyStart = -1;

    void clear() { m_ixStart = m_iyStart = -1; }
    // FormMouseMove's rule: the first event only records; later ones close
    // when they differ from that position by as little as one pixel.
    bool movedAway(qint32 x, qint32 y);
};

// "PASSWORD.CPL" in the system directory, with one "\" between them.
QString PasswordLibraryPath(const QString &systemDirectory);

// FormCloseQuery's answer (CanClose). Preview and the NT family close at once;
// otherwise the saver password is asked for when the user has switched it
// on. After a refusal the cursor is hidden again and `ref` cleared.
bool FormCloseQuery(OsServices &os, qint32 parentWnd, qint32 platformId, quintptr window,
                    MouseReference &ref);

} // namespace tavrin
