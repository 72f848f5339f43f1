#include "widgets/map/map_view.h"

#include <QCursor>
#include <QQuickWindow>
#include <QGuiApplication>
#include <QLineF>
#include <QStyleHints>
#include <QtMath>
#include <algorithm>
#include <cmath>
#include <utility>

#include "utils/time_source.h"
#include "widgets/map/map_layers.h"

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
        m_pressed = m_dragged = m_pinching = m_doubleTap = m_childPressed = m_touchTapped = false;
        m_childTouchId = m_touchId = -1;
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
    fitBounds(points, QMarginsF(padding, padding, padding, padding), zoomCap);
}

void MapView::fitBounds(const QList<LatLon>& points, const QMarginsF& padding, double zoomCap) {
    stopFling(true);
    const auto edge = [](qreal p) { return std::isfinite(p) && p > 0 ? p : 0; };
    const QMarginsF usable(edge(padding.left()), edge(padding.top()), edge(padding.right()), edge(padding.bottom()));
    if (m_camera.fitBounds(points, usable, zoomCap)) {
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

namespace {

// After a marker's tap, the next press of the same pointer where the tap was, within the
// double-click interval of the tap's press, goes nowhere, with all that follows it up to its
// release: a double click on a marker opens it once.
class SecondPressGuard : public QObject {
public:
    SecondPressGuard(QQuickWindow* window, QPointF scenePos, qint64 pressMs, bool touch, QObject* parent)
        : QObject(parent), m_window(window), m_at(scenePos), m_pressMs(pressMs), m_touch(touch) {
        window->installEventFilter(this);
    }
    ~SecondPressGuard() override {
        if (m_window) m_window->removeEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_window) return false;
        const QEvent::Type type = event->type();
        if (m_swallowing) {
            const bool ends = m_touch ? type == QEvent::TouchEnd || type == QEvent::TouchCancel
                                      : type == QEvent::MouseButtonRelease;
            const bool ours = m_touch ? type == QEvent::TouchUpdate || ends
                                      : type == QEvent::MouseMove || type == QEvent::MouseButtonDblClick || ends;
            if (ends) deleteLater();
            return ours;
        }
        QPointF at;
        if (!m_touch && type == QEvent::MouseButtonPress) {
            at = static_cast<QMouseEvent*>(event)->scenePosition();
        } else if (m_touch && type == QEvent::TouchBegin && static_cast<QTouchEvent*>(event)->pointCount() == 1) {
            at = static_cast<QTouchEvent*>(event)->point(0).scenePosition();
        } else if (type == QEvent::MouseButtonPress || type == QEvent::TouchBegin) {
            deleteLater();  // another pointer: no double click of this tap
            return false;
        } else {
            return false;
        }
        QStyleHints* hints = QGuiApplication::styleHints();
        const double distance = m_touch ? hints->touchDoubleTapDistance() : hints->mouseDoubleClickDistance();
        m_swallowing = timeSource().nowMs() - m_pressMs <= hints->mouseDoubleClickInterval() &&
                       QLineF(at, m_at).length() <= distance;
        if (!m_swallowing) deleteLater();
        return m_swallowing;
    }

private:
    QPointer<QQuickWindow> m_window;
    QPointF m_at;
    qint64 m_pressMs;
    bool m_touch;
    bool m_swallowing = false;
};

}  // namespace

// --- one pointer: press, drag, tap

static double dragThreshold() { return QGuiApplication::styleHints()->startDragDistance(); }

void MapView::pressAt(QPointF pos) {
    stopFling(true);
    m_pressed = true;
    m_dragged = false;
    m_pressAt = m_lastPos = pos;
    m_pressMs = timeSource().nowMs();
    m_samples = {{m_pressMs, pos}};
}

void MapView::moveAt(QPointF pos) {
    if (m_doubleTap) {
        const double dy = pos.y() - m_doubleTapAt.y();
        if (!m_doubleTapDragged && std::abs(dy) < dragThreshold()) return;
        m_doubleTapDragged = true;
        m_camera.zoomAround(m_doubleTapAt, m_doubleTapZoom + dy / kDoubleTapDragPxPerLevel);
        changed(DoubleTap);
        return;
    }
    if (!m_pressed || m_pinching) return;
    dragTo(pos);
}

bool MapView::releaseAt(QPointF pos) {
    if (m_doubleTap) {
        m_doubleTap = m_pressed = m_dragged = false;
        // A double tap let go without a drag zooms in one level.
        if (!m_doubleTapDragged) {
            m_camera.zoomAround(m_doubleTapAt, std::floor(m_camera.zoom() + 1e-9) + 1);
            changed(DoubleTap);
        }
        ended(DoubleTap);
        return false;
    }
    if (!m_pressed) return false;
    // The pointer may have gone on since its last move (touch moves come once a frame).
    if (!m_pinching) dragTo(pos);
    m_pressed = false;
    if (!m_dragged) return !tapAt(pos);
    m_dragged = false;
    ended(Drag);
    const qint64 now = timeSource().nowMs();
    const Sample first = m_samples.first();
    const double dt = (now - first.ms) / 1000.0;
    // A pointer that rested before letting go does not fling.
    if (dt > 0 && m_samples.size() >= 2 && now - m_samples[m_samples.size() - 2].ms < 100)
        startFling((pos - first.pos) / dt);
    return false;
}

// Another item took the pointer, or the touch was cancelled.
void MapView::endGesture() {
    if (m_doubleTap) {
        if (m_doubleTapDragged) ended(DoubleTap);
    } else if (m_pressed && m_dragged) {
        ended(Drag);
    }
    m_pressed = m_dragged = m_doubleTap = m_childPressed = false;
    m_childTouchId = m_touchId = -1;
}

// Until the pointer has left the threshold around the press nothing moves: a press let go
// in place stays a tap. Past it, the map catches up with the pointer at once.
void MapView::dragTo(QPointF pos) {
    const qint64 now = timeSource().nowMs();
    if (m_samples.isEmpty() || m_samples.constLast().pos != pos || m_samples.constLast().ms != now)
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

bool MapView::tapAt(QPointF pos) {
    MapTapArea* area = MapTapArea::at(this, mapToScene(pos));
    if (!area || !m_interactive) return false;
    // The second press of a double click would land on what the marker opened (a sheet, a
    // page) and close or press that: it goes nowhere.
    if (QQuickWindow* w = window()) {
        delete m_secondPress;
        m_secondPress = new SecondPressGuard(w, mapToScene(pos), m_pressMs, m_touchId >= 0, this);
    }
    // The marker answers at once, but once the event that let go has been delivered: what the
    // tap opens may take the map and the marker away there and then, which the toolkit does
    // not survive while that event is still on its way through them.
    QMetaObject::invokeMethod(area, [area] { emit area->tapped(); }, Qt::QueuedConnection);
    return true;
}

// --- mouse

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

void MapView::mouseMoveEvent(QMouseEvent* event) { moveAt(event->position()); }

void MapView::mouseReleaseEvent(QMouseEvent* event) {
    setKeepMouseGrab(false);
    releaseAt(event->position());
}

void MapView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!m_interactive) return;
    startDoubleTap(event->position());
    setKeepMouseGrab(true);
    event->accept();
}

