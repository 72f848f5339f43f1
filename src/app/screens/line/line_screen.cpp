/*
 * Turns a line's route, the departure boards of its stops and its disruptions into the stop rows,
 * vehicle dots, map markers and texts of one page, for one direction at a time. The LineScreen
 * functions hold the rules, and the model keeps the state and applies them. start() copies the
 * route, rebuildDirection() fills the tables that stay fixed until a swap, and recompute() lays
 * the live data over them. Clock ticks, feed, store and language changes and the toggles end in
 * recompute(), which updates the keyed row models and emits changed() last. It indexes the tables
 * by stop, so a change of direction goes through rebuildDirection() first.
 */
#include "screens/line/line_screen.h"

#include <QSet>
#include <algorithm>

#include "app_scope.h"
#include "data/station_repository.h"
#include "l10n/l10n.h"
#include "models/line.h"
#include "services/clock.h"
#include "services/disruption_store.h"
#include "services/favorites_store.h"
#include "services/monitor_feed.h"
#include "utils/format.h"
#include "utils/time_source.h"
#include "widgets/line_badges.h"
#include "widgets/line_countdown.h"
#include "widgets/navigator.h"
#include "widgets/pin_toggle.h"

namespace {

QString tr2(const char* en, const char* de) { return pick(QString::fromUtf8(en), QString::fromUtf8(de)); }

// English and German both have one singular form; the zero form, where there is one,
// comes first.
QString plural(int n, const QString& zero, const QString& one, const QString& other) {
    // A null zero form, as `{}` gives, falls through to the plural: noticesLabel(0) reads "0
    // notices", while liveText passes a full sentence for no vehicles. `other` has to bring its
    // own leading space.
    if (n == 0 && !zero.isNull()) return zero;
    if (n == 1) return one;
    return QString::number(n) + other;
}

// The line itself is left out, or each stop of a metro line would count as a metro interchange. An
// unknown station serves nothing.
bool servesOther(const Station* station, const QString& line, std::initializer_list<LineKind> kinds) {
    if (!station) return false;
    for (const QString& l : station->lines) {
        if (l == line) continue;
        const LineKind k = Lines::guessKind(l);
        if (std::find(kinds.begin(), kinds.end(), k) != kinds.end()) return true;
    }
    return false;
}

}  // namespace

// ---- rules

int LineScreen::openDirection(const LineRoute* route, const QString& towards) {
    // -1 means there is nothing to open. What directionFor gives is clamped, so a caller can use
    // any other result directly as an index into the directions.
    if (!route || route->directions.isEmpty()) return -1;
    return towards.isEmpty() ? 0 : std::clamp(route->directionFor(towards), 0, int(route->directions.size()) - 1);
}

int LineScreen::clampDirection(const LineRoute& route, int direction) {
    if (route.directions.isEmpty()) return 0;
    return std::clamp(direction, 0, int(route.directions.size()) - 1);
}

// Goes through the directions in order and keeps a stop's first appearance, so stops shared by
// both ways are asked for once: [1, 2, 3] and [3, 2, 4] give [1, 2, 3, 4].
QList<int> LineScreen::feedStations(const LineRoute& route) {
    QList<int> out;
    QSet<int> seen;
    for (const LineDirection& d : route.directions)
        for (int id : d.stops)
            if (!seen.contains(id)) {
                seen.insert(id);
                out.append(id);
            }
    return out;
}

bool LineScreen::isRail(const QString& line) {
    const LineKind k = Lines::guessKind(line);
    return k == LineKind::sbahn || k == LineKind::train;
}

LineScreen::Status LineScreen::status(int majors, bool rail) {
    if (majors > 0)
        return {QColor::fromRgba(0xFFC62828),
                isEnglish() ? plural(majors, {}, QStringLiteral("Disruption"), QStringLiteral(" disruptions"))
                            : plural(majors, {}, QStringLiteral("Störung"), QStringLiteral(" Störungen")),
                true};
    if (rail)
        return {QColor::fromRgba(0xFF0B8576), tr2("ÖBB timetable · no real-time data", "ÖBB-Fahrplan · keine Echtzeit"),
                false};
    return {QColor::fromRgba(0xFF0B7F52), tr2("Normal service", "Normalbetrieb"), false};
}

