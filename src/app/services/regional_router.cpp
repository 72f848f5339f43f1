/*
 * Builds journeys by joining timetable trains with walks to nearby stations and planner trips
 * inside the city. plan() uses outside() when both places fall on the same side of the city box,
 * and toCity() or fromCity() when just one lies inside. The two city searches collect candidate
 * stations, ask the planner about each, and search the timetable with those that got an answer. A
 * failed planner request becomes an empty result, so it costs one option and not the whole search.
 * Finished trips pass through withoutOutliers() before they are returned.
 */
#include "services/regional_router.h"

#include <QDebug>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <vector>

#include "api/api_exception.h"
#include "api/efa_api.h"
#include "data/station_repository.h"
#include "data/train_timetable.h"
#include "utils/geo.h"
#include "utils/vector_state.h"

// Shared and const: each task holds its own pointer to it, so a running search keeps the
// repository alive even when the router is gone. The EfaApi is a plain, unowned pointer and has to
// outlive those tasks.
struct RegionalRouter::Context {
    EfaApi* efa = nullptr;
    std::shared_ptr<const StationRepository> repository;
};

namespace {

using Ctx = std::shared_ptr<const RegionalRouter::Context>;

// toCity() probes the planner this long after the start time, because the real train arrivals are
// not known at that point.
constexpr qint64 kProbeOffsetSecs = 3600;
constexpr qint64 kArrivalLeadSecs = 3 * 3600;
// Slack kept between a train and the planner trip before or after it.
constexpr qint64 kBufferSecs = RegionalRouter::kBufferMinutes * 60;
constexpr int kDepartureAlternatives = 4;
constexpr int kArrivalAlternatives = 8;
constexpr int kToCityDirect = 5;
constexpr int kToCityNearest = 3;
constexpr int kFromCityDirect = 4;
constexpr int kFromCityNearest = 2;
constexpr int kFromCityCandidates = 3;
constexpr double kOutlierFactor = 1.5;

// Station id and walking minutes, nearest first.
using Near = QList<QPair<int, int>>;

bool inBox(double lat, double lon) {
    return lat > RegionalRouter::kCityLatMin && lat < RegionalRouter::kCityLatMax && lon > RegionalRouter::kCityLonMin &&
           lon < RegionalRouter::kCityLonMax;
}

// A station without a position counts as outside, the opposite of inCity(), where a place without
// coordinates counts as inside.
bool isCityStation(const TrainTimetable& t, int id) {
    const auto it = t.positions().constFind(id);
    return it != t.positions().constEnd() && inBox(it->lat, it->lon);
}

// The timetable's own names serve for stations the repository does not find by this id.
QString stationName(const Ctx& c, int id) {
    if (const Station* s = c->repository->byDiva(id)) return s->name;
    return c->repository->timetable()->stationNames().value(id);
}

std::optional<LatLon> stationPosition(const TrainTimetable& t, int id) {
    const auto it = t.positions().constFind(id);
    if (it == t.positions().constEnd()) return std::nullopt;
    return *it;
}

Place stationPlace(const Ctx& c, int id) {
    const std::optional<LatLon> at = stationPosition(*c->repository->timetable(), id);
    return Place(PlaceType::stop, stationName(c, id), std::nullopt, QString::number(id),
                 at ? std::optional<double>(at->lat) : std::nullopt, at ? std::optional<double>(at->lon) : std::nullopt);
}

// The caller must have checked that the place has coordinates; both are dereferenced here.
double distance(const TrainTimetable& t, int id, const Place& place) {
    const LatLon at = t.positions().value(id);
    return haversine(at.lat, at.lon, *place.lat(), *place.lon());
}

// With `city` set, stations outside the city box are skipped. At equal distance the lower id comes
// first, since the pairs compare by distance and then by id.
QList<int> nearestStations(const TrainTimetable& t, const Place& place, int n, bool city = false) {
    if (!place.lat() || !place.lon()) return {};
    std::vector<std::pair<double, int>> all;
    all.reserve(size_t(t.positions().size()));
    clearUpperVectorState();  // a distance to every station
    for (auto it = t.positions().constBegin(); it != t.positions().constEnd(); ++it) {
        if (city && !inBox(it->lat, it->lon)) continue;
        all.emplace_back(haversine(it->lat, it->lon, *place.lat(), *place.lon()), it.key());
    }
    // Sorting needs an end inside the vector, so the count is limited to what was found and a
    // negative `n` becomes zero.
    const size_t take = std::min(all.size(), size_t(std::max(n, 0)));
    std::partial_sort(all.begin(), all.begin() + qsizetype(take), all.end());
    QList<int> out;
    for (size_t i = 0; i < take; ++i) out.append(all[i].second);
    return out;
}

// A place that is itself a timetable station yields just that station with zero minutes. Otherwise
// up to kNearStations come back, without those beyond kMaxWalkMetres in a straight line. An empty
// result means no rail access, and the callers then give up.
Near stationsNear(const TrainTimetable& t, const Place& place) {
    if (const std::optional<int> id = place.diva(); id && t.hasStation(*id)) return {{*id, 0}};
    if (!place.lat() || !place.lon()) return {};
    Near out;
    for (int id : nearestStations(t, place, RegionalRouter::kNearStations)) {
        const double d = distance(t, id, place);
        if (d <= RegionalRouter::kMaxWalkMetres) out.append({id, RegionalRouter::walkingMinutes(d)});
    }
    return out;
}

// The zero for an unlisted station has the same effect as standing at the station: walk() then
// makes no leg.
int minutesAt(const Near& near, int id) {
    for (const auto& [station, minutes] : near)
        if (station == id) return minutes;
    return 0;
}

QSet<int> idsOf(const Near& near) {
    QSet<int> out;
    for (const auto& entry : near) out.insert(entry.first);
    return out;
}

// Exactly one of `before` (the walk ends at the station then) and `after` (starts there then).
std::optional<TripLeg> walk(const Ctx& c, int station, const Place& place, int minutes, const QDateTime& before,
                            const QDateTime& after) {
    // Nothing to walk when the place is the station itself (zero minutes).
    if (minutes < 1 || !place.lat()) return std::nullopt;
    TripStop atStation;
    atStation.name = stationName(c, station);
    atStation.diva = station;
    atStation.position = stationPosition(*c->repository->timetable(), station);
    TripStop atPlace;
    atPlace.name = place.name();
    TripLeg leg;
    leg.kind = LineKind::walk;
    leg.minutes = minutes;
    // The station end is tied to the train and the other end is derived from it. With a departure
    // at 10:30 and 12 minutes, the walk starts at 10:18; with an arrival at 10:30, it ends at
    // 10:42.
    if (before.isValid()) {
        atStation.planned = before;
        atPlace.planned = before.addSecs(-qint64(minutes) * 60);
        leg.origin = atPlace;
        leg.destination = atStation;
    } else {
        atStation.planned = after;
        atPlace.planned = after.addSecs(qint64(minutes) * 60);
        leg.origin = atStation;
        leg.destination = atPlace;
    }
    leg.stops = {leg.origin, leg.destination};
    return leg;
}

Trip assemble(QList<TripLeg> legs) {
    Trip trip;
    int rides = 0;
    for (const TripLeg& leg : legs)
        if (leg.kind != LineKind::walk) ++rides;
    // Walks do not count as rides: walk, train, train, walk gives one interchange. The lower bound
    // keeps a trip without rides at 0 instead of -1.
    trip.interchanges = std::clamp(rides - 1, 0, 99);
    trip.legs = std::move(legs);
    return trip;
}

QList<TripLeg> railLegs(const TrainTimetable& t, const TrainRoute& route) {
    QList<TripLeg> out;
    for (const TrainLeg& leg : route.legs) out.append(t.toTripLeg(leg));
    return out;
}

QString failureText(const std::exception& e) {
    if (const auto* api = dynamic_cast<const ApiException*>(&e)) return api->message();
    return QString::fromUtf8(e.what());
}

// The first trip in the planner's order that leaves no more than a minute before `time`, or
// nothing. The parameters are taken by value because the coroutine outlives the caller's full
// expression.
QCoro::Task<std::optional<Trip>> efaFirst(Ctx c, Place from, Place to, QDateTime time) {
    try {
        TripRequestOptions options;
        options.count = RegionalRouter::kPlannerCount;
        // Awaited from a named task: g++ 12 mis-builds temporaries inside a co_await expression.
        QCoro::Task<QList<Trip>> asking = c->efa->trips(from, time, to, options);
        const QList<Trip> found = co_await std::move(asking);
        const QDateTime earliest = time.addSecs(-60);
        for (const Trip& trip : found)
            if (trip.departure() >= earliest) co_return trip;
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("RegionalRouter EFA: ") + failureText(e);
    }
    co_return std::nullopt;
}

// Of the trips that arrive by `time`, the one that leaves last; on equal departures the first one
// found stays. An error also gives nothing, and fromCity() then uses the access trip it already
// has.
QCoro::Task<std::optional<Trip>> efaArriveBy(Ctx c, Place from, Place to, QDateTime time) {
    try {
        TripRequestOptions options;
        options.count = RegionalRouter::kPlannerCount;
        options.arrival = true;
        QCoro::Task<QList<Trip>> asking = c->efa->trips(from, time, to, options);
        const QList<Trip> found = co_await std::move(asking);
        std::optional<Trip> best;
        for (const Trip& trip : found)
            if (trip.arrival() <= time && (!best || trip.departure() > best->departure())) best = trip;
        co_return best;
    } catch (const std::exception&) {
    }
    co_return std::nullopt;
}

QList<Trip> outside(const Ctx& c, const Place& origin, const QDateTime& time, const Place& destination, int wanted) {
    const TrainTimetable& t = *c->repository->timetable();
    const Near from = stationsNear(t, origin);
    const Near to = stationsNear(t, destination);
    if (from.isEmpty() || to.isEmpty()) return {};
    QHash<int, QDateTime> origins;
    // The earliest moment one can stand at each station: the start time plus the walk there.
    for (const auto& [id, minutes] : from) origins.insert(id, time.addSecs(qint64(minutes) * 60));
    QList<int> targets;
    for (const auto& entry : to) targets.append(entry.first);

    QList<Trip> out;
    for (const TrainRoute& route : t.route(origins, targets, false, wanted)) {
        QList<TripLeg> legs;
        if (auto w = walk(c, route.fromStation, origin, minutesAt(from, route.fromStation), route.departure, {}))
            legs.append(*w);
        legs += railLegs(t, route);
        if (auto w = walk(c, route.toStation, destination, minutesAt(to, route.toStation), {}, route.arrival))
            legs.append(*w);
        out.append(assemble(std::move(legs)));
    }
    return out;
}

// Works in two rounds. Probes first estimate the onward ride from each candidate station, so that
// trains can be ranked by arrival at the destination and not at the station. Then the planner is
// asked again for the chosen train's real arrival time.
QCoro::Task<QList<Trip>> toCity(Ctx c, Place origin, QDateTime time, Place destination, int wanted) {
    const TrainTimetable& t = *c->repository->timetable();
    const Near from = stationsNear(t, origin);
    if (from.isEmpty()) co_return QList<Trip>();

    QList<int> candidates;
    // The two sources below can name the same station; a duplicate would be probed twice.
    const auto add = [&](int id) {
        if (!candidates.contains(id)) candidates.append(id);
    };
    const QList<int> direct = t.directStations(idsOf(from), [&t](int id) { return isCityStation(t, id); }, true);
    for (int id : direct.mid(0, kToCityDirect)) add(id);
    for (int id : nearestStations(t, destination, kToCityNearest, true)) add(id);

    // Empty when the destination has no station id. It then equals no candidate, so each one is
    // probed.
    const std::optional<int> goal = destination.diva();
    std::vector<std::optional<QCoro::Task<std::optional<Trip>>>> probes;
    probes.reserve(size_t(candidates.size()));
    // A QCoro task starts running when it is created, so the requests overlap and the loop below
    // just collects the answers. An empty entry marks the destination's own station, and the
    // indexes match `candidates`.
    for (int id : candidates) {
        if (goal == id) probes.emplace_back(std::nullopt);
        else probes.emplace_back(efaFirst(c, stationPlace(c, id), destination, time.addSecs(kProbeOffsetSecs)));
    }
    QHash<int, qint64> egressSecs;
    QList<int> remaining;
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        const int id = candidates[i];
        if (!probes[size_t(i)]) {
            egressSecs.insert(id, 0);
            remaining.append(id);
            continue;
        }
        const std::optional<Trip> probe = co_await std::move(*probes[size_t(i)]);
        // Without an onward trip the station is dropped as a rail target.
        if (!probe) continue;
        // Milliseconds to seconds, plus the buffer: a 20-minute probe gives 1200 + 180 = 1380
        // seconds.
        egressSecs.insert(id, probe->duration().count() / 1000 + kBufferSecs);
        remaining.append(id);
    }
    if (remaining.isEmpty()) co_return QList<Trip>();

