/*
 * Holds the rail timetable in flat parallel arrays and answers departure, journey and leg queries
 * from them. parse() stores stop patterns with minutes relative to a trip's start, trips that
 * point to a pattern, and one bitmap of running days per service. A query adds start and stop
 * minutes, lets ServiceClock turn the sum into a moment on a service day, and asks _runs whether
 * the trip runs that day. Station queries go through _visits, which builds its index from the
 * parsed arrays at the first call.
 */
#include "data/train_timetable.h"

#include <QJsonArray>
#include <algorithm>

#include "data/data_read.h"
#include "data/service_clock.h"
#include "l10n/l10n.h"
#include "models/line.h"

using namespace DataRead;

namespace {

// Minute values beyond a week are no timetable: refusing them keeps every sum far from
// overflowing and every moment on a real day.
constexpr int kMaxMinute = 7 * 1440;


}  // namespace

// The order of the sections matters: trips come last because their indices are checked against the
// sizes of the line, headsign, service and pattern lists read before.
TrainTimetable TrainTimetable::parse(const QJsonObject& json) {
    TrainTimetable t;
    t.m_firstDay = date(json, "validFrom");
    const QJsonValue days = json.value(QLatin1String("days"));
    if (days.isUndefined()) throw DataError(QStringLiteral("days: missing"));
    t.m_days = integer(days, 0, 100'000, Where{"days"});

    const QJsonArray lineNames = array(json, "lineNames");
    t.m_lineNames.reserve(lineNames.size());
    for (const QJsonValueConstRef v : lineNames) t.m_lineNames.append(text(v, Where{"lineNames"}));
    const QJsonArray headsigns = array(json, "headsigns");
    t.m_headsigns.reserve(headsigns.size());
    for (const QJsonValueConstRef v : headsigns) t.m_headsigns.append(text(v, Where{"headsigns"}));

    const QJsonArray services = array(json, "services");
    // Bytes per service, rounded up: 10 days need (10 + 7) / 8 = 2.
    t.m_serviceStride = (t.m_days + 7) / 8;
    t.m_serviceBits.reserve(services.size() * t.m_serviceStride);
    // Each bitmap is cut to the stride, so that all services lie at equal distances and _runs can
    // find one by multiplication.
    for (qsizetype i = 0; i < services.size(); ++i)
        t.m_serviceBits.append(bitmap(item(services, i), t.m_serviceStride, Where{"services", i}).left(t.m_serviceStride));

    // Gives each station id a small index in order of first appearance and returns the known one
    // on a repeat. m_stationIds and m_stationIndex stay inverse to each other, which the other
    // methods rely on to translate both ways.
    auto denseStation = [&t](int id) {
        const auto it = t.m_stationIndex.constFind(id);
        if (it != t.m_stationIndex.constEnd()) return *it;
        const int index = int(t.m_stationIds.size());
        t.m_stationIds.push_back(id);
        t.m_stationIndex.insert(id, index);
        return index;
    };

    const QJsonArray stations = array(json, "stations");
    t.m_stationIds.reserve(size_t(stations.size()));
    t.m_stationIndex.reserve(stations.size());
    t.m_stationNames.reserve(stations.size());
    t.m_positions.reserve(stations.size());
    for (qsizetype i = 0; i < stations.size(); ++i) {
        const Where w{"stations", i};
        const QJsonArray s = record(item(stations, i), 4, w);
        const int id = integer(item(s, 0), w);
        const QString name = text(item(s, 1), w);
        const double lat = number(item(s, 2), w);
        const double lon = number(item(s, 3), w);
        denseStation(id);
        // A repeated id keeps its index, but the later record replaces its name and position.
        t.m_stationNames.insert(id, name);
        t.m_positions.insert(id, LatLon{lat, lon});
    }

    const QJsonArray patterns = array(json, "patterns");
    t.m_patternFirst.reserve(size_t(patterns.size()) + 1);
    // Pattern p owns the stops from m_patternFirst[p] up to, not including, m_patternFirst[p + 1].
    // Patterns of 3 and 2 stops give 0, 3, 5; the extra entry at the end spares a special case for
    // the last pattern.
    t.m_patternFirst.push_back(0);
    for (qsizetype i = 0; i < patterns.size(); ++i) {
        const QJsonArray stops = array(item(patterns, i), Where{"patterns", i});
        for (qsizetype j = 0; j < stops.size(); ++j) {
            const Where w{"patterns", i, j};
            const QJsonArray stop = record(item(stops, j), 4, w);
            // Goes through denseStation as well, so a stop may name a station absent from the
            // station list. It then has an index but neither name nor position, which readers must
            // allow for.
            t.m_stopStation.push_back(denseStation(integer(item(stop, 0), w)));
            t.m_stopArrival.push_back(integer(item(stop, 1), 0, kMaxMinute, w));
            t.m_stopDeparture.push_back(integer(item(stop, 2), 0, kMaxMinute, w));
            t.m_stopPlatform.append(text(item(stop, 3), w));
        }
        t.m_patternFirst.push_back(int(t.m_stopStation.size()));
    }

    const QJsonArray trips = array(json, "trips");
    const int patternCount = int(patterns.size());
    const size_t n = size_t(trips.size());
    t.m_tripPattern.reserve(n);
    t.m_tripStart.reserve(n);
    t.m_tripLine.reserve(n);
    t.m_tripHeadsign.reserve(n);
    t.m_tripService.reserve(n);
    t.m_tripDirection.reserve(n);
    t.m_tripName.reserve(trips.size());
    for (qsizetype i = 0; i < trips.size(); ++i) {
        const Where w{"trips", i};
        const QJsonArray trip = record(item(trips, i), 7, w);
        // The upper limit is the last valid index. With no patterns it is -1, which leaves no
        // valid value for a trip.
        t.m_tripPattern.push_back(integer(item(trip, 0), 0, patternCount - 1, w));
        t.m_tripStart.push_back(integer(item(trip, 1), 0, kMaxMinute, w));
        t.m_tripLine.push_back(integer(item(trip, 2), 0, int(t.m_lineNames.size()) - 1, w));
        t.m_tripHeadsign.push_back(integer(item(trip, 3), 0, int(t.m_headsigns.size()) - 1, w));
        t.m_tripService.push_back(integer(item(trip, 4), 0, int(services.size()) - 1, w));
        t.m_tripName.append(text(item(trip, 5), w));
        t.m_tripDirection.push_back(integer(item(trip, 6), w));
    }
    return t;
}

// Days are stored lowest bit first. With a stride of 2, service 3 on day 10 is byte 3 * 2 + 1 = 7,
// bit 2. Days outside the calendar do not run, which also keeps the byte index in range.
bool TrainTimetable::_runs(int trip, qint64 dayIndex) const {
    if (dayIndex < 0 || dayIndex >= m_days) return false;
    const qsizetype byte = qsizetype(m_tripService[size_t(trip)]) * m_serviceStride + qsizetype(dayIndex / 8);
    return (uchar(m_serviceBits[byte]) >> (dayIndex % 8)) & 1;
}

// Returns the range of visits at a station, in trip order. A trip that stops there twice has two
// visits. Unknown stations and stations without a stop both give begin == end, which callers test.
std::pair<const TrainTimetable::Visit*, const TrainTimetable::Visit*> TrainTimetable::_visits(int stationId) const {
    // An empty m_visitFirst means not built yet; once built it has at least one entry, even
    // without stations.
    if (m_visitFirst.empty()) {
        // Counting sort over the dense stations keeps trip order, then stop order.
        const size_t stations = m_stationIds.size();
        std::vector<int> first(stations + 1, 0);
        for (size_t trip = 0; trip < m_tripPattern.size(); ++trip) {
            const int p = m_tripPattern[trip];
            // Each visit is counted one slot too far to the right, so that the running sum below
            // turns counts into start positions: counts of 2, 0 and 3 become 0, 2, 2, 5.
            for (int k = m_patternFirst[size_t(p)]; k < m_patternFirst[size_t(p) + 1]; ++k)
                ++first[size_t(m_stopStation[size_t(k)]) + 1];
        }
        for (size_t s = 0; s < stations; ++s) first[s + 1] += first[s];
        std::vector<Visit> visits(static_cast<size_t>(first[stations]));
        // A separate write cursor per station, because first must keep the start positions for
        // later lookups.
        std::vector<int> fill(first.begin(), first.end() - 1);
        for (size_t trip = 0; trip < m_tripPattern.size(); ++trip) {
            const int p = m_tripPattern[trip];
            const int begin = m_patternFirst[size_t(p)];
            for (int k = begin; k < m_patternFirst[size_t(p) + 1]; ++k)
                visits[size_t(fill[size_t(m_stopStation[size_t(k)])]++)] = Visit{int(trip), k - begin};
        }
        m_visits = std::move(visits);
        m_visitFirst = std::move(first);
    }
    const auto it = m_stationIndex.constFind(stationId);
    if (it == m_stationIndex.constEnd()) return {nullptr, nullptr};
    const Visit* base = m_visits.data();
    return {base + m_visitFirst[size_t(*it)], base + m_visitFirst[size_t(*it) + 1]};
}

// True only if some trip stops there; being in the station list is not enough.
bool TrainTimetable::hasStation(int stationId) const {
    const auto [begin, end] = _visits(stationId);
    return begin != end;
}

// Collects matching visits as light hits, sorts and cuts them, and only then fills Departure
// objects, so strings are copied just for the rows that are returned. Both ends of the window
// count.
QList<Departure> TrainTimetable::departures(int stationId, const QDateTime& start, std::chrono::milliseconds window,
                                            int limit, const LineFilter& where) const {
    const auto [begin, end] = _visits(stationId);
    if (begin == end || limit <= 0 || !start.isValid()) return {};
    const qint64 from = start.toMSecsSinceEpoch();
    const qint64 to = from + window.count();
    const QDate day = start.toLocalTime().date();
    ServiceClock clock;

    struct Hit {
        qint64 at;
        const Visit* visit;
        QDate day;
    };
    std::vector<Hit> hits;
    // Yesterday's service is needed for trips past midnight: minute 1500 of its day is 01:00
    // today. Tomorrow's is needed when the window crosses midnight.
    for (int offset = -1; offset <= 1; ++offset) {
        const QDate serviceDay = day.addDays(offset);
        const qint64 dayIndex = _dayIndex(serviceDay);
        for (const Visit* v = begin; v != end; ++v) {
            // Trips end at their last stop, so there is nothing to board there.
            if (v->stop == _stopCount(v->trip) - 1) continue;
            const int k = _stop(v->trip, v->stop);
            const qint64 at = clock.at(serviceDay, m_tripStart[size_t(v->trip)] + m_stopDeparture[size_t(k)]);
            // The cheap time test comes first, which spares most visits outside the window the
            // caller's filter and the calendar lookup.
            if (at < from || at > to) continue;
            if (where && !where(m_lineNames[m_tripLine[size_t(v->trip)]])) continue;
            if (!_runs(v->trip, dayIndex)) continue;
            hits.push_back({at, v, serviceDay});
        }
    }
    // Must come before the cut to limit, since hits arrive by service day and trip, not by time.
    // Equal times keep that order.
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.at < b.at; });
    if (hits.size() > size_t(limit)) hits.resize(size_t(limit));

    QList<Departure> result;
    result.reserve(qsizetype(hits.size()));
    for (const Hit& h : hits) {
        const int trip = h.visit->trip;
        Departure d;
        d.line = m_lineNames[m_tripLine[size_t(trip)]];
        d.towards = m_headsigns[m_tripHeadsign[size_t(trip)]];
        d.kind = Lines::guessKind(d.line);
        d.planned = QDateTime::fromMSecsSinceEpoch(h.at);
        d.platform = m_stopPlatform[_stop(trip, h.visit->stop)];
        d.plannedKnown = true;
        d.tripName = m_tripName[trip];
        d.direction = m_tripDirection[size_t(trip)];
        result.append(std::move(d));
    }
    return result;
}