QString LineScreen::noticesLabel(int count) {
    return isEnglish() ? plural(count, {}, QStringLiteral("1 notice"), QStringLiteral(" notices"))
                       : plural(count, {}, QStringLiteral("1 Hinweis"), QStringLiteral(" Hinweise"));
}

QString LineScreen::liveText(const QDateTime& updatedAt, bool rail, int vehicles) {
    // Comes first so that zero vehicles before the first load do not read as "No vehicles
    // running". Rail counts later end in the timetable note where other lines show the update
    // time.
    if (!updatedAt.isValid()) return tr2("Loading live positions …", "Lade Live-Positionen …");
    const QString dot = QStringLiteral(" · ");
    if (rail) {
        const QString count = isEnglish()
            ? plural(vehicles, QStringLiteral("No trains running per timetable"), QStringLiteral("1 train running per timetable"),
                     QStringLiteral(" trains running per timetable"))
            : plural(vehicles, QStringLiteral("Kein Zug unterwegs laut Fahrplan"), QStringLiteral("1 Zug unterwegs laut Fahrplan"),
                     QStringLiteral(" Züge unterwegs laut Fahrplan"));
        return count + dot + tr2("no real-time data", "keine Echtzeit");
    }
    const QString count = isEnglish()
        ? plural(vehicles, QStringLiteral("No vehicles running"), QStringLiteral("1 vehicle running"),
                 QStringLiteral(" vehicles running"))
        : plural(vehicles, QStringLiteral("Kein Fahrzeug unterwegs"), QStringLiteral("1 Fahrzeug unterwegs"),
                 QStringLiteral(" Fahrzeuge unterwegs"));
    return count + dot + hm(updatedAt);
}

QString LineScreen::fromName(const LineRoute& route, int direction, const StationRepository* repo) {
    if (direction < 0 || direction >= route.directions.size()) return {};
    const LineDirection& d = route.directions.at(direction);
    if (!d.stops.isEmpty() && repo)
        if (const Station* s = repo->byDiva(d.stops.first())) return s->name;
    // Without a known first stop the next direction's name stands in, since the end of the
    // opposite way is where this one begins: with two directions, 0 takes the name of 1 and 1 that
    // of 0. A lone direction has no such name and gives an empty text.
    if (route.directions.size() >= 2) return route.directions.at((direction + 1) % route.directions.size()).name;
    return {};
}

bool LineScreen::elevatorOut(const StationRepository* repo, const QString& line, int stopId,
                             const QList<Disruption>& elevators) {
    const Station* station = repo ? repo->byDiva(stopId) : nullptr;
    if (!station) return false;
    for (const Disruption& d : elevators) {
        if (!d.lines.contains(line) || !d.station) continue;
        const QString text = d.station->trimmed();
        // The text is matched as a prefix, so "Karlsplatz" also finds a station named "Karlsplatz
        // U". An empty prefix would match every station and mark all stops of the line.
        if (text.isEmpty()) continue;
        if (station->name.startsWith(text)) return true;
    }
    return false;
}

QStringList LineScreen::otherLines(const Station* station, const QString& line) {
    QStringList out;
    if (!station) return out;
    for (const QString& l : station->lines)
        if (l != line) out.append(l);
    return out;
}

// Both ends are major whatever they serve, so indexes 0 and 9 of 10 stops qualify even without a
// station record; between them it takes another metro line. An S-Bahn interchange counts in hub()
// but not here.
bool LineScreen::majorNode(const Station* station, const QString& line, int index, int count) {
    return index == 0 || index == count - 1 || servesOther(station, line, {LineKind::metro});
}

bool LineScreen::hub(const Station* station, const QString& line) {
    return servesOther(station, line, {LineKind::metro, LineKind::sbahn});
}

