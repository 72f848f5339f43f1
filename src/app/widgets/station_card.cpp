/*
 * Works out what a station card and a place row display. In StationCardModel a setter stores its
 * input and signals it; station, board, loading flag, row limit and a change of language then go
 * through recompute(), which has StationCard::content() decide the card's state, refreshes the
 * keyed rows and emits changed. Distance and walking time skip that step because the content
 * doesn't depend on them, and the favourite mark has its own path through refreshFavorite().
 * PlaceTileModel keeps only its inputs and the station it looked up, and its getters work out the
 * rest when read.
 */
#include "widgets/station_card.h"

#include <QMetaMethod>

#include "app_scope.h"
#include "data/station_repository.h"
#include "l10n/l10n.h"
#include "utils/format.h"
#include "utils/geo.h"
#include "widgets/disruption_card.h"
#include "widgets/navigator.h"

// `lines` tells two cases apart: no board leaves it unset, a board without departures makes it an
// empty list. Disruptions that are neither major nor about an elevator are left out of the card.
StationCard::Content StationCard::content(const StationMonitor* monitor, bool loading) {
    Content c;
    if (monitor) {
        c.lines = monitor->sortedByTime();
        for (const Disruption& d : monitor->disruptions) {
            if (d.kind == DisruptionKind::major) c.majors << d;
            else if (d.kind == DisruptionKind::elevator) c.lifts << d;
        }
    }
    c.hasLines = c.lines && !c.lines->isEmpty();
    // Placeholders stand in only until a first board is there; a reload with a board in hand keeps
    // showing that board. With no board and loading on, the card gets placeholders, a bottom of 4
    // and no status; with loading off it gets 12 and "Tap for departures".
    c.placeholders = !monitor && loading;
    c.headerBottom = c.hasLines || c.placeholders ? 4 : 12;
    if (!c.hasLines && !c.placeholders) {
        c.status = monitor ? pick(QStringLiteral("No departures right now"), QStringLiteral("Gerade keine Abfahrten"))
                           : pick(QStringLiteral("Tap for departures"), QStringLiteral("Tippen für Abfahrten"));
    }
    return c;
}

// A count of 0 would read "0 elevators out of service", so liftText() asks for a label only when
// there is at least one lift disruption.
QString StationCard::liftLabel(qsizetype count) {
    if (count == 1) return pick(QStringLiteral("Elevator out of service"), QStringLiteral("Aufzug außer Betrieb"));
    return QString::number(count) +
           pick(QStringLiteral(" elevators out of service"), QStringLiteral(" Aufzüge außer Betrieb"));
}

// The number is the total, not the remainder: 7 groups with 3 rows give "Show all 7 directions".
QString StationCard::showAllText(qsizetype groups, int rows) {
    if (groups <= rows) return {};
    return pick(QStringLiteral("Show all %1 directions"), QStringLiteral("Alle %1 Richtungen anzeigen")).arg(groups);
}

// A missing time reads "0 min", the same as a real zero; only walkMinutes tells the two apart.
QString StationCard::walkText(std::optional<int> walkMinutes) {
    return QString::number(walkMinutes.value_or(0)) + QStringLiteral(" min");
}

// ---- StationCardModel

StationCardModel::StationCardModel(QObject* parent) : QObject(parent), m_groups(new KeyedRows(this)) {
    // The status text is stored in the content in one language, so it has to be rebuilt and not
    // just read again.
    connect(Language::instance(), &Language::changed, this, &StationCardModel::recompute);
}

// The favourite is asked for again because it belongs to the station's diva. The board is left
// alone: the previous one stays on the card until setMonitor() brings another.
void StationCardModel::setStation(const Station& s) {
    m_station = s;
    emit inputChanged();
    refreshFavorite();
    recompute();
}

void StationCardModel::setMonitor(const StationMonitorView& m) {
    // The same board handed again (its feed's loading flag moved) changes nothing.
    if (m == m_monitor) return;
    m_monitor = m;
    emit inputChanged();
    recompute();
}

// The type must match exactly. Null, undefined or any other type becomes an empty view, which
// counts as having no board.
void StationCardModel::setMonitorValue(const QVariant& v) {
    setMonitor(v.metaType() == QMetaType::fromType<StationMonitorView>() ? v.value<StationMonitorView>()
                                                                          : StationMonitorView());
}

