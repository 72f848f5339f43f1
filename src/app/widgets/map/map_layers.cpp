#include "widgets/map/map_layers.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGOpacityNode>
#include <QSGRendererInterface>
#include <QSGSimpleTextureNode>
#include <QSGTexture>
#include <QSGTransformNode>
#include <algorithm>
#include <cmath>
#include <utility>

#include "l10n/l10n.h"
#include "utils/hosts.h"
#include "utils/time_source.h"
#include "widgets/map/tile_loader.h"

// ---------------------------------------------------------------- tiles

namespace {

// Owns the textures of the tiles drawn; lives on the render thread with the scene graph.
// A transform node that never moves: the software renderer places the nodes added to a
// plain node after its first frame at the window's corner, unclipped (Qt 6.4 looks up only
// a transform, clip, opacity or root node as the parent of new nodes).
class TileRootNode : public QSGTransformNode {
public:
    struct Tex {
        QSGTexture* texture = nullptr;
        qint64 key = 0;
    };
    QHash<TileId, Tex> textures;
    // The children as last built, in drawing order; a frame that draws the same tiles
    // in the same order moves these nodes instead of making new ones.
    struct Drawn {
        TileId tile;
        QSGSimpleTextureNode* node = nullptr;
        QSGOpacityNode* fade = nullptr;  // set while the tile fades in
    };
    QList<Drawn> drawn;
    // Software rendering: copies already scaled to the drawn size, made once the zoom
    // rests, so that a frame blits them instead of filtering every pixel again.
    struct Scaled {
        QSGTexture* texture = nullptr;
        qint64 key = 0;
        double size = 0;
    };
    QHash<TileId, Scaled> scaled;
    double lastZoom = qQNaN();
    ~TileRootNode() override {
        for (const Tex& t : std::as_const(textures)) delete t.texture;
        for (const Scaled& t : std::as_const(scaled)) delete t.texture;
    }
};

// `tile` scaled to `size` pixels, on a whole-pixel canvas whose last, partly covered row
// and column repeat the tile's edge.
QImage prescaled(const QImage& tile, double size) {
    const QImage::Format format = tile.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    const int w = tile.width(), h = tile.height();
    QImage padded(w + 1, h + 1, format);
    {
        QPainter p(&padded);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(QPoint(0, 0), tile);
        p.drawImage(QPoint(w, 0), tile, QRect(w - 1, 0, 1, h));
        p.drawImage(QPoint(0, h), padded, QRect(0, h - 1, w + 1, 1));
    }
    const int side = int(std::ceil(size - 1e-6));
    QImage out(side, side, format);
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(0, 0, side, side), padded, QRectF(0, 0, side * w / size, side * h / size));
    return out;
}

}  // namespace

TileLayer::TileLayer(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents, true); }

TileLayer::~TileLayer() {
    if (m_loader) m_loader->cancelAll(this);
}

TileLoader* TileLayer::loader() {
    if (!m_loader) follow(TileLoader::shared());
    return m_loader;
}

void TileLayer::follow(TileLoader* loader) {
    disconnect(m_recovered);
    disconnect(m_probeWanted);
    m_loader = loader;
    if (!loader) return;
    m_recovered = connect(loader, &TileLoader::recovered, this, &TileLayer::onRecovered);
    m_probeWanted = connect(loader, &TileLoader::probeWanted, this, &TileLayer::onProbeWanted);
}

void TileLayer::setLoader(TileLoader* loader) {
    if (m_loader) m_loader->cancelAll(this);
    follow(loader);
    m_wanted.clear();
    m_failed.clear();
    m_probe.reset();
    refresh();
}

void TileLayer::onRecovered() {
    m_failed.clear();
    m_probe.reset();
    refresh();
}

void TileLayer::onProbeWanted() {
    // One try at a time; the loader says when it got through.
    if (m_probe && m_wanted.contains(*m_probe)) return;
    m_probe.reset();
    if (m_failed.isEmpty()) return;
    m_probe = m_failed.begin().key();
    m_failed.erase(m_failed.begin());
    refresh();
}

