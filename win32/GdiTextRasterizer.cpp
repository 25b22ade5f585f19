// Text through GDI.
#include "GdiTextRasterizer.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

namespace tavrin {

namespace {

// Measures text with GDI and blends it into a picture in software. Each font object keeps one
// memory DC with its font selected for life, and measuring and drawing share that DC, so the two
// agree. A draw takes its box from ink(), has ensureBitmap() provide a large enough bitmap, lets
// GDI paint white on black there, then reads the pixels back as coverage for the wanted colour.
// The bitmap is kept between draws and only grows.
const wchar_t *wide(std::u16string_view text) {
    return reinterpret_cast<const wchar_t *>(text.data());
}

// A memory DC holding one GDI font, and a 32-bit DIB section it draws into,
// grown as pieces need.
class GdiFont final : public TextRasterizer::Font {
public:
    // The font and DC made here stay paired until the destructor, and the metrics are read once,
    // after the font is selected, because GDI reports those of the selected font.
    GdiFont(const TFont &f, double scale) {
        LOGFONTW lf{};
        // A negative height asks GDI for the character height; a positive one would mean the whole
        // cell, internal leading included, and give smaller glyphs.
        lf.lfHeight = -scaledFontPixelSize(f.Size, scale);
        lf.lfWeight = f.Bold ? FW_BOLD : FW_NORMAL;
        lf.lfItalic = f.Italic;
        lf.lfUnderline = f.Underline;
        lf.lfStrikeOut = f.StrikeOut;
        lf.lfCharSet = DEFAULT_CHARSET;
        lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
        lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
        lf.lfQuality = ANTIALIASED_QUALITY;
        lf.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
        // At most LF_FACESIZE - 1 units, 31, are copied, so the zeroed structure still ends the
        // name with a null.
        const std::size_t n = std::min<std::size_t>(f.Name.size(), LF_FACESIZE - 1);
        std::memcpy(lf.lfFaceName, f.Name.data(), n * sizeof(wchar_t));
        font_ = CreateFontIndirectW(&lf);
        dc_ = CreateCompatibleDC(nullptr);
        oldFont_ = SelectObject(dc_, font_);
        SetTextColor(dc_, RGB(255, 255, 255));
        SetBkColor(dc_, RGB(0, 0, 0));
        SetBkMode(dc_, OPAQUE);
        SetTextAlign(dc_, TA_TOP | TA_LEFT | TA_NOUPDATECP);
        TEXTMETRICW tm{};
        GetTextMetricsW(dc_, &tm);
        height_ = tm.tmHeight;
        ascent_ = tm.tmAscent;
        overhang_ = tm.tmOverhang;
        // Italic glyphs lean out of their cells by up to about a quarter of
        // the height; antialiasing adds a pixel.
        slack_ = (f.Italic ? height_ / 4 : 0) + 1;
    }
    ~GdiFont() override {
        // GDI does not delete a bitmap or font while it is selected into a DC, so the original
        // objects go back in first. oldBitmap_ is null when nothing was ever drawn.
        if (oldBitmap_)
            SelectObject(dc_, oldBitmap_);
        if (bitmap_)
            DeleteObject(bitmap_);
        SelectObject(dc_, oldFont_);
        DeleteDC(dc_);
        if (font_)
            DeleteObject(font_);
    }
    GdiFont(const GdiFont &) = delete;
    GdiFont &operator=(const GdiFont &) = delete;

    int height() const override { return height_; }
    int ascent() const override { return ascent_; }

    int advance(std::u16string_view text) const override {
        if (text.empty())
            return 0;
        SIZE size{};
        GetTextExtentPoint32W(dc_, wide(text), int(text.size()), &size);
        return size.cx;
    }

    // The box is relative to the pen position on the baseline and is widened by the slack on both
    // sides. An italic font 16 pixels high has a slack of 16 / 4 + 1 = 5, so text advancing 40
    // with no overhang gives left -5 and width 50.
    Rect ink(std::u16string_view text) const override {
        if (text.empty())
            return {};
        const int left = -slack_;
        const int right = advance(text) + overhang_ + slack_;
        return Rect{left, -ascent_, right - left, height_};
    }

