#include "screens/stations/station_search.h"

#include <algorithm>

#include "app_scope.h"
#include "utils/format.h"

StationSearch::StationSearch(QObject* parent) : QObject(parent) {
    // Until told otherwise, the stations that start-up loaded.
    if (AppScope* scope = AppScope::current()) m_stations = scope->stations().value<QList<Station>>();
}

void StationSearch::setStations(const QVariant& stations) {
    if (stations.canConvert<QList<Station>>()) {
        m_stations = stations.value<QList<Station>>();
    } else {
        m_stations.clear();
        for (const QVariant& item : stations.toList())
            if (item.canConvert<Station>()) m_stations.append(item.value<Station>());
    }
    emit stationsChanged();
    update();
}

void StationSearch::setQuery(const QString& query) {
    if (query == m_query) return;
    m_query = query;
    emit queryChanged();
    update();
}

void StationSearch::setLimit(int limit) {
    if (limit == m_limit) return;
    m_limit = limit;
    emit limitChanged();
    update();
}

QList<Station> StationSearch::search(const QList<Station>& stations, const QString& query, int limit) {
    const QString key = normalizeSearch(query).trimmed();
    if (key.isEmpty() || limit <= 0) return {};
    struct Hit {
        bool prefix;
        const Station* station;
    };
    QList<Hit> hits;
    for (const Station& station : stations) {
        const QString name = normalizeSearch(station.name);
        const qsizetype at = name.indexOf(key);
        if (at >= 0) hits.append({at == 0, &station});
    }
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
        if (a.prefix != b.prefix) return a.prefix;
        return a.station->name.localeAwareCompare(b.station->name) < 0;
    });
    QList<Station> found;
    for (const Hit& hit : std::as_const(hits)) {
        if (found.size() >= limit) break;
        found.append(*hit.station);
    }
    return found;
}

void StationSearch::record(const Station& station) {
    AppScope* scope = AppScope::current();
    FavoritesStore* favorites = scope ? scope->favorites() : nullptr;
    if (favorites && station.diva > 0) favorites->addSearch(SearchEntry::station(station.diva));
}

void StationSearch::update() {
    QVariantList results;
    for (const Station& station : search(m_stations, m_query, m_limit)) results.append(QVariant::fromValue(station));
    m_results = results;
    emit resultsChanged();
}
