/*
 * Keeps the stations around one load centre and turns them into marker rows and sheet contents,
 * while steering the map's camera. Property writes before completion are only stored;
 * componentComplete() does the first load and places the camera. After that a new fix, or a camera
 * that comes to rest too far from m_center, loads again. m_center is set before each load, and
 * m_userMoved, once true, stops a fix from moving the view.
 */
#include "screens/nearby/nearby_map.h"

#include <QTimer>
#include <algorithm>
#include <cmath>

#include "app_scope.h"
#include "data/station_repository.h"
#include "l10n/l10n.h"
#include "widgets/map/map_view.h"
#include "widgets/navigator.h"

QList<NearbyStation> NearbyMap::loadAround(const StationRepository& repository, const LatLon& centre) {
    return repository.nearby(kLimit, centre.lat, centre.lon, kMaxDistance);
}

int NearbyMap::metresBetween(const LatLon& a, const LatLon& b) {
    const double d = vincenty(a, b);
    // The distance formula can fail to give a finite number, which can't be rounded. The largest
    // int stands in for it, so needsReload() answers yes. 400.4 m rounds to 400 and keeps the
    // stations, 400.6 m rounds to 401 and reloads.
    return std::isfinite(d) ? int(std::lround(d)) : std::numeric_limits<int>::max();
}

NearbyMap::Marker NearbyMap::marker(const QStringList& lines) {
    // The first line in line order decides the marker, whatever order the station lists them in.
    // An empty list yields end(), which must not be dereferenced, hence the fallback style.
    const auto first = std::min_element(lines.begin(), lines.end(), Lines::lessThan);
    const LineStyle style = first != lines.end() ? Lines::style(*first) : Lines::style(QString(), LineKind::other);
    Marker m;
    m.kind = first != lines.end() ? style.kind() : LineKind::other;
    m.filled = m.kind == LineKind::metro;
    m.fill = m.filled ? style.backgroundColor() : QColor(Qt::white);
    m.border = m.filled ? QColor(Qt::white) : style.backgroundColor();
    m.icon = m.filled ? QColor(Qt::white) : style.backgroundColor();
    return m;
}

// mid() copes with fewer groups than the limit and returns what there is.
QList<LineDeparturesPtr> NearbyMap::sheetGroups(const StationMonitor* board) {
    if (!board) return {};
    return board->sortedByTime().mid(0, kSheetGroups);
}

// ---- NearbyMapModel

NearbyMapModel::NearbyMapModel(QObject* parent) : QObject(parent) {
    connect(Language::instance(), &Language::changed, this, &NearbyMapModel::languageChanged);
}

NearbyMapModel::~NearbyMapModel() = default;

void NearbyMapModel::setRepository(std::shared_ptr<const StationRepository> repository) {
    m_repository = std::move(repository);
}

void NearbyMapModel::componentComplete() {
    if (m_complete) return;
    m_complete = true;
    // A repository handed in earlier is kept. If there is no application scope either, the load
    // just yields no stations.
    if (!m_repository)
        if (AppScope* scope = AppScope::current()) m_repository = scope->repository();
    m_center = {m_lat, m_lon};
    loadAround(m_center);
    // The map has to be set by now to get its zoom limits and starting position, as setMap() only
    // connects signals.
    if (m_map) {
        m_map->setMinZoom(NearbyMap::kMinZoom);
        m_map->setMaxZoom(NearbyMap::kMaxZoom);
        m_map->moveTo(m_center.lat, m_center.lon, NearbyMap::kInitialZoom);
    }
}

void NearbyMapModel::setLat(double lat) {
    // NaN and infinite values are dropped and the last good coordinate stays.
    if (!std::isfinite(lat) || lat == m_lat) return;
    m_lat = lat;
    // The first fix may arrive as several property writes; the load follows the last.
    if (m_recentrePending) {
        m_center = {m_lat, m_lon};
        loadAround(m_center);
    }
    emit inputChanged();
}

void NearbyMapModel::setLon(double lon) {
    if (!std::isfinite(lon) || lon == m_lon) return;
    m_lon = lon;
    // If located, lat and lon are written in one pass, each write loads again and the last load
    // has both new coordinates. The camera still moves once, from the queued recentre().
    if (m_recentrePending) {
        m_center = {m_lat, m_lon};
        loadAround(m_center);
    }
    emit inputChanged();
}

void NearbyMapModel::setLocated(bool located) {
    if (located == m_located) return;
    // Every change from false to true counts, so a fix that is lost and regained recentres again
    // unless the user has moved the map.
    const bool firstFix = located && !m_located;
    m_located = located;
    emit inputChanged();
    if (!firstFix || !m_complete || m_userMoved) return;
    m_center = {m_lat, m_lon};
    loadAround(m_center);
    // The queued call reads m_center when it runs, so it already covers this newer position.
    if (m_recentrePending) return;
    m_recentrePending = true;
    // After this round of property writes; not at all once the model is gone.
    QTimer::singleShot(0, this, &NearbyMapModel::recentre);
}