// Gives 1 for a belowBar of 0 or less, 0.5 at half of kCompactFade and 0 from kCompactFade on; the
// clamp keeps scrolling past either end within that range.
double LineScreen::compactVisibility(double belowBar) { return std::clamp(1.0 - belowBar / kCompactFade, 0.0, 1.0); }

// Top edge of a dot, measured from the top of the row it is heading for. With rows of 60 and a dot
// of 20, fraction 1 gives 20, which centres it in the row; 0.5 gives -10, which centres it on the
// border with the row before; 0 gives -40, the previous row's centre.
double LineScreen::vehicleTop(double fraction, double size, double rowHeight) {
    return rowHeight / 2 - (1 - fraction) * rowHeight - size / 2;
}

QString LineScreen::emojiOf(const VehiclePosition& vehicle) {
    return vehicle.tripId ? VehicleMarker::emojiFor(vehicle.tripId->alignedStart) : QString();
}

// Straight-line point between the stop before v.index and v.index itself: latitudes 48.20 and
// 48.24 at fraction 0.25 give 48.21. Without a start, as at index 0 or when the stop before has no
// position, the dot sits on the target stop; without a target there is no point.
std::optional<LatLon> LineScreen::mapPoint(const QList<std::optional<LatLon>>& stops, const VehiclePosition& v) {
    auto at = [&](int k) -> std::optional<LatLon> { return k >= 0 && k < stops.size() ? stops.at(k) : std::nullopt; };
    const std::optional<LatLon> end = at(v.index);
    if (!end) return std::nullopt;
    const LatLon start = at(v.index - 1).value_or(*end);
    return LatLon{start.lat + (end->lat - start.lat) * v.fraction, start.lon + (end->lon - start.lon) * v.fraction};
}

std::optional<QDateTime> LineScreen::nextArrival(const LineLiveState& live, const QDateTime& now) {
    std::optional<QDateTime> best;
    for (const StopLive& s : live.stops) {
        if (!s.departure) continue;
        const QDateTime t = s.departure->hereFrom(now);
        if (t.isValid() && (!best || t < *best)) best = t;
    }
    return best;
}

// ---- keyed rows

QVariant LineKeyedList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size()) return {};
    const Row& r = m_rows.at(index.row());
    if (role == KeyRole) return r.key;
    if (role == ValueRole) return r.value;
    if (role == LiveRole) return r.live;
    return {};
}

QHash<int, QByteArray> LineKeyedList::roleNames() const {
    return {{KeyRole, "key"}, {ValueRole, "value"}, {LiveRole, "live"}};
}

void LineKeyedList::update(const QList<Row>& rows) {
    const bool counted = reconcile(m_rows, rows, [](const Row& r) { return r.key; }, [this](int i, const Row& row) { changeRow(i, row); });
    if (counted) emit countChanged();
}

// Names just the roles that differ, so a tick that moves a countdown refreshes the live bindings
// and leaves the fixed value map alone. The row is stored before the signal because views read it
// back through data() while handling it.
void LineKeyedList::changeRow(int i, const Row& row) {
    const bool value = m_rows.at(i).value != row.value;
    const bool live = m_rows.at(i).live != row.live;
    if (!value && !live) return;
    m_rows[i] = row;
    if (value && live)
        emit dataChanged(index(i), index(i), {ValueRole, LiveRole});
    else
        emit dataChanged(index(i), index(i), {value ? ValueRole : LiveRole});
}

// ---- model

LineScreenModel::LineScreenModel(QObject* parent)
    : QObject(parent),
      m_stops(new LineKeyedList(this)),
      m_vehicles(new LineKeyedList(this)),
      m_mapVehicles(new KeyedRows(this)),
      m_majorRows(new KeyedRows(this)),
      m_noticeRows(new KeyedRows(this)),
      m_statRows(new KeyedRows(this)) {
    // Status, counts and stat labels are stored as finished text, so a new language has to rebuild
    // them and not just re-read them.
    connect(Language::instance(), &Language::changed, this, [this] {
        if (m_started) recompute();
    });
}