    QHash<int, QDateTime> origins;
    for (const auto& [id, minutes] : from) origins.insert(id, time.addSecs(qint64(minutes) * 60));

    QList<Trip> out;
    for (int pass = 0; pass < wanted && out.size() < wanted; ++pass) {
        QList<TrainRoute> routes = t.route(origins, remaining, true, wanted);
        if (routes.isEmpty()) break;
        // Estimated arrival at the destination. A train in at 10:00 with 23 minutes onward (10:23)
        // beats one in at 09:55 with 33 minutes (10:28).
        const auto reach = [&](const TrainRoute& r) { return r.arrival.addSecs(egressSecs.value(r.toStation)); };
        std::stable_sort(routes.begin(), routes.end(),
                         [&](const TrainRoute& a, const TrainRoute& b) { return reach(a) < reach(b); });
        const TrainRoute best = routes.constFirst();

        std::optional<Trip> lastMile;
        if (goal != best.toStation) {
            QCoro::Task<std::optional<Trip>> asking =
                efaFirst(c, stationPlace(c, best.toStation), destination, best.arrival.addSecs(kBufferSecs));
            lastMile = co_await std::move(asking);
        }

        QList<TripLeg> legs;
        if (auto w = walk(c, best.fromStation, origin, minutesAt(from, best.fromStation), best.departure, {}))
            legs.append(*w);
        legs += railLegs(t, best);
        if (lastMile) legs += lastMile->legs;
        out.append(assemble(std::move(legs)));

        // Moves the search past the train just used, so the next pass looks for a later one. After
        // a 10:05 departure, a station ready at 09:50 moves to 10:06, while one ready at 10:20
        // stays.
        const QDateTime next = best.departure.addSecs(60);
        for (auto it = origins.begin(); it != origins.end(); ++it)
            if (*it < next) *it = next;
    }
    co_return out;
}

