// Conversion between Windows colour values and QColor.
#include "Colors.h"

#include <QGuiApplication>
#include <QPalette>

namespace tavrin {

namespace {

// The palette colour standing for each system colour index.
struct SystemColor {
    // The low byte of a system colour value, by which colorFromWin finds the entry.
    int index;
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

// Searched by index and not by position, so the order is free, but an index must appear once: the
// first match wins. An index with no entry here comes out black.
constexpr SystemColor systemColors[] = {
    {0, QPalette::Active, QPalette::Mid},                // clScrollBar
    {1, QPalette::Active, QPalette::Shadow},             // clBackground (desktop)
    {2, QPalette::Active, QPalette::Highlight},          // clActiveCaption
    {3, QPalette::Inactive, QPalette::Highlight},        // clInactiveCaption
    {4, QPalette::Active, QPalette::Window},             // clMenu
    {5, QPalette::Active, QPalette::Base},               // clWindow
    {6, QPalette::Active, QPalette::Shadow},             // clWindowFrame
    {7, QPalette::Active, QPalette::WindowText},         // clMenuText
    {8, QPalette::Active, QPalette::Text},               // clWindowText
    {9, QPalette::Active, QPalette::HighlightedText},    // clCaptionText
    {10, QPalette::Active, QPalette::Window},            // clActiveBorder
    {11, QPalette::Inactive, QPalette::Window},          // clInactiveBorder
    {12, QPalette::Active, QPalette::Dark},              // clAppWorkSpace
    {13, QPalette::Active, QPalette::Highlight},         // clHighlight
    {14, QPalette::Active, QPalette::HighlightedText},   // clHighlightText
    {15, QPalette::Active, QPalette::Button},            // clBtnFace
    {16, QPalette::Active, QPalette::Dark},              // clBtnShadow
    {17, QPalette::Disabled, QPalette::Text},            // clGrayText
    {18, QPalette::Active, QPalette::ButtonText},        // clBtnText
    {19, QPalette::Inactive, QPalette::HighlightedText}, // clInactiveCaptionText
    {20, QPalette::Active, QPalette::Light},             // clBtnHighlight
    {21, QPalette::Active, QPalette::Shadow},            // cl3DDkShadow
    {22, QPalette::Active, QPalette::Midlight},          // cl3DLight
    {23, QPalette::Active, QPalette::ToolTipText},       // clInfoText
    {24, QPalette::Active, QPalette::ToolTipBase},       // clInfoBk
};

// Read afresh at each call, so a changed application palette shows at the next conversion. Without
// an application object there is no palette to ask for, hence the default one.
QPalette currentPalette() {
    return qGuiApp ? QGuiApplication::palette() : QPalette();
}

} // namespace

// The top bit alone decides between the two readings. 0x8000000F has it set and index 15, so it
// gives the active Button colour; 0x00800000 has it clear and gives red 0, green 0, blue 128.
QColor colorFromWin(qint32 value) {
    if (value & clSystemColor) {
        const int index = value & 0xFF;
        for (const SystemColor &c : systemColors) {
            // The bits between the flag and the index must be zero: 0x80000105 has low byte 5 but
            // matches no entry, and so gives black.
            if (c.index == index && (value & 0x7FFFFF00) == 0) {
                const QColor color = currentPalette().color(c.group, c.role);
                // Rebuilt from the three channels, so that any alpha in the palette colour is
                // dropped and the result is opaque.
                return QColor(color.red(), color.green(), color.blue());
            }
        }
        return QColor(0, 0, 0);
    }
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

// Red goes in the lowest byte: (255, 128, 0) gives 0x0080FF. Each channel fits in 8 bits, so the
// system flag is never set, and a system colour that went through colorFromWin comes back as a
// plain one.
qint32 winFromColor(const QColor &color) {
    const QColor rgb = color.toRgb();
    return qint32(rgb.red()) | (qint32(rgb.green()) << 8) | (qint32(rgb.blue()) << 16);
}

} // namespace tavrin
