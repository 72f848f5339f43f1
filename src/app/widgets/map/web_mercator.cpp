/*
 * Converts between latitude and longitude and world pixels, and keeps a map camera as a centre, a
 * zoom and a view size. The camera's geometry rests on project and unproject: a view point is the
 * position's world pixel minus that of the centre, plus half the view. Panning, zooming and
 * fitting work out a new centre in world pixels, then turn it back into a coordinate with its
 * longitude wrapped. A fit that finds no room waits until setViewSize can apply it, unless moveTo
 * drops it first.
 */
#include "widgets/map/web_mercator.h"

#include <algorithm>
#include <cmath>

namespace WebMercator {

double clampLatitude(double lat) {
    if (std::isnan(lat)) return 0;
    return std::clamp(lat, -kMaxLatitude, kMaxLatitude);
}

double worldSize(double zoom) { return kTileSize * std::exp2(zoom); }

double wrapLongitude(double lon) {
    if (!std::isfinite(lon)) return 0;
    // fmod keeps the sign of its input, hence the correction below: 190 gives 10 and ends as -170,
    // while -190 gives -10, then 350, and ends as 170. 180 itself becomes -180.
    double wrapped = std::fmod(lon + 180.0, 360.0);
    if (wrapped < 0) wrapped += 360.0;
    return wrapped - 180.0;
}

QPointF project(const LatLon& position, double zoom) {
    const double size = worldSize(zoom);
    const double lat = clampLatitude(position.lat) * M_PI / 180.0;
    const double x = (position.lon + 180.0) / 360.0;
    // The clamped latitude keeps the tangent positive and finite. The equator gives log(1) = 0 and
    // so y = 0.5, the middle of the world.
    const double y = 0.5 - std::log(std::tan(M_PI / 4 + lat / 2)) / (2 * M_PI);
    return {x * size, y * size};
}

LatLon unproject(const QPointF& world, double zoom) {
    const double size = worldSize(zoom);
    const double x = world.x() / size;
    // Points above or below the world land on its edge. x is left unclamped, so the longitude may
    // pass 180 and the camera wraps it afterwards.
    const double y = std::clamp(world.y() / size, 0.0, 1.0);
    const double lat = std::atan(std::sinh(M_PI * (1 - 2 * y))) * 180.0 / M_PI;
    return {clampLatitude(lat), x * 360.0 - 180.0};
}

}  // namespace WebMercator

using namespace WebMercator;

void MapCamera::setZoomLimits(double minZoom, double maxZoom) {
    if (!std::isfinite(minZoom) || !std::isfinite(maxZoom)) return;
    m_minZoom = std::min(minZoom, maxZoom);
    m_maxZoom = std::max(minZoom, maxZoom);
    m_zoom = std::clamp(m_zoom, m_minZoom, m_maxZoom);
}

bool MapCamera::setViewSize(const QSizeF& size) {
    m_viewSize = size;
    if (m_pendingFit && canFit(m_pendingFit->padding)) {
        // Copied first, because the reset destroys the stored fit that applyFit would otherwise
        // read.
        const Fit fit = *m_pendingFit;
        m_pendingFit.reset();
        applyFit(fit);
        return true;
    }
    return false;
}

void MapCamera::moveTo(const LatLon& center, double zoom) {
    m_pendingFit.reset();
    // Centre and zoom are judged apart: a centre that is not finite keeps the old one, yet a valid
    // zoom still applies.
    if (std::isfinite(center.lat) && std::isfinite(center.lon))
        m_center = {clampLatitude(center.lat), wrapLongitude(center.lon)};
    if (std::isfinite(zoom)) m_zoom = std::clamp(zoom, m_minZoom, m_maxZoom);
}

bool MapCamera::canFit(const QMarginsF& padding) const {
    // Strictly larger, so that applyFit divides a positive free width and height and its logarithm
    // stays finite.
    return m_viewSize.width() > padding.left() + padding.right() &&
           m_viewSize.height() > padding.top() + padding.bottom();
}

bool MapCamera::fitBounds(const QList<LatLon>& points, const QMarginsF& padding, double zoomCap) {
    QList<LatLon> usable;
    for (const LatLon& p : points)
        if (std::isfinite(p.lat) && std::isfinite(p.lon)) usable.append(p);
    if (usable.isEmpty()) return false;
    Fit fit{usable, padding, std::isfinite(zoomCap) ? zoomCap : 17.0};
    if (!canFit(padding)) {
        m_pendingFit = fit;
        return false;
    }
    m_pendingFit.reset();
    applyFit(fit);
    return true;
}