// The reverse of toCity(): the planner trips come first and their arrivals set when each station
// can be used. Once the trains are known, a second request looks for a later way to the station.
QCoro::Task<QList<Trip>> fromCity(Ctx c, Place origin, QDateTime time, Place destination, int wanted) {
    const TrainTimetable& t = *c->repository->timetable();
    const Near to = stationsNear(t, destination);
    if (to.isEmpty()) co_return QList<Trip>();

    QList<int> candidates;
    const auto add = [&](int id) {
        if (!candidates.contains(id)) candidates.append(id);
    };
    const QList<int> direct = t.directStations(idsOf(to), [&t](int id) { return isCityStation(t, id); }, false);
    for (int id : direct.mid(0, kFromCityDirect)) add(id);
    for (int id : nearestStations(t, origin, kFromCityNearest, true)) add(id);
    // Direct stations were added first, so the nearest ones get a place only when fewer than three
    // direct ones exist.
    candidates = candidates.mid(0, kFromCityCandidates);

    // The origin's own station needs no access request.
    const std::optional<int> start = origin.diva();
    std::vector<std::optional<QCoro::Task<std::optional<Trip>>>> access;
    access.reserve(size_t(candidates.size()));
    for (int id : candidates) {
        if (start == id) access.emplace_back(std::nullopt);
        else access.emplace_back(efaFirst(c, origin, stationPlace(c, id), time));
    }
    QHash<int, QDateTime> origins;
    QHash<int, Trip> accessTrips;
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        const int id = candidates[i];
        if (!access[size_t(i)]) {
            origins.insert(id, time);
            continue;
        }
        const std::optional<Trip> trip = co_await std::move(*access[size_t(i)]);
        if (!trip) continue;
        // Stations whose request failed get no entry and so are no starting point for the trains.
        origins.insert(id, trip->arrival().addSecs(kBufferSecs));
        accessTrips.insert(id, *trip);
    }

    QList<int> targets;
    for (const auto& entry : to) targets.append(entry.first);
    const QList<TrainRoute> routes = t.route(origins, targets, false, wanted);

    // Access trips that arrive as late as the train allows, all asked at once.
    std::vector<std::optional<QCoro::Task<std::optional<Trip>>>> refined;
    refined.reserve(size_t(routes.size()));
    // `refined` stays index for index with `routes`. For a train at 10:30 the planner is asked to
    // arrive by 10:27; a route from the origin's own station gets an empty entry.
    for (const TrainRoute& route : routes) {
        if (accessTrips.contains(route.fromStation))
            refined.emplace_back(efaArriveBy(c, origin, stationPlace(c, route.fromStation),
                                             route.departure.addSecs(-kBufferSecs)));
        else refined.emplace_back(std::nullopt);
    }
    QList<Trip> out;
    for (qsizetype i = 0; i < routes.size(); ++i) {
        const TrainRoute& route = routes[i];
        QList<TripLeg> legs;
        if (refined[size_t(i)]) {
            std::optional<Trip> trip = co_await std::move(*refined[size_t(i)]);
            // One that would leave before the chosen time is no choice.
            if (!trip || trip->departure() < time.addSecs(-60)) trip = accessTrips.value(route.fromStation);
            legs += trip->legs;
        }
        legs += railLegs(t, route);
        if (auto w = walk(c, route.toStation, destination, minutesAt(to, route.toStation), {}, route.arrival))
            legs.append(*w);
        out.append(assemble(std::move(legs)));
    }
    co_return out;
}

