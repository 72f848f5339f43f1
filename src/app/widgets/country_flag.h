#pragma once
// The painted flag that marks a language: the USA for English, Austria for German.

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include "app_export.h"

class KOLVANE_APP_EXPORT CountryFlag : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // The flag's height; it is 1.5 times as wide.
    Q_PROPERTY(qreal size READ size WRITE setSize NOTIFY sizeChanged)
    Q_PROPERTY(bool usa READ usa WRITE setUsa NOTIFY usaChanged)
public:
    static constexpr QRgb kAustriaRed = 0xFFC8102E, kUsaRed = 0xFFB22234, kUsaBlue = 0xFF3C3B6E;

    explicit CountryFlag(QQuickItem* parent = nullptr);

    qreal size() const { return m_size; }
    void setSize(qreal size);
    bool usa() const { return m_usa; }
    void setUsa(bool usa);

    // Height of each red band of Austria's flag.
    static int austriaBand(qreal height);
    // Width of the USA's canton.
    static int cantonWidth(qreal width);
    // The flag's face in a box (no border, no clipping).
    static void paintFace(QPainter* painter, const QSizeF& box, bool usa);
    // Face clipped to the rounded box, with the thin border on top.
    static void paintFlag(QPainter* painter, const QSizeF& box, bool usa, const QColor& border);

    void paint(QPainter* painter) override;

signals:
    void sizeChanged();
    void usaChanged();

private:
    qreal m_size = 26;
    bool m_usa = false;
};