LineScreenModel::~LineScreenModel() {
    // Cut here because QObject drops connections in its own destructor, which runs after this
    // class's members are gone; a signal in between would reach a half-destroyed model.
    for (const auto& c : std::as_const(m_connections)) disconnect(c);
    // A load still running ends without reaching this object.
    if (m_feed) m_feed->dispose();
}

bool LineScreenModel::start(const QString& line, int direction, std::optional<int> highlightDiva,
                            const Services& services) {
    // A refused start leaves the object untouched, so it can be tried again; after a successful
    // one the line and the services stay fixed for the object's life.
    if (m_started) return false;
    const LineRoute* route = services.repository ? services.repository->route(line) : nullptr;
    if (!route || route->directions.isEmpty()) return false;
    m_started = true;
    m_line = line;
    m_services = services;
    // A copy, so later work does not depend on the repository's pointer. The empty check above and
    // the clamp of m_dir below are what make `directions.at(m_dir)` valid in the other methods.
    m_route = *route;
    m_highlight = highlightDiva;
    m_initialDirection = direction;
    m_dir = LineScreen::clampDirection(m_route, direction);
    const LineStyle style = Lines::style(line);
    m_kind = style.kind();
    m_color = style.backgroundColor();
    m_textColor = style.foregroundColor();
    m_rail = LineScreen::isRail(line);

    if (services.favorites) m_connections << connect(services.favorites, &FavoritesStore::changed, this, &LineScreenModel::recompute);
    if (services.disruptions)
        m_connections << connect(services.disruptions, &DisruptionStore::changed, this, &LineScreenModel::recompute);
    if (services.clock) m_connections << connect(services.clock, &Clock::ticked, this, &LineScreenModel::recompute);
    if (services.departures) {
        m_feed = new MonitorFeed(services.departures, std::chrono::milliseconds(LineScreen::kInterval), this);
        m_feed->setVisible(m_shown);
        connect(m_feed, &MonitorFeed::changed, this, &LineScreenModel::recompute);
    }
    // The tables come before recompute(), which indexes them by stop, and the feed gets its
    // stations last, when the first rows already stand.
    rebuildDirection();
    emit startedChanged();
    recompute();
    // Set once: a swap keeps the same stations.
    if (m_feed) m_feed->setStations(LineScreen::feedStations(m_route));
    return true;
}

// A line that arrives after componentComplete() starts the page at once with the direction and
// highlight held by then, since both of their setters are ignored after a start. Setting the same
// line again returns early and does not retry.
void LineScreenModel::setLine(const QString& line) {
    if (m_started || m_line == line) return;
    m_line = line;
    if (m_complete) componentComplete();
}

void LineScreenModel::setDirection(int direction) {
    if (m_started) return;
    m_initialDirection = direction;
}

void LineScreenModel::setHighlightDiva(int diva) {
    if (m_started) return;
    m_highlight = diva > 0 ? std::optional<int>(diva) : std::nullopt;
}

// QML calls this once the initial properties are set, so start() sees line, direction and
// highlight together, whatever order they were assigned in. With no line or no scope yet it just
// leaves the flag set, and a later setLine() tries again.
void LineScreenModel::componentComplete() {
    m_complete = true;
    if (m_started || m_line.isEmpty()) return;
    AppScope* scope = AppScope::current();
    if (!scope) return;
    start(m_line, m_initialDirection, m_highlight,
          {scope->departures(), scope->favorites(), scope->disruptions(), scope->clock(), scope->repository()});
}

// From here on recompute() takes these boards instead of the feed's, even when the set is empty;
// the update time still comes from the feed.
void LineScreenModel::setBoards(const StationBoards& boards) {
    m_boards = boards;
    recompute();
}

void LineScreenModel::setShown(bool shown) {
    if (m_shown == shown) return;
    m_shown = shown;
    if (m_feed) m_feed->setVisible(shown);
    emit shownChanged();
    // A load the feed starts silently on resume still shows its spinner.
    if (m_started) recompute();
}

bool LineScreenModel::pinned() const { return m_services.favorites && m_services.favorites->isLinePinned(m_line); }

const Station* LineScreenModel::stationAt(int index) const {
    return index >= 0 && index < m_stations.size() ? m_stations.at(index) : nullptr;
}