void TileLayer::setColorMatrix(const QVariantList& matrix) { setMatrix(ColorMatrix::fromList(matrix)); }

void TileLayer::setMatrix(const ColorMatrix& matrix) {
    if (matrix == m_matrix) return;
    m_matrix = matrix;
    // Held tiles stay until their filtered copies arrive; the loader has the bodies.
    ++m_generation;
    if (m_loader) m_loader->cancelAll(this);
    m_wanted.clear();
    m_failed.clear();
    m_probe.reset();
    emit colorMatrixChanged();
    // A layer still being made (its theme's binding) sees the map's first camera, not where
    // the map is put as it completes: its tiles are asked for once it is there.
    if (isComponentComplete()) refresh();
    else refreshSoon(false);
}

void TileLayer::insertTile(const TileId& tile, const QImage& image) {
    m_tiles.insert(tile, {image, timeSource().nowMs() - kFadeMs, m_generation});
    update();
}

int TileLayer::readyCount(int z) const {
    return int(std::count_if(m_tiles.keyBegin(), m_tiles.keyEnd(), [z](const TileId& t) { return z < 0 || t.z == z; }));
}

bool TileLayer::coversView() const {
    if (!m_map || m_map->camera().viewSize().isEmpty()) return false;
    const MapCamera& camera = m_map->camera();
    const QList<TilePlacement> view = camera.visibleTiles(camera.tileZoom(TileLoader::kMaxNativeZoom));
    return std::all_of(view.cbegin(), view.cend(), [this](const TilePlacement& p) {
        const auto held = m_tiles.constFind(p.tile);
        return (held != m_tiles.cend() && held->generation == m_generation) || m_failed.contains(p.tile);
    });
}

bool TileLayer::fadingIn() const {
    const qint64 now = timeSource().nowMs();
    return std::any_of(m_tiles.cbegin(), m_tiles.cend(), [now](const Held& held) { return now - held.arrivedMs < kFadeMs; });
}

void TileLayer::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickItem::itemChange(change, data);
    if (change == ItemParentHasChanged) {
        m_map = qobject_cast<MapView*>(data.item);
        refreshSoon(false);
    }
}

void TileLayer::mapCameraChanged(MapView* map) {
    m_map = map;
    update();  // the tiles held move with the camera at once
    refreshSoon(true);
}

void TileLayer::refreshSoon(bool moved) {
    m_movedSinceRefresh = m_movedSinceRefresh || moved;
    if (m_refreshQueued) return;
    m_refreshQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_refreshQueued = false;
            refresh(std::exchange(m_movedSinceRefresh, false));
        },
        Qt::QueuedConnection);
}

void TileLayer::refresh(bool moved) {
    if (!m_map) return;
    const MapCamera& camera = m_map->camera();
    if (camera.viewSize().isEmpty()) return;
    const int z = camera.tileZoom(TileLoader::kMaxNativeZoom);
    QSet<TileId> visible;
    for (const TilePlacement& p : camera.visibleTiles(z)) visible.insert(p.tile);

    TileLoader* tiles = loader();
    for (auto it = m_wanted.begin(); it != m_wanted.end();) {
        if (visible.contains(*it)) {
            ++it;
            continue;
        }
        if (tiles) tiles->cancel(this, *it);
        it = m_wanted.erase(it);
    }
    // Failed tiles off the view are forgotten; in view, a camera change a while after the
    // failure asks again.
    const qint64 now = timeSource().nowMs();
    for (auto it = m_failed.begin(); it != m_failed.end();) {
        const bool again = moved && now - it.value() >= TileLoader::kRetryWaitMs;
        it = visible.contains(it.key()) && !again ? std::next(it) : m_failed.erase(it);
    }

    bool covered = true;
    for (const TileId& id : std::as_const(visible)) {
        const auto held = m_tiles.constFind(id);
        const bool current = held != m_tiles.cend() && held->generation == m_generation;
        if (!current && !m_failed.contains(id) && !m_wanted.contains(id) && tiles) {
            m_wanted.insert(id);
            const quint64 generation = m_generation;
            tiles->request(this, id, m_matrix, [this, generation](const TileId& t, const QImage& image, bool failed) {
                onLoaded(t, image, failed, generation);
            });
        }
        if (held == m_tiles.cend() && !m_failed.contains(id)) covered = false;
    }
    // Tiles off the view go; other levels stay underneath until this one covers.
    for (auto it = m_tiles.begin(); it != m_tiles.end();) {
        const bool keep = it.key().z == z ? visible.contains(it.key()) : !covered;
        it = keep ? std::next(it) : m_tiles.erase(it);
    }
    update();
}

