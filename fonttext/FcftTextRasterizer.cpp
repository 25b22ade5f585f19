// Text through fcft: one fcft font per TFont and scale (the named face, its
// substitutes, then fontconfig's own fallbacks for characters it lacks),
// glyphs laid side by side by their advances with no kerning, each glyph's
// coverage blended over the store's pixels, the lines drawn across the
// advance.
#include "FcftTextRasterizer.h"
#include "FcftGlue.h"
#include "Utf8.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavrin {

namespace {

// A face name as a family in a fontconfig name, with the characters that
// name syntax gives a meaning escaped.
std::string fontconfigFamily(std::u16string_view face) {
    std::string escaped;
    for (char c : utf16ToUtf8(face)) {
        if (c == '\\' || c == '-' || c == ':' || c == ',')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

bool faceInstalled(std::u16string_view face) {
    const std::string family = utf16ToUtf8(face);
    FcPattern *pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family.c_str()));
    FcObjectSet *objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet *fonts = FcFontList(nullptr, pattern, objects);
    const bool found = fonts && fonts->nfont > 0;
    if (fonts)
        FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return found;
}

// The fontconfig names of the faces that draw `face`, first the one that
// draws the Latin letters: the face itself, or when it is missing and a
// substitution names it, its substitutes.
std::vector<std::string> familiesFor(std::u16string_view face) {
    std::vector<std::string> families;
    const std::vector<std::u16string> substitutes = faceSubstitutes(face);
    if (substitutes.empty() || faceInstalled(face))
        families.push_back(fontconfigFamily(face));
    for (const std::u16string &substitute : substitutes)
        families.push_back(fontconfigFamily(substitute));
    return families;
}

struct Cell {
    int ascent;
    int descent;
};

// The cell of the face fontconfig gives for `name` (a fontconfig name) at
// `pixels`, as Windows and the toolkit lay out a line: the OS/2 table's typo
// metrics where the face asks for them, else its Windows ascent and descent,
// each rounded to pixels. Nothing for a face without that table.
std::optional<Cell> windowsCell(const std::string &name, int pixels) {
    FcPattern *pattern = FcNameParse(reinterpret_cast<const FcChar8 *>(name.c_str()));
    if (!pattern)
        return std::nullopt;
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern *match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return std::nullopt;
    std::optional<Cell> cell;
    FcChar8 *file = nullptr;
    int index = 0;
    FT_Library library = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file &&
        FT_Init_FreeType(&library) == 0) {
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        FT_Face face = nullptr;
        if (FT_New_Face(library, reinterpret_cast<const char *>(file), index, &face) == 0) {
            const auto *os2 = static_cast<const TT_OS2 *>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
            if (FT_IS_SCALABLE(face) && face->units_per_EM > 0 && os2 && os2->version != 0xFFFF) {
                const double scale = double(pixels) / face->units_per_EM;
                constexpr FT_UShort useTypoMetrics = 1 << 7;
                const double ascent = (os2->fsSelection & useTypoMetrics)
                                          ? os2->sTypoAscender
                                          : double(os2->usWinAscent);
                const double descent = (os2->fsSelection & useTypoMetrics)
                                           ? -double(os2->sTypoDescender)
                                           : double(os2->usWinDescent);
                if (ascent + descent > 0)
                    cell =
                        Cell{int(std::lround(ascent * scale)), int(std::lround(descent * scale))};
            }
            FT_Done_Face(face);
        }
        FT_Done_FreeType(library);
    }
    FcPatternDestroy(match);
    return cell;
}

