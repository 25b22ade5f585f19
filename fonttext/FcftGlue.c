/* The calls into fcft behind FcftGlue.h. */
#include "FcftGlue.h"

#include <fcft/fcft.h>
#include <pthread.h>

/* Opens a font, copies its metrics and looks up glyphs one code point at a time. The first open
   runs fcft's setup through this once-flag; concurrent opens wait for it and later ones skip it.
   The metrics and glyph calls need a non-null handle from an open. */
static pthread_once_t initOnce = PTHREAD_ONCE_INIT;

static void initFcft(void) {
    fcft_init(FCFT_LOG_COLORIZE_NEVER, false, FCFT_LOG_CLASS_ERROR);
}

struct fcft_font *tavrinFcftOpen(size_t count, const char **names, const char *attributes) {
    pthread_once(&initOnce, initFcft);
    if (count == 0)
        return NULL;
    return fcft_from_name(count, names, attributes);
}

void tavrinFcftClose(struct fcft_font *font) {
    if (font)
        fcft_destroy(font);
}

struct TavrinFcftMetrics tavrinFcftMetrics(const struct fcft_font *font) {
    struct TavrinFcftMetrics m = {font->ascent,
                                  font->descent,
                                  font->underline.position,
                                  font->underline.thickness,
                                  font->strikeout.position,
                                  font->strikeout.thickness};
    return m;
}

int tavrinFcftGlyph(struct fcft_font *font, uint32_t cp, struct TavrinFcftGlyph *glyph) {
    const struct fcft_glyph *g = fcft_rasterize_char_utf32(font, cp, FCFT_SUBPIXEL_NONE);
    if (!g)
        return 0;
    glyph->x = g->x;
    glyph->y = g->y;
    glyph->width = g->width;
    glyph->height = g->height;
    glyph->advance = g->advance.x;
    /* Set before the early returns, so a glyph without a usable bitmap still returns 1 and its
       advance moves the pen. */
    glyph->coverage = TAVRIN_FCFT_NONE;
    glyph->data = NULL;
    glyph->stride = 0;
    if (!g->pix || g->width <= 0 || g->height <= 0)
        return 1;
    switch (pixman_image_get_format(g->pix)) {
    case PIXMAN_a8:
        glyph->coverage = TAVRIN_FCFT_A8;
        break;
    case PIXMAN_a1:
        glyph->coverage = TAVRIN_FCFT_A1;
        break;
    case PIXMAN_a8r8g8b8:
        glyph->coverage = TAVRIN_FCFT_ARGB;
        break;
    /* Other pixel formats keep the null data and count as nothing to draw. */
    default:
        return 1;
    }
    glyph->data = (const uint8_t *)pixman_image_get_data(g->pix);
    glyph->stride = pixman_image_get_stride(g->pix);
    /* Callers walk width by height pixels: a 10 x 12 glyph over an 8 x 12 image would be read past
       its rows. Data stays set here, so coverage decides. */
    if (!glyph->data || pixman_image_get_width(g->pix) < g->width ||
        pixman_image_get_height(g->pix) < g->height)
        glyph->coverage = TAVRIN_FCFT_NONE;
    return 1;
}
