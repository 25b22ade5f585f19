// Windows colour values (0x00BBGGRR, or a system-colour constant 0x80000000 |
// index) and their conversion to and from QColor, in one place. System
// colours map to the matching colour of the application's QPalette.
#pragma once

#include <QColor>
#include <QtGlobal>

namespace tavrin {

// Plain colours.
inline constexpr qint32 clBlack = 0x000000;
inline constexpr qint32 clGreen = 0x008000;
inline constexpr qint32 clNavy = 0x800000;
inline constexpr qint32 clRed = 0x0000FF;
inline constexpr qint32 clLime = 0x00FF00;
inline constexpr qint32 clYellow = 0x00FFFF;
inline constexpr qint32 clBlue = 0xFF0000;
inline constexpr qint32 clWhite = 0xFFFFFF;

// System colours: the flag bit and the system's colour index.
inline constexpr qint32 clSystemColor = qint32(0x80000000u);
inline constexpr qint32 clScrollBar = clSystemColor | 0;
inline constexpr qint32 clBackground = clSystemColor | 1;
inline constexpr qint32 clActiveCaption = clSystemColor | 2;
inline constexpr qint32 clInactiveCaption = clSystemColor | 3;
inline constexpr qint32 clMenu = clSystemColor | 4;
inline constexpr qint32 clWindow = clSystemColor | 5;
inline constexpr qint32 clWindowFrame = clSystemColor | 6;
inline constexpr qint32 clMenuText = clSystemColor | 7;
inline constexpr qint32 clWindowText = clSystemColor | 8;
inline constexpr qint32 clCaptionText = clSystemColor | 9;
inline constexpr qint32 clActiveBorder = clSystemColor | 10;
inline constexpr qint32 clInactiveBorder = clSystemColor | 11;
inline constexpr qint32 clAppWorkSpace = clSystemColor | 12;
inline constexpr qint32 clHighlight = clSystemColor | 13;
inline constexpr qint32 clHighlightText = clSystemColor | 14;
inline constexpr qint32 clBtnFace = clSystemColor | 15;
inline constexpr qint32 clBtnShadow = clSystemColor | 16;
inline constexpr qint32 clGrayText = clSystemColor | 17;
inline constexpr qint32 clBtnText = clSystemColor | 18;
inline constexpr qint32 clInactiveCaptionText = clSystemColor | 19;
inline constexpr qint32 clBtnHighlight = clSystemColor | 20;
inline constexpr qint32 cl3DDkShadow = clSystemColor | 21;
inline constexpr qint32 cl3DLight = clSystemColor | 22;
inline constexpr qint32 clInfoText = clSystemColor | 23;
inline constexpr qint32 clInfoBk = clSystemColor | 24;

// The colour a Windows colour value stands for. System colours come from the
// application's palette (Qt's default palette when there is no application);
// an unknown system index gives black. The top byte of a plain value is
// ignored, as the system does for a solid brush.
QColor colorFromWin(qint32 value);

// The Windows colour value of a colour (0x00BBGGRR; alpha is dropped).
qint32 winFromColor(const QColor &color);

} // namespace tavrin
