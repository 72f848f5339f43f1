#pragma once
// The map view: a Web Mercator camera with pan and zoom gestures (no rotation). Its child
// items are its layers, drawn in declared order over the whole view, which clips them.
// Every camera change is reported with its source, and every move ends once.
// The map owns every gesture over it, by mouse or by touch, also one that starts on a marker
// or on a button of the map: a press that moves past the drag threshold pans, a double click
// or double tap away from markers zooms, the wheel zooms; a press let go in place taps what
// is drawn on top under it, at once (as soon as the event that let go is delivered).

#include <QPointer>
#include <QQuickItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "app_export.h"
#include "widgets/map/web_mercator.h"

class Timer;
class MapView;
class MapTapArea;

// Implemented by items that follow the camera.
class MapLayerHook {
public:
    virtual ~MapLayerHook() = default;
    virtual void mapCameraChanged(MapView* map) = 0;
};

class KOLVANE_APP_EXPORT MapView : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double latitude READ latitude NOTIFY cameraChanged)
    Q_PROPERTY(double longitude READ longitude NOTIFY cameraChanged)
    Q_PROPERTY(double zoom READ zoom NOTIFY cameraChanged)
    Q_PROPERTY(double minZoom READ minZoom WRITE setMinZoom NOTIFY limitsChanged)
    Q_PROPERTY(double maxZoom READ maxZoom WRITE setMaxZoom NOTIFY limitsChanged)
    Q_PROPERTY(bool interactive READ interactive WRITE setInteractive NOTIFY interactiveChanged)
public:
    enum Source {
        // by the user
        Drag,
        Fling,
        Pinch,
        DoubleTap,
        Wheel,
        // by the program
        Controller,
        Fit,
        SizeChange,
        InteractionChange,
    };
    Q_ENUM(Source)

    explicit MapView(QQuickItem* parent = nullptr);
    ~MapView() override;

    const MapCamera& camera() const { return m_camera; }
    double latitude() const { return m_camera.center().lat; }
    double longitude() const { return m_camera.center().lon; }
    double zoom() const { return m_camera.zoom(); }
    double minZoom() const { return m_camera.minZoom(); }
    double maxZoom() const { return m_camera.maxZoom(); }
    void setMinZoom(double zoom);
    void setMaxZoom(double zoom);
    bool interactive() const { return m_interactive; }
    void setInteractive(bool interactive);
    bool isFlinging() const { return m_fling != nullptr && m_flingActive; }

    Q_INVOKABLE static bool isUserSource(int source) { return source <= Wheel; }

    // A move through the camera controller; NaN keeps the zoom.
    Q_INVOKABLE void moveTo(double lat, double lon, double zoom = qQNaN());
    // Every map fits through here: `points` are latLon values or {lat, lon} objects.
    Q_INVOKABLE void fitBounds(const QVariantList& points, double padding, double zoomCap = 17);
    void fitBounds(const QList<LatLon>& points, double padding, double zoomCap = 17);
    // With padding of its own at each edge (where a panel covers the map). Without a size
    // the fit waits for it and is done as the size comes, before any layer sees the camera.
    void fitBounds(const QList<LatLon>& points, const QMarginsF& padding, double zoomCap = 17);
    Q_INVOKABLE QPointF toPoint(double lat, double lon) const;
    Q_INVOKABLE QVariantMap toCoordinate(double x, double y) const;

    // Fling kinetics: velocity decays by this factor per second; stops below kMinSpeed.
    static constexpr double kFriction = 0.02;
    static constexpr double kMinFlingSpeed = 40;   // px/s to start
    static constexpr double kStopSpeed = 12;       // px/s to stop
    static constexpr int kFlingStepMs = 16;
    static constexpr int kWheelSettleMs = 200;
    // A double tap held and dragged zooms: down zooms in, this many pixels a level.
    static constexpr double kDoubleTapDragPxPerLevel = 120;

signals:
    void cameraChanged();
    void limitsChanged();
    void interactiveChanged();
    // Every change of the camera, with who made it.
    void cameraMoved(int source);
    // Once at the end of every move.
    void moveEnded(int source);
    void flingEnded();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void componentComplete() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseUngrabEvent() override;
    void wheelEvent(QWheelEvent* event) override;
    void touchEvent(QTouchEvent* event) override;
    void touchUngrabEvent() override;
    // Gestures that start on a child that takes presses or touches itself (a button on the map).
    bool childMouseEventFilter(QQuickItem* item, QEvent* event) override;

private:
    // One pointer's gesture, the same for mouse and touch; positions in this item.
    void pressAt(QPointF pos);
    void moveAt(QPointF pos);
    // True for a press let go in place that tapped no marker (it may begin a double tap).
    bool releaseAt(QPointF pos);
    void endGesture();
    void dragTo(QPointF pos);
    void startDoubleTap(QPointF pos);
    // Whether a marker took the tap; it answers once this event is delivered.
    bool tapAt(QPointF pos);
    void pinch(QTouchEvent* event);
    bool filterChildTouch(QTouchEvent* event);
    void changed(Source source);
    void ended(Source source);
    void layoutLayers();
    void startFling(QPointF velocity);
    void stopFling(bool reportEnd);
    void flingStep();
    void endWheel();

    MapCamera m_camera;
    bool m_interactive = true;
    // drag
    bool m_pressed = false;
    bool m_dragged = false;
    QPointF m_pressAt;
    QPointF m_lastPos;
    qint64 m_pressMs = 0;
    // a child took the press: the map takes over once it moves past the threshold
    bool m_childPressed = false;
    int m_childTouchId = -1;  // the touch point a child took, or -1 for the mouse
    // keeps the second press of a double click on a marker from what the marker opened
    QPointer<QObject> m_secondPress;
    // the press of the last touch let go in place, to tell a double tap
    bool m_touchTapped = false;
    qint64 m_touchTapMs = 0;
    QPointF m_touchTapAt;
    int m_touchId = -1;  // the one touch point the map follows
    struct Sample {
        qint64 ms;
        QPointF pos;
    };
    QList<Sample> m_samples;
    // fling
    Timer* m_fling = nullptr;
    bool m_flingActive = false;
    QPointF m_velocity;
    qint64 m_flingLastMs = 0;
    // wheel
    Timer* m_wheelSettle = nullptr;
    // double tap, and the drag of a double tap held down
    bool m_doubleTap = false;
    bool m_doubleTapDragged = false;
    QPointF m_doubleTapAt;
    double m_doubleTapZoom = 0;
    // pinch
    bool m_pinching = false;
    double m_pinchDistance = 0;
    QPointF m_pinchCentre;
};

// The part of a marker that answers a tap. It takes no press itself: the map sees every
// press and gives the tap to the area under a press let go in place, when nothing else is
// drawn over it there.
class KOLVANE_APP_EXPORT MapTapArea : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hovered READ hovered NOTIFY hoveredChanged)
public:
    explicit MapTapArea(QQuickItem* parent = nullptr);
    bool hovered() const { return m_hovered; }
    // The area a tap at `scenePos` goes to in `root`'s tree: the one on top there, or none
    // when something else is drawn on top (a panel, its text, a button, another marker's
    // box; a marker's halo or ring counts for nothing).
    static MapTapArea* at(QQuickItem* root, const QPointF& scenePos);

signals:
    void tapped();
    void hoveredChanged();

protected:
    void hoverEnterEvent(QHoverEvent* event) override;
    void hoverLeaveEvent(QHoverEvent* event) override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;

private:
    void setHovered(bool hovered);
    bool m_hovered = false;
};
