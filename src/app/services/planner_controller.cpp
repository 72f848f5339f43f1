/*
 * Turns an origin, a destination and a time into a list of trips and keeps that list current.
 * search() resolves both places and passes copies of all inputs to free coroutines, which ask,
 * merge and drop duplicates without touching the controller. Back in the member function, the
 * result may be stored only while m_generation still has the value noted at the start; reset() and
 * search() raise it. later() appends to the list and refreshLive() replaces entries in it, so both
 * need an earlier search() that found trips. watch() and unwatch() count the viewers that keep the
 * repeating timer alive.
 */
#include "services/planner_controller.h"

#include <QDebug>
#include <QHash>
#include <algorithm>

#include "api/api_exception.h"
#include "api/efa_api.h"
#include "data/station_repository.h"
#include "l10n/l10n.h"
#include "services/app_lifecycle.h"
#include "services/detour_fix.h"
#include "services/location_service.h"
#include "services/regional_router.h"
#include "utils/time_source.h"

namespace TripTags {

QString label(TripTag tag) {
    switch (tag) {
    case TripTag::fastest: return pick(QStringLiteral("Fastest"), QStringLiteral("Schnellste"));
    case TripTag::fewestChanges: return pick(QStringLiteral("Few transfers"), QStringLiteral("Wenig Umstiege"));
    case TripTag::leastWalking: return pick(QStringLiteral("Little walking"), QStringLiteral("Wenig Fußweg"));
    case TripTag::earliestArrival: return pick(QStringLiteral("Arrives earlier"), QStringLiteral("Früher da"));
    }
    // Reached only by a value outside the enum, as each of the four tags returns above. A new tag
    // needs a case both here and in icon().
    return {};
}

QString icon(TripTag tag) {
    switch (tag) {
    case TripTag::fastest: return QStringLiteral("bolt");
    case TripTag::fewestChanges: return QStringLiteral("sync_alt");
    case TripTag::leastWalking: return QStringLiteral("directions_walk");
    case TripTag::earliestArrival: return QStringLiteral("flag");
    }
    return {};
}

}  // namespace TripTags

namespace MeansOfTransport {

QSet<int> motTypes(Means means) {
    switch (means) {
    case Means::train: return {0, 1};
    }
    return {};
}

}  // namespace MeansOfTransport

// What a query needs, copied so that a running query outlives a reset or the controller.
struct PlannerController::Sources {
    // Not owned, unlike the two shared pointers below, so the API object must outlive every
    // running query.
    EfaApi* efa = nullptr;
    std::shared_ptr<RegionalRouter> router;
    std::shared_ptr<DetourFix> detour;
    QSet<int> excludedMot;
    bool trainExcluded = false;
};