void MapCamera::applyFit(const Fit& fit) {
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (const LatLon& p : fit.points) {
        // At zoom 0 the world is 256 pixels wide, and spans measured there grow by 2^zoom.
        const QPointF w = project(p, 0);
        minX = std::min(minX, w.x());
        maxX = std::max(maxX, w.x());
        minY = std::min(minY, w.y());
        maxY = std::max(maxY, w.y());
    }
    const double freeW = m_viewSize.width() - fit.padding.left() - fit.padding.right();
    const double freeH = m_viewSize.height() - fit.padding.top() - fit.padding.bottom();
    // Clamped to the limits first, so the later clamp between m_minZoom and cap has ordered
    // bounds.
    const double cap = std::clamp(fit.zoomCap, m_minZoom, m_maxZoom);
    double zoom = cap;
    const double spanX = maxX - minX;
    const double spanY = maxY - minY;
    // A zero span asks for an infinite zoom: coincident points stay at the cap.
    if (spanX > 0 || spanY > 0) {
        // The tighter axis decides: a span of 64 in 512 free pixels gives scale 8, so zoom 3. An
        // axis without span gives infinity and leaves the choice to the other.
        const double scale = std::min(spanX > 0 ? freeW / spanX : INFINITY, spanY > 0 ? freeH / spanY : INFINITY);
        zoom = std::clamp(std::log2(scale), m_minZoom, cap);
    }
    // Centre of the padded box, so that unequal padding shifts the content.
    const double s = std::exp2(zoom);
    const QPointF mid((minX + maxX) / 2 * s, (minY + maxY) / 2 * s);
    // With 100 pixels of padding on the right and none on the left, the centre moves 50 east and
    // the content 50 left.
    const QPointF shift((fit.padding.right() - fit.padding.left()) / 2,
                        (fit.padding.bottom() - fit.padding.top()) / 2);
    const LatLon c = unproject(mid + shift, zoom);
    m_center = {c.lat, wrapLongitude(c.lon)};
    m_zoom = zoom;
}

QPointF MapCamera::centerWorld() const { return project(m_center, m_zoom); }

QPointF MapCamera::toPoint(const LatLon& position) const {
    const double size = worldSize(m_zoom);
    QPointF d = project(position, m_zoom) - centerWorld();
    // Takes off whole worlds to reach the nearest copy: at zoom 0, an offset of 200 rounds to one
    // world and becomes -56.
    d.setX(d.x() - size * std::round(d.x() / size));
    return d + QPointF(m_viewSize.width() / 2, m_viewSize.height() / 2);
}

LatLon MapCamera::toCoordinate(const QPointF& viewPoint) const {
    const QPointF w = centerWorld() + viewPoint - QPointF(m_viewSize.width() / 2, m_viewSize.height() / 2);
    const LatLon c = unproject(w, m_zoom);
    return {c.lat, wrapLongitude(c.lon)};
}

void MapCamera::panBy(const QPointF& delta) {
    if (!std::isfinite(delta.x()) || !std::isfinite(delta.y())) return;
    const LatLon c = unproject(centerWorld() - delta, m_zoom);
    m_center = {c.lat, wrapLongitude(c.lon)};
}

void MapCamera::zoomAround(const QPointF& viewPoint, double zoom) {
    if (!std::isfinite(zoom)) return;
    // Must be read before m_zoom changes, since toCoordinate uses the current zoom.
    const LatLon anchor = toCoordinate(viewPoint);
    m_zoom = std::clamp(zoom, m_minZoom, m_maxZoom);
    // Put the anchor back under the point.
    const QPointF now = toPoint(anchor);
    panBy(viewPoint - now);
}

int MapCamera::tileZoom(int maxNative) const {
    // The small addend lets a zoom that rounding left just below 14 count as 14.
    return std::clamp(int(std::floor(m_zoom + 1e-9)), 0, std::max(0, maxNative));
}

QList<TilePlacement> MapCamera::visibleTiles(int z) const {
    QList<TilePlacement> out;
    if (m_viewSize.isEmpty()) return out;
    const double scale = std::exp2(m_zoom - z);
    const double tile = kTileSize * scale;  // drawn size of one tile of level z
    const QPointF c = project(m_center, z) * scale;
    const double left = c.x() - m_viewSize.width() / 2;
    const double top = c.y() - m_viewSize.height() / 2;
    const int x0 = int(std::floor(left / tile));
    // The right edge is exclusive: a 512 pixel view starting at 0 over 256 pixel tiles ends in
    // column 1, not 2.
    const int x1 = int(std::floor((left + m_viewSize.width() - 1e-9) / tile));
    const int y0 = int(std::floor(top / tile));
    const int y1 = int(std::floor((top + m_viewSize.height() - 1e-9) / tile));
    const int n = 1 << std::clamp(z, 0, 30);
    // Never more columns than the view can show (a world narrower than the view repeats).
    for (int y = y0; y <= y1; ++y) {
        if (y < 0 || y >= n) continue;
        for (int x = x0; x <= x1; ++x) {
            // The remainder of a negative number is negative in C++, so n is added: with n = 4,
            // column -1 becomes 3.
            const int col = ((x % n) + n) % n;
            out.append({{z, col, y}, QPointF(x * tile - left, y * tile - top), tile});
        }
    }
    return out;
}
