/*
 * Turns a control's hover, focus and press input into a fading tint and growing waves, stored as
 * timestamps and worked out afresh for the moment asked about. The input setters of Highlight
 * stamp a change into HighlightState and then call refresh(), which creates the painted item, runs
 * the ticker while something moves and deletes the item once the state is idle. HighlightPaint
 * keeps nothing but its owner, and asks it for tint and waves at each paint. Times come from the
 * owner's one clock, and the waves' extent from the size that geometryChange() passes on.
 */
#include "highlight.h"

#include <QAbstractAnimation>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QVariant>
#include <algorithm>
#include <cmath>

// ---- timing ----

qreal HighlightState::diagonal() const { return std::hypot(m_size.width(), m_size.height()); }

// The time rises with the square root of the radius: a diameter of 512 gives sqrt(256 / 1024) =
// 0.5, so 500 ms.
qint64 HighlightState::enterMs(qreal diameter) {
    // The style's pace: a wave accelerates as a finger pressing down would.
    return qRound64(1000.0 * std::sqrt(std::max<qreal>(0, diameter) / 2.0 / 1024.0));
}

void HighlightState::setActive(bool active, qint64 now) {
    if (active == m_active) return;
    // Must be read before m_active changes, because tint() picks its direction from it. A reversal
    // then carries on from the level reached: hovered for 60 ms, the tint stands at 0.5 and fades
    // out from there in about 167 ms.
    m_tintFrom = tint(now);
    m_tintSince = now;
    m_active = active;
}

qreal HighlightState::tint(qint64 now) const {
    // A negative time means that no change has been stamped yet, so there is no fade to work out.
    if (m_tintSince < 0) return m_active ? 1 : 0;
    const qreal elapsed = qreal(now - m_tintSince);
    return m_active ? std::min<qreal>(1, m_tintFrom + elapsed / kTintInMs)
                    : std::max<qreal>(0, m_tintFrom - elapsed / kTintOutMs);
}

void HighlightState::press(const QPointF& at, qint64 now) {
    // A wave starts within the circle it grows into: from a press outside it (a control
    // larger than its highlight), where the line to the middle crosses that circle.
    const QPointF centre(m_size.width() / 2, m_size.height() / 2);
    const qreal reach = diagonal() / 2;
    QPointF anchor = at;
    const QLineF toPress(centre, at);
    // With a 60 by 80 box the reach is 50, so a press 100 away from the middle is pulled halfway
    // back. The second test keeps an empty box pressed at its middle from dividing by zero.
    if (toPress.length() >= reach && toPress.length() > 0) anchor = toPress.pointAt(reach / toPress.length());
    // No wave exists yet; enterDue() adds it after the delay. Since release() closes only the
    // newest wave, a press needs its release before the next one.
    m_pressed = true;
    m_pressEntered = false;
    m_pressAt = anchor;
    m_pressSince = now;
}

void HighlightState::release(qint64 now) {
    if (!m_pressed) return;
    // Lets in a wave whose delay ran out since the last frame, so a long enough press gets its
    // wave even if no tick came in between.
    enterDue(now);
    m_pressed = false;
    if (!m_pressEntered) return;
    // The newest wave is this press's own: dropFinished() removes only released ones, so the list
    // can't be empty here.
    Grow& last = m_grows.back();
    last.releasedDiameter = diameterAt(last, now);
    last.releasedAt = now;
}

void HighlightState::enterDue(qint64 now) {
    if (!m_pressed || m_pressEntered || now - m_pressSince < kWaveDelayMs) return;
    // Entry is stamped at the moment the delay ended, not at `now`, so a late frame finds the wave
    // already partly grown.
    m_grows.push_back({m_pressAt, m_pressSince + kWaveDelayMs, -1, 0});
    m_pressEntered = true;
}

void HighlightState::dropFinished(qint64 now) {
    std::erase_if(m_grows, [now](const Grow& g) { return g.releasedAt >= 0 && now - g.releasedAt >= kExitMs; });
}

// While held, a wave grows linearly to the full diagonal. Once released, it covers what is left
// within kExitMs: let go at 40 of 100, it measures 60 after 111 ms.
qreal HighlightState::diameterAt(const Grow& g, qint64 now) const {
    const qreal full = diagonal();
    if (g.releasedAt < 0) {
        const qint64 ms = enterMs(full);
        // An empty box has a growing time of 0, which must not be divided by.
        return ms <= 0 ? full : full * std::clamp<qreal>(qreal(now - g.enteredAt) / ms, 0, 1);
    }
    const qreal p = std::clamp<qreal>(qreal(now - g.releasedAt) / kExitMs, 0, 1);
    return g.releasedDiameter + (full - g.releasedDiameter) * p;
}

