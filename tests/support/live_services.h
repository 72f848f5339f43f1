#pragma once
// The services a screen's view-model runs on, for unit tests: the virtual clock, the fake
// operator server with one JSON client and both operator interfaces over it, the departure
// service, fresh preferences and favourites, and the location service on the fake position
// source (without a fallback place). A test adds the services only it needs and releases them
// before this.

#include <QDateTime>
#include <QGeoPositionInfoSource>
#include <QPointer>
#include <QTemporaryDir>
#include <memory>
#include <optional>

#include "api/efa_api.h"
#include "api/http.h"
#include "api/realtime_api.h"
#include "fake_position_source.h"
#include "fake_server.h"
#include "services/departure_service.h"
#include "services/favorites_store.h"
#include "services/location_service.h"
#include "services/preference_store.h"
#include "virtual_clock.h"

class LiveServices {
public:
    explicit LiveServices(const QDateTime& start) : m_time(start) {}
    LiveServices(const LiveServices&) = delete;
    LiveServices& operator=(const LiveServices&) = delete;

    // Listens and builds the services over the server; false when the server cannot listen.
    bool start();

    VirtualClock& clock() { return m_time.clock; }
    FakeOperatorServer& server() { return m_server; }
    RealtimeApi* realtime() const { return m_realtime.get(); }
    EfaApi* efa() const { return m_efa.get(); }
    DepartureService* departures() const { return m_departures.get(); }
    PreferenceStore* preferences() const { return m_prefs.get(); }
    FavoritesStore* favorites() const { return m_favorites.get(); }
    LocationService* location() const { return m_location.get(); }
    // The newest position source, once the location service has made one (each start makes
    // a new one); the service lets the older ones go.
    FakePositionSource* source() const { return m_source; }
    // The position sources made so far.
    int sources() const { return m_sources; }

    // For the sources made from now on: they refuse, or answer with this fix, from inside
    // their request.
    std::optional<QGeoPositionInfoSource::Error> refuse;
    std::optional<QGeoPositionInfo> answer;

    // A live fix from a started location service, which then follows the position stream.
    void fix(double lat, double lon);
    // Monitor requests sent or still waiting in the realtime client's queue.
    int monitorPolls() const;

private:
    // In the order they depend on each other; they go in reverse.
    QTemporaryDir m_dir;
    ScopedVirtualClock m_time;
    FakeOperatorServer m_server;
    std::unique_ptr<JsonClient> m_client;
    std::unique_ptr<RealtimeApi> m_realtime;
    std::unique_ptr<EfaApi> m_efa;
    std::unique_ptr<DepartureService> m_departures;
    std::unique_ptr<PreferenceStore> m_prefs;
    std::unique_ptr<FavoritesStore> m_favorites;
    std::unique_ptr<LocationService> m_location;
    QPointer<FakePositionSource> m_source;
    int m_sources = 0;
};
