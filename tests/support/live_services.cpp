/*
 * Builds the services over one fake server, each after those whose raw pointers it is given: the
 * JSON client before the two interfaces, the preferences before the favourites and the location
 * service. start() has to succeed before fix() or monitorPolls() is called, because both
 * dereference what it builds.
 */
#include "live_services.h"

#include "monitor_answers.h"
#include "task_outcome.h"

bool LiveServices::start() {
    if (!m_server.listen()) return false;
    m_client = std::make_unique<JsonClient>();
    m_realtime = std::make_unique<RealtimeApi>(m_client.get(), m_server.baseUrl());
    m_efa = std::make_unique<EfaApi>(m_client.get(), m_server.baseUrl());
    m_departures = std::make_unique<DepartureService>(m_realtime.get(), nullptr);
    m_prefs = std::make_unique<PreferenceStore>(m_dir.filePath(QStringLiteral("p.json")));
    m_prefs->load();
    m_favorites = std::make_unique<FavoritesStore>(m_prefs.get());
    // refuse and answer are copied into each source as it is made, so changing them later leaves
    // an existing source as it was.
    m_location = std::make_unique<LocationService>([] { return std::nullopt; }, m_prefs.get(), nullptr,
                                                   [this](QObject* parent) {
                                                       m_source = new FakePositionSource(parent);
                                                       ++m_sources;
                                                       m_source->failWhenRequested = refuse;
                                                       m_source->fixWhenRequested = answer;
                                                       return m_source.data();
                                                   });
    return true;
}

void LiveServices::fix(double lat, double lon) {
    // Starting comes first because the factory it leads to sets m_source, which the next line
    // dereferences.
    auto run = TaskTest::start(m_location->start());
    m_source->deliver(lat, lon);
    clock().advance(0);
}

int LiveServices::monitorPolls() const { return monitorRequestsAsked(m_server, *m_realtime); }