std::vector<HighlightState::Wave> HighlightState::waves(qint64 now) {
    enterDue(now);
    dropFinished(now);
    std::vector<Wave> out;
    const qreal full = diagonal();
    const QPointF centre(m_size.width() / 2, m_size.height() / 2);
    for (const Grow& g : m_grows) {
        const qreal d = diameterAt(g, now);
        // The wave's middle moves from the press to the box's middle as it grows.
        const qreal p = full > 0 ? d / full : 1;
        const qreal opacity =
            g.releasedAt < 0 ? 1 : 1 - std::clamp<qreal>(qreal(now - g.releasedAt) / kExitMs, 0, 1);
        // With the anchor within reach, the offset from the middle is at most (1 - p) * full / 2
        // and the radius is p * full / 2. They add up to half the diagonal, so the wave stays
        // inside the circle that paintBox() covers.
        out.push_back({centre + (1 - p) * (g.anchor - centre), d, opacity});
    }
    return out;
}

// Not const, as it first brings the wave list up to date. A press still waiting for its wave
// counts as not idle, which keeps the ticks coming until the wave enters.
bool HighlightState::idle(qint64 now) {
    enterDue(now);
    dropFinished(now);
    return !m_active && tint(now) <= 0 && !m_pressed && m_grows.empty();
}

// ---- the painted item ----

class HighlightPaint : public QQuickPaintedItem {
public:
    explicit HighlightPaint(Highlight* owner) : QQuickPaintedItem(owner), m_owner(owner) {
        setAntialiasing(true);
        // Nothing of a control's input is ours.
        setAcceptedMouseButtons(Qt::NoButton);
        setAcceptHoverEvents(false);
    }

    void paint(QPainter* painter) override {
        const qreal tint = m_owner->tintNow();
        const std::vector<HighlightState::Wave> waves = m_owner->wavesNow();
        const QRectF box = m_owner->paintBox();
        const QRectF own(0, 0, m_owner->width(), m_owner->height());
        const qreal radius = std::min({m_owner->clipRadius(), own.width() / 2, own.height() / 2});
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        // From here on, coordinates are the highlight's own. For a 60 by 80 highlight painted as a
        // circle, the box starts at (-20, -10), so the origin moves by (20, 10).
        painter->translate(-box.topLeft());
        // Inside the card's border and rounded corners.
        if (const QQuickItem* card = m_owner->roundedBounds()) {
            // The border is a grouped property, reached as an object with a width; an item without
            // one gets no inset.
            const QObject* border = card->property("border").value<QObject*>();
            const qreal inset = border ? border->property("width").toReal() : 0;
            const QRectF inside = m_owner->mapRectFromItem(card, card->boundingRect()).adjusted(inset, inset, -inset, -inset);
            // The inner edge of a border curves with the outer radius less the border's width, and
            // not below a square corner.
            const qreal round = std::max<qreal>(0, card->property("radius").toReal() - inset);
            QPainterPath bounds;
            bounds.addRoundedRect(inside, round, round);
            painter->setClipPath(bounds);
        }
        QPainterPath shape;
        if (radius > 0) shape.addRoundedRect(own, radius, radius);
        else {
            const qreal across = std::hypot(own.width(), own.height());
            shape.addEllipse(own.center(), across / 2, across / 2);
        }
        const auto ink = [this](qreal opacity) {
            QColor c = m_owner->color();
            c.setAlphaF(float(c.alphaF() * opacity));
            return c;
        };
        if (tint > 0) painter->fillPath(shape, ink(tint));
        if (waves.empty()) return;
        // Intersecting keeps the card's clip set above in force; replacing it would let waves run
        // over the card's corners.
        if (radius > 0) painter->setClipPath(shape, Qt::IntersectClip);
        for (const HighlightState::Wave& wave : waves) {
            painter->setBrush(ink(wave.opacity));
            painter->drawEllipse(wave.centre, wave.diameter / 2, wave.diameter / 2);
        }
    }

private:
    Highlight* m_owner;
};

// Moves the highlight on the animation clock, so its frames are the window's own.
class HighlightTicker : public QAbstractAnimation {
public:
    explicit HighlightTicker(Highlight* owner) : QAbstractAnimation(owner), m_owner(owner) {}
    // Undefined duration: the animation runs until setMoving() stops it.
    int duration() const override { return -1; }

protected:
    void updateCurrentTime(int) override { m_owner->refresh(); }

private:
    Highlight* m_owner;
};

// ---- the item ----

Highlight::Highlight(QQuickItem* parent) : QQuickItem(parent), m_ticker(new HighlightTicker(this)) {
    m_clock.start();
}

// The ticker is a child, deleted only after this object's own members are gone, so it must not
// tick into refresh() by then.
Highlight::~Highlight() { m_ticker->stop(); }

void Highlight::setActive(bool active) {
    if (active == m_active) return;
    m_active = active;
    m_state.setActive(active, now());
    emit activeChanged();
    refresh();
}

