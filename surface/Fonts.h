// Fonts by name and size in points, shared by the saver and the settings
// dialog: the font value a canvas carries, the substitutions that send the
// Japanese Windows faces named in settings files to the installed IPA fonts,
// and the conversion to a QFont.
#pragma once

#include "Colors.h"

#include <QFont>
#include <QString>
#include <QtGlobal>

namespace tavrin {

// A canvas font: face name, size in points, colour (a Windows colour value)
// and style.
struct TFont {
    QString Name;
    qint32 Size = 8;
    qint32 Color = clWindowText;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;

    bool operator==(const TFont &) const = default;
};

// Text is laid out at 96 pixels per inch, whatever the screen says, so that a
// size in points gives the same cell on every machine.
inline constexpr int FontPixelsPerInch = 96;

// Pixel height of a font of `points` points: rounded as the system does;
// a negative size already counts pixels; 0 gives the default 8 points.
// The result is kept between 1 and 2048 pixels.
int fontPixelSize(qint32 points);

// Maps the common Japanese Windows faces (full-width and ASCII spellings) to
// the installed IPA fonts with QFont::insertSubstitutions. Safe to call more
// than once; call it after the QGuiApplication exists.
void InstallFontSubstitutions();

// The QFont that draws a TFont (pixel size from fontPixelSize, style bits,
// no hinting differences between measuring and drawing). `scale` is the
// device pixel ratio of a surface that counts device pixels: the pixel size
// is multiplied by it, so the text keeps its physical size on a HiDPI screen
// and matches what Qt draws for the same font in a scaled widget.
QFont toQFont(const TFont &font, qreal scale = 1.0);

// The font a new canvas carries: the default face of the Qt installation at
// 8 points, in the window-text colour.
TFont defaultCanvasFont();

} // namespace tavrin
