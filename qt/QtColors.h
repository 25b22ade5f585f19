// Windows colour values as QColors: system colours are the colours of the
// application's QPalette (Qt's default palette when there is no
// application).
#pragma once

#include "Colors.h"

#include <QColor>
#include <QtGlobal>

namespace tavrin {

// The palette's colours for the system colour indexes.
SystemColors qtSystemColors();

// The colour a Windows colour value stands for (see rgbFromWin).
QColor colorFromWin(qint32 value);

// The Windows colour value of a colour (0x00BBGGRR; alpha is dropped).
qint32 winFromColor(const QColor &color);

} // namespace tavrin