namespace {

using SourcesPtr = std::shared_ptr<const PlannerController::Sources>;

constexpr qint64 kToleranceSecs = 60;

// An ApiException carries its own message; what() serves for all other exceptions.
QString failureText(const std::exception& e) {
    if (const auto* api = dynamic_cast<const ApiException*>(&e)) return api->message();
    return QString::fromUtf8(e.what());
}

// Result of one planner request. A failure is kept as data instead of being thrown, so that
// query() can still use what the other requests found.
struct Attempt {
    QList<Trip> trips;
    std::optional<QString> failure;
};

// Expects s->efa to be set, which plannerServes() checks before a caller asks for the planner.
// Parameters are taken by value because the coroutine may outlive the caller's variables.
QCoro::Task<Attempt> plannerTrips(SourcesPtr s, Place from, QDateTime time, Place to, TripRequestOptions options) {
    Attempt out;
    try {
        // Awaited from a named task: g++ 12 mis-builds temporaries inside a co_await expression.
        QCoro::Task<QList<Trip>> asking = s->efa->trips(from, time, to, options);
        out.trips = co_await std::move(asking);
    } catch (const std::exception& e) {
        out.failure = failureText(e);
    }
    co_return out;
}

// Needs s->router, which routerServes() has checked. A failure counts as an empty result, so the
// rail router can add trips but cannot make a query fail; `log` only decides whether the reason is
// printed.
QCoro::Task<QList<Trip>> routerTrips(SourcesPtr s, Place from, QDateTime time, Place to, bool arrival, bool log) {
    try {
        QCoro::Task<QList<Trip>> routing = s->router->trips(from, time, to, arrival);
        co_return co_await std::move(routing);
    } catch (const std::exception& e) {
        if (log) qDebug().noquote() << QStringLiteral("Zugrouter: ") + failureText(e);
    }
    co_return QList<Trip>();
}

// Detours are corrected before the keys are built, so duplicates are judged by the corrected
// trips. The first trip with a key wins, which makes the order of concatenation in the callers a
// ranking: a planner trip is kept over an equal one from the rail router.
QCoro::Task<QList<Trip>> merged(SourcesPtr s, QList<Trip> trips) {
    if (s->detour) {
        QCoro::Task<QList<Trip>> fixing = s->detour->apply(trips);
        trips = co_await std::move(fixing);
    }
    QSet<QString> seen;
    QList<Trip> out;
    for (const Trip& trip : trips)
        if (const QString key = PlannerController::mergeKey(trip); !seen.contains(key)) {
            seen.insert(key);
            out.append(trip);
        }
    co_return out;
}

// Stable, so trips with the same departure keep their merge order. tagsFor() prefers the lower
// index on a tie, so this order also decides who gets a tag.
void sortByDeparture(QList<Trip>& trips) {
    std::stable_sort(trips.begin(), trips.end(),
                     [](const Trip& a, const Trip& b) { return a.departure() < b.departure(); });
}

// The three planner requests and the rail router at once; the fastest request's failure
// surfaces only when nothing at all was found.
QCoro::Task<QList<Trip>> query(SourcesPtr s, bool planner, bool router, Place from, Place to, QDateTime time,
                               bool arrival) {
    // A QCoro::Task starts running when it is created, so each emplace() sends its request at
    // once. The co_awaits further down only collect the results, and their order costs no extra
    // time.
    std::optional<QCoro::Task<QList<Trip>>> rail;
    if (router) rail.emplace(routerTrips(s, from, time, to, arrival, true));
    std::optional<QCoro::Task<Attempt>> fastest, fewest, walking;
    if (planner) {
        TripRequestOptions options;
        options.arrival = arrival;
        options.excludedMotTypes = s->excludedMot;
        options.count = 6;
        options.routeType = QStringLiteral("LEASTTIME");
        fastest.emplace(plannerTrips(s, from, time, to, options));
        // The options object is reused: plannerTrips() has its own copy, so these changes do not
        // reach the request already under way.
        options.count = 3;
        options.routeType = QStringLiteral("LEASTINTERCHANGE");
        fewest.emplace(plannerTrips(s, from, time, to, options));
        options.routeType = QStringLiteral("LEASTWALKING");
        walking.emplace(plannerTrips(s, from, time, to, options));
    }
    Attempt main, second, third;
    if (fastest) main = co_await std::move(*fastest);
    if (fewest) second = co_await std::move(*fewest);
    if (walking) third = co_await std::move(*walking);
    QList<Trip> railTrips;
    if (rail) railTrips = co_await std::move(*rail);

    // Only the first request's failure is reported, and only if all four lists are empty. If that
    // request succeeds with no trips while another fails, the caller gets an empty list and no
    // error. The same holds when neither planner nor router serves the places.
    if (main.trips.isEmpty() && second.trips.isEmpty() && third.trips.isEmpty() && railTrips.isEmpty() && main.failure)
        throw ApiException(*main.failure);
    QCoro::Task<QList<Trip>> merging = merged(s, main.trips + second.trips + third.trips + railTrips);
    co_return co_await std::move(merging);
}

// The lighter query behind later(): one planner request with the default count and route type,
// always by departure. Failures are dropped with the Attempt, so the result is then just shorter
// or empty.
QCoro::Task<QList<Trip>> laterQuery(SourcesPtr s, bool planner, bool router, Place from, Place to, QDateTime start) {
    std::optional<QCoro::Task<Attempt>> fastest;
    if (planner) {
        TripRequestOptions options;
        options.excludedMotTypes = s->excludedMot;
        fastest.emplace(plannerTrips(s, from, start, to, options));
    }
    std::optional<QCoro::Task<QList<Trip>>> rail;
    if (router) rail.emplace(routerTrips(s, from, start, to, false, false));
    QList<Trip> all;
    if (fastest) all += (co_await std::move(*fastest)).trips;
    if (rail) all += co_await std::move(*rail);
    QCoro::Task<QList<Trip>> merging = merged(s, all);
    QList<Trip> out = co_await std::move(merging);
    // later() appends this list as it stands, so it has to arrive sorted.
    sortByDeparture(out);
    co_return out;
}

}  // namespace

