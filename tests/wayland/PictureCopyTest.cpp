// The front end's buffers and the compositor's copy, without a compositor:
// buffers that are used again and again, each brought up to date from the
// bitmap's damage and skipping the columns it already holds, must end up
// pixel for pixel what the surface shows, and a compositor that takes only
// the damaged areas of each commit must too, while lines scroll, rows change
// colour and the surface's own background changes.
#include "PictureCopy.h"
#include "Bitmap.h"
#include "QtConvert.h"
#include "surface/TestFont.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace tavrin {
namespace {

using Area = BitmapDamage::Area;

constexpr quint32 Unwritten = 0xdeadbeefu; // what a new buffer holds

// A block of pixels as a wl_shm buffer or the compositor's copy holds them.
struct Pixels {
    Pixels(int width, int height)
        : width(width), height(height), data(size_t(width) * size_t(height), Unwritten) {}
    int width;
    int height;
    std::vector<quint32> data;
    uchar *bytes() { return reinterpret_cast<uchar *>(data.data()); }
    int stride() const { return width * 4; }
    quint32 at(int x, int y) const {
        return data[size_t(y) * size_t(width) + size_t(x)] & 0xffffffu;
    }
};

// What the surface must show: the bitmap's top-left `image`, the surface's
// background around it.
QImage expected(const TBitmap &bmp, QSize image, QSize surface, quint32 background) {
    QImage out(surface, QImage::Format_RGB32);
    out.fill(background);
    const QImage pic = toQImage(bmp.picture().copy(toRect(QRect(
        QPoint(0, 0), image.boundedTo(surface).boundedTo(QSize(bmp.Width(), bmp.Height()))))));
    for (int y = 0; y < pic.height(); ++y)
        std::memcpy(out.scanLine(y), pic.constScanLine(y), size_t(pic.width()) * 4);
    return out;
}

// The first pixel (as "x,y") where `p` differs from `want`; empty when none.
std::string firstDifference(const Pixels &p, const QImage &want) {
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (p.at(x, y) != (want.pixel(x, y) & 0xffffffu))
                return std::to_string(x) + "," + std::to_string(y);
    return {};
}

// The front end in small: three buffers, each busy for two commits after it
// was shown, and the compositor's picture, which takes only damaged areas.
class Front {
public:
    Front(QSize surface, quint32 background)
        : surface_(surface), background_(background), screen_(surface.width(), surface.height()) {
        shown_.reset(surface.width(), surface.height());
        for (int i = 0; i < 3; ++i) {
            buffers_.emplace_back(surface.width(), surface.height());
            copies_.emplace_back();
            copies_.back().reset(surface.width(), surface.height());
            busyUntil_.push_back(0);
        }
    }

    void present(const BitmapDamage &damage) {
        for (PictureCopy &c : copies_)
            c.add(damage);
        shown_.add(damage);
    }
    void setBackground(quint32 background) {
        background_ = background;
        for (PictureCopy &c : copies_)
            c.addAll();
        shown_.addAll();
    }
    quint32 background() const { return background_; }

