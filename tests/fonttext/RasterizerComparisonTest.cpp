// The fcft rasterizer beside the Qt one the saver draws with today: the same
// cell metrics and advances for the faces settings files name, the same
// system colours, and pictures of the same lines drawn by both (the README's
// sample text in its screenshots' settings, and every style) written as PNG
// files under build/fonttext-comparison/ to compare by eye.
#include "FcftTextRasterizer.h"
#include "QtColors.h"
#include "QtConvert.h"
#include "QtTextRasterizer.h"
#include "Utf8.h"

#include <QDir>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace tavrin {
namespace {

// Keeps the two rasterizers together so that each test asks both for the same thing.
struct Pair {
    FcftTextRasterizer fcft;
    QtTextRasterizer qt;
};

// Both are created on the first call and shared by the tests that follow.
Pair &rasterizers() {
    static Pair p;
    return p;
}

TFont font(std::u16string_view name, std::int32_t points) {
    TFont f;
    f.Name = std::u16string(name);
    f.Size = points;
    return f;
}

// Lines drawn as the canvas draws them, a character at a time, on `back`.
PixelImage drawLines(const TextRasterizer &r, const TFont &f,
                     const std::vector<std::u16string> &lines, std::uint32_t color,
                     std::uint32_t back, int width) {
    // Both rasterizers go through this one function and the common TextRasterizer interface, so
    // differences between two pictures come from the rasterizers and not from the layout.
    std::unique_ptr<TextRasterizer::Font> font = r.font(f, 1.0);
    const int h = font->height();
    // The 8 extra rows are 4 above the first line and 4 below the last; seven lines of height 27
    // give 197 rows.
    PixelImage image(width, h * int(lines.size()) + 8);
    image.fill(back);
    // All drawing on the image happens between begin() and end(), and the image is returned only
    // after end().
    font->begin(image);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        int x = 4;
        const std::u16string &line = lines[i];
        for (std::size_t j = 0; j < line.size(); ++j) {
            // Keeps the two halves of a surrogate pair in one piece; drawn separately they would
            // not be the character.
            const std::size_t n = line[j] >= 0xD800 && line[j] < 0xDC00 ? 2 : 1;
            const std::u16string_view piece = std::u16string_view(line).substr(j, n);
            font->draw(image, x, 4 + int(i) * h, piece, color);
            // The pen moves by the font's own advance, so a difference in advances adds up along
            // the line and shows in the pictures.
            x += font->advance(piece);
            j += n - 1;
        }
    }
    font->end();
    return image;
}

// The Qt picture above the fcft one, a thin line between them.
void save(const QString &name, const PixelImage &qt, const PixelImage &fcft) {
    // Two rows more than both pictures need. They keep the grey fill and form the dividing line; a
    // narrower picture also leaves grey at its right.
    QImage both(std::max(qt.width(), fcft.width()), qt.height() + fcft.height() + 2,
                QImage::Format_RGB32);
    both.fill(Qt::gray);
    QPainter p(&both);
    p.drawImage(0, 0, toQImage(qt));
    p.drawImage(0, qt.height() + 2, toQImage(fcft));
    // The painter has to finish with the image before it is saved.
    p.end();
    // Creates missing parent directories too. The result is not looked at, because a missing
    // directory makes the save below fail.
    QDir().mkpath(QStringLiteral(TAVRIN_COMPARISON_DIR));
    const QString path = QStringLiteral(TAVRIN_COMPARISON_DIR "/") + name;
    // A failed ASSERT returns from this function only; the calling test is marked as failed but
    // goes on to its next picture.
    ASSERT_TRUE(both.save(path)) << path.toStdString();
}

