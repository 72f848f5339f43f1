#pragma once
// Web Mercator (EPSG:3857) in 256 px tiles at fractional zoom, and the camera of a map
// view: pure maths, so that it is tested without a window.

#include <QList>
#include <QMarginsF>
#include <QPointF>
#include <QSizeF>
#include <optional>

#include "app_export.h"
#include "utils/geo.h"

namespace WebMercator {

inline constexpr double kTileSize = 256.0;
// Mercator has no y beyond this latitude: the world is square.
inline constexpr double kMaxLatitude = 85.0511287798066;

double clampLatitude(double lat);
// Width (and height) of the world in pixels at `zoom`.
KOLVANE_APP_EXPORT double worldSize(double zoom);
// World pixel position at `zoom`: x from the antimeridian eastwards, y from the top.
KOLVANE_APP_EXPORT QPointF project(const LatLon& position, double zoom);
KOLVANE_APP_EXPORT LatLon unproject(const QPointF& world, double zoom);
// Longitude folded into [-180, 180).
KOLVANE_APP_EXPORT double wrapLongitude(double lon);

}  // namespace WebMercator

// One tile of the pyramid: zoom, column, row (rows from the top).
struct TileId {
    int z = 0;
    int x = 0;
    int y = 0;
    friend bool operator==(const TileId&, const TileId&) = default;
};
inline size_t qHash(const TileId& t, size_t seed = 0) {
    return ::qHash((quint64(t.z) << 58) ^ (quint64(quint32(t.x)) << 29) ^ quint64(quint32(t.y)), seed);
}

// A tile to draw: which tile to load (column wrapped into range) and where its top-left
// corner lies in view pixels (the unwrapped column, so copies of the world sit side by side).
struct TilePlacement {
    TileId tile;
    QPointF topLeft;
    double size = WebMercator::kTileSize;
};

class KOLVANE_APP_EXPORT MapCamera {
public:
    LatLon center() const { return m_center; }
    double zoom() const { return m_zoom; }
    double minZoom() const { return m_minZoom; }
    double maxZoom() const { return m_maxZoom; }
    QSizeF viewSize() const { return m_viewSize; }

    // Limits are kept ordered; the zoom follows them.
    void setZoomLimits(double minZoom, double maxZoom);
    // Returns whether a deferred fit was applied now that the view has a size.
    bool setViewSize(const QSizeF& size);
    // Cancels a deferred fit: the latest request wins.
    void moveTo(const LatLon& center, double zoom);
    void moveTo(const LatLon& center) { moveTo(center, m_zoom); }

    // Shows every point with `padding` pixels free at the edges, zoomed in at most to
    // `zoomCap` (coincident points centre there). Before the view is sized, or while it is
    // smaller than twice the padding, the fit waits for setViewSize. Returns whether it
    // was applied now.
    bool fitBounds(const QList<LatLon>& points, const QMarginsF& padding, double zoomCap = 17);
    bool fitBounds(const QList<LatLon>& points, double padding, double zoomCap = 17) {
        return fitBounds(points, QMarginsF(padding, padding, padding, padding), zoomCap);
    }
    bool hasPendingFit() const { return m_pendingFit.has_value(); }

    // Position in view pixels (top left 0,0). A point across the antimeridian lands on the
    // copy of the world nearest to the centre.
    QPointF toPoint(const LatLon& position) const;
    LatLon toCoordinate(const QPointF& viewPoint) const;

    // Moves the content by `delta` pixels (a drag to the right moves the centre west).
    void panBy(const QPointF& delta);
    // Zooms to `zoom` keeping the coordinate under `viewPoint` where it is.
    void zoomAround(const QPointF& viewPoint, double zoom);

    // The tile level drawn at the current zoom: the zoom rounded down, at most `maxNative`.
    int tileZoom(int maxNative) const;
    // The tiles of level `z` that cover the view. Columns wrap round the world; rows
    // outside the pyramid are skipped.
    QList<TilePlacement> visibleTiles(int z) const;

private:
    struct Fit {
        QList<LatLon> points;
        QMarginsF padding;
        double zoomCap;
    };
    bool canFit(const QMarginsF& padding) const;
    void applyFit(const Fit& fit);
    QPointF centerWorld() const;

    LatLon m_center;
    double m_zoom = 0;
    double m_minZoom = 0;
    double m_maxZoom = 20;
    QSizeF m_viewSize;
    std::optional<Fit> m_pendingFit;
};
