// The palette colours standing for the system colour values.
#include "QtColors.h"

#include <QGuiApplication>
#include <QPalette>

namespace tavrin {

namespace {

// The palette colour standing for each system colour index.
struct SystemColor {
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

// The row's position is the system colour index, since qtSystemColors copies row i into slot i, so
// rows must keep the index order. Leaving one out still compiles: later rows shift down by one and
// the last slot is zero-filled, which reads as Active WindowText.
constexpr SystemColor systemColors[SystemColorCount] = {
    {QPalette::Active, QPalette::Mid},               // clScrollBar
    {QPalette::Active, QPalette::Shadow},            // clBackground (desktop)
    {QPalette::Active, QPalette::Highlight},         // clActiveCaption
    {QPalette::Inactive, QPalette::Highlight},       // clInactiveCaption
    {QPalette::Active, QPalette::Window},            // clMenu
    {QPalette::Active, QPalette::Base},              // clWindow
    {QPalette::Active, QPalette::Shadow},            // clWindowFrame
    {QPalette::Active, QPalette::WindowText},        // clMenuText
    {QPalette::Active, QPalette::Text},              // clWindowText
    {QPalette::Active, QPalette::HighlightedText},   // clCaptionText
    {QPalette::Active, QPalette::Window},            // clActiveBorder
    {QPalette::Inactive, QPalette::Window},          // clInactiveBorder
    {QPalette::Active, QPalette::Dark},              // clAppWorkSpace
    {QPalette::Active, QPalette::Highlight},         // clHighlight
    {QPalette::Active, QPalette::HighlightedText},   // clHighlightText
    {QPalette::Active, QPalette::Button},            // clBtnFace
    {QPalette::Active, QPalette::Dark},              // clBtnShadow
    {QPalette::Disabled, QPalette::Text},            // clGrayText
    {QPalette::Active, QPalette::ButtonText},        // clBtnText
    {QPalette::Inactive, QPalette::HighlightedText}, // clInactiveCaptionText
    {QPalette::Active, QPalette::Light},             // clBtnHighlight
    {QPalette::Active, QPalette::Shadow},            // cl3DDkShadow
    {QPalette::Active, QPalette::Midlight},          // cl3DLight
    {QPalette::Active, QPalette::ToolTipText},       // clInfoText
    {QPalette::Active, QPalette::ToolTipBase},       // clInfoBk
};

QPalette currentPalette() {
    return qGuiApp ? QGuiApplication::palette() : QPalette();
}

} // namespace

// Reads the palette anew at each call and caches nothing, so a caller that keeps the result has to
// ask again after a palette change.
SystemColors qtSystemColors() {
    const QPalette palette = currentPalette();
    SystemColors colors{};
    for (int i = 0; i < SystemColorCount; ++i) {
        const SystemColor &c = systemColors[i];
        // rgb() returns an opaque 0xFFRRGGBB, and the mask clears the alpha byte: 0xFF3080C0 is
        // stored as 0x003080C0. Red is the high byte here, the reverse of a Windows value.
        colors[std::size_t(i)] = palette.color(c.group, c.role).rgb() & 0xFFFFFFu;
    }
    return colors;
}

QColor colorFromWin(qint32 value) {
    if (value & clSystemColor)
        return QColor(QRgb(rgbFromWin(value, qtSystemColors())));
    // A plain value has red in its lowest byte: 0x00FF8000 gives red 0, green 0x80 and blue 0xFF.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

qint32 winFromColor(const QColor &color) {
    // The way back yields a plain colour only: a system colour that went through colorFromWin
    // returns as the RGB it had then, not as its index.
    return winFromRgb(color.toRgb().rgb());
}

} // namespace tavrin
