// Windows colour values (0x00BBGGRR, or a system-colour constant 0x80000000 |
// index) and the pixels they stand for, in one place. What a system colour
// looks like is the toolkit's or the system's to say: it comes as a table.
#pragma once

#include <array>
#include <cstdint>

namespace tavrin {

// Plain colours.
inline constexpr std::int32_t clBlack = 0x000000;
inline constexpr std::int32_t clGreen = 0x008000;
inline constexpr std::int32_t clNavy = 0x800000;
inline constexpr std::int32_t clRed = 0x0000FF;
inline constexpr std::int32_t clLime = 0x00FF00;
inline constexpr std::int32_t clYellow = 0x00FFFF;
inline constexpr std::int32_t clBlue = 0xFF0000;
inline constexpr std::int32_t clWhite = 0xFFFFFF;

// System colours: the flag bit and the system's colour index.
inline constexpr std::int32_t clSystemColor = std::int32_t(0x80000000u);
inline constexpr std::int32_t clScrollBar = clSystemColor | 0;
inline constexpr std::int32_t clBackground = clSystemColor | 1;
inline constexpr std::int32_t clActiveCaption = clSystemColor | 2;
inline constexpr std::int32_t clInactiveCaption = clSystemColor | 3;
inline constexpr std::int32_t clMenu = clSystemColor | 4;
inline constexpr std::int32_t clWindow = clSystemColor | 5;
inline constexpr std::int32_t clWindowFrame = clSystemColor | 6;
inline constexpr std::int32_t clMenuText = clSystemColor | 7;
inline constexpr std::int32_t clWindowText = clSystemColor | 8;
inline constexpr std::int32_t clCaptionText = clSystemColor | 9;
inline constexpr std::int32_t clActiveBorder = clSystemColor | 10;
inline constexpr std::int32_t clInactiveBorder = clSystemColor | 11;
inline constexpr std::int32_t clAppWorkSpace = clSystemColor | 12;
inline constexpr std::int32_t clHighlight = clSystemColor | 13;
inline constexpr std::int32_t clHighlightText = clSystemColor | 14;
inline constexpr std::int32_t clBtnFace = clSystemColor | 15;
inline constexpr std::int32_t clBtnShadow = clSystemColor | 16;
inline constexpr std::int32_t clGrayText = clSystemColor | 17;
inline constexpr std::int32_t clBtnText = clSystemColor | 18;
inline constexpr std::int32_t clInactiveCaptionText = clSystemColor | 19;
inline constexpr std::int32_t clBtnHighlight = clSystemColor | 20;
inline constexpr std::int32_t cl3DDkShadow = clSystemColor | 21;
inline constexpr std::int32_t cl3DLight = clSystemColor | 22;
inline constexpr std::int32_t clInfoText = clSystemColor | 23;
inline constexpr std::int32_t clInfoBk = clSystemColor | 24;

// The colours of the system colour indexes 0 (clScrollBar) to 24 (clInfoBk),
// as 0x00RRGGBB, as a toolkit or the system gives them.
inline constexpr int SystemColorCount = 25;
using SystemColors = std::array<std::uint32_t, SystemColorCount>;

// The colour (0x00RRGGBB) a Windows colour value stands for. System colours
// come from `system`; an unknown system index, or stray bits beside it, give
// black. The top byte of a plain value is ignored, as the system does for a
// solid brush.
std::uint32_t rgbFromWin(std::int32_t value, const SystemColors &system);

// The colour (0x00RRGGBB) of a plain Windows colour value, one without the
// system-colour bit.
constexpr std::uint32_t rgbOfPlain(std::int32_t value) {
    return (std::uint32_t(value) & 0xFF) << 16 | (std::uint32_t(value) & 0xFF00) |
           ((std::uint32_t(value) >> 16) & 0xFF);
}

// The Windows colour value of a colour 0x??RRGGBB (the top byte is dropped).
constexpr std::int32_t winFromRgb(std::uint32_t rgb) {
    return std::int32_t(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
}

} // namespace tavrin
