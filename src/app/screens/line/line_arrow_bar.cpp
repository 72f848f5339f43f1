/*
 * Fills the bar with one colour and strokes three chevrons over it, whose points depend on the
 * bar's size alone. A setter given a new colour emits the shared changed() signal and asks for a
 * repaint; an equal colour does neither.
 */
#include "screens/line/line_arrow_bar.h"

#include <QPainter>

QList<QPolygonF> LineArrowBarPainter::chevrons(qreal w, qreal h) {
    QList<QPolygonF> out;
    for (qreal d : {-17.0, 0.0, 17.0}) {
        const qreal c = w / 2 + d;
        // In a 100 × 20 bar the middle one runs (48.75, 7.5), (51.25, 10), (48.75, 12.5).
        out.append(QPolygonF{QPointF(c - 1.25, h / 2 - 2.5), QPointF(c + 1.25, h / 2), QPointF(c - 1.25, h / 2 + 2.5)});
    }
    return out;
}

LineArrowBarPainter::LineArrowBarPainter(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void LineArrowBarPainter::setColor(const QColor& c) {
    if (m_color == c) return;
    m_color = c;
    emit changed();
    update();
}

void LineArrowBarPainter::setTextColor(const QColor& c) {
    if (m_text == c) return;
    m_text = c;
    emit changed();
    update();
}

void LineArrowBarPainter::paint(QPainter* painter) {
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillRect(QRectF(0, 0, width(), height()), m_color);
    QPen pen(m_text, kStroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter->setPen(pen);
    for (const QPolygonF& c : chevrons(width(), height())) painter->drawPolyline(c);
}
