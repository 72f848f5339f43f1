#include "widgets/map/map_view.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLineF>
#include <QStyleHints>
#include <QtMath>
#include <algorithm>
#include <cmath>
#include <utility>

#include "utils/time_source.h"

MapView::MapView(QQuickItem* parent) : QQuickItem(parent) {
    setClip(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptTouchEvents(true);
    setFiltersChildMouseEvents(true);
    setFlag(ItemIsFocusScope, false);
    m_camera.moveTo({48.2082, 16.3738}, 15);
}

MapView::~MapView() = default;

void MapView::setMinZoom(double zoom) {
    if (!std::isfinite(zoom) || zoom == minZoom()) return;
    m_camera.setZoomLimits(zoom, std::max(zoom, maxZoom()));
    emit limitsChanged();
    changed(Controller);
}

void MapView::setMaxZoom(double zoom) {
    if (!std::isfinite(zoom) || zoom == maxZoom()) return;
    m_camera.setZoomLimits(std::min(zoom, minZoom()), zoom);
    emit limitsChanged();
    changed(Controller);
}

void MapView::setInteractive(bool interactive) {
    if (m_interactive == interactive) return;
    m_interactive = interactive;
    if (!interactive) {
        stopFling(true);
        cancelPendingTap();
        m_pressed = m_dragged = m_pinching = m_doubleTap = m_childPressed = false;
    }
    emit interactiveChanged();
    changed(InteractionChange);
    ended(InteractionChange);
}

void MapView::changed(Source source) {
    for (QQuickItem* child : childItems())
        if (auto* hook = dynamic_cast<MapLayerHook*>(child)) hook->mapCameraChanged(this);
    emit cameraChanged();
    emit cameraMoved(source);
}

void MapView::ended(Source source) { emit moveEnded(source); }

void MapView::moveTo(double lat, double lon, double zoom) {
    stopFling(true);
    m_camera.moveTo({lat, lon}, std::isfinite(zoom) ? zoom : m_camera.zoom());
    changed(Controller);
    ended(Controller);
}

static bool toLatLon(const QVariant& value, LatLon* out) {
    if (value.metaType() == QMetaType::fromType<LatLon>()) {
        *out = value.value<LatLon>();
        return true;
    }
    const QVariantMap map = value.toMap();
    if (!map.contains(QStringLiteral("lat")) || !map.contains(QStringLiteral("lon"))) return false;
    bool okLat = false, okLon = false;
    *out = {map.value(QStringLiteral("lat")).toDouble(&okLat), map.value(QStringLiteral("lon")).toDouble(&okLon)};
    return okLat && okLon;
}

void MapView::fitBounds(const QVariantList& points, double padding, double zoomCap) {
    QList<LatLon> list;
    for (const QVariant& v : points) {
        LatLon p;
        if (toLatLon(v, &p)) list.append(p);
    }
    fitBounds(list, padding, zoomCap);
}

void MapView::fitBounds(const QList<LatLon>& points, double padding, double zoomCap) {
    stopFling(true);
    if (!std::isfinite(padding) || padding < 0) padding = 0;
    if (m_camera.fitBounds(points, padding, zoomCap)) {
        changed(Fit);
        ended(Fit);
    }
}

QPointF MapView::toPoint(double lat, double lon) const { return m_camera.toPoint({lat, lon}); }

QVariantMap MapView::toCoordinate(double x, double y) const {
    const LatLon c = m_camera.toCoordinate({x, y});
    return {{QStringLiteral("lat"), c.lat}, {QStringLiteral("lon"), c.lon}};
}

void MapView::layoutLayers() {
    for (QQuickItem* child : childItems()) {
        child->setPosition({0, 0});
        child->setSize(size());
    }
}

void MapView::componentComplete() {
    QQuickItem::componentComplete();
    layoutLayers();
    changed(SizeChange);
}

void MapView::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() == oldGeometry.size()) return;
    layoutLayers();
    const bool fitted = m_camera.setViewSize(newGeometry.size());
    changed(fitted ? Fit : SizeChange);
    ended(fitted ? Fit : SizeChange);
}

