// The settings dialog's fitted style.
#include "FormStyle.h"

#include <QFontMetrics>
#include <QPainter>

namespace tavrin {

int FormStyle::pixelMetric(PixelMetric metric, const QStyleOption *option,
                           const QWidget *widget) const {
    switch (metric) {
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight:
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
        return IndicatorSize;
    case PM_RadioButtonLabelSpacing:
    case PM_CheckBoxLabelSpacing:
        return CaptionSpacing;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

void FormStyle::drawItemText(QPainter *painter, const QRect &rect, int flags, const QPalette &pal,
                             bool enabled, const QString &text,
                             QPalette::ColorRole textRole) const {
    // Only one-line captions that start at the box's left edge are fitted.
    const bool oneLine = !(flags & Qt::TextWordWrap) && !text.contains(QLatin1Char('\n'));
    const bool leftAligned =
        (flags & Qt::AlignHorizontal_Mask & ~Qt::AlignAbsolute) == Qt::AlignLeft ||
        !(flags & Qt::AlignHorizontal_Mask);
    if (!painter || text.isEmpty() || !oneLine || !leftAligned || rect.width() <= 0) {
        QProxyStyle::drawItemText(painter, rect, flags, pal, enabled, text, textRole);
        return;
    }
    QString shown = text;
    shown.remove(QLatin1Char('&')); // a mnemonic marker takes no room
    const int ink = QFontMetrics(painter->font()).tightBoundingRect(shown).right() + 1;
    if (ink <= rect.width()) {
        QProxyStyle::drawItemText(painter, rect, flags, pal, enabled, text, textRole);
        return;
    }
    // Narrower about the box's left edge, in a box widened to match, so the
    // whole caption lands inside the original box.
    const qreal scale = qreal(rect.width()) / ink;
    painter->save();
    painter->translate(rect.left(), 0);
    painter->scale(scale, 1);
    const QRect wide(0, rect.top(), ink, rect.height());
    QProxyStyle::drawItemText(painter, wide, flags, pal, enabled, text, textRole);
    painter->restore();
}

} // namespace tavrin
