// The offscreen bitmap (TBitmap) and its canvas (TCanvas): a 32-bit xRGB
// pixel store with a current font and a solid brush, offering the few
// operations the display draws with. The canvas belongs to its bitmap and
// lives as long; its text goes through the text rasterizer it was given.
#pragma once

#include "BitmapDamage.h"
#include "Colors.h"
#include "Fonts.h"
#include "PictureView.h"
#include "PixelImage.h"
#include "TextRasterizer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tavrin {

class PageMemory;

// A rectangle (Left, Top, Right, Bottom) with Right and Bottom exclusive.
struct TRect {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;

    std::int32_t Width() const { return Right - Left; }
    std::int32_t Height() const { return Bottom - Top; }
    bool operator==(const TRect &) const = default;
};

class TBitmap;

class TCanvas {
public:
    TCanvas(const TCanvas &) = delete;
    TCanvas &operator=(const TCanvas &) = delete;

    // Colour of the solid brush, a Windows colour value.
    std::int32_t BrushColor() const { return brushColor_; }
    void SetBrushColor(std::int32_t color);

    const TFont &Font() const { return font_; }
    // Assign: copies name, size, colour and style.
    void SetFont(const TFont &font);
    // Device pixels per layout pixel of the surface the bitmap is shown on:
    // the font's pixel size is multiplied by it (see scaledFontPixelSize).
    // 1 by default.
    void SetFontScale(double scale);
    double FontScale() const { return fontScale_; }

    // Advance width of `s` in the current font, in pixels.
    int TextWidth(std::u16string_view s) const;
    // Cell height of the current font; the same for every non-empty string,
    // 0 for an empty one.
    int TextHeight(std::u16string_view s) const { return s.empty() ? 0 : height_; }

    // Draws `s` with the top-left of its cell at (x, y) in the font colour
    // over a cell filled with the brush colour; clipped at the edges.
    void TextOut(int x, int y, std::u16string_view s);
    // Fills `r` (clipped to the bitmap) with the brush colour.
    void FillRect(const TRect &r);
    void FillRect(int left, int top, int right, int bottom) {
        FillRect(TRect{left, top, right, bottom});
    }
    // Copies `source` onto `dest` within this canvas, as if the whole source
    // were read before anything is written. Both have the same size; parts
    // outside the bitmap are neither read nor written.
    void CopyRect(const TRect &dest, const TRect &source);

    // The bitmap's picture (see TBitmap::picture).
    PictureView picture() const;

    // Keeps the rasterizer's drawing, once it is needed, open on the bitmap
    // until the outermost batch ends, so that a run of TextOut calls does
    // not open it each time. Nestable. Pieces drawn from their ready pixels
    // need none. When the outermost batch ends, the rows the text was drawn
    // on are told which of their columns the glyphs really left different
    // from the background (see TBitmap::trimInk).
    class PaintBatch {
    public:
        explicit PaintBatch(TCanvas &canvas);
        ~PaintBatch();
        PaintBatch(const PaintBatch &) = delete;
        PaintBatch &operator=(const PaintBatch &) = delete;

    private:
        TCanvas &canvas_;
    };

private:
    friend class TBitmap;
    TCanvas(TBitmap &owner, TextRasterizer &rasterizer);
    ~TCanvas();
    void beginPaint();
    void openPainter();
    // Ends the rasterizer's drawing on the bitmap, before its memory moves.
    void closePainter();
    void endPaint();
    // A Windows colour value as a pixel of the bitmap.
    std::uint32_t pixelOf(std::int32_t color) const;
    // Copies `from` to (x, y), clipped to the bitmap.
    void copyPixels(const PixelImage &from, int x, int y);
    // Rows [top, bottom) had text drawn on them in this batch.
    void noteText(int top, int bottom);
    // True when every pixel of the rectangle (clipped to the bitmap) is
    // `pixel`.
    bool isPlain(const Rect &r, std::uint32_t pixel) const;

    TBitmap &owner_;
    TextRasterizer &rasterizer_;
    std::int32_t brushColor_ = clWhite;
    // The brush and the font colour as pixels of the bitmap.
    std::uint32_t brushPixel_ = 0xFFFFFFFFu;
    std::uint32_t fontPixel_ = 0xFF000000u;
    TFont font_;
    double fontScale_ = 1.0;
    std::unique_ptr<TextRasterizer::Font> raster_;
    // The font's cell height and ascent, asked at every tick and every
    // piece: kept with the font.
    int height_ = 0;
    int ascent_ = 0;
    // Short pieces (one or two text units) of the current font, measured
    // once: the renderer draws a line one piece at a time.
    struct Piece {
        int width = 0;
        // Covers every pixel the glyphs draw, relative to the baseline's
        // left end.
        Rect ink;
        // The piece as TextOut leaves it over the brush colour `readyFor`,
        // placed at `readyAt` from the cell's top-left corner: drawing it is
        // then a copy of these pixels, with no rasterizer. When the glyphs
        // stay inside the cell it is the cell alone, right anywhere.
        // Otherwise it also holds the pixels the glyphs change around the
        // cell, and is right where everything it covers besides the cell is
        // the brush colour already. Null when the pixels would not fit in
        // the budget.
        PixelImage ready;
        Point readyAt;
        bool inkInCell = false;
        std::optional<std::uint32_t> readyFor;
    };
    // The key of a piece of one or two text units: the units and the count,
    // so that a lookup needs no string.
    static std::uint64_t pieceKey(std::u16string_view s);
    Piece &piece(std::u16string_view s) const;
    // The piece's ready pixels over `background`, or null when it has none.
    const PixelImage *readyPixels(Piece &p, std::u16string_view s, std::uint32_t background);
    mutable std::unordered_map<std::uint64_t, Piece> pieceCache_;
    // Bytes held by the pieces' ready cells.
    mutable std::size_t cellBytes_ = 0;
    // The rasterizer's drawing is open on the bitmap.
    bool painting_ = false;
    int batchDepth_ = 0;
    // Rows text was drawn on in the current batch; empty when top >= bottom.
    int textTop_ = 0;
    int textBottom_ = 0;
};