QList<LineDeparturesPtr> TrainTimetable::groups(int stationId, const QDateTime& now) const {
    // Starts a minute back so that a train just leaving is still shown. The 90 minutes count from
    // there, so the list ends 89 minutes after now.
    const QList<Departure> all = departures(stationId, now.addSecs(-60), std::chrono::minutes(90), 80);
    QList<std::shared_ptr<LineDepartures>> groups;
    QHash<QString, qsizetype> byKey;
    for (const Departure& d : all) {
        const QString key = d.line + u'|' + d.towards;
        auto it = byKey.constFind(key);
        // Departures come in time order, so groups are ordered by their first departure and take
        // their platform from it.
        if (it == byKey.constEnd()) {
            auto group = std::make_shared<LineDepartures>();
            group->line = d.line;
            group->towards = d.towards;
            group->direction = d.direction == 1 ? QStringLiteral("R") : QStringLiteral("H");
            group->kind = d.kind;
            group->platform = d.platform;
            // Stores the index the group is about to get, so this has to precede the append.
            it = byKey.insert(key, groups.size());
            groups.append(std::move(group));
        }
        groups[*it]->departures.append(d);
    }
    return QList<LineDeparturesPtr>(groups.begin(), groups.end());
}

// Looks for a run of the line leaving the station close to the given time and returns all its
// stops, including those before the station. A run towards the headsign is preferred, but another
// one is accepted if there is none.
std::optional<Journey> TrainTimetable::journey(int stationId, const QString& line, const QDateTime& time,
                                               const QString& headsign) const {
    const auto [begin, end] = _visits(stationId);
    if (begin == end || !time.isValid()) return std::nullopt;
    const qint64 wanted = time.toMSecsSinceEpoch();
    const QDate date = time.toLocalTime().date();
    ServiceClock clock;

    auto departsAt = [&](QDate day, const Visit& v) {
        return clock.at(day, m_tripStart[size_t(v.trip)] + m_stopDeparture[size_t(_stop(v.trip, v.stop))]);
    };
    // Within 60 whole seconds, fractions dropped.
    auto near = [wanted](qint64 at) { return std::abs(at - wanted) / 1000 <= 60; };
    auto lineOf = [this](int trip) -> const QString& { return m_lineNames[m_tripLine[size_t(trip)]]; };
    auto headsignOf = [this](int trip) -> const QString& { return m_headsigns[m_tripHeadsign[size_t(trip)]]; };

    // The day before is tried second, for a train at 00:30 that belongs to yesterday's service as
    // minute 1470.
    for (const QDate day : {date, date.addDays(-1)}) {
        const qint64 dayIndex = _dayIndex(day);
        // Filled at most once per day, and only when a run with another headsign turns up, because
        // the check goes through all visits again.
        std::optional<bool> preferredExists;  // a run towards the headsign on this day
        for (const Visit* v = begin; v != end; ++v) {
            if (lineOf(v->trip) != line) continue;
            // A difference of 60.9 seconds still matches, as the fraction is dropped; 61 seconds
            // does not.
            if (!near(departsAt(day, *v))) continue;
            if (headsignOf(v->trip) != headsign && _stopCount(v->trip) > 1) {
                if (!preferredExists) {
                    preferredExists = std::any_of(begin, end, [&](const Visit& o) {
                        return lineOf(o.trip) == line && headsignOf(o.trip) == headsign && near(departsAt(day, o)) &&
                               _runs(o.trip, dayIndex);
                    });
                }
                // Passes over this run because a better one exists; the loop will reach that one.
                if (*preferredExists) continue;
            }
            if (!_runs(v->trip, dayIndex)) continue;

            const int trip = v->trip;
            const int count = _stopCount(trip);
            Journey j;
            j.line = line;
            j.kind = Lines::guessKind(line);
            j.towards = headsignOf(trip);
            j.stops.reserve(count);
            for (int s = 0; s < count; ++s) {
                const int k = _stop(trip, s);
                const int id = m_stationIds[size_t(m_stopStation[size_t(k)])];
                JourneyStop stop;
                stop.name = m_stationNames.value(id);
                stop.diva = id;
                stop.platform = m_stopPlatform[k];
                stop.arrival = clock.dateTimeAt(day, m_tripStart[size_t(trip)] + m_stopArrival[size_t(k)]);
                stop.departure = clock.dateTimeAt(day, m_tripStart[size_t(trip)] + m_stopDeparture[size_t(k)]);
                // The position stays at its default for a station without coordinates.
                if (const auto p = m_positions.constFind(id); p != m_positions.constEnd()) stop.position = *p;
                j.stops.append(std::move(stop));
            }
            // Marks the queried stop by its index in the full stop list.
            j.current = v->stop;
            j.tripName = m_tripName[trip];
            return j;
        }
    }
    return std::nullopt;
}