void TileLayer::onLoaded(const TileId& tile, const QImage& image, bool failed, quint64 generation) {
    if (generation != m_generation) return;
    m_wanted.remove(tile);
    if (failed) {
        m_failed.insert(tile, timeSource().nowMs());  // shows the background until asked again
    } else {
        const bool replacing = m_tiles.contains(tile);
        const qint64 now = timeSource().nowMs();
        m_tiles.insert(tile, {image, replacing ? now - kFadeMs : now, generation});
    }
    refresh();
}

QSGNode* TileLayer::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* root = static_cast<TileRootNode*>(old);
    if (!root) root = new TileRootNode;
    auto clear = [root] {
        while (QSGNode* child = root->firstChild()) {
            root->removeChildNode(child);
            delete child;
        }
        root->drawn.clear();
    };
    if (!m_map || !window()) {
        clear();
        return root;
    }

    // Textures follow the held images; stale ones go once no node shows them.
    QList<QSGTexture*> stale;
    for (auto it = root->textures.begin(); it != root->textures.end();) {
        const auto held = m_tiles.constFind(it.key());
        if (held == m_tiles.cend() || held->image.cacheKey() != it->key) {
            stale.append(it->texture);
            it = root->textures.erase(it);
        } else {
            ++it;
        }
    }
    // Scaled copies wait for the zoom to rest: while it changes, scaling each frame anew
    // would cost more than filtering while drawing.
    const double zoom = m_map->camera().zoom();
    const bool steady = zoom == root->lastZoom && window()->effectiveDevicePixelRatio() == 1 &&
                        window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
    root->lastZoom = zoom;
    for (auto it = root->scaled.begin(); it != root->scaled.end();) {
        const auto held = m_tiles.constFind(it.key());
        if (!steady || held == m_tiles.cend() || held->image.cacheKey() != it->key) {
            stale.append(it->texture);
            it = root->scaled.erase(it);
        } else {
            ++it;
        }
    }
    // The level of this camera, not of the last refresh: a frame may come before the refresh
    // that follows a camera change. Once it covers the view it is drawn alone.
    const MapCamera& camera = m_map->camera();
    const int level = camera.tileZoom(TileLoader::kMaxNativeZoom);
    const QList<TilePlacement> current = camera.visibleTiles(level);
    const bool covered = std::all_of(current.cbegin(), current.cend(), [this](const TilePlacement& p) {
        return m_tiles.contains(p.tile) || m_failed.contains(p.tile);
    });
    QList<int> levels{level};
    if (!covered)
        for (auto it = m_tiles.keyBegin(); it != m_tiles.keyEnd(); ++it)
            if (!levels.contains(it->z)) levels.append(it->z);
    // Farthest levels first, the current one on top.
    std::sort(levels.begin(), levels.end(), [level](int a, int b) { return std::abs(a - level) > std::abs(b - level); });

    struct Draw {
        TileId tile;
        QSGTexture* texture;
        QRectF rect;
        double opacity;
        bool filtered;
        QRectF source;  // texture pixels; empty for all
    };
    QList<Draw> draws;
    const qint64 now = timeSource().nowMs();
    for (int z : std::as_const(levels)) {
        for (const TilePlacement& p : z == level ? current : camera.visibleTiles(z)) {
            const auto held = m_tiles.constFind(p.tile);
            if (held == m_tiles.cend()) continue;
            TileRootNode::Tex& tex = root->textures[p.tile];
            if (!tex.texture) {
                tex.texture = window()->createTextureFromImage(held->image);
                tex.key = held->image.cacheKey();
            }
            const double opacity = std::clamp(double(now - held->arrivedMs) / kFadeMs, 0.0, 1.0);
            if (!steady) {
                draws.append({p.tile, tex.texture, QRectF(p.topLeft, QSizeF(p.size, p.size)), opacity, true, {}});
                continue;
            }
            // Whole-pixel cells that meet their neighbours' exactly: no gap, and no overlap
            // that would cut the tile below into an uneven region the blit cannot take.
            QSGTexture* texture = tex.texture;
            if (p.size != held->image.width() || p.size != held->image.height()) {
                TileRootNode::Scaled& sc = root->scaled[p.tile];
                if (sc.size != p.size) {
                    if (sc.texture) stale.append(sc.texture);
                    sc.texture = window()->createTextureFromImage(prescaled(held->image, p.size));
                    sc.key = held->image.cacheKey();
                    sc.size = p.size;
                }
                texture = sc.texture;
            }
            const QPointF at(std::round(p.topLeft.x()), std::round(p.topLeft.y()));
            const QPointF end(std::round(p.topLeft.x() + p.size), std::round(p.topLeft.y() + p.size));
            const QSizeF cell = (QRectF(QPointF(), end - at) & QRectF(QPointF(), texture->textureSize())).size();
            draws.append({p.tile, texture, QRectF(at, cell), opacity, false, QRectF(QPointF(), cell)});
        }
    }

    bool fading = false;
    const bool same = std::equal(draws.cbegin(), draws.cend(), root->drawn.cbegin(), root->drawn.cend(),
                                 [](const Draw& d, const TileRootNode::Drawn& n) {
                                     return d.tile == n.tile && d.texture == n.node->texture() && (d.opacity < 1) == bool(n.fade) &&
                                            (n.node->filtering() == QSGTexture::Linear) == d.filtered;
                                 });
    if (same) {
        for (qsizetype i = 0; i < draws.size(); ++i) {
            const Draw& d = draws[i];
            TileRootNode::Drawn& n = root->drawn[i];
            n.node->setRect(d.rect);
            n.node->setSourceRect(d.source);
            // A blitted tile is repainted whole even when it stays in place: the software
            // renderer would otherwise redraw it only around what moved above it, a region
            // of many pieces that the raster engine blits far more slowly than the rectangle.
            if (!d.filtered) n.node->markDirty(QSGNode::DirtyMaterial);
            if (n.fade) {
                fading = true;
                n.fade->setOpacity(d.opacity);
            }
        }
    } else {
        clear();
        for (const Draw& d : std::as_const(draws)) {
            auto* node = new QSGSimpleTextureNode;
            node->setTexture(d.texture);
            node->setFiltering(d.filtered ? QSGTexture::Linear : QSGTexture::Nearest);
            node->setRect(d.rect);
            if (!d.source.isEmpty()) node->setSourceRect(d.source);
            QSGOpacityNode* fade = nullptr;
            if (d.opacity < 1) {
                fading = true;
                fade = new QSGOpacityNode;
                fade->setOpacity(d.opacity);
                fade->appendChildNode(node);
                root->appendChildNode(fade);
            } else {
                root->appendChildNode(node);
            }
            root->drawn.append({d.tile, node, fade});
        }
    }
    qDeleteAll(stale);
    if (fading) update();
    return root;
}

