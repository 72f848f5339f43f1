#pragma once
// The direction card's route bar: filled in the line colour with three chevrons pointing
// towards the end, in the line's text colour.

#include <QColor>
#include <QList>
#include <QPolygonF>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include "app_export.h"

class KOLVANE_APP_EXPORT LineArrowBarPainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor NOTIFY changed)
public:
    static constexpr qreal kStroke = 1.8;
    // The three chevrons of a w × h bar, each three points, centred at w / 2 − 17, w / 2, w / 2 + 17.
    static QList<QPolygonF> chevrons(qreal w, qreal h);

    explicit LineArrowBarPainter(QQuickItem* parent = nullptr);
    QColor color() const { return m_color; }
    void setColor(const QColor& c);
    QColor textColor() const { return m_text; }
    void setTextColor(const QColor& c);
    void paint(QPainter* painter) override;

signals:
    void changed();

private:
    QColor m_color = Qt::gray;
    QColor m_text = Qt::white;
};