void LineScreenModel::rebuildDirection() {
    const StationRepository* repo = m_services.repository.get();
    // The kept keys belong to places along the old direction, where a position such as 3.5 meant a
    // different stretch.
    m_runless.clear();
    const LineDirection& d = m_route.directions.at(m_dir);
    m_stations.clear();
    m_positions.clear();
    m_mapStops.clear();
    m_mapPoints.clear();
    QVariantList points;
    for (int i = 0; i < d.stops.size(); ++i) {
        const Station* s = repo ? repo->byDiva(d.stops.at(i)) : nullptr;
        // m_stations and m_positions keep an empty entry for an unknown stop so that their indexes
        // match the direction's stops. m_mapStops and `points` skip it, so each map stop carries
        // its own index.
        m_stations.append(s);
        if (!s) {
            m_positions.append(std::nullopt);
            continue;
        }
        m_positions.append(LatLon{s->lat, s->lon});
        const QVariantMap point{{QStringLiteral("lat"), s->lat}, {QStringLiteral("lon"), s->lon}};
        points.append(point);
        m_mapStops.append(QVariantMap{{QStringLiteral("index"), i},
                                      {QStringLiteral("diva"), s->diva},
                                      {QStringLiteral("name"), s->name},
                                      {QStringLiteral("lat"), s->lat},
                                      {QStringLiteral("lon"), s->lon}});
    }
    m_mapPoints = points;
    m_rowValues.clear();
    m_rowKeys.clear();
    m_hubs = 0;
    m_from = LineScreen::fromName(m_route, m_dir, repo);
    const int count = int(d.stops.size());
    for (int i = 0; i < count; ++i) {
        const Station* s = m_stations.at(i);
        if (LineScreen::hub(s, m_line)) ++m_hubs;
        // Keyed by position, so a swap keeps the rows and changes their content, and a stop passed
        // twice still gets two distinct keys. The values hold what does not change with time;
        // recompute() adds the live part.
        m_rowKeys.append(QString::number(i));
        m_rowValues.append(QVariantMap{{QStringLiteral("index"), i},
                                       {QStringLiteral("name"), s ? s->name : QStringLiteral("–")},
                                       {QStringLiteral("hasStation"), s != nullptr},
                                       {QStringLiteral("major"), LineScreen::majorNode(s, m_line, i, count)},
                                       {QStringLiteral("otherLines"), LineScreen::otherLines(s, m_line)},
                                       {QStringLiteral("highlighted"), m_highlight && *m_highlight == d.stops.at(i)},
                                       {QStringLiteral("drawTop"), i > 0},
                                       {QStringLiteral("drawBottom"), i < count - 1}});
    }
    m_mapLines.clear();
    if (points.size() >= 2)
        m_mapLines.append(QVariantMap{{QStringLiteral("points"), points},
                                      {QStringLiteral("color"), m_color},
                                      {QStringLiteral("width"), 6},
                                      {QStringLiteral("borderColor"), QColor(Qt::white)},
                                      {QStringLiteral("borderWidth"), 2}});
}

void LineScreenModel::keyVehicles() {
    const QList<VehiclePosition>& vehicles = m_live.vehicles;
    m_vehicleKeys.resize(vehicles.size());
    QList<double> runless;
    for (int n = 0; n < vehicles.size(); ++n) {
        const VehiclePosition& v = vehicles.at(n);
        if (!v.tripId) {
            // Distance along the direction, counted in stops: a vehicle halfway between stops 3
            // and 4 has index 4 and fraction 0.5, giving 3.5. m_runless gets these positions
            // together and its keys are read back in the same order.
            runless.append(v.index - 1 + v.fraction);
            continue;
        }
        // Formatting a run's day converts local time: each run is formatted once.
        if (m_runKeys.size() > 500) m_runKeys.clear();
        // Looked up after the size check, since clearing would invalidate the iterator. Emptying
        // the cache costs nothing but formatting work, as the same run gives the same key again.
        auto it = m_runKeys.find(*v.tripId);
        if (it == m_runKeys.end()) it = m_runKeys.insert(*v.tripId, v.tripId->toString());
        // A run listed twice keeps its first row; the second gets one of its own.
        int repeat = 1;
        for (int k = 0; k < n; ++k)
            if (vehicles.at(k).tripId && *vehicles.at(k).tripId == *v.tripId) ++repeat;
        m_vehicleKeys[n] = repeat == 1 ? *it : KeyedRows::repeatKey(*it, repeat);
    }
    const QStringList keys = m_runless.assign(runless);
    for (int n = 0, k = 0; n < vehicles.size(); ++n)
        if (!vehicles.at(n).tripId) m_vehicleKeys[n] = keys.at(k++);
}

