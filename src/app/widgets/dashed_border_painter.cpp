/*
 * Draws a rounded outline whose dashes are built as short polylines instead of using the pen's own
 * dash pattern. The setters store a changed value, signal it and schedule a repaint; paint then
 * passes the item's size and fields to the static paintOutline, which walks along the path and
 * collects the dashes before stroking them in one go.
 */
#include "widgets/dashed_border_painter.h"

#include <QPainter>
#include <QPainterPath>

DashedBorderPainter::DashedBorderPainter(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void DashedBorderPainter::setColor(const QColor& color) {
    if (color == m_color) return;
    m_color = color;
    emit colorChanged();
    update();
}

void DashedBorderPainter::setRadius(qreal radius) {
    if (qFuzzyCompare(radius, m_radius)) return;
    m_radius = radius;
    emit radiusChanged();
    update();
}

void DashedBorderPainter::setStrokeWidth(qreal width) {
    // A stroke of zero or less is ignored and the old width stays.
    if (qFuzzyCompare(width, m_strokeWidth) || width <= 0) return;
    m_strokeWidth = width;
    emit strokeWidthChanged();
    update();
}

void DashedBorderPainter::paint(QPainter* painter) {
    paintOutline(painter, size(), m_color, m_radius, m_strokeWidth);
}

void DashedBorderPainter::paintOutline(QPainter* painter, const QSizeF& size, const QColor& color,
                                       qreal radius, qreal strokeWidth) {
    const qreal inset = strokeWidth / 2;
    const QRectF rect(inset, inset, size.width() - strokeWidth, size.height() - strokeWidth);
    // Nothing is left to outline once the stroke uses up the width or height.
    if (rect.width() <= 0 || rect.height() <= 0) return;
    QPainterPath outline;
    // Caps the radius at half the shorter side, where the corners meet.
    const qreal r = qMin(radius, qMin(rect.width(), rect.height()) / 2);
    outline.addRoundedRect(rect, r, r);

    // Dashes measured along each contour from its start, so every contour begins with one.
    QPainterPath dashes;
    const qreal length = outline.length();
    for (qreal d = 0; d < length; d += kPeriod) {
        // The last dash is cut at the end of the path instead of running past it.
        const qreal end = qMin(d + kDash, length);
        const int steps = 4;
        // Five points make four straight pieces per dash, enough to follow a rounded corner.
        for (int i = 0; i <= steps; ++i) {
            const qreal at = d + (end - d) * i / steps;
            const QPointF p = outline.pointAtPercent(outline.percentAtLength(at));
            if (i == 0) dashes.moveTo(p);
            else dashes.lineTo(p);
        }
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPen pen(color, strokeWidth);
    // Other caps would lengthen each dash by the stroke width: at 1.5 a dash of 4 would become 5.5
    // and the gap of 3 would shrink to 1.5.
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(dashes);
    painter->restore();
}