void StationCardModel::setDistance(const QVariant& v) {
    bool ok = false;
    const double d = v.isValid() && !v.isNull() ? v.toDouble(&ok) : 0;
    // NaN and infinity count as no distance. NaN is also unequal to itself, so if it were kept,
    // the comparison below would report a change each time it was set again. A distance of 0 is a
    // real value and stays.
    const std::optional<double> next = ok && std::isfinite(d) ? std::optional(d) : std::nullopt;
    if (next == m_distance) return;
    m_distance = next;
    emit inputChanged();
    emit changed();
}

void StationCardModel::setWalkMinutes(const QVariant& v) {
    bool ok = false;
    const int m = v.isValid() && !v.isNull() ? v.toInt(&ok) : 0;
    const std::optional<int> next = ok ? std::optional(m) : std::nullopt;
    if (next == m_walk) return;
    m_walk = next;
    emit inputChanged();
    emit changed();
}

void StationCardModel::setLoading(bool v) {
    if (m_loading == v) return;
    m_loading = v;
    emit inputChanged();
    recompute();
}

void StationCardModel::setRows(int v) {
    // A negative limit becomes 0: no rows are shown, and showAll() still offers the groups there
    // are.
    v = qMax(0, v);
    if (m_rows == v) return;
    m_rows = v;
    emit inputChanged();
    recompute();
}

// The store is known only as a QObject, so its signal and our slot are looked up by name at run
// time. Renaming refreshFavorite() without changing the string here would drop the connection
// without an error. The old store is disconnected first, or its changes would go on triggering a
// refresh. A store without changed() is still asked, but its later changes go unnoticed.
void StationCardModel::setFavorites(QObject* store) {
    if (m_favorites == store) return;
    disconnect(m_favoritesChanged);
    m_favorites = store;
    if (store) {
        const QMetaObject* meta = store->metaObject();
        const int signal = meta->indexOfSignal("changed()");
        const int slot = metaObject()->indexOfSlot("refreshFavorite()");
        if (signal >= 0 && slot >= 0)
            m_favoritesChanged = connect(store, meta->method(signal), this, metaObject()->method(slot));
    }
    emit inputChanged();
    refreshFavorite();
}

// Gives false without a store, for a station whose diva isn't positive, and when the store has no
// matching isFavorite(int). The store may be destroyed at any time: m_favorites then turns null by
// itself, and the next refresh clears the mark.
void StationCardModel::refreshFavorite() {
    bool favorite = false;
    if (m_favorites && m_station.diva > 0) {
        if (!QMetaObject::invokeMethod(m_favorites, "isFavorite", Q_RETURN_ARG(bool, favorite),
                                       Q_ARG(int, m_station.diva)))
            favorite = false;
    }
    if (favorite == m_favorite) return;
    m_favorite = favorite;
    emit favoriteChanged();
}

void StationCardModel::recompute() {
    m_content = StationCard::content(m_monitor.data().get(), m_loading);
    // Rows keyed by line and direction: a row whose group stays keeps its delegate, its
    // countdown's roll and a press on it, over a new board.
    QList<KeyedRow> rows;
    if (m_content.lines) {
        // One `taken` serves the whole loop, so uniqueKey() can keep two groups with the same
        // line, destination and direction apart.
        QHash<QString, int> taken;
        for (qsizetype i = 0; i < m_content.lines->size() && i < m_rows; ++i) {
            const LineDeparturesPtr& g = m_content.lines->at(i);
            const QString key = g->line + QLatin1Char('|') + g->towards + QLatin1Char('|') + g->direction;
            rows.append({KeyedRows::uniqueKey(key, taken), QString(), {}, QVariant::fromValue(LineDeparturesView(g))});
        }
    }
    // The rows are updated before changed goes out, so a listener finds them in step with
    // m_content. Without a board the list is empty and clears the old rows.
    m_groups->update(rows);
    emit changed();
}

// The QML property `groups` reads groupRows(); this is the same selection as a plain list, so its
// limit must stay the one used in recompute().
QVariantList StationCardModel::groups() const {
    QVariantList out;
    if (!m_content.lines) return out;
    for (qsizetype i = 0; i < m_content.lines->size() && i < m_rows; ++i)
        out << QVariant::fromValue(LineDeparturesView(m_content.lines->at(i)));
    return out;
}