void Highlight::setPressed(bool pressed) {
    if (pressed == m_pressed) return;
    m_pressed = pressed;
    // A press on a disabled item falls through to release(), which does nothing when no press is
    // under way.
    if (pressed && isEnabled()) m_state.press(pressPoint(), now());
    else m_state.release(now());
    emit pressedChanged();
    refresh();
}

void Highlight::setAnchor(QQuickItem* anchor) {
    if (anchor == m_anchor) return;
    // Needs no repaint: the anchor is read only when a press starts, so it has to be set before
    // `pressed`.
    m_anchor = anchor;
    emit anchorChanged();
}

void Highlight::setColor(const QColor& color) {
    if (color == m_color) return;
    m_color = color;
    emit colorChanged();
    if (m_paint) m_paint->update();
}

void Highlight::setClipRadius(qreal radius) {
    if (qFuzzyCompare(radius, m_clipRadius)) return;
    m_clipRadius = radius;
    emit clipRadiusChanged();
    if (m_paint) {
        // Crossing 0 switches paintBox() between the item's rectangle and the larger circle, so
        // the painted item must be placed again.
        placePaint();
        m_paint->update();
    }
}

void Highlight::setWithin(QQuickItem* within) {
    if (within == m_within) return;
    m_within = within;
    emit withinChanged();
    if (m_paint) m_paint->update();
}

QQuickItem* Highlight::roundedBounds() const {
    if (m_within) return m_within;
    for (QQuickItem* around = parentItem(); around; around = around->parentItem())
        if (around->clip() && around->property("radius").toReal() > 0) return around;
    return nullptr;
}

QPointF Highlight::pressPoint() const {
    const QPointF middle(width() / 2, height() / 2);
    if (!m_anchor) return middle;
    // A button keeps where it was pressed; a mouse area, where the pointer is.
    for (const auto& [x, y] : {std::pair{"pressX", "pressY"}, std::pair{"mouseX", "mouseY"}}) {
        const QVariant px = m_anchor->property(x);
        // An invalid value means the anchor lacks that property, so the next pair is tried, and
        // after both the anchor's middle.
        if (px.isValid()) return mapFromItem(m_anchor, QPointF(px.toReal(), m_anchor->property(y).toReal()));
    }
    return mapFromItem(m_anchor, QPointF(m_anchor->width() / 2, m_anchor->height() / 2));
}

qreal Highlight::tintNow() { return m_state.tint(now()); }

std::vector<HighlightState::Wave> Highlight::wavesNow() { return m_state.waves(now()); }

QRectF Highlight::paintBox() const {
    if (clip() || m_clipRadius > 0) return QRectF(0, 0, width(), height());
    // The circle through the box's corners, which the tint fills and the waves grow into.
    const qreal across = std::hypot(width(), height());
    return QRectF(width() / 2 - across / 2, height() / 2 - across / 2, across, across);
}

void Highlight::placePaint() {
    const QRectF box = paintBox();
    m_paint->setPosition(box.topLeft());
    m_paint->setSize(box.size());
}

void Highlight::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    m_state.setBounds(newGeometry.size());
    if (m_paint) placePaint();
}

void Highlight::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    // A control that goes disabled under the finger lets its wave go, as on release.
    if (change == ItemEnabledHasChanged && !value.boolValue && m_pressed) {
        // m_pressed stays true until the control reports its own release; the second release()
        // this causes returns early.
        m_state.release(now());
        refresh();
    }
}

void Highlight::setMoving(bool moving) {
    if (moving == m_moving) return;
    m_moving = moving;
    if (moving) m_ticker->start();
    else m_ticker->stop();
    emit movingChanged();
}

void Highlight::refresh() {
    const qint64 t = now();
    if (m_state.idle(t)) {
        setMoving(false);
        if (m_paint) {
            // Reached from setters, item changes and ticks, not from within paint(), so the item
            // isn't deleted while it draws.
            delete m_paint;
            m_paint = nullptr;
            emit showingChanged();
        }
        return;
    }
    if (!m_paint) {
        m_paint = new HighlightPaint(this);
        placePaint();
        emit showingChanged();
    }
    m_paint->update();
    // Ticks while something moves: a fade, a delay, a wave growing or fading out. A tint or a
    // wave held still costs nothing more.
    const qreal tint = m_state.tint(t);
    // A held control settles with its tint at 1 and its wave at full size: the ticker then stops
    // but the painted item stays, until the next input calls refresh() again.
    bool moving = m_state.waiting() || (m_active ? tint < 1 : tint > 0);
    const qreal full = std::hypot(width(), height());
    for (const HighlightState::Wave& w : m_state.waves(t)) moving = moving || w.opacity < 1 || w.diameter < full;
    setMoving(moving);
}