void MapView::mouseUngrabEvent() {
    if (m_touchId < 0 && m_childTouchId < 0) endGesture();
}

// --- children that take presses themselves: they keep a press let go in place, the map
// takes one that moves past the threshold, and a double click

bool MapView::childMouseEventFilter(QQuickItem* item, QEvent* event) {
    Q_UNUSED(item);
    if (!m_interactive) return false;
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        return filterChildTouch(static_cast<QTouchEvent*>(event));
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() != Qt::LeftButton || m_childTouchId >= 0) return false;
        pressAt(mapFromScene(me->scenePosition()));
        // The child keeps the press while it stays a press.
        m_pressed = false;
        m_childPressed = true;
        return false;
    }
    case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (!m_childPressed || m_childTouchId >= 0) return false;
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
        if (m_childTouchId < 0) m_childPressed = false;
        return false;
    case QEvent::MouseButtonDblClick: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() != Qt::LeftButton || m_childTouchId >= 0) return false;
        // A double click over a child zooms the map, as it does anywhere else.
        m_childPressed = false;
        grabMouse();
        setKeepMouseGrab(true);
        startDoubleTap(mapFromScene(me->scenePosition()));
        return true;
    }
    default:
        return false;
    }
}

// A touch on a child that takes touches: the same as a press, one finger at a time.
bool MapView::filterChildTouch(QTouchEvent* event) {
    const QList<QEventPoint>& points = event->points();
    if (event->type() == QEvent::TouchBegin) {
        if (points.size() != 1 || m_touchId >= 0) return false;
        pressAt(mapFromScene(points.first().scenePosition()));
        m_pressed = false;
        m_childPressed = true;
        m_childTouchId = points.first().id();
        return false;
    }
    if (!m_childPressed || m_childTouchId < 0) return false;
    const auto point = std::find_if(points.begin(), points.end(), [this](const QEventPoint& p) { return p.id() == m_childTouchId; });
    if (event->type() != QEvent::TouchUpdate || point == points.end() || point->state() == QEventPoint::Released ||
        points.size() > 1) {
        m_childPressed = false;
        m_childTouchId = -1;
        return false;
    }
    const QPointF pos = mapFromScene(point->scenePosition());
    if (QLineF(pos, m_pressAt).length() <= dragThreshold()) return false;
    // Past the threshold the touch is the map's drag: the child loses it and clicks not.
    m_childPressed = false;
    m_pressed = true;
    m_touchId = std::exchange(m_childTouchId, -1);
    event->setExclusiveGrabber(*point, this);
    setKeepTouchGrab(true);
    dragTo(pos);
    return true;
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
// the drag around the point of the tap.
void MapView::startDoubleTap(QPointF pos) {
    stopFling(true);
    m_doubleTap = true;
    m_doubleTapDragged = false;
    m_doubleTapAt = pos;
    m_doubleTapZoom = m_camera.zoom();
    m_pressed = true;
    m_dragged = false;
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

// One finger is a pointer as the mouse is; two pinch.
void MapView::touchEvent(QTouchEvent* event) {
    const QList<QEventPoint>& points = event->points();
    if (!m_interactive) {
        event->ignore();
        return;
    }
    event->accept();
    if (points.size() >= 2 || m_pinching) {
        pinch(event);
        return;
    }
    if (points.isEmpty()) return;
    const QEventPoint& point = points.first();
    const QPointF pos = point.position();
    switch (event->type()) {
    case QEvent::TouchBegin: {
        m_childPressed = false;
        m_childTouchId = -1;
        m_touchId = point.id();
        // Counted on the application's clock, as every other time of the map.
        const qint64 at = timeSource().nowMs();
        const bool second = m_touchTapped && at - m_touchTapMs <= QGuiApplication::styleHints()->mouseDoubleClickInterval() &&
                            QLineF(pos, m_touchTapAt).length() <= QGuiApplication::styleHints()->touchDoubleTapDistance();
        pressAt(pos);
        if (second) {
            m_touchTapped = false;
            startDoubleTap(pos);
        } else {
            m_touchTapMs = at;
            m_touchTapAt = pos;
        }
        // Inside a scrolling page the map keeps its drags.
        setKeepTouchGrab(true);
        return;
    }
    case QEvent::TouchUpdate:
        if (point.id() != m_touchId) return;
        if (point.state() != QEventPoint::Released) {
            moveAt(pos);
            return;
        }
        [[fallthrough]];
    case QEvent::TouchEnd: {
        if (point.id() != m_touchId) return;
        // A touch let go in place may be the first of a double tap, counted from its press.
        m_touchTapped = releaseAt(pos);
        m_touchId = -1;
        setKeepTouchGrab(false);
        return;
    }
    default:  // cancelled
        endGesture();
        m_touchTapped = false;
        setKeepTouchGrab(false);
        return;
    }
}

// Also after every touch let go: only a touch on its way ends here.
void MapView::touchUngrabEvent() {
    if (m_touchId < 0 && !m_pinching) return;
    if (m_pinching) {
        m_pinching = false;
        ended(Pinch);
    }
    endGesture();
    m_touchTapped = false;
}

void MapView::pinch(QTouchEvent* event) {
    const QList<QEventPoint>& points = event->points();
    const bool lifting = std::any_of(points.begin(), points.end(), [](const QEventPoint& p) { return p.state() == QEventPoint::Released; });
    if (points.size() < 2 || lifting || event->type() == QEvent::TouchEnd || event->type() == QEvent::TouchCancel) {
        if (m_pinching) {
            m_pinching = false;
            ended(Pinch);
        }
        if (event->type() == QEvent::TouchEnd || event->type() == QEvent::TouchCancel) setKeepTouchGrab(false);
        return;
    }
    const QPointF a = points[0].position();
    const QPointF b = points[1].position();
    const QPointF centre = (a + b) / 2;
    const double distance = std::max(1.0, QLineF(a, b).length());
    if (!m_pinching) {
        stopFling(true);
        // A finger's drag becomes the pinch; it taps nothing.
        if (m_pressed && m_dragged) ended(Drag);
        m_pressed = m_dragged = m_doubleTap = false;
        m_touchTapped = false;
        m_touchId = -1;
        m_pinching = true;
        m_pinchDistance = distance;
        m_pinchCentre = centre;
        setKeepTouchGrab(true);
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

namespace {

enum class Hit { Nothing, Covered, Area };

// Children in drawing order, top-most first: by z, later ones over earlier ones.
QList<QQuickItem*> topFirst(QQuickItem* item) {
    QList<QQuickItem*> children = item->childItems();
    std::stable_sort(children.begin(), children.end(), [](QQuickItem* a, QQuickItem* b) { return a->z() < b->z(); });
    std::reverse(children.begin(), children.end());
    return children;
}

bool shown(QQuickItem* item) { return item->isVisible() && item->isEnabled() && item->opacity() > 0; }

bool under(QQuickItem* item, const QPointF& scenePos) { return item->contains(item->mapFromScene(scenePos)); }

// The top-most tap area under the point in a marker's tree. A marker's rings, halos and
// shadows are no target: only its areas and its own box are.
MapTapArea* areaIn(QQuickItem* item, const QPointF& scenePos) {
    for (QQuickItem* child : topFirst(item)) {
        if (!shown(child) || (child->clip() && !under(child, scenePos))) continue;
        if (MapTapArea* found = areaIn(child, scenePos)) return found;
        auto* area = qobject_cast<MapTapArea*>(child);
        if (area && under(area, scenePos)) return area;
    }
    return nullptr;
}

// What lies on top at the point among `item`'s children: a tap area, something else that
// is drawn or takes presses (which covers what lies below), or nothing.
Hit hitAmong(QQuickItem* item, const QPointF& scenePos, MapTapArea** area) {
    const bool markers = qobject_cast<MarkerLayer*>(item) != nullptr;
    for (QQuickItem* child : topFirst(item)) {
        if (!shown(child) || (child->clip() && !under(child, scenePos))) continue;
        if (markers) {
            if ((*area = areaIn(child, scenePos))) return Hit::Area;
            if (under(child, scenePos)) return Hit::Covered;
            continue;
        }
        if (const Hit hit = hitAmong(child, scenePos, area); hit != Hit::Nothing) return hit;
        if (!under(child, scenePos)) continue;
        if (auto* found = qobject_cast<MapTapArea*>(child)) {
            *area = found;
            return Hit::Area;
        }
        if (child->flags().testFlag(QQuickItem::ItemHasContents) || child->acceptedMouseButtons() != Qt::NoButton ||
            child->acceptTouchEvents())
            return Hit::Covered;
    }
    return Hit::Nothing;
}

}  // namespace

MapTapArea* MapTapArea::at(QQuickItem* root, const QPointF& scenePos) {
    if (!root) return nullptr;
    MapTapArea* area = nullptr;
    return hitAmong(root, scenePos, &area) == Hit::Area ? area : nullptr;
}
