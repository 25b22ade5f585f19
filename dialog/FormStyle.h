// The settings dialog's style: the application's own style, fitted to the
// form's small fixed controls. Radio and check indicators take 13 pixels with
// 3 pixels before their caption, as the form was laid out for; and a caption
// whose strokes would still pass the right edge of its box (a face drawn
// wider than the one the form was made with) is drawn just narrower enough to
// stay whole instead of being cut off.
#pragma once

#include <QProxyStyle>

namespace tavrin {

class FormStyle : public QProxyStyle {
public:
    // Uses the application's style without owning it.
    FormStyle() = default;

    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    void drawItemText(QPainter *painter, const QRect &rect, int flags, const QPalette &pal,
                      bool enabled, const QString &text,
                      QPalette::ColorRole textRole = QPalette::NoRole) const override;

    static constexpr int IndicatorSize = 13;
    static constexpr int CaptionSpacing = 3;
};

} // namespace tavrin