TEST(RasterizerComparison, CellsAndAdvancesMatchTheQtRasterizer) {
    Pair &r = rasterizers();
    // Two names per row, since the default face is asked of each rasterizer and the answers may be
    // spelled differently.
    struct Face {
        std::u16string qt, fcft;
    };
    const Face faces[] = {{u"IPAMincho", u"IPAMincho"},
                          {u"IPAGothic", u"IPAGothic"},
                          {u"ＭＳ Ｐ明朝", u"ＭＳ Ｐ明朝"},
                          {r.qt.defaultFace(), r.fcft.defaultFace()}};
    std::printf("%-16s %5s %-6s %7s %7s %7s %7s\n", "face (14 pt)", "scale", "", "height", "ascent",
                "adv 0", "adv あ");
    for (const Face &face : faces)
        for (double scale : {1.0, 2.0}) {
            SCOPED_TRACE(utf16ToUtf8(face.fcft) + " at " + std::to_string(scale));
            std::unique_ptr<TextRasterizer::Font> qt = r.qt.font(font(face.qt, 14), scale);
            std::unique_ptr<TextRasterizer::Font> fcft = r.fcft.font(font(face.fcft, 14), scale);
            // Prints both rows before any check, so the numbers are there to read when a check
            // fails. Both carry the Qt name as their label.
            for (const auto &[name, f] : {std::pair{"Qt", qt.get()}, std::pair{"fcft", fcft.get()}})
                std::printf("%-16s %5.0f %-6s %7d %7d %7d %7d\n", utf16ToUtf8(face.qt).c_str(),
                            scale, name, f->height(), f->ascent(), f->advance(u"0"),
                            f->advance(u"あ"));
            // No tolerance here or below: one pixel of difference would shift lines or characters
            // on the screen.
            EXPECT_EQ(fcft->height(), qt->height());
            EXPECT_EQ(fcft->ascent(), qt->ascent());
            EXPECT_EQ(fcft->advance(u"0"), qt->advance(u"0"));
            EXPECT_EQ(fcft->advance(u"あ"), qt->advance(u"あ"));
        }
}

TEST(RasterizerComparison, SystemColorsAreTheQtPalettes) {
    EXPECT_EQ(rasterizers().fcft.systemColors(), qtSystemColors());
}

TEST(RasterizerComparison, SampleLinesAndStylesArePictured) {
    Pair &r = rasterizers();
    // The screenshots' settings: yellow 20-point IPAGothic on navy.
    const std::vector<std::u16string> sample = {
        u"tavrin: a text screen saver",
        u"Every line is written on the bottom row and moves up from there.",
        u"いろはにほへと　ちりぬるを",
        u"このテキストは一行ずつ一番下の行に書かれ、上へ流れていきます。",
        u"The text comes from the dialog or from a list of text files.",
        u"吾輩は猫である。名前はまだ無い。",
        u"わかよたれそ　つねならむ",
    };
    const std::uint32_t yellow = 0xFFFFFF00, navy = 0xFF000080;
    for (std::u16string_view face : {u"IPAGothic", u"IPAMincho", u"DejaVu Sans"}) {
        const TFont f = font(face, 20);
        // Spaces are dropped from the file name, so "DejaVu Sans" becomes sample-DejaVuSans.png.
        save(QStringLiteral("sample-%1.png").arg(toQString(face).remove(u' ')),
             drawLines(r.qt, f, sample, yellow, navy, 960),
             drawLines(r.fcft, f, sample, yellow, navy, 960));
    }
    // Every style at 14 points, black on white.
    const std::vector<std::u16string> styles = {u"Regular Aa0 あ漢", u"Bold Aa0 あ漢",
                                                u"Italic Aa0 あ漢", u"Underline Aa0 あ漢",
                                                u"StrikeOut Aa0 あ漢"};
    for (std::u16string_view face : {u"IPAGothic", u"DejaVu Sans"}) {
        std::vector<PixelImage> qtRows, fcftRows;
        for (std::size_t i = 0; i < styles.size(); ++i) {
            TFont f = font(face, 14);
            // The index ties each flag to the text at the same place in `styles`; 0 sets none, so
            // the order of that list matters.
            f.Bold = i == 1;
            f.Italic = i == 2;
            f.Underline = i == 3;
            f.StrikeOut = i == 4;
            // drawLines() uses one font for all its lines, so each style becomes a picture of its
            // own, to be stacked afterwards.
            qtRows.push_back(drawLines(r.qt, f, {styles[i]}, 0xFF000000, 0xFFFFFFFF, 280));
            fcftRows.push_back(drawLines(r.fcft, f, {styles[i]}, 0xFF000000, 0xFFFFFFFF, 280));
        }
        // Needs at least one row, and takes the width of the first for the whole; here all are 280
        // wide.
        auto stack = [](const std::vector<PixelImage> &rows) {
            int h = 0;
            for (const PixelImage &row : rows)
                h += row.height();
            PixelImage all(rows.front().width(), h);
            int y = 0;
            for (const PixelImage &row : rows) {
                for (int ry = 0; ry < row.height(); ++ry)
                    std::copy(row.row(ry), row.row(ry) + row.width(), all.row(y + ry));
                // Moves on by the height of the picture just copied, so heights may differ from
                // style to style: 30 and then 32 put the third at row 62.
                y += row.height();
            }
            return all;
        };
        save(QStringLiteral("styles-%1.png").arg(toQString(face).remove(u' ')), stack(qtRows),
             stack(fcftRows));
    }
}

} // namespace
} // namespace tavrin