void LineScreenModel::recompute() {
    if (!m_started) return;
    ++m_recomputes;
    const StationRepository* repo = m_services.repository.get();
    const QDateTime clockNow = m_services.clock ? m_services.clock->now() : timeSource().now();
    const QDateTime updatedAt = m_feed ? m_feed->updatedAt() : QDateTime();
    m_now = notBefore(clockNow, {updatedAt.isValid() ? std::optional<QDateTime>(updatedAt) : std::nullopt});

    LineLive::TripIdOf tripIdOf;
    if (repo && repo->tripIndex())
        tripIdOf = [index = repo->tripIndex(), line = m_line](int station, const Departure& d) {
            return index->find(line, station, d);
        };
    static const StationBoards kNoBoards;
    // Boards given through setBoards() win over the feed's. With neither, the empty set lets the
    // page still show its stops, just without live data.
    const StationBoards& boards = m_boards ? *m_boards : m_feed ? m_feed->monitors() : kNoBoards;
    m_live = LineLive::compute(m_route, m_dir, boards, m_now, tripIdOf);
    keyVehicles();

    m_majors.clear();
    m_notices.clear();
    QList<Disruption> elevators;
    if (m_services.disruptions) {
        // Active at the screen's time, which the countdowns follow too.
        for (const Disruption& d : m_services.disruptions->majorAt(m_now))
            if (d.lines.contains(m_line)) m_majors.append(d);
        for (const Disruption& d : m_services.disruptions->minor())
            if (d.lines.contains(m_line)) m_notices.append(d);
        for (const Disruption& d : m_services.disruptions->elevators())
            if (d.lines.contains(m_line)) {
                m_notices.append(d);
                elevators.append(d);
            }
    }
    m_status = LineScreen::status(int(m_majors.size()), m_rail);

    const LineDirection& direction = m_route.directions.at(m_dir);
    const int count = int(direction.stops.size());
    const int vehicles = int(m_live.vehicles.size());
    auto stat = [](const char* key, const QString& value, const QString& label) {
        return QVariantMap{{QStringLiteral("key"), QString::fromLatin1(key)},
                           {QStringLiteral("value"), value},
                           {QStringLiteral("label"), label}};
    };
    // A dash stands for the unknown vehicle count before the first load; the other two numbers
    // come from the route and its stations and are there from the start.
    m_stats = {stat("vehicles", updatedAt.isValid() ? QString::number(vehicles) : QStringLiteral("–"),
                    m_rail ? tr2("scheduled trains", "Züge (Fahrplan)") : tr2("running", "unterwegs")),
               stat("stations", QString::number(count), tr2("stations", "Stationen")),
               stat("hubs", QString::number(m_hubs), tr2("U/S hubs", "U/S-Knoten"))};
    m_statRows->setSource(m_stats, QStringLiteral("key"));
    m_majorRows->setSource(majors(), QStringLiteral("name"));
    m_noticeRows->setSource(notices(), QStringLiteral("name"));
    m_liveText = LineScreen::liveText(updatedAt, m_rail, vehicles);

    // The stop rows, and the vehicles in one layer over them.
    QList<bool> atStop(count, false);
    QList<LineKeyedList::Row> vehicleRows;
    QList<KeyedRow> mapRows;
    for (int n = 0; n < m_live.vehicles.size(); ++n) {
        const VehiclePosition& v = m_live.vehicles.at(n);
        // Fraction 1 means the vehicle has reached stop v.index, and that stop's countdown label
        // is told so. A dot at 0.9 is still on its way and does not count.
        if (v.index >= 0 && v.index < count && v.fraction >= 1.0) atStop[v.index] = true;
        const QString& key = m_vehicleKeys.at(n);
        const QString emoji = LineScreen::emojiOf(v);
        const double size = LineScreen::vehicleSize(v.tripId.has_value());
        // The dots share one layer, so y adds the target row's offset to the place vehicleTop
        // gives within it: with rows of 60, a dot of 20 halfway to stop 3 lies at 180 - 10 = 170.
        // x centres it in a column as wide as a row is high.
        vehicleRows.append({key, QVariantMap{{QStringLiteral("key"), key},
                                             {QStringLiteral("index"), v.index},
                                             {QStringLiteral("fraction"), v.fraction},
                                             {QStringLiteral("size"), size},
                                             {QStringLiteral("x"), (LineScreen::kRowHeight - size) / 2},
                                             {QStringLiteral("y"), v.index * LineScreen::kRowHeight +
                                                                      LineScreen::vehicleTop(v.fraction, size)},
                                             {QStringLiteral("emoji"), emoji}}, {}});
        // There is no point when the target stop has no position: the vehicle then shows in the
        // list but not on the map. Otherwise it has the same key in both.
        if (const auto point = LineScreen::mapPoint(m_positions, v))
            mapRows.append({key, {}, QVariantMap{{QStringLiteral("key"), key},
                                                 {QStringLiteral("lat"), point->lat},
                                                 {QStringLiteral("lon"), point->lon},
                                                 {QStringLiteral("size"), LineScreen::mapVehicleSize(v.tripId.has_value())},
                                                 {QStringLiteral("emoji"), emoji}}, {}});
    }
    QList<LineKeyedList::Row> rows;
    rows.reserve(count);
    // Differences of local times convert both to UTC each time; the countdowns only count
    // minutes, so they count in UTC, and only a clock time is formatted from the local one.
    const QDateTime nowUtc = m_now.toUTC();
    for (int i = 0; i < count; ++i) {
        const std::optional<Departure>& dep =
            i < m_live.stops.size() ? m_live.stops.at(i).departure : std::optional<Departure>();
        const QDateTime next = dep ? dep->shown() : QDateTime();
        // Only what is there: an absent entry reads as false in QML.
        QVariantMap live;
        if (!elevators.isEmpty() && LineScreen::elevatorOut(repo, m_line, direction.stops.at(i), elevators))
            live.insert(QStringLiteral("liftOut"), true);
        if (next.isValid()) {
            live.insert(QStringLiteral("hasNext"), true);
            const QDateTime nextUtc = next.toUTC();
            const int minutes = minutesUntil(nextUtc, nowUtc);
            live.insert(QStringLiteral("countdown"), minutes >= 60 ? lineCountdownLabel(next, m_now, atStop.at(i))
                                                                   : lineCountdownLabel(nextUtc, nowUtc, atStop.at(i)));
            live.insert(QStringLiteral("soon"), minutes <= 1);
            if (dep->realtime) live.insert(QStringLiteral("live"), true);
        }
        // The fixed value map goes in unchanged, so on a plain tick changeRow() finds a difference
        // in `live` at most.
        rows.append({m_rowKeys.at(i), m_rowValues.at(i), live});
    }
    m_stops->update(rows);
    m_vehicles->update(vehicleRows);
    m_mapVehicles->update(mapRows);

    // One wake-up per recompute.
    if (m_services.clock) m_services.clock->wakeAt(LineScreen::nextArrival(m_live, m_now));
    // Comes last, so bindings that re-read the model find texts, rows and map worked out for the
    // same moment.
    emit changed();
}