// The origin starts as the current location, so setting a destination is enough to search. Its
// coordinates are looked up by resolve() at each request, not here.
PlannerController::PlannerController(EfaApi* efa, std::shared_ptr<RegionalRouter> router,
                                     std::shared_ptr<DetourFix> detour, QObject* parent)
    : QObject(parent), m_efa(efa), m_detour(std::move(detour)), m_router(std::move(router)),
      m_from(Place(PlaceType::currentLocation, QStringLiteral("Mein Standort"))) {}

PlannerController::PlannerController(EfaApi* efa, std::shared_ptr<const StationRepository> repository,
                                     RealtimeApi* realtime, QObject* parent)
    : PlannerController(efa, std::make_shared<RegionalRouter>(efa, repository),
                        std::make_shared<DetourFix>(
                            [repository](const QString& line) -> const LineRoute* {
                                // The lambda holds the shared pointer, so the repository stays
                                // alive as long as the detour correction can ask it for routes.
                                // Without a repository no line has a route.
                                return repository ? repository->route(line) : nullptr;
                            },
                            realtime),
                        parent) {}

PlannerController::~PlannerController() { dispose(); }

// Call it anew for each query: it is a snapshot, and later changes to m_excluded do not reach it.
// An excluded train, for example, puts 0 and 1 into excludedMot.
std::shared_ptr<const PlannerController::Sources> PlannerController::sources() const {
    auto s = std::make_shared<Sources>();
    s->efa = m_efa;
    s->router = m_router;
    s->detour = m_detour;
    for (Means means : m_excluded) s->excludedMot.unite(MeansOfTransport::motTypes(means));
    s->trainExcluded = m_excluded.contains(Means::train);
    return s;
}

void PlannerController::notify() {
    if (!m_disposed) emit changed();
}

// Raising m_generation makes running requests discard their results when they return, as nothing
// cancels them. m_liveRefreshing is left alone because the running refresh clears it itself.
// notify() comes last so that listeners see the finished state.
void PlannerController::reset() {
    m_trips.clear();
    m_tags.clear();
    m_error.reset();
    m_searched = false;
    m_loading = false;
    m_loadingMore = false;
    ++m_generation;
    notify();
}

void PlannerController::setFrom(const std::optional<Place>& place) {
    m_from = place;
    reset();
}

void PlannerController::setTo(const std::optional<Place>& place) {
    m_to = place;
    reset();
}

void PlannerController::swap() {
    // Swaps the members directly instead of calling both setters, so there is one reset and one
    // signal.
    std::swap(m_from, m_to);
    reset();
}

void PlannerController::setTime(const std::optional<QDateTime>& time, bool arrival) {
    m_time = time;
    // An arrival query needs a time to arrive by; without one the flag falls back to false and the
    // search runs by departure from now.
    m_arrival = time && arrival;
    reset();
}

void PlannerController::setFromPlace(const QVariant& place) {
    // A variant that is invalid or holds no Place clears the origin, and search() then does
    // nothing until a new one is set.
    setFrom(place.canConvert<Place>() && place.isValid() ? std::optional<Place>(place.value<Place>()) : std::nullopt);
}

void PlannerController::setToPlace(const QVariant& place) {
    setTo(place.canConvert<Place>() && place.isValid() ? std::optional<Place>(place.value<Place>()) : std::nullopt);
}

void PlannerController::setTimeValue(const QDateTime& time, bool arrival) {
    setTime(time.isValid() ? std::optional<QDateTime>(time) : std::nullopt, arrival);
}

QString PlannerController::locationUnavailable() {
    return pick(QStringLiteral("Your location is unavailable. Tap “My location” above to choose a starting point."),
                QStringLiteral("Dein Standort ist nicht verfügbar. Tippe oben auf „Mein Standort“, um einen Start zu "
                               "wählen."));
}