void NearbyMapModel::recentre() {
    // Cleared before the early return, so that later position updates don't reload the stations.
    // The user may have panned since the call was queued, so that is checked again.
    m_recentrePending = false;
    if (m_userMoved || !m_map) return;
    m_map->moveTo(m_center.lat, m_center.lon);
}

void NearbyMapModel::setMonitors(const QVariantMap& monitors) {
    m_monitorValues = monitors;
    m_monitors.clear();
    for (auto it = monitors.begin(); it != monitors.end(); ++it) {
        bool ok = false;
        const int diva = it.key().toInt(&ok);
        // The exact type is compared because value() would turn a foreign type into an empty view.
        // Keys that aren't whole numbers are skipped as well.
        if (!ok || it.value().metaType() != QMetaType::fromType<StationMonitorView>()) continue;
        // Null boards are left out, so sheet() reports them as having no board.
        if (StationMonitorPtr board = it.value().value<StationMonitorView>().data()) m_monitors.insert(diva, board);
    }
    emit inputChanged();
}

void NearbyMapModel::setMap(MapView* map) {
    if (m_map == map) return;
    // Without this a replaced map would still steer the model. On the first call the handles are
    // empty and disconnecting them does nothing.
    disconnect(m_moved);
    disconnect(m_ended);
    m_map = map;
    if (map) {
        m_moved = connect(map, &MapView::cameraMoved, this, &NearbyMapModel::onCameraMoved);
        // A fling ends as a move too.
        m_ended = connect(map, &MapView::moveEnded, this, &NearbyMapModel::onMoveEnded);
    }
    emit inputChanged();
}

LatLon NearbyMapModel::cameraCentre() const { return m_map ? m_map->camera().center() : m_center; }

void NearbyMapModel::onCameraMoved(int source) {
    // Camera moves made by the program don't count. The flag is never reset, so its signal is sent
    // at most once.
    if (m_userMoved || !MapView::isUserSource(source)) return;
    m_userMoved = true;
    emit userMovedChanged();
}

void NearbyMapModel::onMoveEnded(int) {
    // Every move counts, the program's too: locate after a far pan brings the stations home.
    if (!m_complete || !m_map) return;
    const LatLon camera = cameraCentre();
    // The distance is taken from the last load centre, not the last camera position, so several
    // short pans add up until they pass the limit.
    if (!NearbyMap::needsReload(camera, m_center)) return;
    m_center = camera;
    loadAround(m_center);
}

void NearbyMapModel::loadAround(const LatLon& centre) {
    m_stations = m_repository ? NearbyMap::loadAround(*m_repository, centre) : QList<NearbyStation>();
    // Sent even if the list is unchanged, because centerLat and centerLon are announced by it too.
    emit stationsChanged();
}

QVariantList NearbyMapModel::stationRows() const {
    QVariantList rows;
    rows.reserve(m_stations.size());
    for (const NearbyStation& n : m_stations) {
        const NearbyMap::Marker m = NearbyMap::marker(n.station.lines);
        rows.append(QVariantMap{{QStringLiteral("station"), QVariant::fromValue(n.station)},
                                {QStringLiteral("diva"), n.station.diva},
                                {QStringLiteral("lat"), n.station.lat},
                                {QStringLiteral("lon"), n.station.lon},
                                {QStringLiteral("filled"), m.filled},
                                {QStringLiteral("fill"), m.fill},
                                {QStringLiteral("border"), m.border},
                                {QStringLiteral("icon"), m.icon},
                                {QStringLiteral("kind"), int(m.kind)}});
    }
    return rows;
}

QString NearbyMapModel::allDeparturesText() {
    return pick(QStringLiteral("All departures"), QStringLiteral("Alle Abfahrten"));
}

QString NearbyMapModel::locateText() {
    return pick(QStringLiteral("My location"), QStringLiteral("Mein Standort"));
}

void NearbyMapModel::locate() {
    // Goes to the latest position, not the load centre. The stations follow through onMoveEnded()
    // if that is far enough away.
    if (m_map) m_map->moveTo(m_lat, m_lon, NearbyMap::kLocateZoom);
}

QVariantMap NearbyMapModel::sheet(const Station& station) const {
    // An unknown station gives a null board, which leads to no groups and hasBoard false.
    const StationMonitorPtr board = m_monitors.value(station.diva);
    // Sorting works in place, so it needs a copy of the const station's list.
    QStringList lines = station.lines;
    Lines::sort(lines);
    QVariantList groups;
    for (const LineDeparturesPtr& g : NearbyMap::sheetGroups(board.get()))
        groups.append(QVariantMap{{QStringLiteral("group"), QVariant::fromValue(LineDeparturesView(g))},
                                  {QStringLiteral("key"), g->line + QLatin1Char('\n') + g->towards}});
    return {{QStringLiteral("station"), QVariant::fromValue(station)},
            {QStringLiteral("diva"), station.diva},
            {QStringLiteral("name"), station.name},
            {QStringLiteral("lines"), lines},
            {QStringLiteral("groups"), groups},
            {QStringLiteral("hasBoard"), bool(board)}};
}

void NearbyMapModel::openStation(const Station& station) const { Navigator::instance()->openStation(station); }
