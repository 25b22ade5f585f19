/* The part of fcft the rasterizer uses, in declarations C++ can read: fcft's
 * own header declares its array parameters the C99 way, which C++ does not
 * accept, so only FcftGlue.c includes it. A font is an opaque handle; its
 * metrics and a glyph's coverage come as plain structs. */
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct fcft_font;

/* The font's metrics in pixels; the lines' positions are of their top edge,
 * counted upwards from the baseline. */
struct TavrinFcftMetrics {
    int ascent;
    int descent;
    int underlinePosition;
    int underlineThickness;
    int strikeoutPosition;
    int strikeoutThickness;
};

enum TavrinFcftCoverage {
    TAVRIN_FCFT_NONE, /* nothing to draw */
    TAVRIN_FCFT_A8,   /* a byte of coverage per pixel */
    TAVRIN_FCFT_A1,   /* a bit per pixel, the lowest bit of each 32-bit word first */
    TAVRIN_FCFT_ARGB  /* premultiplied 32-bit colour (colour glyphs) */
};

/* A rasterized glyph: its bitmap's left and top edge relative to the pen on
 * the baseline (top counted upwards), its size and its advance. The bitmap
 * belongs to fcft's glyph cache and lives as long as the font. */
struct TavrinFcftGlyph {
    int x;
    int y;
    int width;
    int height;
    int advance;
    enum TavrinFcftCoverage coverage;
    const uint8_t *data;
    int stride;
};

/* Sets fcft up once (errors only to the log) and loads the font of the
 * fontconfig names (the first is the primary font, the others fallbacks)
 * with the attributes added to each; NULL when no font can be had. */
struct fcft_font *tavrinFcftOpen(size_t count, const char **names, const char *attributes);
void tavrinFcftClose(struct fcft_font *font);
struct TavrinFcftMetrics tavrinFcftMetrics(const struct fcft_font *font);
/* The glyph of `cp` in greyscale, from the font or the first fallback that
 * has it; 0 when none can be had. */
int tavrinFcftGlyph(struct fcft_font *font, uint32_t cp, struct TavrinFcftGlyph *glyph);

#ifdef __cplusplus
}
#endif
