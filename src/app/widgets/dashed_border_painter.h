#pragma once
// A dashed rounded outline: dashes of 4 px starting every 7 px along each contour.

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include "app_export.h"

class KOLVANE_APP_EXPORT DashedBorderPainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(qreal strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY strokeWidthChanged)
public:
    static constexpr qreal kDash = 4, kPeriod = 7;

    explicit DashedBorderPainter(QQuickItem* parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    qreal strokeWidth() const { return m_strokeWidth; }
    void setStrokeWidth(qreal width);

    void paint(QPainter* painter) override;
    // The outline of `size` inset by half the stroke, dashed; usable without a scene.
    static void paintOutline(QPainter* painter, const QSizeF& size, const QColor& color,
                             qreal radius, qreal strokeWidth);

signals:
    void colorChanged();
    void radiusChanged();
    void strokeWidthChanged();

private:
    QColor m_color = Qt::black;
    qreal m_radius = 14;
    qreal m_strokeWidth = 1.5;
};
