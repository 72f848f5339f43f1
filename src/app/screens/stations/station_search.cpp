/*
 * Keeps the result list in step with the typed text and the limit: a setter given a new value
 * announces it first, then reruns the search. An unchanged value returns early.
 */
#include "screens/stations/station_search.h"

#include "app_scope.h"
#include "data/station_repository.h"

StationSearch::StationSearch(QObject* parent) : QObject(parent) {}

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

void StationSearch::record(const Station& station) {
    AppScope* scope = AppScope::current();
    FavoritesStore* favorites = scope ? scope->favorites() : nullptr;
    if (favorites && station.diva > 0) favorites->addSearch(SearchEntry::station(station.diva));
}

// Without a running application or its repository the results become empty; resultsChanged goes
// out on each run, even for an equal list.
void StationSearch::update() {
    AppScope* scope = AppScope::current();
    const std::shared_ptr<const StationRepository> repository = scope ? scope->repository() : nullptr;
    QVariantList results;
    if (repository)
        for (const Station& station : repository->search(m_query, m_limit)) results.append(QVariant::fromValue(station));
    m_results = results;
    emit resultsChanged();
}