void MapView::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickItem::itemChange(change, data);
    if (change == ItemChildAddedChange && data.item) {
        data.item->setPosition({0, 0});
        data.item->setSize(size());
        if (auto* hook = dynamic_cast<MapLayerHook*>(data.item)) hook->mapCameraChanged(this);
    }
}

// --- drag and fling

int MapView::tapDelayMs() { return QGuiApplication::styleHints()->mouseDoubleClickInterval(); }

bool MapView::tapPending() const { return m_tapTimer && m_tapTimer->isActive(); }

static double dragThreshold() { return QGuiApplication::styleHints()->startDragDistance(); }

void MapView::pressAt(QPointF pos) {
    stopFling(true);
    // A press elsewhere: the tap before it was a single one.
    if (tapPending() && QLineF(pos, m_tapAt).length() > QGuiApplication::styleHints()->mouseDoubleClickDistance())
        firePendingTap();
    m_pressed = true;
    m_dragged = false;
    m_pressAt = m_lastPos = pos;
    m_pressMs = timeSource().nowMs();
    m_samples = {{m_pressMs, pos}};
}

void MapView::mousePressEvent(QMouseEvent* event) {
    if (!m_interactive) {
        event->ignore();
        return;
    }
    m_childPressed = false;
    pressAt(event->position());
    // Inside a scrolling page the map keeps its drags.
    setKeepMouseGrab(true);
    event->accept();
}

// Until the pointer has left the threshold around the press nothing moves: a press let go
// in place stays a tap. Past it, the map catches up with the pointer at once.
void MapView::dragTo(QPointF pos) {
    const qint64 now = timeSource().nowMs();
    m_samples.append({now, pos});
    while (m_samples.size() > 2 && now - m_samples.first().ms > 100) m_samples.removeFirst();
    if (!m_dragged && QLineF(pos, m_pressAt).length() <= dragThreshold()) return;
    const QPointF delta = pos - m_lastPos;
    m_lastPos = pos;
    m_dragged = true;
    if (delta.isNull()) return;
    m_camera.panBy(delta);
    changed(Drag);
}

void MapView::mouseMoveEvent(QMouseEvent* event) {
    if (m_doubleTap) {
        const double dy = event->position().y() - m_doubleTapAt.y();
        if (!m_doubleTapDragged && std::abs(dy) < dragThreshold()) return;
        m_doubleTapDragged = true;
        m_camera.zoomAround(m_doubleTapAt, m_doubleTapZoom + dy / kDoubleTapDragPxPerLevel);
        changed(DoubleTap);
        return;
    }
    if (!m_pressed || m_pinching) return;
    dragTo(event->position());
}

void MapView::mouseReleaseEvent(QMouseEvent* event) {
    if (m_doubleTap) {
        m_doubleTap = m_pressed = m_dragged = false;
        setKeepMouseGrab(false);
        // A double tap let go without a drag zooms in one level.
        if (!m_doubleTapDragged) {
            m_camera.zoomAround(m_doubleTapAt, std::floor(m_camera.zoom() + 1e-9) + 1);
            changed(DoubleTap);
        }
        ended(DoubleTap);
        return;
    }
    if (!m_pressed) return;
    m_pressed = false;
    setKeepMouseGrab(false);
    if (!m_dragged) {
        tapAt(event->position());
        return;
    }
    m_dragged = false;
    ended(Drag);
    const qint64 now = timeSource().nowMs();
    m_samples.append({now, event->position()});
    const Sample first = m_samples.first();
    const double dt = (now - first.ms) / 1000.0;
    // A pointer that rested before letting go does not fling.
    if (dt > 0 && now - m_samples[m_samples.size() - 2].ms < 100)
        startFling((event->position() - first.pos) / dt);
}

// --- taps on markers