// Throws when the current location has no fix or there is no location service, so callers run it
// inside their try block. search() shows the text as its error, while later() and refreshLive()
// only log it.
Place PlannerController::resolve(const Place& place, LocationService* location) const {
    if (place.type() != PlaceType::currentLocation) return place;
    const std::optional<LatLon> fix = location ? location->position() : std::nullopt;
    if (!fix) throw ApiException(locationUnavailable());
    return Place(PlaceType::coord, place.name(), std::nullopt, std::nullopt, fix->lat, fix->lon);
}

// Both ends must be known to the planner. A place without an id, such as a coordinate, passes; id
// 69999999 passes and 70000000 does not.
bool PlannerController::plannerServes(const Place& a, const Place& b) const {
    const auto known = [](const Place& p) {
        const std::optional<int> id = p.diva();
        return !id || qint64(*id) < kRailOnlyIds;
    };
    return m_efa && known(a) && known(b);
}

bool PlannerController::routerServes(const Place& a, const Place& b) const {
    return m_router && !m_excluded.contains(Means::train) && m_router->appliesTo(a, b);
}

// Legs departing at 60000 ms and arriving at 660000 ms on lines U1 and 71 give
// "60000-660000-U1/71". Any shift in time changes the key, so refreshLive() matches by planKey()
// instead.
QString PlannerController::mergeKey(const Trip& trip) {
    QStringList lines;
    for (const TripLeg& leg : trip.legs) lines.append(leg.line);
    return QString::number(trip.departure().toMSecsSinceEpoch()) + QLatin1Char('-') +
           QString::number(trip.arrival().toMSecsSinceEpoch()) + QLatin1Char('-') + lines.join(QLatin1Char('/'));
}

QList<QList<TripTag>> PlannerController::tagsFor(const QList<Trip>& trips) {
    // One empty list per trip from the start, so the result stays parallel to `trips` even when
    // nothing is tagged. A single trip has nothing to be compared with.
    QList<QList<TripTag>> tags(trips.size());
    if (trips.size() < 2) return tags;
    // Integer division drops the remainder: counts of 1800000 and 1859999 both give 30. The strict
    // comparison below then leaves the tag with the earlier trip.
    const auto minutes = [](const Trip& t) { return qint64(t.duration().count() / 60000); };
    qsizetype fastest = 0;
    for (qsizetype i = 1; i < trips.size(); ++i)
        if (minutes(trips[i]) < minutes(trips[fastest])) fastest = i;
    tags[fastest].append(TripTag::fastest);

    int fewest = trips[0].interchanges;
    int leastWalk = trips[0].walkMinutes();
    for (const Trip& t : trips) {
        fewest = std::min(fewest, t.interchanges);
        leastWalk = std::min(leastWalk, t.walkMinutes());
    }
    // Given only if another trip beats the fastest one, and then to the first that does so best.
    // With 2, 0 and 0 changes and the first trip fastest, the second trip gets the tag.
    if (fewest < trips[fastest].interchanges)
        for (qsizetype i = 0; i < trips.size(); ++i)
            if (trips[i].interchanges == fewest) {
                tags[i].append(TripTag::fewestChanges);
                break;
            }
    // The saving must exceed two minutes: with a least walk of 3, a fastest trip with 5 minutes
    // brings no tag, one with 6 does.
    if (trips[fastest].walkMinutes() > leastWalk + 2)
        for (qsizetype i = 0; i < trips.size(); ++i)
            if (trips[i].walkMinutes() == leastWalk) {
                tags[i].append(TripTag::leastWalking);
                break;
            }
    qsizetype earliest = 0;
    for (qsizetype i = 1; i < trips.size(); ++i)
        if (trips[i].arrival().toMSecsSinceEpoch() < trips[earliest].arrival().toMSecsSinceEpoch()) earliest = i;
    if (earliest != fastest) tags[earliest].append(TripTag::earliestArrival);
    return tags;
}

QVariantList PlannerController::tagsAt(int index) const {
    QVariantList out;
    // value() yields an empty list for an index out of range, so a stale index from QML gives no
    // tags.
    for (TripTag tag : m_tags.value(index)) out.append(QVariant::fromValue(tag));
    return out;
}

