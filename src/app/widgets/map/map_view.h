#pragma once
// The map view: a Web Mercator camera with pan and zoom gestures (no rotation). Its child
// items are its layers, drawn in declared order over the whole view, which clips them.
// Every camera change is reported with its source, and every move ends once.
// The map owns every gesture over it, also one that starts on a marker: a press that moves
// past the drag threshold pans, a double click zooms, the wheel zooms; only a press let go
// in place is a marker's tap.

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
    // A marker's tap waits this long after its press for a second press, which would make
    // it a double click that zooms the map instead: the platform's double-click interval.
    static int tapDelayMs();
    // Whether a tap is waiting for that (tests).
    bool tapPending() const;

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
    // Gestures that start on a child that takes presses itself (a button on the map).
    bool childMouseEventFilter(QQuickItem* item, QEvent* event) override;

private:
    void pressAt(QPointF pos);
    void dragTo(QPointF pos);
    void startDoubleTap(QPointF pos);
    void tapAt(QPointF pos);
    void firePendingTap();
    void cancelPendingTap();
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
    // a marker's tap waiting out the double-click interval
    QPointer<MapTapArea> m_tapTarget;
    QPointF m_tapAt;
    Timer* m_tapTimer = nullptr;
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
// press and gives the tap to the top-most area under a press let go in place, once no
// second press has made it a double click.
class KOLVANE_APP_EXPORT MapTapArea : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hovered READ hovered NOTIFY hoveredChanged)
public:
    explicit MapTapArea(QQuickItem* parent = nullptr);
    bool hovered() const { return m_hovered; }
    // The top-most enabled, visible area under `scenePos` in `root`'s tree.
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