QString StationCardModel::showAll() const {
    if (!m_content.hasLines) return {};
    return StationCard::showAllText(m_content.lines->size(), m_rows);
}

QColor StationCardModel::majorColor() {
    return disruptionKindColor(DisruptionKind::major);
}
QString StationCardModel::majorIcon() {
    return DisruptionKinds::icon(DisruptionKind::major);
}
QColor StationCardModel::liftColor() {
    return disruptionKindColor(DisruptionKind::elevator);
}
QString StationCardModel::liftIcon() {
    return DisruptionKinds::icon(DisruptionKind::elevator);
}

QString StationCardModel::distanceText() const {
    return m_distance ? ::distance(*m_distance) : QString();
}

void StationCardModel::open() const {
    Navigator::instance()->openStation(m_station);
}

// ---- PlaceTileModel

PlaceTileModel::PlaceTileModel(QObject* parent) : QObject(parent) {
    connect(Language::instance(), &Language::changed, this, &PlaceTileModel::changed);
}

// The station is copied out of the repository, so the tile holds no pointer into it. Clearing the
// old copy first keeps the previous place's station from showing on the new one. The lookup
// happens only here: a station the repository learns of later appears once the place is set again.
void PlaceTileModel::setPlace(const Place& p) {
    m_place = p;
    // The application's stations, for a stop place nobody looked up.
    m_lookedUp.reset();
    const std::optional<int> diva = p.type() == PlaceType::stop ? p.diva() : std::nullopt;
    AppScope* scope = diva ? AppScope::current() : nullptr;
    if (const auto repository = scope ? scope->repository() : nullptr)
        if (const Station* s = repository->byDiva(*diva)) m_lookedUp = *s;
    emit changed();
}

// Points into this object's own members, so the result is good only until the next setPlace() or
// setStation(); the getters use it at once and don't keep it.
const Station* PlaceTileModel::known() const {
    if (m_station) return &*m_station;
    return m_lookedUp ? &*m_lookedUp : nullptr;
}

void PlaceTileModel::setStation(const QVariant& v) {
    if (v.metaType() == QMetaType::fromType<Station>()) {
        const Station s = v.value<Station>();
        // A station without a positive diva counts as none, which lets the looked-up one take over
        // in known().
        m_station = s.diva > 0 ? std::optional(s) : std::nullopt;
    } else {
        m_station.reset();
    }
    emit changed();
}

void PlaceTileModel::setHasFix(bool v) {
    if (m_hasFix == v) return;
    m_hasFix = v;
    emit changed();
}

void PlaceTileModel::setFixLat(double v) {
    if (m_fixLat == v) return;
    m_fixLat = v;
    emit changed();
}

void PlaceTileModel::setFixLon(double v) {
    if (m_fixLon == v) return;
    m_fixLon = v;
    emit changed();
}

// Without a default label, compilers that check enum switches can point out a new place type here.
// The current location and an address share the house icon below.
QString PlaceTileModel::iconOf(PlaceType type) {
    switch (type) {
    case PlaceType::stop: return QStringLiteral("train_rounded");
    case PlaceType::poi: return QStringLiteral("place_rounded");
    case PlaceType::coord: return QStringLiteral("my_location_rounded");
    case PlaceType::currentLocation:
    case PlaceType::address: break;
    }
    return QStringLiteral("home_work_rounded");
}

QString PlaceTileModel::title() const {
    const Station* station = known();
    return station ? station->name : m_place.name();
}

QStringList PlaceTileModel::lines() const {
    const Station* station = known();
    return station ? station->lines : QStringList();
}

QString PlaceTileModel::subtitle() const {
    const Station* station = known();
    if (station && !station->lines.isEmpty()) return {};
    return m_place.subtitleText();
}

// Both coordinates come from the same source, the station if one is known and otherwise the place,
// so a latitude is not paired with another point's longitude.
std::optional<double> PlaceTileModel::distanceMetres() const {
    if (!m_hasFix) return std::nullopt;
    const Station* station = known();
    const std::optional<double> lat = station ? std::optional(station->lat) : m_place.lat();
    const std::optional<double> lon = station ? std::optional(station->lon) : m_place.lon();
    if (!lat || !lon) return std::nullopt;
    return haversine(m_fixLat, m_fixLon, *lat, *lon);
}

QString PlaceTileModel::distanceText() const {
    const auto metres = distanceMetres();
    return metres ? ::distance(*metres) : QString();
}