    void draw(PixelImage &target, int x, int y, std::u16string_view text,
              std::uint32_t color) override {
        if (text.empty() || target.isNull())
            return;
        const Rect box = ink(text);
        const int width = box.width;
        if (width <= 0 || height_ <= 0 || !ensureBitmap(width, height_))
            return;
        const RECT all{0, 0, width, height_};
        // The text starts at -box.x, leaving room for ink left of the pen. ETO_OPAQUE blackens the
        // rectangle first; without it, the previous draw's glyphs would remain in the reused
        // bitmap.
        ExtTextOutW(dc_, -box.x, 0, ETO_OPAQUE, &all, wide(text), UINT(text.size()), nullptr);
        // GDI may batch its calls, so the flush must come before the bitmap's memory is read
        // directly.
        GdiFlush();
        // This undoes the shift above: with x = 100 and box.x = -5, bitmap column 0 lands on 95
        // and the pen on 100. Rows count from y, which is therefore the top of the cell.
        const int left = x + box.x;
        const std::uint32_t r = (color >> 16) & 0xFF, g = (color >> 8) & 0xFF, b = color & 0xFF;
        for (int row = 0; row < height_; ++row) {
            const int ty = y + row;
            if (ty < 0 || ty >= target.height())
                continue;
            // The stride is the bitmap's full width, not this text's, because an earlier, longer
            // text may have made it wider.
            const std::uint32_t *cover = bits_ + std::ptrdiff_t(row) * bitmapWidth_;
            std::uint32_t *dest = target.row(ty);
            for (int col = 0; col < width; ++col) {
                const int tx = left + col;
                if (tx < 0 || tx >= target.width())
                    continue;
                const std::uint32_t c = cover[col];
                // White on black makes a pixel's brightness its coverage, from 0 for none to 255
                // for full.
                const std::uint32_t a = std::max({(c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF});
                if (a == 0)
                    continue;
                const std::uint32_t d = dest[tx];
                const auto mix = [a](std::uint32_t fg, std::uint32_t bg) {
                    // Adding 127 rounds to the nearest value. With fg 200, bg 100 and a 128 the
                    // sum is 25600 + 12700 + 127 = 38427, which gives 150.
                    return (fg * a + bg * (255 - a) + 127) / 255;
                };
                dest[tx] = 0xFF000000u | mix(r, (d >> 16) & 0xFF) << 16 |
                           mix(g, (d >> 8) & 0xFF) << 8 | mix(b, d & 0xFF);
            }
        }
    }

    // Nothing to prepare or finish, as draw() writes straight into the target's rows.
    void begin(PixelImage &) override {}
    void end() override {}

private:
    bool ensureBitmap(int width, int height) {
        if (bitmap_ && width <= bitmapWidth_ && height <= bitmapHeight_)
            return true;
        // Neither side ever shrinks, so alternating short and long texts do not recreate the
        // bitmap each time.
        const int w = std::max(width, bitmapWidth_);
        const int h = std::max(height, bitmapHeight_);
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = -h; // top-down
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        void *bits = nullptr;
        HBITMAP made = CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        // The old bitmap is released only after the new one exists, so a failure leaves the font
        // with its former bitmap and only this draw is skipped.
        if (!made)
            return false;
        if (oldBitmap_)
            SelectObject(dc_, oldBitmap_);
        if (bitmap_)
            DeleteObject(bitmap_);
        // What was selected before is put back and saved anew on each growth, so oldBitmap_ is
        // always the DC's original.
        oldBitmap_ = SelectObject(dc_, made);
        bitmap_ = made;
        bits_ = static_cast<std::uint32_t *>(bits);
        bitmapWidth_ = w;
        bitmapHeight_ = h;
        return true;
    }

    HFONT font_ = nullptr;
    HDC dc_ = nullptr;
    HGDIOBJ oldFont_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ oldBitmap_ = nullptr;
    std::uint32_t *bits_ = nullptr;
    int bitmapWidth_ = 0;
    int bitmapHeight_ = 0;
    int height_ = 0;
    int ascent_ = 0;
    int overhang_ = 0;
    int slack_ = 1;
};

} // namespace

// Every call creates a separate font with its own DC and bitmap, owned by the caller; nothing is
// cached here.
std::unique_ptr<TextRasterizer::Font> GdiTextRasterizer::font(const TFont &font,
                                                              double scale) const {
    return std::make_unique<GdiFont>(font, scale);
}

std::u16string GdiTextRasterizer::defaultFace() const {
    LOGFONTW lf{};
    if (GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf) == 0)
        return u"MS Shell Dlg";
    return std::u16string(reinterpret_cast<const char16_t *>(lf.lfFaceName));
}

SystemColors GdiTextRasterizer::systemColors() const {
    SystemColors colors{};
    // GetSysColor returns red in the low byte, the reverse of the order draw() unpacks, so each
    // value goes through rgbOfPlain.
    for (int i = 0; i < SystemColorCount; ++i)
        colors[std::size_t(i)] = rgbOfPlain(std::int32_t(GetSysColor(i)));
    return colors;
}

} // namespace tavrin