// ---------------------------------------------------------------- polylines

PolylineLayer::PolylineLayer(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void PolylineLayer::setLines(const QVariantList& lines) {
    m_lines = lines;
    m_parsed.clear();
    for (const QVariant& v : lines) {
        const QVariantMap map = v.toMap();
        Line line;
        for (const QVariant& p : map.value(QStringLiteral("points")).toList()) {
            LatLon position;
            if (p.metaType() == QMetaType::fromType<LatLon>()) {
                position = p.value<LatLon>();
            } else {
                const QVariantMap m = p.toMap();
                position = {m.value(QStringLiteral("lat"), qQNaN()).toDouble(), m.value(QStringLiteral("lon"), qQNaN()).toDouble()};
            }
            if (std::isfinite(position.lat) && std::isfinite(position.lon)) line.points.append(position);
        }
        line.color = map.value(QStringLiteral("color"), QColor(Qt::black)).value<QColor>();
        line.width = std::max(0.0, map.value(QStringLiteral("width"), 4.0).toDouble());
        line.border = map.value(QStringLiteral("borderColor"), QColor(Qt::transparent)).value<QColor>();
        line.borderWidth = std::max(0.0, map.value(QStringLiteral("borderWidth"), 0.0).toDouble());
        line.opacity = std::clamp(map.value(QStringLiteral("opacity"), 1.0).toDouble(), 0.0, 1.0);
        line.dotted = map.value(QStringLiteral("dotted"), false).toBool();
        line.dotGap = map.value(QStringLiteral("dotGap"), 1.0).toDouble();
        if (!std::isfinite(line.dotGap) || line.dotGap < 0) line.dotGap = 1;
        if (line.points.size() >= 2) m_parsed.append(line);
    }
    m_cache = QImage();
    emit linesChanged();
    update();
}

void PolylineLayer::mapCameraChanged(MapView* map) {
    m_map = map;
    update();
}

void PolylineLayer::draw(QPainter* painter, const QPointF& shift) const {
    painter->setRenderHint(QPainter::Antialiasing);
    const MapCamera& camera = m_map->camera();
    for (const Line& line : std::as_const(m_parsed)) {
        QPolygonF polygon;
        polygon.reserve(line.points.size());
        for (const LatLon& p : line.points) polygon.append(camera.toPoint(p) + shift);
        painter->setOpacity(line.opacity);
        auto stroke = [&](const QColor& color, double width) {
            QPen pen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            // Dots: zero-length dashes with round caps (a width across), `dotGap` widths between.
            if (line.dotted) pen.setDashPattern({0.01, line.dotGap + 1});
            painter->setPen(pen);
            painter->drawPolyline(polygon);
        };
        if (line.borderWidth > 0 && line.border.alpha() > 0) stroke(line.border, line.width + 2 * line.borderWidth);
        if (line.width > 0) stroke(line.color, line.width);
    }
    painter->setOpacity(1);
}

void PolylineLayer::paint(QPainter* painter) {
    if (!m_map || m_parsed.isEmpty()) return;
    const MapCamera& camera = m_map->camera();
    const double zoom = camera.zoom();
    const bool resting = zoom == m_lastZoom;
    m_lastZoom = zoom;
    // While the zoom changes every frame a picture would be drawn for one frame only.
    if (!resting) {
        m_cache = QImage();
        draw(painter, {});
        return;
    }
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSizeF view = size();
    constexpr double margin = 96;
    // Where the first point now is against where the picture has it.
    const QPointF anchor = camera.toPoint(m_parsed.constFirst().points.constFirst());
    // Whole device pixels, so the blit stays a plain copy.
    QPointF offset = (anchor - m_cacheAnchor) * dpr;
    offset = QPointF(std::round(offset.x()), std::round(offset.y())) / dpr;
    const QSize pixels = (QSizeF(view.width() + 2 * margin, view.height() + 2 * margin) * dpr).toSize();
    const bool fits = !m_cache.isNull() && m_cacheZoom == zoom && m_cache.size() == pixels &&
                      m_cache.devicePixelRatio() == dpr && std::abs(offset.x()) <= margin &&
                      std::abs(offset.y()) <= margin;
    if (!fits) {
        m_cache = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_cache.setDevicePixelRatio(dpr);
        m_cache.fill(Qt::transparent);
        QPainter cachePainter(&m_cache);
        draw(&cachePainter, QPointF(margin, margin));
        m_cacheAnchor = anchor;
        m_cacheZoom = zoom;
        offset = {};
    }
    painter->drawImage(offset - QPointF(margin, margin), m_cache);
}

// ---------------------------------------------------------------- markers

void MapMarkerAttached::setLat(double lat) {
    if (lat == m_lat) return;
    m_lat = lat;
    emit positionChanged();
}

void MapMarkerAttached::setLon(double lon) {
    if (lon == m_lon) return;
    m_lon = lon;
    emit positionChanged();
}

MapMarkerAttached* MapMarker::of(QObject* item, bool create) {
    if (!item) return nullptr;
    if (auto* found = item->findChild<MapMarkerAttached*>(QString(), Qt::FindDirectChildrenOnly)) return found;
    return create ? new MapMarkerAttached(item) : nullptr;
}

MarkerLayer::MarkerLayer(QQuickItem* parent) : QQuickItem(parent) {}

void MarkerLayer::mapCameraChanged(MapView* map) {
    m_map = map;
    place();
}

void MarkerLayer::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickItem::itemChange(change, data);
    if (change == ItemParentHasChanged) {
        m_map = qobject_cast<MapView*>(data.item);
    } else if (change == ItemChildAddedChange && data.item) {
        auto* attached = MapMarker::of(data.item, true);
        connect(attached, &MapMarkerAttached::positionChanged, this, &MarkerLayer::placeSender, Qt::UniqueConnection);
        connect(data.item, &QQuickItem::widthChanged, this, &MarkerLayer::placeSender, Qt::UniqueConnection);
        connect(data.item, &QQuickItem::heightChanged, this, &MarkerLayer::placeSender, Qt::UniqueConnection);
        if (m_map) placeItem(data.item, QRectF(QPointF(0, 0), size()));
    } else if (change == ItemChildRemovedChange && data.item) {
        if (auto* attached = MapMarker::of(data.item, false)) attached->disconnect(this);
        data.item->disconnect(this);
    }
}