// Chooses the search by which ends lie in the city. The result is empty without a repository or
// timetable.
QCoro::Task<QList<Trip>> plan(Ctx c, Place origin, QDateTime time, Place destination, bool arrival) {
    if (!c->repository || !c->repository->timetable()) co_return QList<Trip>();
    int wanted = kDepartureAlternatives;
    if (arrival) {
        // The searches run forward in time, so an arrival request starts three hours earlier and
        // asks for more alternatives: for 12:00 the search begins at 09:00.
        time = time.addSecs(-kArrivalLeadSecs);
        wanted = kArrivalAlternatives;
    }
    const bool fromInside = RegionalRouter::inCity(origin);
    const bool toInside = RegionalRouter::inCity(destination);
    QList<Trip> found;
    if (fromInside != toInside) {
        QCoro::Task<QList<Trip>> planning = fromInside ? fromCity(c, origin, time, destination, wanted)
                                                       : toCity(c, origin, time, destination, wanted);
        found = co_await std::move(planning);
    } else {
        found = outside(c, origin, time, destination, wanted);
    }
    co_return RegionalRouter::withoutOutliers(found);
}

}  // namespace

RegionalRouter::RegionalRouter(EfaApi* efa, std::shared_ptr<const StationRepository> repository)
    : m_context(std::make_shared<const Context>(Context{efa, std::move(repository)})) {}