void MapView::tapAt(QPointF pos) {
    firePendingTap();
    MapTapArea* area = MapTapArea::at(this, mapToScene(pos));
    if (!area) return;
    m_tapTarget = area;
    m_tapAt = pos;
    if (!m_tapTimer) {
        m_tapTimer = timeSource().createTimer(this);
        connect(m_tapTimer, &Timer::timeout, this, &MapView::firePendingTap);
    }
    // Counted from the press, as the platform counts a double click.
    m_tapTimer->start(std::max<qint64>(0, tapDelayMs() - (timeSource().nowMs() - m_pressMs)));
}

void MapView::firePendingTap() {
    if (m_tapTimer) m_tapTimer->stop();
    const QPointer<MapTapArea> area = std::exchange(m_tapTarget, nullptr);
    // Hidden or disabled since (the map left, the marker went): no tap.
    if (area && area->isVisible() && area->isEnabled() && m_interactive) emit area->tapped();
}

void MapView::cancelPendingTap() {
    if (m_tapTimer) m_tapTimer->stop();
    m_tapTarget = nullptr;
}

bool MapView::childMouseEventFilter(QQuickItem* item, QEvent* event) {
    Q_UNUSED(item);
    if (!m_interactive) return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() != Qt::LeftButton) return false;
        pressAt(mapFromScene(me->scenePosition()));
        // The child keeps the press while it stays a press.
        m_pressed = false;
        m_childPressed = true;
        return false;
    }
    case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (!m_childPressed) return false;
        const QPointF pos = mapFromScene(me->scenePosition());
        if (QLineF(pos, m_pressAt).length() <= dragThreshold()) return false;
        // Past the threshold the press is the map's drag: the child loses it and clicks not.
        m_childPressed = false;
        m_pressed = true;
        grabMouse();
        setKeepMouseGrab(true);
        dragTo(pos);
        return true;
    }
    case QEvent::MouseButtonRelease:
        m_childPressed = false;
        return false;
    case QEvent::MouseButtonDblClick: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() != Qt::LeftButton) return false;
        // A double click over a child zooms the map, as it does anywhere else.
        m_childPressed = false;
        grabMouse();
        startDoubleTap(mapFromScene(me->scenePosition()));
        return true;
    }
    default:
        return false;
    }
}

void MapView::mouseUngrabEvent() {
    if (m_doubleTap) {
        if (m_doubleTapDragged) ended(DoubleTap);
    } else if (m_pressed && m_dragged) {
        ended(Drag);
    }
    m_pressed = m_dragged = m_doubleTap = m_childPressed = false;
}

void MapView::startFling(QPointF velocity) {
    if (std::hypot(velocity.x(), velocity.y()) < kMinFlingSpeed) return;
    if (!m_fling) {
        m_fling = timeSource().createTimer(this);
        m_fling->setSingleShot(false);
        connect(m_fling, &Timer::timeout, this, &MapView::flingStep);
    }
    m_velocity = velocity;
    m_flingLastMs = timeSource().nowMs();
    m_flingActive = true;
    m_fling->start(kFlingStepMs);
}

void MapView::flingStep() {
    const qint64 now = timeSource().nowMs();
    const double dt = std::max<qint64>(1, now - m_flingLastMs) / 1000.0;
    m_flingLastMs = now;
    m_camera.panBy(m_velocity * dt);
    m_velocity *= std::pow(kFriction, dt);
    changed(Fling);
    if (std::hypot(m_velocity.x(), m_velocity.y()) < kStopSpeed) stopFling(true);
}

void MapView::stopFling(bool reportEnd) {
    if (!m_flingActive) return;
    m_flingActive = false;
    m_fling->stop();
    if (reportEnd) {
        ended(Fling);
        emit flingEnded();
    }
}

// --- zoom

// The second press of a double tap: let go, it zooms in; held and dragged, it zooms with
// the drag around the point of the tap. A tap waiting for it is none.
void MapView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!m_interactive) return;
    startDoubleTap(event->position());
    event->accept();
}