class TBitmap {
public:
    // Starts 0 x 0 with the default canvas font and a white brush; draws its
    // text with `rasterizer`, which must outlive it.
    explicit TBitmap(TextRasterizer &rasterizer);
    ~TBitmap();
    TBitmap(const TBitmap &) = delete;
    TBitmap &operator=(const TBitmap &) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    // Resizing keeps the canvas, its font and brush; the contents are
    // undefined until filled. Negative sizes count as 0. A picture that
    // cannot be held (a side beyond kMaxSide, or memory that cannot be had)
    // leaves the bitmap 0 x 0 and returns false.
    bool SetWidth(int width) { return SetSize(width, Height()); }
    bool SetHeight(int height) { return SetSize(Width(), height); }
    bool SetSize(int width, int height);
    // The longest side a bitmap takes: raster painters work with
    // coordinates below 2^15, and no monitor comes near it.
    static constexpr int kMaxSide = 32767;

    TCanvas &Canvas() { return canvas_; }
    const TCanvas &Canvas() const { return canvas_; }
    // The picture: the image holds each row's pixels inside its ink only
    // (see inkOf); outside it the row is its background colour. Read it
    // through the view, never the image alone.
    PictureView picture() const { return PictureView(image_, damage_); }
    // The store's pixels as they lie: a row's are the picture's only inside
    // its ink. A handle kept on them keeps them as they are now: the bitmap
    // draws on in a store of its own.
    const PixelImage &pixels() const { return image_; }

    // What changed since the last take (see BitmapDamage); the window that
    // shows this bitmap takes it with every copy.
    BitmapDamage takeDamage() { return damage_.take(); }
    // The columns of row `y` whose pixels the image holds (an empty span
    // when the row is all its background); all of them until the row is
    // filled.
    BitmapDamage::Span inkOf(int y) const { return damage_.inkOf(y); }
    std::uint32_t backgroundOf(int y) const { return damage_.backgroundOf(y); }

private:
    friend class TCanvas;
    // The pixels live in a store taller than the bitmap and image_ views
    // `height_` of its rows from `offset_`, so that moving the whole picture
    // up is a change of the offset instead of a move of every row. Only the
    // rows' ink is ever written, so the store's pages are those of the ink
    // of the rows the view has passed over.
    using Store = PageMemory;
    void setView();
    // Called before pixels are written: when someone still holds a handle
    // on image_, the bitmap moves to a store of its own so the handle's
    // pixels stay as they were.
    void prepareWrite();
    // Moves whole rows [top, bottom) up by `up` rows by moving the view;
    // false when a plain move is cheaper.
    bool scrollRows(int top, int bottom, int up);
    // Moves the view to the top of the store.
    void rebase();
    // The ink of rows [top, bottom) takes in columns [left, right) (clipped);
    // the columns that join a row's ink are written with its background, so
    // that whatever draws there next finds the picture as it was.
    void widenInk(int left, int top, int right, int bottom);
    // Writes `cell` with its top-left corner at (left, top), clipped: the
    // ink of its rows takes in its columns (and the background between), and
    // its pixels replace those of the picture.
    void placeCell(const PixelImage &cell, int left, int top);
    // Narrows the ink of rows [top, bottom) to their first and last pixel
    // that differs from the row's background: text widens the ink over
    // every cell and the room around it, and rows of a cell that no glyph
    // reaches, or columns past the last glyph pixel, would otherwise be
    // moved and sent at every scroll for as long as the line is shown.
    void trimInk(int top, int bottom);
    // Row `y` of the view.
    std::uint32_t *row(int y) { return image_.row(y); }
    // The rows' ink before an operation, kept to find what it added.
    std::vector<BitmapDamage::Span> before_;

    int width_ = 0;
    int height_ = 0;
    std::shared_ptr<Store> store_;
    int storeRows_ = 0;
    int offset_ = 0;
    PixelImage image_; // null while either side is 0
    TCanvas canvas_;
    DamageLog damage_;
};

} // namespace tavrin