// Guards the array lookups of the leg methods. board may equal alight, which describes a single
// stop; whether the trip runs on that day is not checked.
bool TrainTimetable::_validLeg(const TrainLeg& leg) const {
    return leg.trip >= 0 && size_t(leg.trip) < m_tripPattern.size() && leg.day.isValid() && leg.board >= 0 &&
           leg.board <= leg.alight && leg.alight < _stopCount(leg.trip);
}

// An invalid leg gives an invalid QDateTime. Otherwise a start of 480 and a stop minute of 75 are
// minute 555 of the service day, 09:15.
QDateTime TrainTimetable::departureOf(const TrainLeg& leg) const {
    if (!_validLeg(leg)) return {};
    return ServiceClock().dateTimeAt(leg.day.toLocalTime().date(),
                                     m_tripStart[size_t(leg.trip)] + m_stopDeparture[size_t(_stop(leg.trip, leg.board))]);
}

QDateTime TrainTimetable::arrivalOf(const TrainLeg& leg) const {
    if (!_validLeg(leg)) return {};
    return ServiceClock().dateTimeAt(leg.day.toLocalTime().date(),
                                     m_tripStart[size_t(leg.trip)] + m_stopArrival[size_t(_stop(leg.trip, leg.alight))]);
}

// Returns the station's public id, not the dense index, and -1 for a trip or stop out of range.
// The leg's day, board and alight are not looked at.
int TrainTimetable::stationAt(const TrainLeg& leg, int stopIndex) const {
    if (leg.trip < 0 || size_t(leg.trip) >= m_tripPattern.size() || stopIndex < 0 || stopIndex >= _stopCount(leg.trip))
        return -1;
    return m_stationIds[size_t(m_stopStation[size_t(_stop(leg.trip, stopIndex))])];
}