void MapView::startDoubleTap(QPointF pos) {
    stopFling(true);
    cancelPendingTap();
    m_doubleTap = true;
    m_doubleTapDragged = false;
    m_doubleTapAt = pos;
    m_doubleTapZoom = m_camera.zoom();
    m_pressed = true;
    m_dragged = false;
    setKeepMouseGrab(true);
}

void MapView::wheelEvent(QWheelEvent* event) {
    if (!m_interactive) {
        event->ignore();
        return;
    }
    // The map keeps the wheel, also inside a scrolling page.
    event->accept();
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0) return;
    stopFling(true);
    m_camera.zoomAround(event->position(), m_camera.zoom() + steps * 0.5);
    changed(Wheel);
    if (!m_wheelSettle) {
        m_wheelSettle = timeSource().createTimer(this);
        connect(m_wheelSettle, &Timer::timeout, this, &MapView::endWheel);
    }
    m_wheelSettle->start(kWheelSettleMs);
}

void MapView::endWheel() { ended(Wheel); }

void MapView::touchEvent(QTouchEvent* event) {
    const auto& points = event->points();
    if (!m_interactive || (points.size() < 2 && !m_pinching)) {
        event->ignore();  // one finger: the synthesised mouse drags
        return;
    }
    event->accept();
    if (points.size() < 2 || event->type() == QEvent::TouchEnd || event->type() == QEvent::TouchCancel) {
        if (m_pinching) {
            m_pinching = false;
            ended(Pinch);
        }
        return;
    }
    const QPointF a = points[0].position();
    const QPointF b = points[1].position();
    const QPointF centre = (a + b) / 2;
    const double distance = std::max(1.0, QLineF(a, b).length());
    if (!m_pinching) {
        stopFling(true);
        cancelPendingTap();
        m_pressed = m_dragged = m_doubleTap = false;
        m_pinching = true;
        m_pinchDistance = distance;
        m_pinchCentre = centre;
        return;
    }
    m_camera.panBy(centre - m_pinchCentre);
    m_camera.zoomAround(centre, m_camera.zoom() + std::log2(distance / m_pinchDistance));
    m_pinchDistance = distance;
    m_pinchCentre = centre;
    changed(Pinch);
}

// ---------------------------------------------------------------- tap areas

MapTapArea::MapTapArea(QQuickItem* parent) : QQuickItem(parent) {
    setAcceptHoverEvents(true);
#if QT_CONFIG(cursor)
    setCursor(Qt::PointingHandCursor);
#endif
}

void MapTapArea::setHovered(bool hovered) {
    if (m_hovered == hovered) return;
    m_hovered = hovered;
    emit hoveredChanged();
}

void MapTapArea::hoverEnterEvent(QHoverEvent*) { setHovered(true); }
void MapTapArea::hoverLeaveEvent(QHoverEvent*) { setHovered(false); }

void MapTapArea::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickItem::itemChange(change, data);
    // A hidden area gets no hover leave.
    if ((change == ItemVisibleHasChanged && !data.boolValue) || (change == ItemEnabledHasChanged && !data.boolValue))
        setHovered(false);
}

MapTapArea* MapTapArea::at(QQuickItem* root, const QPointF& scenePos) {
    if (!root) return nullptr;
    QList<QQuickItem*> children = root->childItems();
    std::stable_sort(children.begin(), children.end(), [](QQuickItem* a, QQuickItem* b) { return a->z() < b->z(); });
    // Later and higher children lie on top; an item's children on top of it.
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        QQuickItem* child = *it;
        if (!child->isVisible() || !child->isEnabled()) continue;
        if (MapTapArea* found = at(child, scenePos)) return found;
        auto* area = qobject_cast<MapTapArea*>(child);
        if (area && area->contains(area->mapFromScene(scenePos))) return area;
    }
    return nullptr;
}
