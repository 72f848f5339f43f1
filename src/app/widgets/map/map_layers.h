#pragma once
// The layers of a map view: raster tiles, polylines and fixed-size markers, and the texts
// of the attribution badge.

#include <QColor>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickPaintedItem>
#include <QSet>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

#include "app_export.h"
#include "widgets/map/color_matrix.h"
#include "widgets/map/map_view.h"

class TileLoader;

// Base-map tiles: the nearest native level (0–19) scaled to the zoom, the previous level
// kept underneath until the new one covers the view, new tiles fading in. A tile that failed
// shows the background and is asked for again once requests get through again, or at a
// camera change a short wait after it failed.
class KOLVANE_APP_EXPORT TileLayer : public QQuickItem, public MapLayerHook {
    Q_OBJECT
    QML_ELEMENT
    // 20 numbers, row by row (4×5); empty draws tiles unchanged.
    Q_PROPERTY(QVariantList colorMatrix READ colorMatrix WRITE setColorMatrix NOTIFY colorMatrixChanged)
public:
    static constexpr int kFadeMs = 100;

    explicit TileLayer(QQuickItem* parent = nullptr);
    ~TileLayer() override;

    QVariantList colorMatrix() const { return m_matrix.toList(); }
    void setColorMatrix(const QVariantList& matrix);
    void setMatrix(const ColorMatrix& matrix);
    // Tests and benchmarks hand in their own loader; the shared one otherwise.
    void setLoader(TileLoader* loader);
    // Tiles handed in directly (benchmarks), as if loaded long ago.
    void insertTile(const TileId& tile, const QImage& image);

    void mapCameraChanged(MapView* map) override;

    // What is held: tiles ready, by level.
    int readyCount(int z = -1) const;
    QList<TileId> wanted() const { return m_wanted.values(); }
    int failedCount() const { return int(m_failed.size()); }
    // Whether the tiles of the view at the camera's level are all held or have failed, and
    // whether one of them is still fading in (tests and screenshots).
    bool coversView() const;
    bool fadingIn() const;
    // Whether the layer is yet to ask for the tiles of a camera change.
    bool refreshPending() const { return m_refreshQueued; }

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;

signals:
    void colorMatrixChanged();

private:
    struct Held {
        QImage image;
        qint64 arrivedMs = 0;
        quint64 generation = 0;
    };
    // `moved`: the camera changed, so failed tiles a while ago are asked again.
    void refresh(bool moved = false);
    // Camera changes come in bursts (a map set up, a drag's frames): tiles are asked for once
    // the burst has passed, not for every camera on the way (a new map's default view).
    void refreshSoon(bool moved);
    void onLoaded(const TileId& tile, const QImage& image, bool failed, quint64 generation);
    void onRecovered();
    void onProbeWanted();
    TileLoader* loader();
    void follow(TileLoader* loader);

    QPointer<MapView> m_map;
    QPointer<TileLoader> m_loader;
    ColorMatrix m_matrix;
    quint64 m_generation = 1;
    QHash<TileId, Held> m_tiles;
    QSet<TileId> m_wanted;   // asked for and not yet answered
    QHash<TileId, qint64> m_failed;  // when each failed
    std::optional<TileId> m_probe;   // a failed tile asked again to see if requests get through
    bool m_refreshQueued = false;
    bool m_movedSinceRefresh = false;
    QMetaObject::Connection m_recovered, m_probeWanted;
};

// Lines over the map, drawn with QPainter so that the software renderer draws them too.
// Each entry of `lines`: points (list of {lat, lon}), color, width, borderColor,
// borderWidth, opacity, dotted, dotGap (the space between two dots in line widths, 1 unless given).
class KOLVANE_APP_EXPORT PolylineLayer : public QQuickPaintedItem, public MapLayerHook {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList lines READ lines WRITE setLines NOTIFY linesChanged)
public:
    explicit PolylineLayer(QQuickItem* parent = nullptr);
    QVariantList lines() const { return m_lines; }
    void setLines(const QVariantList& lines);
    void mapCameraChanged(MapView* map) override;
    void paint(QPainter* painter) override;

signals:
    void linesChanged();

private:
    struct Line {
        QList<LatLon> points;
        QColor color;
        double width = 4;
        QColor border;
        double borderWidth = 0;
        double opacity = 1;
        bool dotted = false;
        double dotGap = 1;
    };
    void draw(QPainter* painter, const QPointF& shift) const;

    QVariantList m_lines;
    QList<Line> m_parsed;
    QPointer<MapView> m_map;
    // Panning at one zoom moves the lines without reshaping them: they are stroked once
    // into a picture a margin larger than the view, and later frames blit it shifted.
    QImage m_cache;
    QPointF m_cacheAnchor;  // view point of the first line's first point in the picture
    double m_cacheZoom = qQNaN();
    double m_lastZoom = qQNaN();
};

class MarkerLayer;

// Where a marker item sits: MapMarker.lat and MapMarker.lon on any child of a MarkerLayer.
class KOLVANE_APP_EXPORT MapMarkerAttached : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(double lat READ lat WRITE setLat NOTIFY positionChanged)
    Q_PROPERTY(double lon READ lon WRITE setLon NOTIFY positionChanged)
public:
    using QObject::QObject;
    double lat() const { return m_lat; }
    double lon() const { return m_lon; }
    void setLat(double lat);
    void setLon(double lon);
signals:
    void positionChanged();
private:
    double m_lat = qQNaN();
    double m_lon = qQNaN();
};

class KOLVANE_APP_EXPORT MapMarker : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("only attached")
    QML_ATTACHED(MapMarkerAttached)
public:
    static MapMarkerAttached* qmlAttachedProperties(QObject* object) { return of(object, true); }
    // The marker position of `item` (a direct child of it), made on demand.
    static MapMarkerAttached* of(QObject* item, bool create);
};

// Fixed-pixel QML items centred on their positions, placed in one pass per camera change;
// items whose box lies outside the view are hidden.
class KOLVANE_APP_EXPORT MarkerLayer : public QQuickItem, public MapLayerHook {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit MarkerLayer(QQuickItem* parent = nullptr);
    void mapCameraChanged(MapView* map) override;
    // Places every marker now.
    void place();
    int shownCount() const;

protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    // One marker moved or changed its size (a vehicle gliding): only it is placed.
    void placeSender();
    void placeItem(QQuickItem* item, const QRectF& view);

    QPointer<MapView> m_map;
};

// Texts of the map components. QML reads it as the singleton `MapTexts`.
class KOLVANE_APP_EXPORT MapTexts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString attribution READ attribution NOTIFY languageChanged)
    Q_PROPERTY(QString attributionLabel READ attributionLabel NOTIFY languageChanged)
    Q_PROPERTY(QVariantList darkMatrix READ darkMatrix CONSTANT)
public:
    explicit MapTexts(QObject* parent);
    static MapTexts* create(QQmlEngine*, QJSEngine*);
    // "Base map: basemap.at (CC BY 4.0)" / "Grundkarte: basemap.at (CC BY 4.0)"
    static QString attribution();
    static QString attributionLabel();  // the badge's accessible name
    static QVariantList darkMatrix() { return ColorMatrix::baseMapDark().toList(); }
signals:
    void languageChanged();
};
