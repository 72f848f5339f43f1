#pragma once
// The hover, focus and press highlight of the controls: a tint over the control while it is
// active (hovered, focused, held) and a wave that grows from where it was pressed, in the
// timing and shape of the style's own ripple.
//
// The style's ripple adds scene-graph nodes of its own as it lights up; Qt Quick's software
// renderer (which draws where OpenGL is itself a software rasterizer) places such nodes at
// the window's corner, and a layer that would place them right lands off its item at a scale
// other than 1. This highlight paints on an item of its own instead, which every renderer
// places right at every scale, and which exists only while something shows: a control at
// rest, scrolled past or hovered long ago holds nothing.

#include <QColor>
#include <QElapsedTimer>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QtQml/qqmlregistration.h>
#include <vector>

#include "app_export.h"

class QAbstractAnimation;
class HighlightPaint;

// What the highlight shows at a moment, from its inputs and the times they changed (in ms of
// any monotonic clock). No Qt Quick: the timing is tested on its own.
class KOLVANE_APP_EXPORT HighlightState {
public:
    // The tint's fades; the wave enters this long after a press (a quick click shows none),
    // grows in a time that rises with its size, and fades out over kExitMs once let go.
    static constexpr qint64 kTintInMs = 120;
    static constexpr qint64 kTintOutMs = 333;
    static constexpr qint64 kWaveDelayMs = 80;
    static constexpr qint64 kExitMs = 333;

    struct Wave {
        QPointF centre;
        qreal diameter = 0;
        qreal opacity = 0;
    };

    // The highlight's own box; the waves grow towards its diagonal.
    void setBounds(const QSizeF& size) { m_size = size; }
    void setActive(bool active, qint64 now);
    // A press at `at` (in the highlight's coordinates, kept within the waves' reach).
    void press(const QPointF& at, qint64 now);
    void release(qint64 now);

    qreal tint(qint64 now) const;
    std::vector<Wave> waves(qint64 now);
    // Nothing shows, and nothing will until an input changes.
    bool idle(qint64 now);
    // A wave waits for its delay to pass.
    bool waiting() const { return m_pressed && !m_pressEntered; }

    // How long a wave of `diameter` takes to grow.
    static qint64 enterMs(qreal diameter);

private:
    struct Grow {
        QPointF anchor;
        qint64 enteredAt = 0;
        qint64 releasedAt = -1;
        qreal releasedDiameter = 0;
    };
    qreal diagonal() const;
    qreal diameterAt(const Grow& g, qint64 now) const;
    void enterDue(qint64 now);
    void dropFinished(qint64 now);

    QSizeF m_size;
    bool m_active = false;
    qreal m_tintFrom = 0;
    qint64 m_tintSince = -1;
    bool m_pressed = false;
    bool m_pressEntered = false;
    QPointF m_pressAt;
    qint64 m_pressSince = 0;
    std::vector<Grow> m_grows;
};

class KOLVANE_APP_EXPORT Highlight : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // Hovered, focused or held: the tint shows.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    // Held down: a wave grows from the press.
    Q_PROPERTY(bool pressed READ pressed WRITE setPressed NOTIFY pressedChanged)
    // The control pressed: its press point (pressX/pressY of a button, mouseX/mouseY of a
    // mouse area) is where the wave starts; without one, the middle.
    Q_PROPERTY(QQuickItem* anchor READ anchor WRITE setAnchor NOTIFY anchorChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    // Above 0 the tint fills the box with these rounded corners and the waves keep within
    // them; at 0 the tint is the circle through the box's corners (cut to the box where it
    // clips) and the waves are plain circles.
    Q_PROPERTY(qreal clipRadius READ clipRadius WRITE setClipRadius NOTIFY clipRadiusChanged)
    // The rounded item (a card) whose border and corners the tint and the waves keep inside;
    // unset, the nearest item around that clips and has rounded corners, whose clip Qt Quick
    // keeps square.
    Q_PROPERTY(QQuickItem* within READ within WRITE setWithin NOTIFY withinChanged)
    // Something shows (for tests and tools): the painted item exists.
    Q_PROPERTY(bool showing READ showing NOTIFY showingChanged)
    // Something moves (a fade, a wave, the wave's delay): frames are still drawn for it.
    Q_PROPERTY(bool moving READ moving NOTIFY movingChanged)

public:
    explicit Highlight(QQuickItem* parent = nullptr);
    ~Highlight() override;

    bool active() const { return m_active; }
    void setActive(bool active);
    bool pressed() const { return m_pressed; }
    void setPressed(bool pressed);
    QQuickItem* anchor() const { return m_anchor; }
    void setAnchor(QQuickItem* anchor);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    qreal clipRadius() const { return m_clipRadius; }
    void setClipRadius(qreal radius);
    QQuickItem* within() const { return m_within; }
    void setWithin(QQuickItem* within);
    bool showing() const { return m_paint != nullptr; }
    bool moving() const { return m_moving; }

    // What it shows now, for its painted item.
    qreal tintNow();
    std::vector<HighlightState::Wave> wavesNow();
    // The painted item's box, in this item's coordinates.
    QRectF paintBox() const;
    // The rounded item it keeps inside (see `within`), or null.
    QQuickItem* roundedBounds() const;

signals:
    void activeChanged();
    void pressedChanged();
    void anchorChanged();
    void colorChanged();
    void clipRadiusChanged();
    void withinChanged();
    void showingChanged();
    void movingChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    friend class HighlightTicker;
    qint64 now() const { return m_clock.elapsed(); }
    QPointF pressPoint() const;
    // Puts the painted item on paintBox().
    void placePaint();
    // After an input or a tick: paints what shows, keeps ticking while it moves, and lets the
    // painted item go once nothing shows.
    void refresh();
    void setMoving(bool moving);

    bool m_active = false;
    bool m_pressed = false;
    QPointer<QQuickItem> m_anchor;
    QColor m_color = QColor(0, 0, 0, 0x1f);
    qreal m_clipRadius = 0;
    QPointer<QQuickItem> m_within;
    HighlightState m_state;
    QElapsedTimer m_clock;
    HighlightPaint* m_paint = nullptr;
    bool m_moving = false;
    QAbstractAnimation* m_ticker = nullptr;
};