TripLeg TrainTimetable::toTripLeg(const TrainLeg& leg) const {
    TripLeg result;
    if (!_validLeg(leg)) return result;
    const int trip = leg.trip;
    const QDate day = leg.day.toLocalTime().date();
    const int start = m_tripStart[size_t(trip)];
    ServiceClock clock;
    for (int s = leg.board; s <= leg.alight; ++s) {
        const int k = _stop(trip, s);
        const int id = m_stationIds[size_t(m_stopStation[size_t(k)])];
        TripStop stop;
        stop.name = m_stationNames.value(id);
        stop.diva = id;
        stop.platform = m_stopPlatform[k];
        // Stops show when the train leaves, except the last one, where the traveller gets off and
        // the arrival counts.
        stop.planned = clock.dateTimeAt(day, start + (s == leg.alight ? m_stopArrival[size_t(k)] : m_stopDeparture[size_t(k)]));
        // A stop without coordinates stays in the stop list but adds no point to the path, so the
        // two lists can differ in length and must not be matched by index.
        if (const auto p = m_positions.constFind(id); p != m_positions.constEnd()) {
            stop.position = *p;
            result.path.append(*p);
        }
        result.stops.append(std::move(stop));
    }
    result.line = m_lineNames[m_tripLine[size_t(trip)]];
    result.kind = Lines::guessKind(result.line);
    result.towards = m_headsigns[m_tripHeadsign[size_t(trip)]];
    // A valid leg covers at least one stop, so first() and last() have something to return.
    result.origin = result.stops.first();
    result.destination = result.stops.last();
    // Taken from real moments rather than from timetable minutes, so a clock change during the
    // ride is accounted for.
    result.minutes = int(departureOf(leg).msecsTo(arrivalOf(leg)) / 60'000);
    result.notes = {pick(QStringLiteral("ÖBB timetable · no real-time data"), QStringLiteral("ÖBB-Fahrplan · keine Echtzeit"))};
    result.tripName = m_tripName[trip];
    return result;
}

// Ranks stations by the number of trips that link them with the given set without a change. Trips
// count once each, however many days they run.
QList<int> TrainTimetable::directStations(const QSet<int>& stations, const std::function<bool(int)>& accept,
                                          bool reverse) const {
    QHash<int, int> count;
    QList<int> order;  // first appearance, so that equal counts come out the same every time
    QSet<int> seen;
    for (size_t trip = 0; trip < m_tripPattern.size(); ++trip) {
        const int n = _stopCount(int(trip));
        int hit = -1;
        // Finds the trip's first stop in the set. For stops A, B, C, D with C in the set, the
        // default counts A and B, from where C can be reached; reverse counts D.
        for (int s = 0; s < n && hit < 0; ++s)
            if (stations.contains(m_stationIds[size_t(m_stopStation[size_t(_stop(int(trip), s))])])) hit = s;
        if (hit < 0) continue;
        seen.clear();
        const int from = reverse ? hit + 1 : 0;
        const int to = reverse ? n : hit;
        for (int s = from; s < to; ++s) {
            const int id = m_stationIds[size_t(m_stopStation[size_t(_stop(int(trip), s))])];
            // A station served twice by one trip counts once for it. Without an accept function
            // all stations are taken.
            if (seen.contains(id) || (accept && !accept(id))) continue;
            seen.insert(id);
            if (!count.contains(id)) order.append(id);
            ++count[id];
        }
    }
    std::stable_sort(order.begin(), order.end(), [&count](int a, int b) { return count.value(a) > count.value(b); });
    return order;
}

// The local midnight at which the last valid day begins, not its end: 7 days from the 1st give the
// 7th at 00:00.
QDateTime TrainTimetable::validUntil() const { return ServiceClock::midnight(m_firstDay.addDays(m_days - 1)); }
