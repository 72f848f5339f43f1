/*
 * Finds rail connections by scanning train hops in order of departure. The constructor flattens
 * the timetable's trips into one sorted hop list. For a query, _start sets up a minute axis, the
 * origins, the targets and the hops running inside the time window; route() then repeats _scan, in
 * which _relax computes earliest arrivals and _trace walks them back into legs. This working data
 * sits in one Search per thread, so _start has to come before a scan, and _trace must read the
 * arrays before the next _relax overwrites them.
 */
#include "data/train_router.h"

#include <QSet>
#include <QStringList>
#include <algorithm>

#include "data/service_clock.h"
#include "data/train_timetable.h"
#include "utils/vector_state.h"

namespace {

constexpr qint64 kMinuteMs = 60'000;

// Rounds towards minus infinity, where plain division rounds towards zero: -1 ms over 60'000 gives
// minute -1, not 0, so a moment just before the base midnight does not share minute 0 with the one
// after it.
qint64 floorDiv(qint64 a, qint64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

// Equal keys mean the same trips on the same days between the same stops; route() relies on this
// to recognise a repeated result.
QString TrainRoute::key() const {
    QStringList parts;
    parts.reserve(legs.size());
    for (const TrainLeg& leg : legs)
        parts << QStringLiteral("%1/%2/%3/%4").arg(leg.trip).arg(leg.day.toMSecsSinceEpoch()).arg(leg.board).arg(leg.alight);
    return parts.join(u'|');
}

const TrainRouter& TrainTimetable::_router() const {
    // Whichever copy of the timetable asks first builds the router. The other copies can use it
    // because it keeps no pointer to that timetable; methods that need one take it as a parameter.
    std::call_once(m_router->once, [this] { m_router->router.emplace(*this); });
    return *m_router->router;
}

QList<TrainRoute> TrainTimetable::route(const QHash<int, QDateTime>& origins, const QList<int>& targets,
                                        bool allTargets, int maxResults) const {
    // Tested before _router(), so a query without a possible result does not set off the building
    // of the hop list.
    if (origins.isEmpty() || targets.isEmpty() || maxResults <= 0) return {};
    return _router().route(*this, origins, targets, allTargets, maxResults);
}

TrainRouter::TrainRouter(const TrainTimetable& t)
    : m_stations(int(t.m_stationIds.size())), m_trips(int(t.m_tripPattern.size())) {
    m_tripStart = t.m_tripStart;
    m_tripEnd.resize(size_t(m_trips));
    size_t hops = 0;
    for (int trip = 0; trip < m_trips; ++trip) hops += size_t(std::max(0, t._stopCount(trip) - 1));
    m_hops.reserve(hops);
    for (int trip = 0; trip < m_trips; ++trip) {
        const int start = m_tripStart[size_t(trip)];
        const int n = t._stopCount(trip);
        const int first = t._stop(trip, 0);
        m_tripEnd[size_t(trip)] = start + t.m_stopArrival[size_t(first + n - 1)];
        // The latest minute decides how many days the axis must cover in _prepare, so departures
        // count here as well as arrivals.
        for (int j = 0; j < n; ++j)
            m_maxMinute = std::max({m_maxMinute, start + t.m_stopArrival[size_t(first + j)],
                                    start + t.m_stopDeparture[size_t(first + j)]});
        // A trip of n stops gives n - 1 hops. Minutes are stored with the trip's start added: a
        // start of 480 and a stop departure of 12 become minute 492 of the service day.
        for (int j = 0; j + 1 < n; ++j) {
            const size_t k = size_t(first + j);
            m_hops.push_back(Hop{start + t.m_stopDeparture[k], start + t.m_stopArrival[k + 1], t.m_stopStation[k],
                                 t.m_stopStation[k + 1], trip, j});
        }
    }
    // The scan depends on departure order. The last two keys make the order total and keep hops of
    // one trip with equal minutes in travel order, so that a ride is not continued before it was
    // boarded.
    std::sort(m_hops.begin(), m_hops.end(), [](const Hop& a, const Hop& b) {
        if (a.departure != b.departure) return a.departure < b.departure;
        if (a.arrival != b.arrival) return a.arrival < b.arrival;
        if (a.trip != b.trip) return a.trip < b.trip;
        return a.stop < b.stop;
    });
}

// Seconds are dropped downwards: an origin moment of 08:00:30 counts as 08:00, so a train leaving
// at 08:00 can still be taken.
int TrainRouter::Axis::of(const QDateTime& moment) const {
    return int(floorDiv(moment.toMSecsSinceEpoch() - baseMs, kMinuteMs));
}

TrainRouter::Search& TrainRouter::_search() {
    // One per thread: queries on different threads never share state.
    thread_local Search search;
    return search;
}

// Rebuilds the axis only for another base day or day count, since filling it takes many clock
// conversions. With a latest minute of 1500 the count is 3 + 1 + 2 = 6 days.
void TrainRouter::_prepare(Search& s, const QDate& base) const {
    Axis& axis = s.axis;
    // Day offsets 0 to 2 plus the days that minute values past midnight reach.
    const int count = 3 + m_maxMinute / 1440 + 2;
    if (axis.base != base || axis.days.size() != size_t(count)) {
        axis.base = base;
        axis.baseMs = ServiceClock::midnight(base).toMSecsSinceEpoch();
        axis.clockChange = false;
        axis.days.resize(size_t(count));
        ServiceClock clock;
        auto minuteOf = [&](int wall) { return int(floorDiv(clock.at(base, wall) - axis.baseMs, kMinuteMs)); };
        for (int k = 0; k < count; ++k) {
            Axis::Day& d = axis.days[size_t(k)];
            d.midnight = minuteOf(k * 1440);
            d.step = 1440;
            d.shift = 0;
            if (d.midnight != k * 1440) axis.clockChange = true;
            // Compares the real minutes between midnight and 23:59 with the 1439 of a normal day:
            // if only 1379 pass, the shift is -60.
            const int shift = minuteOf(k * 1440 + 1439) - d.midnight - 1439;
            if (shift == 0) continue;
            // A clock-change day: find the first wall minute after the change.
            int lo = 0, hi = 1439;
            // Binary search for the first minute that is off. Minute 1439 is known to be off
            // because shift is not 0, so the range always holds an answer; it assumes a single
            // change within the day.
            while (lo < hi) {
                const int mid = (lo + hi) / 2;
                if (minuteOf(k * 1440 + mid) - d.midnight - mid != 0)
                    hi = mid;
                else
                    lo = mid + 1;
            }
            d.step = lo;
            d.shift = shift;
            axis.clockChange = true;
        }
    }
    s.ready.resize(size_t(m_stations));
    s.via.resize(size_t(m_stations));
    s.best.resize(size_t(m_stations));
    s.reachedBy.resize(size_t(m_stations));
    // Cleared for each query because _start sets these flags and also uses them to spot duplicate
    // targets. The four arrays above need only the right size here, as _relax fills them.
    s.isTarget.assign(size_t(m_stations), 0);
}

// Builds s.conns in three steps: mark the trips that run on each service day, cut the window out
// of the sorted hops per day, then merge the days.
void TrainRouter::_connections(const TrainTimetable& t, Search& s, int from, int to) const {
    const Axis& axis = s.axis;
    int days = 0;
    while (days < 3 && axis.days[size_t(days)].midnight <= to) ++days;
    s.dayCount = days;
    s.running.resize(size_t(m_trips) * 3);

    for (int c = 0; c < days; ++c) {
        std::vector<Conn>& out = s.part[c];
        out.clear();
        std::uint8_t* running = s.running.data() + size_t(c) * size_t(m_trips);
        const qint64 dayIndex = t._dayIndex(axis.base.addDays(c));
        for (int trip = 0; trip < m_trips; ++trip) {
            // The trip's whole span is compared with the window first, which spares the calendar
            // lookup for trips that cannot contribute. The stored value must be exactly 0 or 1,
            // because the copy loops below add it to a pointer.
            running[trip] = axis.at(c, m_tripStart[size_t(trip)]) <= to && axis.at(c, m_tripEnd[size_t(trip)]) >= from &&
                            t._runs(trip, dayIndex);
        }
        const auto lo = std::partition_point(m_hops.begin(), m_hops.end(),
                                             [&](const Hop& h) { return axis.at(c, h.departure) < from; });
        const auto hi =
            std::partition_point(lo, m_hops.end(), [&](const Hop& h) { return axis.at(c, h.departure) <= to; });
        // Makes room for each hop in the window, running or not, since the loops below write
        // before they know whether the hop stays.
        out.resize(size_t(hi - lo));
        Conn* next = out.data();
        if (!axis.clockChange) {
            // Without a clock change the axis is the wall clock.
            const int shift = c * 1440;
            // Writes each hop to the next slot but moves on only if its trip runs, so a hop that
            // does not run is overwritten by its successor. Flags 1, 0, 1 leave the first and
            // third hop, without a branch.
            for (auto h = lo; h != hi; ++h) {
                *next = Conn{h->departure + shift, h->arrival + shift, h->from, h->to, h->trip, std::int16_t(h->stop),
                             std::int8_t(c)};
                next += running[h->trip];
            }
        } else {
            for (auto h = lo; h != hi; ++h) {
                *next = Conn{axis.at(c, h->departure), axis.at(c, h->arrival), h->from, h->to, h->trip,
                             std::int16_t(h->stop), std::int8_t(c)};
                next += running[h->trip];
            }
        }
        out.resize(size_t(next - out.data()));
    }

    // Uses the two leading sort keys of m_hops, so each day's part is already in this order and
    // can be merged instead of sorted.
    const auto order = [](const Conn& a, const Conn& b) {
        return a.departure != b.departure ? a.departure < b.departure : a.arrival < b.arrival;
    };
    s.conns.clear();
    if (days == 0) return;
    if (days == 1) {
        s.conns.assign(s.part[0].begin(), s.part[0].end());
    } else {
        s.merged.clear();
        std::merge(s.part[0].begin(), s.part[0].end(), s.part[1].begin(), s.part[1].end(), std::back_inserter(s.merged),
                   order);
        // With two days the merged list is complete and changes places with s.conns, which avoids
        // a copy; a third day needs one more merge.
        if (days == 2) {
            s.conns.swap(s.merged);
        } else {
            std::merge(s.merged.begin(), s.merged.end(), s.part[2].begin(), s.part[2].end(),
                       std::back_inserter(s.conns), order);
        }
    }
    // A clock change can fold two wall-clock minutes into one real one and break the order of
    // arrivals among equal departures.
    if (axis.clockChange && !std::is_sorted(s.conns.begin(), s.conns.end(), order))
        std::stable_sort(s.conns.begin(), s.conns.end(), order);
}

QList<TrainRoute> TrainRouter::_scan(const TrainTimetable& t, Search& s, bool allTargets) const {
    clearUpperVectorState();  // the relaxation is one long pass; see vector_state.h
    _relax(s, allTargets);
    const int* best = s.best.data();
    std::vector<int>& reached = s.reached;
    reached.clear();
    for (const int target : s.targets)
        if (best[size_t(target)] < kUnset) reached.push_back(target);
    // Stable, so targets reached at the same minute stay in the caller's order. For a single
    // result this decides which target wins.
    std::stable_sort(reached.begin(), reached.end(), [best](int a, int b) { return best[a] < best[b]; });
    if (!allTargets && reached.size() > 1) reached.resize(1);

    QList<TrainRoute> routes;
    for (const int target : reached)
        if (auto r = _trace(t, s, target)) routes.append(std::move(*r));
    return routes;
}

// For each station, ready is the earliest minute a train can be boarded and via the connection
// that brought the traveller there, -1 at an origin. best and reachedBy hold the earliest arrival
// by train and its connection; origins get no best value.
void TrainRouter::_relax(Search& s, bool allTargets) const {
    std::fill(s.ready.begin(), s.ready.end(), kUnset);
    std::fill(s.via.begin(), s.via.end(), -1);
    std::fill(s.best.begin(), s.best.end(), kUnset);
    std::fill(s.reachedBy.begin(), s.reachedBy.end(), -1);
    for (size_t i = 0; i + 1 < s.origins.size(); i += 2) {
        int& ready = s.ready[size_t(s.origins[i])];
        ready = std::min(ready, s.origins[i + 1]);
    }
    s.boarded.resize(size_t(m_trips) * 3);
    // A new stamp makes all boardings of earlier scans invalid at once, without clearing the
    // array. 0 is reserved for entries that were never boarded.
    if (++s.stamp == 0) {
        // Stamps wrapped: forget every boarding of earlier scans.
        for (Boarded& b : s.boarded) b.stamp = 0;
        s.stamp = 1;
    }

    const std::uint32_t stamp = s.stamp;
    const Conn* conns = s.conns.data();
    const int count = int(s.conns.size());
    int* ready = s.ready.data();
    int* via = s.via.data();
    int* best = s.best.data();
    int* reachedBy = s.reachedBy.data();
    const std::uint8_t* isTarget = s.isTarget.data();
    Boarded* boarded = s.boarded.data();
    int bound = kUnset;
    for (int i = 0; i < count; ++i) {
        const Conn& c = conns[i];
        // bound is the earliest arrival at a target so far. Connections come in departure order,
        // so once one leaves at or after bound, neither it nor a later one can improve the result.
        if (!allTargets && c.departure >= bound) break;
        // The same trip on two service days is two separate rides, hence one slot per trip and
        // day.
        Boarded& b = boarded[c.trip * 3 + c.day];
        // The ready minute matters only for getting on. A trip already boarded in this scan
        // carries on through its later hops without change time.
        if (b.stamp != stamp) {
            // Unset ready minutes are later than every departure.
            if (c.departure < ready[c.from]) continue;
            // Keeps via as it is at boarding. The station's entry may be replaced later in the
            // scan, and _trace must follow the connection that really led to this ride.
            b = Boarded{stamp, i, via[c.from]};
        }
        // The boarding above stays in force even if this stop was reached sooner by other means,
        // because the same train may still be the best way to a stop further on.
        if (c.arrival >= best[c.to]) continue;
        best[c.to] = c.arrival;
        reachedBy[c.to] = i;
        // Arriving at 600 allows boarding from 604, so a train at 603 is missed. An origin that is
        // ready at 590 keeps its own earlier minute and its via of -1.
        if (c.arrival + kChangeMinutes < ready[c.to]) {
            ready[c.to] = c.arrival + kChangeMinutes;
            via[c.to] = i;
        }
        if (isTarget[c.to] && c.arrival < bound) bound = c.arrival;
    }
}

// Follows the rides backwards from the target: reachedBy gives the last connection, its boarding
// gives the stop where that ride began, and via gives the connection before it.
std::optional<TrainRoute> TrainRouter::_trace(const TrainTimetable& t, const Search& s, int target) const {
    TrainLeg legs[kMaxLegs];
    int count = 0;
    for (int g = s.reachedBy[size_t(target)]; g != -1;) {
        // A chain that does not reach an origin within the leg limit gives no route at all.
        if (count == kMaxLegs) return std::nullopt;
        const Conn& c = s.conns[size_t(g)];
        const Boarded& b = s.boarded[size_t(c.trip * 3 + c.day)];
        TrainLeg& leg = legs[count++];
        leg.trip = c.trip;
        leg.day = ServiceClock::midnight(s.axis.base.addDays(c.day));
        leg.board = s.conns[size_t(b.conn)].stop;
        // A connection stores the stop it departs from, so the alighting stop is the next one in
        // the pattern.
        leg.alight = c.stop + 1;
        g = b.via;
    }
    if (count == 0) return std::nullopt;
    TrainRoute r;
    r.legs.reserve(count);
    // The legs were collected from the target back, so they are turned round into travel order
    // before the times and stations of both ends are read.
    for (int i = count - 1; i >= 0; --i) r.legs.append(legs[i]);
    r.departure = t.departureOf(r.legs.first());
    r.arrival = t.arrivalOf(r.legs.last());
    r.fromStation = t.stationAt(r.legs.first(), r.legs.first().board);
    r.toStation = t.stationAt(r.legs.last(), r.legs.last().alight);
    return r;
}

void TrainRouter::dropBeaten(QList<TrainRoute>& routes) {
    const qsizetype n = routes.size();
    std::vector<qint64> dep(static_cast<size_t>(n)), arr(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i) {
        dep[size_t(i)] = routes[i].departure.toMSecsSinceEpoch();
        arr[size_t(i)] = routes[i].arrival.toMSecsSinceEpoch();
    }
    // a beats b; equal times fall back to the position so that a pair never beats each other.
    const auto beats = [&](size_t a, size_t b) {
        // A route leaving 08:10 and arriving 09:00 beats one leaving 08:00 and arriving 09:00. If
        // one leaves later but also arrives later, neither beats the other and both stay.
        if (dep[a] < dep[b] || arr[a] > arr[b]) return false;
        if (dep[a] > dep[b] || arr[a] < arr[b]) return true;
        return a < b;
    };
    std::vector<bool> drop(size_t(n), false);
    // A route already dropped may still drop others. The result is the same, because whatever beat
    // it beats those routes too.
    for (size_t b = 0; b < size_t(n); ++b)
        for (size_t a = 0; a < size_t(n) && !drop[b]; ++a)
            if (a != b && beats(a, b)) drop[b] = true;
    QList<TrainRoute> kept;
    kept.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        if (!drop[size_t(i)]) kept.append(std::move(routes[i]));
    routes = std::move(kept);
}

bool TrainRouter::_start(const TrainTimetable& t, Search& s, const QHash<int, QDateTime>& origins,
                         const QList<int>& targets) const {
    QDateTime earliest;
    for (auto it = origins.constBegin(); it != origins.constEnd(); ++it)
        if (it->isValid() && (!earliest.isValid() || *it < earliest)) earliest = *it;
    if (!earliest.isValid()) return false;

    // The axis starts a day early because trips of the previous service day can run past midnight.
    // Day offsets 0, 1 and 2 are thus yesterday, today and tomorrow, and _prepare must run before
    // any moment is converted below.
    _prepare(s, earliest.toLocalTime().date().addDays(-1));
    s.origins.clear();
    for (auto it = origins.constBegin(); it != origins.constEnd(); ++it) {
        const int station = t.m_stationIndex.value(it.key(), -1);
        if (station < 0 || !it->isValid()) continue;
        s.origins.push_back(station);
        s.origins.push_back(s.axis.of(*it));
    }
    s.targets.clear();
    for (const int id : targets) {
        const int station = t.m_stationIndex.value(id, -1);
        // Skips unknown stations and repeated targets, so a station appears once in s.targets.
        if (station < 0 || s.isTarget[size_t(station)]) continue;
        s.isTarget[size_t(station)] = 1;
        s.targets.push_back(station);
    }
    if (s.origins.empty() || s.targets.empty()) return false;

    const int t0 = s.axis.of(earliest);
    // Without a clock change a start at 08:00 is minute 1920 and the window ends at 2640, before
    // tomorrow's midnight at 2880, so two service days are scanned. From 12:00 on all three are
    // needed.
    _connections(t, s, t0, t0 + kWindowMinutes);
    return true;
}

QList<TrainRoute> TrainRouter::route(const TrainTimetable& t, const QHash<int, QDateTime>& origins,
                                     const QList<int>& targets, bool allTargets, int maxResults) const {
    if (origins.isEmpty() || targets.isEmpty() || maxResults <= 0) return {};
    Search& s = _search();
    if (!_start(t, s, origins, targets)) return {};

    QList<TrainRoute> results;
    QSet<QString> seen;
    // The pass limit is higher than maxResults because a pass can add nothing, or add a route that
    // removes an earlier one.
    for (int pass = 0; pass < 3 * maxResults && results.size() < maxResults; ++pass) {
        QList<TrainRoute> found = _scan(t, s, allTargets);
        if (found.isEmpty()) break;
        // With allTargets one scan answers the query, one route per reached target; maxResults
        // does not shorten that list.
        if (allTargets) return found;
        const TrainRoute& first = found.first();
        const int next = s.axis.of(first.departure) + 1;
        if (const QString key = first.key(); !seen.contains(key)) {
            seen.insert(key);
            results.append(first);
            // The new route leaves later than the one before. If it arrives at the same minute, it
            // beats that route and takes its place.
            dropBeaten(results);
        }
        // Moves each origin's minute past the departure just found, so the next scan must leave
        // later. The connection list stays as it is, so the window does not grow.
        for (size_t i = 1; i < s.origins.size(); i += 2) s.origins[i] = std::max(s.origins[i], next);
    }
    return results;
}