    // Commits what `bmp` shows; the areas damaged, or nothing committed.
    std::vector<Area> commit(const TBitmap &bmp, QSize image) {
        ++commits_;
        const SurfacePicture picture(toSize(surface_), 0xff000000u | background_, bmp.picture(),
                                     toSize(image));
        std::vector<Area> areas = shown_.take(picture);
        if (areas.empty())
            return areas;
        size_t i = 0;
        while (busyUntil_[i] > commits_)
            ++i;
        copies_[i].fill(picture, buffers_[i].bytes(), buffers_[i].stride());
        busyUntil_[i] = commits_ + 2;
        last_ = i;
        for (const Area &a : areas)
            for (int y = a.top; y < a.bottom; ++y) {
                const std::ptrdiff_t row = std::ptrdiff_t(y) * surface_.width();
                std::copy(buffers_[i].data.begin() + row + a.left,
                          buffers_[i].data.begin() + row + a.right,
                          screen_.data.begin() + row + a.left);
            }
        return areas;
    }
    const Pixels &lastBuffer() const { return buffers_[last_]; }
    const Pixels &screen() const { return screen_; }

private:
    QSize surface_;
    quint32 background_;
    Pixels screen_;
    PictureCopy shown_;
    std::vector<Pixels> buffers_;
    std::vector<PictureCopy> copies_;
    std::vector<int> busyUntil_;
    int commits_ = 0;
    size_t last_ = 0;
};

constexpr int W = 64;
constexpr int H = 48;
constexpr qint32 Paper = 0x302010; // the bitmap's background (0x00BBGGRR)

// A line of "text": a run of ink of `width` columns, `height` rows.
void writeLine(TBitmap &bmp, int top, int width, qint32 color) {
    TCanvas &c = bmp.Canvas();
    c.SetBrushColor(color);
    c.FillRect(2, top, 2 + width, top + 4);
    c.SetBrushColor(~color & 0xffffff);
    c.FillRect(4, top + 1, 2 + width / 2, top + 2);
}

void scrollUp(TBitmap &bmp, int rows, qint32 paper) {
    TCanvas &c = bmp.Canvas();
    c.CopyRect(TRect{0, 0, W, H - rows}, TRect{0, rows, W, H});
    c.SetBrushColor(paper);
    c.FillRect(0, H - rows, W, H);
}

TEST(PictureCopyTest, ReusedBuffersAndTheCompositorMatchThePicture) {
    struct Case {
        const char *what;
        QSize surface;      // the surface, at least the bitmap's size
        QSize image;        // the part of the bitmap shown
        int scroll;         // rows a step scrolls
        int commitEvery;    // steps between commits: damage piles up between
        bool recolourRows;  // whole rows of the bitmap change colour
        bool recolourFront; // the surface's own background changes
    };
    const Case cases[] = {
        {"a row a step, a commit a step", {W, H}, {W, H}, 1, 1, false, false},
        {"a line a step, damage piling up", {W, H}, {W, H}, 6, 3, false, false},
        {"rows change colour", {W, H}, {W, H}, 1, 2, true, false},
        {"the surface's background changes", {W, H}, {W, H}, 2, 1, false, true},
        {"the surface is larger than the picture", {W + 8, H + 5}, {W, H}, 1, 2, true, true},
        {"part of the bitmap is shown", {W, H}, {W - 10, H - 7}, 3, 1, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::mt19937 random(5);
        TBitmap bmp{test::testRasterizer()};
        ASSERT_TRUE(bmp.SetSize(W, H));
        bmp.Canvas().SetBrushColor(Paper);
        bmp.Canvas().FillRect(0, 0, W, H);
        Front front(c.surface, 0xff406080u);
        qint32 paper = Paper;
        for (int step = 0; step < 60; ++step) {
            SCOPED_TRACE(step);
            scrollUp(bmp, c.scroll, paper);
            if (step % 2 == 0)
                writeLine(bmp, H - 5, 8 + int(random() % 50), 0x00ffff);
            if (c.recolourRows && step % 9 == 4) {
                paper = step % 2 ? Paper : 0x103050;
                bmp.Canvas().SetBrushColor(paper);
                bmp.Canvas().FillRect(0, H / 2, W, H / 2 + 5);
            }
            front.present(bmp.takeDamage());
            if (c.recolourFront && step % 7 == 3)
                front.setBackground(step % 2 ? 0xff406080u : 0xff102030u);
            if (step % c.commitEvery != 0)
                continue;
            const QImage want = expected(bmp, c.image, c.surface, front.background());
            if (front.commit(bmp, c.image).empty())
                continue;
            ASSERT_EQ(firstDifference(front.lastBuffer(), want), "") << "the buffer";
            ASSERT_EQ(firstDifference(front.screen(), want), "") << "the compositor's copy";
        }
    }
}

// Damage goes only where pixels may have changed: rows that stay blank under
// a scroll, and a present that changes nothing, are not sent again.
TEST(PictureCopyTest, DamagesOnlyWhatChanged) {
    TBitmap bmp{test::testRasterizer()};
    ASSERT_TRUE(bmp.SetSize(W, H));
    bmp.Canvas().SetBrushColor(Paper);
    bmp.Canvas().FillRect(0, 0, W, H);
    writeLine(bmp, 20, 30, 0x00ffff); // rows 20..23, columns 2..32
    Front front({W, H}, 0xff406080u);
    front.present(bmp.takeDamage());
    front.commit(bmp, {W, H});

    scrollUp(bmp, 1, Paper);
    front.present(bmp.takeDamage());
    const std::vector<Area> areas = front.commit(bmp, {W, H});
    ASSERT_FALSE(areas.empty());
    for (const Area &a : areas) {
        EXPECT_GE(a.top, 19);
        EXPECT_LE(a.bottom, 24);
        EXPECT_GE(a.left, 2);
        EXPECT_LE(a.right, 32);
    }

    front.present(bmp.takeDamage());
    EXPECT_TRUE(front.commit(bmp, {W, H}).empty()) << "nothing changed";
    // When everything may have changed, the rows blank before and after
    // still hold what they need.
    front.setBackground(front.background());
    for (const Area &a : front.commit(bmp, {W, H})) {
        EXPECT_GE(a.top, 19);
        EXPECT_LE(a.bottom, 23);
    }
}

} // namespace
} // namespace tavrin
