/*
 * Paints a small flag in one of two designs, picked by a bool, as a Qt Quick item. The setters and
 * the theme signal only schedule a repaint. When it comes, paint hands the item's actual width and
 * height to paintFlag, which clips to a rounded box, lets paintFace fill in the design and then
 * strokes the border. Both helpers are static and work from their arguments, so they can draw on a
 * painter without an item.
 */
#include "widgets/country_flag.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <cmath>

#include "theme.h"

CountryFlag::CountryFlag(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setImplicitSize(m_size * 1.5, m_size);
    connect(Theme::instance(), &Theme::changed, this, [this] { update(); });
}

void CountryFlag::setSize(qreal size) {
    // Zero and negative sizes are dropped without a signal, so the height stays positive.
    if (m_size == size || size <= 0) return;
    m_size = size;
    setImplicitSize(size * 1.5, size);
    update();
    emit sizeChanged();
}

void CountryFlag::setUsa(bool usa) {
    if (m_usa == usa) return;
    m_usa = usa;
    update();
    emit usaChanged();
}

int CountryFlag::austriaBand(qreal height) {
    // Rounds to whole units so the band edges stay sharp: a height of 26 gives 8.67, so 9.
    return int(std::round(height / 3));
}

int CountryFlag::cantonWidth(qreal width) {
    return int(std::round(width * 0.4));
}

namespace {
// Ten corners alternate between the outer radius and 0.42 of it, 36 degrees apart. Starting at -90
// puts the first tip at the top, as y grows downwards.
QPolygonF star(QPointF centre, qreal outer) {
    QPolygonF points;
    for (int k = 0; k < 10; ++k) {
        const qreal r = k % 2 == 0 ? outer : outer * 0.42;
        const qreal a = qDegreesToRadians(k * 36.0 - 90);
        points << centre + QPointF(r * std::cos(a), r * std::sin(a));
    }
    return points;
}
}  // namespace

void CountryFlag::paintFace(QPainter* painter, const QSizeF& box, bool usa) {
    const qreal w = box.width(), h = box.height();
    painter->setPen(Qt::NoPen);
    painter->fillRect(QRectF(0, 0, w, h), Qt::white);
    if (!usa) {
        const int b = austriaBand(h);
        const QColor red = QColor::fromRgba(kAustriaRed);
        painter->fillRect(QRectF(0, 0, w, b), red);
        // Measured up from the lower edge, so the white band takes the rounding remainder: 26
        // splits into 9, 8 and 9.
        painter->fillRect(QRectF(0, h - b, w, b), red);
        return;
    }
    const qreal s = h / 13;
    // Paints the even stripes only; the white fill from above shows through as the odd ones.
    for (int i = 0; i <= 12; i += 2) painter->fillRect(QRectF(0, i * s, w, s), QColor::fromRgba(kUsaRed));
    const QRectF canton(0, 0, cantonWidth(w), 7 * s);
    painter->fillRect(canton, QColor::fromRgba(kUsaBlue));
    const qreal inset = 7 * s * 0.07;
    const QRectF field = canton.adjusted(inset, inset, -inset, -inset);
    const qreal outer = field.height() / 5 * 0.42;
    painter->setBrush(Qt::white);
    for (int i = 0; i < 5; ++i) {
        const qreal y = field.top() + (i + 0.5) / 5 * field.height();
        const int count = i % 2 == 0 ? 5 : 4;
        for (int j = 0; j < count; ++j) {
            // Rows of five sit at 0.1, 0.3 and so on of the width, rows of four at 0.2, 0.4 and so
            // on, which staggers them.
            const qreal u = i % 2 == 0 ? (j + 0.5) / 5 : (j + 1) / 5.0;
            painter->drawPolygon(star(QPointF(field.left() + u * field.width(), y), outer));
        }
    }
}

void CountryFlag::paintFlag(QPainter* painter, const QSizeF& box, bool usa, const QColor& border) {
    const qreal radius = box.height() * 0.12;
    const QRectF rect(QPointF(0, 0), box);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(rect, radius, radius);
    painter->setClipPath(clip);
    paintFace(painter, box, usa);
    // Ends the clip, so the border is stroked without it.
    painter->restore();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(border, 0.5));
    painter->setBrush(Qt::NoBrush);
    // Inset by half the 0.5 pen, which keeps the whole stroke inside the box.
    painter->drawRoundedRect(rect.adjusted(0.25, 0.25, -0.25, -0.25), radius, radius);
    painter->restore();
}

void CountryFlag::paint(QPainter* painter) {
    paintFlag(painter, QSizeF(width(), height()), m_usa, Theme::instance()->scheme().outlineVariant);
}
