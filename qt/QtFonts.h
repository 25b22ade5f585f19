// The Qt side of the canvas fonts: the QFont that draws a TFont, the face
// substitutions for the Japanese Windows faces settings files name, and the
// default canvas font of the Qt installation.
#pragma once

#include "Fonts.h"

#include <QFont>
#include <QtGlobal>

namespace tavrin {

// Maps the common Japanese Windows faces (full-width and ASCII spellings) to
// the installed IPA fonts with QFont::insertSubstitutions. Safe to call more
// than once; call it after the QGuiApplication exists.
void InstallFontSubstitutions();

// The QFont that draws a TFont (pixel size from scaledFontPixelSize, style
// bits, no kerning: pieces are measured alone and placed side by side).
// `scale` is the device pixel ratio of a surface that counts device pixels:
// the pixel size is multiplied by it, so the text keeps its physical size on
// a HiDPI screen and matches what Qt draws for the same font in a scaled
// widget.
QFont toQFont(const TFont &font, qreal scale = 1.0);

// The font a new canvas carries: the default face of the Qt installation at
// 8 points, in the window-text colour.
TFont defaultCanvasFont();

} // namespace tavrin
