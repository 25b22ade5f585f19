// Text drawn by Qt's raster painter into the core's pixel store, which Qt
// sees as a QImage in Format_RGB32 over the same memory. Pieces of one or
// two text units are laid out once as QStaticText; longer text is drawn as
// it comes.
#include "QtTextRasterizer.h"
#include "QtColors.h"
#include "QtConvert.h"
#include "QtFonts.h"

#include <QColor>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QStaticText>

#include <optional>

namespace tavrin {

namespace {

// The store's pixels as an image Qt paints on; no copy.
QImage paintable(PixelImage &target) {
    return QImage(reinterpret_cast<uchar *>(target.pixels()), target.width(), target.height(),
                  qsizetype(target.bytesPerLine()), QImage::Format_RGB32);
}

class QtFont : public TextRasterizer::Font {
public:
    QtFont(const TFont &font, double scale) : qfont_(toQFont(font, scale)), metrics_(qfont_) {}

    int height() const override { return metrics_.height(); }
    int ascent() const override { return metrics_.ascent(); }
    int advance(std::u16string_view text) const override {
        return metrics_.horizontalAdvance(toQString(text));
    }
    Rect ink(std::u16string_view text) const override {
        return toRect(metrics_.boundingRect(toQString(text)));
    }

    void draw(PixelImage &target, int x, int y, std::u16string_view text,
              std::uint32_t color) override {
        if (target.isNull())
            return;
        if (painter_ && target.pixels() == batchPixels_ && target.size() == batchSize_) {
            paint(*painter_, x, y, text, color);
            return;
        }
        QImage image = paintable(target);
        QPainter painter(&image);
        painter.setFont(qfont_);
        paint(painter, x, y, text, color);
    }

    void begin(PixelImage &target) override {
        end();
        if (target.isNull())
            return;
        batchPixels_ = target.pixels();
        batchSize_ = target.size();
        batchImage_ = paintable(target);
        painter_.emplace(&batchImage_);
        painter_->setFont(qfont_);
    }

    void end() override {
        painter_.reset();
        batchImage_ = QImage();
        batchPixels_ = nullptr;
    }

    ~QtFont() override { end(); }

private:
    void paint(QPainter &painter, int x, int y, std::u16string_view text, std::uint32_t color) {
        painter.setPen(QColor(QRgb(color)));
        if (text.size() > 2) {
            painter.drawText(x, y + metrics_.ascent(), toQString(text));
            return;
        }
        painter.drawStaticText(x, y, staticText(text));
    }

    // The laid-out text of a piece of one or two units, kept by the units
    // and their count.
    QStaticText &staticText(std::u16string_view s) {
        const quint64 first = s.empty() ? 0 : s[0];
        const quint64 second = s.size() > 1 ? s[1] : 0;
        const quint64 key = quint64(s.size()) << 32 | second << 16 | first;
        auto it = staticTexts_.find(key);
        if (it == staticTexts_.end()) {
            if (staticTexts_.size() >= 4096)
                staticTexts_.clear();
            QStaticText text(toQString(s));
            text.setTextFormat(Qt::PlainText);
            text.setPerformanceHint(QStaticText::AggressiveCaching);
            text.prepare(QTransform(), qfont_);
            it = staticTexts_.insert(key, text);
        }
        return *it;
    }

    QFont qfont_;
    QFontMetrics metrics_;
    QHash<quint64, QStaticText> staticTexts_;
    // The image between begin and end, and the painter kept open on it. No
    // handle is kept: its owner keeps the memory until end, and a handle
    // would count as someone holding its picture.
    const std::uint32_t *batchPixels_ = nullptr;
    Size batchSize_;
    QImage batchImage_;
    std::optional<QPainter> painter_;
};

} // namespace

std::unique_ptr<TextRasterizer::Font> QtTextRasterizer::font(const TFont &font,
                                                             double scale) const {
    return std::make_unique<QtFont>(font, scale);
}

std::u16string QtTextRasterizer::defaultFace() const {
    return defaultCanvasFont().Name;
}

SystemColors QtTextRasterizer::systemColors() const {
    return qtSystemColors();
}

} // namespace tavrin