void MarkerLayer::placeSender() {
    QObject* from = sender();
    auto* item = qobject_cast<QQuickItem*>(from);
    if (!item && from) item = qobject_cast<QQuickItem*>(from->parent());
    if (m_map && item && item->parentItem() == this) placeItem(item, QRectF(QPointF(0, 0), size()));
}

void MarkerLayer::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    place();
}

void MarkerLayer::place() {
    if (!m_map) return;
    const QRectF view(QPointF(0, 0), size());
    for (QQuickItem* item : childItems()) placeItem(item, view);
}

void MarkerLayer::placeItem(QQuickItem* item, const QRectF& view) {
    auto* attached = MapMarker::of(item, false);
    if (!attached || !std::isfinite(attached->lat()) || !std::isfinite(attached->lon())) return;
    const QPointF p = m_map->camera().toPoint({attached->lat(), attached->lon()});
    // On whole pixels: crisp, and a sub-pixel camera move leaves the markers alone.
    const QRectF box(std::round(p.x() - item->width() / 2), std::round(p.y() - item->height() / 2), item->width(),
                     item->height());
    const bool shown = box.intersects(view);
    if (shown) item->setPosition(box.topLeft());
    item->setVisible(shown);
}

int MarkerLayer::shownCount() const {
    const auto items = childItems();
    return int(std::count_if(items.begin(), items.end(), [](QQuickItem* i) { return i->isVisible(); }));
}

// ---------------------------------------------------------------- texts

MapTexts::MapTexts(QObject* parent) : QObject(parent) {
    connect(Language::instance(), &Language::changed, this, &MapTexts::languageChanged);
}

MapTexts* MapTexts::create(QQmlEngine*, QJSEngine*) {
    static MapTexts* texts = new MapTexts(QCoreApplication::instance());
    QJSEngine::setObjectOwnership(texts, QJSEngine::CppOwnership);
    return texts;
}

QString MapTexts::attribution() {
    return pick(QStringLiteral("Base map: "), QStringLiteral("Grundkarte: ")) + QLatin1String(Hosts::kTileServiceName) +
           QStringLiteral(" (CC BY 4.0)");
}

QString MapTexts::attributionLabel() { return pick(QStringLiteral("Map credits"), QStringLiteral("Kartenquellen")); }