bool RegionalRouter::inCity(const Place& place) {
    if (!place.lat() || !place.lon()) return true;
    return inBox(*place.lat(), *place.lon());
}

// 1000 m becomes 1300 / 80 = 16.25, rounded up to 17 minutes.
int RegionalRouter::walkingMinutes(double metres) { return int(std::ceil(metres * 1.3 / 80.0)); }

bool RegionalRouter::appliesTo(const Place& origin, const Place& destination) const {
    if (!m_context->repository || !m_context->repository->timetable()) return false;
    return !(inCity(origin) && inCity(destination));
}

// The task gets its own copy of the context pointer and does not use the router afterwards.
QCoro::Task<QList<Trip>> RegionalRouter::trips(Place origin, QDateTime time, Place destination, bool arrival) const {
    return plan(m_context, std::move(origin), std::move(time), std::move(destination), arrival);
}

// Fewer than three trips are returned unchanged. The order is kept, and the shortest trip always
// passes its own limit.
QList<Trip> RegionalRouter::withoutOutliers(const QList<Trip>& trips) {
    if (trips.size() < 3) return trips;
    const auto minutes = [](const Trip& trip) { return qint64(trip.duration().count() / 60000); };
    qsizetype shortest = 0;
    for (qsizetype i = 1; i < trips.size(); ++i)
        if (trips[i].duration() < trips[shortest].duration()) shortest = i;
    // With a shortest trip of 40 minutes and one change the limit is 60 minutes: a 75-minute trip
    // with two changes is dropped, one with a single change stays.
    const double limit = kOutlierFactor * double(minutes(trips[shortest]));
    const int changes = trips[shortest].interchanges;
    QList<Trip> out;
    for (const Trip& trip : trips)
        if (double(minutes(trip)) <= limit || trip.interchanges <= changes) out.append(trip);
    return out;
}