QVariantMap LineScreenModel::texts() const {
    const bool isPinned = pinned();
    return {
        {QStringLiteral("title"), LineKinds::label(m_kind) + u' ' + m_line},
        {QStringLiteral("pin"), isPinned ? tr2("Pinned – unpin", "Angeheftet – lösen")
                                         : tr2("Pin to the top of Lines", "Oben unter Linien anheften")},
        {QStringLiteral("map"), m_showMap ? tr2("Station list", "Verlauf") : tr2("Map", "Karte")},
        {QStringLiteral("swap"), tr2("Switch direction", "Richtung wechseln")},
        {QStringLiteral("from"), tr2("FROM", "VON")},
        {QStringLiteral("towards"), tr2("TOWARDS", "RICHTUNG")},
        {QStringLiteral("lift"), tr2("Elevator out of service", "Aufzug außer Betrieb")},
        {QStringLiteral("noMapData"), tr2("No map data", "Keine Kartendaten")},
        {QStringLiteral("back"), tr2("Back", "Zurück")},
    };
}

QVariantList LineScreenModel::majors() const {
    QVariantList out;
    for (const Disruption& d : m_majors) out.append(QVariant::fromValue(d));
    return out;
}

QVariantList LineScreenModel::notices() const {
    QVariantList out;
    for (const Disruption& d : m_notices) out.append(QVariant::fromValue(d));
    return out;
}