// The code points of UTF-16 text; an unpaired surrogate stands for U+FFFD.
std::u32string codePoints(std::u16string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            out.push_back(0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            out.push_back(0xFFFD);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::uint32_t blend(std::uint32_t dst, std::uint32_t color, unsigned alpha) {
    auto channel = [&](int shift) {
        const unsigned d = (dst >> shift) & 0xFF;
        const unsigned s = (color >> shift) & 0xFF;
        return ((s * alpha + d * (255 - alpha) + 127) / 255) << shift;
    };
    return 0xFF000000u | channel(16) | channel(8) | channel(0);
}

// A premultiplied colour pixel over the store's pixel.
std::uint32_t over(std::uint32_t dst, std::uint32_t src) {
    const unsigned alpha = src >> 24;
    auto channel = [&](int shift) {
        const unsigned d = (dst >> shift) & 0xFF;
        const unsigned s = (src >> shift) & 0xFF;
        return std::min(255u, s + (d * (255 - alpha) + 127) / 255) << shift;
    };
    return 0xFF000000u | channel(16) | channel(8) | channel(0);
}

Rect united(const Rect &a, const Rect &b) {
    if (a.width <= 0 || a.height <= 0)
        return b;
    if (b.width <= 0 || b.height <= 0)
        return a;
    return Rect::fromEdges(std::min(a.left(), b.left()), std::min(a.top(), b.top()),
                           std::max(a.right(), b.right()), std::max(a.bottom(), b.bottom()));
}

struct FontCloser {
    void operator()(fcft_font *font) const { tavrinFcftClose(font); }
};

class FcftFont : public TextRasterizer::Font {
public:
    FcftFont(const TFont &font, double scale)
        : pixels_(scaledFontPixelSize(font.Size, scale)), underline_(font.Underline),
          strikeOut_(font.StrikeOut) {
        const std::vector<std::string> families = familiesFor(font.Name);
        std::vector<const char *> names;
        names.reserve(families.size());
        for (const std::string &family : families)
            names.push_back(family.c_str());
        // Greyscale antialiasing whatever the user's configuration says.
        std::string attributes = "pixelsize=" + std::to_string(pixels_) + ":antialias=true";
        if (font.Bold)
            attributes += ":weight=bold";
        if (font.Italic)
            attributes += ":slant=italic";
        font_.reset(tavrinFcftOpen(names.size(), names.data(), attributes.c_str()));
        if (font_) {
            metrics_ = tavrinFcftMetrics(font_.get());
            // fcft's cell is FreeType's, ascent and descent each rounded up;
            // the face's own line metrics keep the cell the one Windows and
            // the toolkit give.
            if (const std::optional<Cell> cell =
                    windowsCell(families.front() + ":" + attributes, pixels_)) {
                metrics_.ascent = cell->ascent;
                metrics_.descent = cell->descent;
            }
        } else {
            std::fprintf(stderr, "tavrin: no font for \"%s\": text is left out\n",
                         utf16ToUtf8(font.Name).c_str());
            metrics_.ascent = (pixels_ * 4 + 4) / 5;
            metrics_.descent = pixels_ - metrics_.ascent;
        }
    }

    int height() const override { return metrics_.ascent + metrics_.descent; }
    int ascent() const override { return metrics_.ascent; }

    int advance(std::u16string_view text) const override {
        int width = 0;
        TavrinFcftGlyph g;
        for (char32_t cp : codePoints(text))
            if (glyph(cp, g))
                width += g.advance;
        return width;
    }

    Rect ink(std::u16string_view text) const override {
        Rect box;
        int pen = 0;
        TavrinFcftGlyph g;
        for (char32_t cp : codePoints(text)) {
            if (!glyph(cp, g))
                continue;
            if (g.coverage != TAVRIN_FCFT_NONE)
                box = united(box, Rect{pen + g.x, -g.y, g.width, g.height});
            pen += g.advance;
        }
        for (const Rect &line : lines(pen))
            box = united(box, line);
        return box;
    }

    void draw(PixelImage &target, int x, int y, std::u16string_view text,
              std::uint32_t color) override {
        if (target.isNull() || !font_)
            return;
        color |= 0xFF000000u;
        // Wide enough for any place a caller gives, however far outside.
        const std::int64_t baseline = std::int64_t(y) + metrics_.ascent;
        std::int64_t pen = x;
        TavrinFcftGlyph g;
        for (char32_t cp : codePoints(text)) {
            if (!glyph(cp, g))
                continue;
            if (g.coverage != TAVRIN_FCFT_NONE)
                paint(target, pen + g.x, baseline - g.y, g.width, g.height, g, color);
            pen += g.advance;
        }
        for (const Rect &line : lines(int(pen - x)))
            paint(target, x + std::int64_t(line.x), baseline + line.y, line.width, line.height,
                  TavrinFcftGlyph{}, color);
    }

    void begin(PixelImage &) override {}
    void end() override {}

private:
    bool glyph(char32_t cp, TavrinFcftGlyph &g) const {
        return font_ && tavrinFcftGlyph(font_.get(), std::uint32_t(cp), &g);
    }

    // The underline and the strike-out line across `width`, relative to the
    // left end of the baseline.
    std::vector<Rect> lines(int width) const {
        std::vector<Rect> out;
        if (width <= 0 || !font_)
            return out;
        if (underline_) {
            // Kept inside the cell where the face puts it lower (the IPA
            // fonts do), so that the next row does not cover it.
            const int thickness = std::max(1, metrics_.underlineThickness);
            const int top =
                std::max(0, std::min(-metrics_.underlinePosition, metrics_.descent - thickness));
            out.push_back(Rect{0, top, width, thickness});
        }
        if (strikeOut_)
            out.push_back(Rect{0, -metrics_.strikeoutPosition, width,
                               std::max(1, metrics_.strikeoutThickness)});
        return out;
    }

    // Blends `g`'s coverage, or a solid `width` x `height` block when it has
    // none, with its top-left at (left, top), clipped to the target.
    static void paint(PixelImage &target, std::int64_t left, std::int64_t top, int width,
                      int height, const TavrinFcftGlyph &g, std::uint32_t color) {
        const int x0 = int(std::clamp<std::int64_t>(left, 0, target.width()));
        const int x1 = int(std::clamp<std::int64_t>(left + width, 0, target.width()));
        const int y0 = int(std::clamp<std::int64_t>(top, 0, target.height()));
        const int y1 = int(std::clamp<std::int64_t>(top + height, 0, target.height()));
        for (int ty = y0; ty < y1; ++ty) {
            std::uint32_t *dst = target.row(ty);
            if (!g.data) {
                std::fill(dst + x0, dst + x1, color);
                continue;
            }
            const std::uint8_t *src = g.data + (ty - top) * g.stride;
            for (int tx = x0; tx < x1; ++tx) {
                const auto gx = std::size_t(tx - left);
                switch (g.coverage) {
                case TAVRIN_FCFT_A8:
                    if (const unsigned a = src[gx])
                        dst[tx] = blend(dst[tx], color, a);
                    break;
                case TAVRIN_FCFT_A1: {
                    const auto *words = reinterpret_cast<const std::uint32_t *>(src);
                    if ((words[gx / 32] >> (gx % 32)) & 1)
                        dst[tx] = color;
                    break;
                }
                case TAVRIN_FCFT_ARGB: {
                    const auto *argb = reinterpret_cast<const std::uint32_t *>(src);
                    dst[tx] = over(dst[tx], argb[gx]);
                    break;
                }
                case TAVRIN_FCFT_NONE:
                    break;
                }
            }
        }
    }

    int pixels_;
    bool underline_;
    bool strikeOut_;
    std::unique_ptr<fcft_font, FontCloser> font_;
    TavrinFcftMetrics metrics_{};
};

// The toolkit front end's light palette, index by index (clScrollBar to
// clInfoBk), so that a system colour looks the same whichever draws it.
constexpr SystemColors lightPalette = {
    0xB8B8B8, 0x767676, 0x308CC6, 0x308CC6, 0xEFEFEF, 0xFFFFFF, 0x767676, 0x000000, 0x000000,
    0xFFFFFF, 0xEFEFEF, 0xEFEFEF, 0x9F9F9F, 0x308CC6, 0xFFFFFF, 0xEFEFEF, 0x9F9F9F, 0xBEBEBE,
    0x000000, 0xFFFFFF, 0xFFFFFF, 0x767676, 0xCACACA, 0x000000, 0xFFFFDC,
};

} // namespace

std::unique_ptr<TextRasterizer::Font> FcftTextRasterizer::font(const TFont &font,
                                                               double scale) const {
    return std::make_unique<FcftFont>(font, scale);
}

std::u16string FcftTextRasterizer::defaultFace() const {
    std::u16string face = u"sans-serif";
    FcPattern *pattern = FcNameParse(reinterpret_cast<const FcChar8 *>("sans-serif"));
    if (!pattern)
        return face;
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern *match = FcFontMatch(nullptr, pattern, &result)) {
        FcChar8 *family = nullptr;
        if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch && family)
            face = utf8ToUtf16(reinterpret_cast<const char *>(family));
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return face;
}

SystemColors FcftTextRasterizer::systemColors() const {
    return lightPalette;
}

} // namespace tavrin