QCoro::Task<> PlannerController::search(LocationService* location) {
    if (!m_from || !m_to) co_return;
    QPointer<PlannerController> self(this);
    m_location = location;
    m_hasLocation = true;
    // From here on, this run is the valid one and any earlier search, later() or refresh is void.
    // The old trips stay visible until this run ends.
    const int generation = ++m_generation;
    m_loading = true;
    m_loadingMore = false;
    m_error.reset();
    m_searched = true;
    notify();

    // Tests `self` first, because the controller may have been destroyed during the co_await; no
    // member may be touched after a suspension until this has returned true.
    const auto current = [&] { return self && !self->m_disposed && self->m_generation == generation; };
    std::optional<QString> failure;
    try {
        const Place from = resolve(*m_from, location);
        const Place to = resolve(*m_to, location);
        const QDateTime at = m_time.value_or(timeSource().now());
        // Kept for refreshLive(), which must repeat the query for the same moment and not for a
        // later "now".
        m_queryTime = at;
        const bool arrival = m_arrival;
        QCoro::Task<QList<Trip>> asking =
            query(sources(), plannerServes(from, to), routerServes(from, to), from, to, at, arrival);
        QList<Trip> found = co_await std::move(asking);
        if (!current()) co_return;
        // Read again after the wait, so without a set time the limit moves along. If the answer
        // comes at 10:00:05, a trip that left at 9:59:05 is kept and one from 9:59:04 is dropped.
        // For an arrival by 10:00, trips reaching the destination up to 10:01:00 stay.
        const QDateTime reference = m_time.value_or(timeSource().now());
        QList<Trip> relevant;
        for (const Trip& trip : found) {
            const bool keep = arrival ? trip.arrival() <= reference.addSecs(kToleranceSecs)
                                      : trip.departure() >= reference.addSecs(-kToleranceSecs);
            if (keep) relevant.append(trip);
        }
        sortByDeparture(relevant);
        m_trips = relevant;
        m_tags = tagsFor(m_trips);
        m_updatedAt = timeSource().now();
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    // Needed a second time because an exception skips the check in the try block. A stale run
    // leaves m_loading alone, since it may belong to a newer search.
    if (!current()) co_return;
    if (failure) {
        m_error = failure;
        m_trips.clear();
        m_tags.clear();
    }
    m_loading = false;
    notify();
}

QCoro::Task<> PlannerController::later(LocationService* location) {
    if (m_trips.isEmpty() || m_loadingMore || m_loading || !m_from || !m_to) co_return;
    QPointer<PlannerController> self(this);
    // The number is noted but not raised, so a live refresh running at the same time remains
    // valid. Both read m_trips only after their wait and build on what is there by then.
    const int generation = m_generation;
    m_loadingMore = true;
    notify();

    const auto current = [&] { return self && !self->m_disposed && self->m_generation == generation; };
    try {
        const Place from = resolve(*m_from, location);
        const Place to = resolve(*m_to, location);
        // Starts one minute past the last shown departure: after a trip at 10:12 the next request
        // asks from 10:13.
        const QDateTime start = m_trips.constLast().departure().addSecs(60);
        QCoro::Task<QList<Trip>> asking =
            laterQuery(sources(), plannerServes(from, to), routerServes(from, to), from, to, start);
        const QList<Trip> found = co_await std::move(asking);
        if (!current()) co_return;
        QSet<QString> shown;
        for (const Trip& trip : m_trips) shown.insert(mergeKey(trip));
        QList<Trip> trips = m_trips;
        for (const Trip& trip : found)
            if (!shown.contains(mergeKey(trip))) trips.append(trip);
        m_trips = trips;
        m_tags = tagsFor(m_trips);
    } catch (const std::exception& e) {
        // Only logged: the trips already shown are still good, so m_error stays unset.
        qDebug().noquote() << QStringLiteral("later: ") + failureText(e);
    }
    if (!current()) co_return;
    m_loadingMore = false;
    notify();
}

QCoro::Task<> PlannerController::refreshLive() {
    // m_liveRefreshing keeps a slow refresh from overlapping the next timer tick. It must be
    // cleared on every way out while the controller exists.
    if (m_liveRefreshing || m_loading || m_trips.isEmpty() || !m_from || !m_to || !m_hasLocation || !m_queryTime)
        co_return;
    QPointer<PlannerController> self(this);
    m_liveRefreshing = true;
    const int generation = m_generation;
    try {
        const Place from = resolve(*m_from, m_location);
        const Place to = resolve(*m_to, m_location);
        QCoro::Task<QList<Trip>> asking =
            query(sources(), plannerServes(from, to), routerServes(from, to), from, to, *m_queryTime, m_arrival);
        const QList<Trip> found = co_await std::move(asking);
        if (!self) co_return;
        // Checked apart from `self`, because a controller that is alive but has moved on still
        // needs its flag cleared, or no refresh would ever run again.
        if (m_disposed || m_generation != generation) {
            m_liveRefreshing = false;
            co_return;
        }
        QHash<QString, Trip> byKey;
        for (const Trip& trip : found) byKey.insert(trip.planKey(), trip);
        QList<Trip> trips;
        bool replaced = false;
        // Trips are replaced in place: none is added, removed or moved. One that the repeated
        // query does not return, perhaps because later() loaded it, stays as it was.
        for (const Trip& trip : m_trips) {
            const auto it = byKey.constFind(trip.planKey());
            replaced = replaced || it != byKey.constEnd();
            trips.append(it != byKey.constEnd() ? *it : trip);
        }
        m_updatedAt = timeSource().now();
        if (replaced) {
            m_trips = trips;
            m_tags = tagsFor(m_trips);
        }
        notify();
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("refreshLive: ") + failureText(e);
    }
    if (self) m_liveRefreshing = false;
}

std::optional<Trip> PlannerController::updated(const Trip& trip) const {
    const QString key = trip.planKey();
    for (const Trip& shown : m_trips)
        if (shown.planKey() == key) return shown;
    return std::nullopt;
}

QVariant PlannerController::updatedTrip(const Trip& trip) const {
    const std::optional<Trip> found = updated(trip);
    return found ? QVariant::fromValue(*found) : QVariant();
}

void PlannerController::watch() {
    if (m_disposed) return;
    m_watchers = std::min(m_watchers + 1, kMaxWatchers);
    // Connected once and kept when the count falls to zero; a resume without watchers ends at the
    // first check in startLiveTimer().
    if (!m_lifecycleListening) {
        m_lifecycleListening = true;
        AppLifecycle& lifecycle = AppLifecycle::instance();
        m_suspendConnection = connect(&lifecycle, &AppLifecycle::suspended, this, [this] { stopLiveTimer(); });
        m_resumeConnection = connect(&lifecycle, &AppLifecycle::resumed, this, [this] { startLiveTimer(true); });
    }
    startLiveTimer(false);
}

void PlannerController::unwatch() {
    // The lower bound absorbs a surplus call. A count of -1 would make the next watch() end at 0
    // and start no timer.
    m_watchers = std::clamp(m_watchers - 1, 0, kMaxWatchers);
    if (m_watchers == 0) stopLiveTimer();
}

void PlannerController::startLiveTimer(bool refreshNow) {
    // A watch while the application is paused waits for the resume.
    if (m_watchers == 0 || m_disposed || AppLifecycle::instance().paused()) return;
    // A further watcher finds the timer present and does not restart its interval. After a resume
    // the timer is new, and refreshNow fetches at once instead of waiting a full interval.
    if (!m_liveTimer) {
        m_liveTimer = timeSource().createTimer(this);
        m_liveTimer->setSingleShot(false);
        connect(m_liveTimer, &Timer::timeout, this, [this] { (void)refreshLive(); });
        m_liveTimer->start(kLiveIntervalMs);
    }
    if (refreshNow) (void)refreshLive();
}

void PlannerController::stopLiveTimer() {
    if (!m_liveTimer) return;
    m_liveTimer->stop();
    // Deletion is deferred so that a stop reached from the timer's own signal does not destroy it
    // while it is still emitting. The null pointer lets startLiveTimer() create a new one.
    m_liveTimer->deleteLater();
    m_liveTimer = nullptr;
}

// Final, and harmless when repeated, as the destructor calls it too. With m_disposed set, running
// queries drop their results, notify() stays silent and watch() does nothing.
void PlannerController::dispose() {
    stopLiveTimer();
    disconnect(m_suspendConnection);
    disconnect(m_resumeConnection);
    m_lifecycleListening = false;
    m_disposed = true;
}