// QML can read this before the model has started, when m_route has no direction to index.
QString LineScreenModel::towardsText() const {
    return m_started ? m_route.directions.at(m_dir).name : QString();
}

bool LineScreenModel::liveSpinner() const { return m_feed && m_feed->loading() && !m_feed->updatedAt().isValid(); }

bool LineScreenModel::liveError() const { return m_feed && m_feed->hasError(); }

bool LineScreenModel::loading() const { return m_feed && m_feed->loading(); }

void LineScreenModel::swap() {
    if (!m_started || !canSwap()) return;
    // Wraps round, so two directions alternate 0, 1, 0. The tables must be rebuilt before
    // recompute(), because the new direction may have more stops than the old tables hold.
    m_dir = (m_dir + 1) % int(m_route.directions.size());
    ++m_turns;
    rebuildDirection();
    recompute();
}

void LineScreenModel::toggleMap() {
    if (!m_started) return;
    m_showMap = !m_showMap;
    recompute();
}

void LineScreenModel::toggleNotices() {
    if (!m_started) return;
    m_noticesOpen = !m_noticesOpen;
    recompute();
}

void LineScreenModel::togglePin() {
    // The store's change recomputes the screen.
    if (m_started) togglePinnedLine(m_services.favorites, m_line);
}

void LineScreenModel::refresh() {
    if (m_feed) (void)m_feed->refresh();
}

void LineScreenModel::openStop(int row) const {
    if (const Station* s = stationAt(row)) Navigator::instance()->openStation(*s);
}

// Shared by openArrival() and openVehicle(): the station's id, the line and the departure's
// towards and times tell the journey page which run is meant. A stop without a station opens
// nothing.
void LineScreenModel::openDeparture(int stopIndex, const Departure& d) const {
    const Station* s = stationAt(stopIndex);
    if (!s) return;
    Navigator::instance()->openJourney(s->diva, m_line, d.planned, d.towards, d.real);
}

void LineScreenModel::openArrival(int row) const {
    if (row < 0 || row >= m_live.stops.size() || !m_live.stops.at(row).departure) return;
    openDeparture(row, *m_live.stops.at(row).departure);
}

void LineScreenModel::openOtherLine(int row, const QString& line) const {
    const Station* s = stationAt(row);
    if (!s || line.isEmpty()) return;
    Navigator::instance()->openLine(line, QString(), std::optional<int>(s->diva));
}

void LineScreenModel::openVehicle(const QString& key) const {
    // A vehicle opens its own run, which need not be the row's first departure.
    for (int n = 0; n < m_live.vehicles.size(); ++n)
        if (m_vehicleKeys.value(n) == key) {
            // `index` is the stop the vehicle is heading for, so the journey opens from there. A
            // key whose vehicle has left the list since it was drawn matches nothing, and the tap
            // has no effect.
            openDeparture(m_live.vehicles.at(n).index, m_live.vehicles.at(n).departure);
            return;
        }
}
