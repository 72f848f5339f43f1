/*
 * Turns a GTFS feed into the compact JSON timetables, one for rail and one for the city's other
 * lines. Both builders walk the trips in feed order, map stops to integer station ids through the
 * resolver and the matcher, and drop a trip that has no running day in the window or keeps fewer
 * than two stations. What trips have in common, such as stop patterns and service days, is stored
 * once in a list and referred to by position, so a list may only grow while trips are being read.
 * Times are kept relative to the first departure, which lets runs at different hours share the
 * same data. The JSON is assembled last, once these lists are complete.
 */
#include "timetable_builder.h"

#include "common.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <algorithm>
#include <limits>
#include <map>

using namespace Datagen;

// The key index and the word lists hold positions in m_stations, so m_words needs exactly one
// entry per station in the same order, even for a name that yields no words.
StationMatcher::StationMatcher(const QList<OgdStation>& stations) : m_stations(stations) {
    for (qsizetype i = 0; i < m_stations.size(); ++i) {
        m_byId.insert(m_stations[i].diva, i);
        m_byKey[stationNameKey(m_stations[i].name)].append(i);
        m_words.append(stationNameWords(m_stations[i].name));
    }
}

// Null for an unknown id. The pointer leads into m_stations and must not be kept longer than that
// list.
const OgdStation* StationMatcher::byId(int id) const {
    const auto it = m_byId.constFind(id);
    return it == m_byId.constEnd() ? nullptr : &m_stations[it.value()];
}

// Tries the whole name key first, within 800 m, and then names that agree only in their leading
// words, within 300 m. The weaker the evidence from the name, the closer the station has to be.
std::optional<int> StationMatcher::match(const QString& name, double lat, double lon) const {
    auto nearest = [&](const QList<qsizetype>& candidates, double limit) -> std::optional<int> {
        std::optional<int> best;
        double bestDistance = limit;
        for (qsizetype i : candidates) {
            const OgdStation& s = m_stations[i];
            const double d = haversine(lat, lon, s.lat, s.lon);
            // The limit itself still counts, and of two equally distant candidates the later one
            // wins.
            if (d <= bestDistance) {
                bestDistance = d;
                best = s.diva;
            }
        }
        return best;
    };
    if (const auto exact = nearest(m_byKey.value(stationNameKey(name)), 800)) return exact;
    const QStringList words = stationNameWords(name);
    if (words.isEmpty()) return std::nullopt;
    QList<qsizetype> prefixed;
    for (qsizetype i = 0; i < m_words.size(); ++i) {
        const QStringList& other = m_words[i];
        const qsizetype n = std::min(words.size(), other.size());
        // An empty range compares as equal, so without this a station whose name yields no words
        // would be a candidate for every name.
        if (n == 0) continue;
        // Either name may be the longer one: words "a b" match "a" as well as "a b c", but not
        // "b".
        if (std::equal(words.begin(), words.begin() + n, other.begin())) prefixed.append(i);
    }
    return nearest(prefixed, 300);
}

// "S 1" and "S1" become the same line. A name of nothing but whitespace comes out empty, which the
// builders use to leave the route out.
QString normaliseLineName(const QString& name) {
    QString out = name;
    out.remove(QRegularExpression(QStringLiteral("\\s+")));
    return out;
}

// Prefers a number derived from the stop id, which doesn't depend on the order of the feed, and
// falls back to the counter. The result isn't entered in used; the caller has to do that before
// asking for the next id.
int railOnlyId(const QString& stopId, const QSet<int>& used, int* counter) {
    auto fits = [&](qint64 n) {
        // The range is tested on 64 bits before the cast, so a large number is refused instead of
        // being cut down to some other id.
        return n >= kRailOnlyIdFloor && n <= std::numeric_limits<int>::max() && !used.contains(int(n));
    };
    bool ok = false;
    const qint64 plain = stopId.toLongLong(&ok);
    if (ok && fits(plain)) return int(plain);
    static const QRegularExpression global(QStringLiteral("^[a-z]{2}:(\\d{1,3}):(\\d{1,6})(?::|$)"));
    const auto m = global.match(stopId);
    if (m.hasMatch()) {
        // "at:49:1349:0:1" gives 49 * 10000000 + 1349 * 100 = 490134900. A three-digit first part
        // can exceed the int range, hence the 64-bit sum; a number that doesn't fit or is taken is
        // left to the counter.
        const qint64 n = m.captured(1).toLongLong() * 10'000'000 + m.captured(2).toLongLong() * 100;
        if (fits(n)) return int(n);
    }
    while (used.contains(*counter)) ++*counter;
    return (*counter)++;
}

namespace {

// Type 2 is rail in basic GTFS, and 100 to 117 are the railway services of the extended route
// types.
bool isRailRouteType(int type) {
    return type == 2 || (type >= 100 && type <= 117);
}

// A stop's station: the parent when there is one, for id, name and position.
struct StopView {
    // Both pointers are null for a stop id the feed doesn't have. Without a parent, or with one
    // missing from the feed, the station is the stop itself.
    const Gtfs::Stop* station = nullptr;
    const Gtfs::Stop* stop = nullptr;
};

// Keeps pointers into feed.stops and a reference to the matcher, so both must outlive it and the
// stop list must not change meanwhile.
class StopResolver {
public:
    StopResolver(const Gtfs::Feed& feed, const StationMatcher& stations) : m_stations(stations) {
        for (const Gtfs::Stop& s : feed.stops) m_stops.insert(s.id, &s);
    }

    StopView view(const QString& id) const {
        StopView v;
        v.stop = m_stops.value(id);
        if (!v.stop) return v;
        v.station = v.stop;
        if (!v.stop->parent.isEmpty()) {
            if (const Gtfs::Stop* parent = m_stops.value(v.stop->parent)) v.station = parent;
        }
        return v;
    }

    // The station's own position goes first so that its platforms agree on one point; the
    // platform's position only fills in when the station has none.
    std::optional<QPair<double, double>> position(const StopView& v) const {
        if (v.station && v.station->hasPosition) return QPair<double, double>(v.station->lat, v.station->lon);
        if (v.stop && v.stop->hasPosition) return QPair<double, double>(v.stop->lat, v.stop->lon);
        return std::nullopt;
    }

    // A station of the station list, by its id or by name and distance.
    std::optional<int> known(const StopView& v) const {
        if (!v.station) return std::nullopt;
        // Failures are cached too, because a name match scans the whole station list. The cache
        // goes by station, so the first platform asked about settles the answer for its siblings.
        const auto cached = m_known.constFind(v.station->id);
        if (cached != m_known.constEnd()) return cached.value();
        std::optional<int> found;
        bool ok = false;
        const qint64 n = v.station->id.toLongLong(&ok);
        // A numeric id is accepted only between the two bounds and when the station list has it.
        // The bounds are tested before the cast to int.
        if (ok && n > kPlannerIdLow && n < kRailOnlyIdFloor && m_stations.byId(int(n))) found = int(n);
        if (!found) {
            if (const auto pos = position(v)) found = m_stations.match(v.station->name, pos->first, pos->second);
        }
        m_known.insert(v.station->id, found);
        return found;
    }

private:
    const StationMatcher& m_stations;
    QHash<QString, const Gtfs::Stop*> m_stops;
    mutable QHash<QString, std::optional<int>> m_known;
};

// Distinct service bitmaps in first-use order.
class Services {
public:
    Services(const Gtfs::Feed& feed, const ServiceWindow& window) : m_bitmaps(feed.serviceBitmaps(window.first, window.days)) {}

    std::optional<int> index(const QString& serviceId) {
        const auto it = m_bitmaps.constFind(serviceId);
        // A bitmap of zero bytes only means the service never runs in the window, so its trips are
        // dropped and it takes no place in the list.
        if (it == m_bitmaps.constEnd() || it->count('\0') == it->size()) return std::nullopt;
        const auto known = m_index.constFind(it.value());
        // Lookup is by bitmap, not by service id: two services running on the same days get the
        // same index.
        if (known != m_index.constEnd()) return known.value();
        const int i = int(m_list.size());
        m_list.append(it.value());
        m_index.insert(it.value(), i);
        return i;
    }

    // Call this after the last trip has been indexed, since index() may still append. The position
    // in the array is the index the trips refer to.
    QJsonArray json() const {
        QJsonArray out;
        for (const QByteArray& b : m_list) out.append(QString::fromLatin1(b.toBase64()));
        return out;
    }

private:
    QHash<QString, QByteArray> m_bitmaps;
    QHash<QByteArray, int> m_index;
    QList<QByteArray> m_list;
};

// Returns the position of key in list, appending it if new. A result equal to the previous list
// size therefore tells the caller that the key was new.
template <typename Key>
int intern(QHash<Key, int>& index, QList<Key>& list, const Key& key) {
    const auto it = index.constFind(key);
    if (it != index.constEnd()) return it.value();
    const int i = int(list.size());
    list.append(key);
    index.insert(key, i);
    return i;
}

QString yyyymmdd(const QDate& d) {
    return d.toString(QStringLiteral("yyyyMMdd"));
}

// Times are first those of the feed and later offsets from the trip's first departure.
struct RailStop {
    int station = 0;
    int arrival = 0;
    int departure = 0;
    QString platform;
};

}  // namespace

// Stops outside the box are left out, so a trip runs from its first to its last stop inside. Rows
// first collect pattern numbers in feed order; sorting and the final numbering have to wait until
// all trips are read.
QJsonObject buildTrains(const Gtfs::Feed& feed, const StationMatcher& stations, const ServiceWindow& window,
                        const RailBox& box, const QString& generated) {
    const StopResolver resolver(feed, stations);
    Services services(feed, window);

    QHash<QString, const Gtfs::Route*> routes;
    for (const Gtfs::Route& r : feed.routes) {
        if (isRailRouteType(r.type) && !normaliseLineName(r.shortName).isEmpty()) routes.insert(r.id, &r);
    }

    // Station ids: known stations keep theirs; rail-only ones are numbered once per stop
    // (stops of equal name within 150 m share one).
    struct RailStation {
        QString name;
        double lat = 0;
        double lon = 0;
        bool hasPosition = false;
        QStringList lines;
    };
    // An ordered map, so that the stations are written in id order.
    std::map<int, RailStation> used;
    QHash<QString, int> idOfStop;
    QSet<int> taken;
    int counter = kRailOnlyCounterStart;
    QList<QPair<QString, int>> railOnly;  // name key, id

    auto stationOf = [&](const QString& stopId) -> std::optional<int> {
        const auto cached = idOfStop.constFind(stopId);
        if (cached != idOfStop.constEnd()) return cached.value();
        const StopView v = resolver.view(stopId);
        if (!v.station) return std::nullopt;
        const auto pos = resolver.position(v);
        // Without a position the box can't be checked, so such a stop is left out like one
        // outside.
        if (!pos || !box.contains(pos->first, pos->second)) return std::nullopt;
        int id = 0;
        if (const auto known = resolver.known(v)) {
            id = *known;
            // The name comes from the station list but the position from the feed, taken from the
            // first stop that leads here.
            if (!used.count(id)) used[id] = RailStation{stations.byId(id)->name, pos->first, pos->second, true, {}};
        } else {
            const QString key = stationNameKey(v.station->name);
            for (const auto& [k, other] : railOnly) {
                const RailStation& o = used[other];
                if (k == key && haversine(o.lat, o.lon, pos->first, pos->second) <= 150) id = other;
            }
            if (!id) {
                // If the derived number belongs to a listed station, the loop asks again without a
                // stop id, so that the counter supplies one, until the number is free in both
                // sets.
                id = railOnlyId(v.station->id, taken, &counter);
                while (stations.byId(id)) id = railOnlyId(QString(), taken, &counter);
                taken.insert(id);
                railOnly.append({key, id});
                used[id] = RailStation{v.station->name, pos->first, pos->second, true, {}};
            }
        }
        idOfStop.insert(stopId, id);
        return id;
    };

    // pattern, headsign and service are positions in their lists; start is the departure at the
    // first kept stop.
    struct TripRow {
        QString line;
        int direction = 0;
        int start = 0;
        int pattern = 0;
        int headsign = 0;
        int service = 0;
        QString name;
    };
    QHash<QString, int> patternIndex;
    QList<QString> patternKeys;
    // Runs parallel to patternKeys: the same position is the same pattern.
    QList<QList<RailStop>> patterns;
    QHash<QString, int> headsignIndex;
    QList<QString> headsigns;
    QList<TripRow> rows;
    QHash<QString, QString> lineKinds;
    QHash<QString, QPair<QString, QString>> lineColours;

    for (const Gtfs::Trip& trip : feed.trips) {
        const Gtfs::Route* route = routes.value(trip.routeId);
        if (!route) continue;
        const auto service = services.index(trip.serviceId);
        if (!service) continue;
        QList<RailStop> stops;
        for (const Gtfs::StopTime& st : trip.stops) {
            const auto station = stationOf(st.stopId);
            if (!station) continue;
            const StopView v = resolver.view(st.stopId);
            const QString platform = v.stop ? v.stop->platform : QString();
            // Successive stops at one station become a single stop with the first arrival and
            // platform and the last departure: 100/110 followed by 115/120 gives 100/120.
            if (!stops.isEmpty() && stops.last().station == *station) {
                stops.last().departure = st.departure;
                continue;
            }
            stops.append({*station, st.arrival, st.departure, platform});
        }
        if (stops.size() < 2) continue;
        const int start = stops.first().departure;
        // Sets the first arrival offset to 0, so that differing waiting times before departure
        // don't split a pattern. With a start of 28800, a stop at 29100/29160 becomes 300/360.
        stops.first().arrival = start;
        QString key;
        for (RailStop& s : stops) {
            s.arrival -= start;
            s.departure -= start;
            // The platform is part of the key, so equal running times from another platform make a
            // pattern of their own.
            key += QStringLiteral("%1,%2,%3,%4;").arg(s.station).arg(s.arrival).arg(s.departure).arg(s.platform);
        }
        const int p = intern(patternIndex, patternKeys, key);
        // True just when intern has appended the key, which keeps both lists the same length.
        if (p == patterns.size()) patterns.append(stops);
        const QString line = normaliseLineName(route->shortName);
        QString headsign = trip.headsign;
        // The last kept station may lie before the real terminus when the box cuts the trip.
        if (headsign.isEmpty()) headsign = used[stops.last().station].name;
        rows.append({line, trip.direction, start, p, intern(headsignIndex, headsigns, headsign), *service,
                     trip.shortName});
        const QString kind = guessKind(line) == kSbahn ? kSbahn : kTrain;
        lineKinds.insert(line, kind);
        const auto fallback = OgdNetwork::coloursOf(line, kind);
        // A route colour counts only with six characters; line and text colour fall back
        // separately.
        lineColours.insert(line, {route->color.size() == 6 ? route->color : fallback.first,
                                  route->textColor.size() == 6 ? route->textColor : fallback.second});
        for (const RailStop& s : stops) {
            QStringList& l = used[s.station].lines;
            if (!l.contains(line)) l.append(line);
        }
    }

    // Patterns are renumbered in order of first use by the sorted trips, dropping none.
    std::stable_sort(rows.begin(), rows.end(), [&](const TripRow& a, const TripRow& b) {
        // The order depends on the line kinds, which are complete only after the trip loop. Trips
        // equal in all four fields stay in feed order.
        if (a.line != b.line) return lineLess(a.line, b.line, lineKinds);
        if (a.direction != b.direction) return a.direction < b.direction;
        if (a.start != b.start) return a.start < b.start;
        return a.pattern < b.pattern;
    });
    QStringList lineNames;
    // Comparing with the last name is enough because sorting has put the trips of a line next to
    // each other.
    for (const TripRow& r : rows)
        if (lineNames.isEmpty() || lineNames.last() != r.line) lineNames.append(r.line);
    QHash<int, int> renumber;
    QJsonArray patternJson;
    QJsonArray tripJson;
    for (const TripRow& r : rows) {
        if (!renumber.contains(r.pattern)) {
            // The size before insertion is the next free number: rows using patterns 7, 2, 7 are
            // written with 0, 1, 0.
            renumber.insert(r.pattern, int(renumber.size()));
            QJsonArray stops;
            for (const RailStop& s : patterns[r.pattern])
                stops.append(QJsonArray{s.station, s.arrival, s.departure, s.platform});
            patternJson.append(stops);
        }
        // The meaning lies in the position alone, so a reader depends on this order. Headsign and
        // service keep their feed-order numbers; only patterns are renumbered.
        tripJson.append(QJsonArray{renumber.value(r.pattern), r.start, int(lineNames.indexOf(r.line)), r.headsign,
                                   r.service, r.name, r.direction});
    }

    // Routes: per line and direction the pattern with the most stops (then the most trips).
    QJsonObject routeJson;
    for (const QString& line : lineNames) {
        QJsonArray directions;
        for (int dir : {0, 1}) {
            QHash<int, int> uses;
            for (const TripRow& r : rows)
                if (r.line == line && r.direction == dir) ++uses[r.pattern];
            int best = -1;
            for (auto it = uses.constBegin(); it != uses.constEnd(); ++it) {
                // The hash has no fixed order, so the lowest pattern number settles a full tie and
                // keeps the output repeatable. Of 12 stops with 5 trips, 12 stops with 9 and 10
                // stops with 40, the second wins.
                if (best < 0 || patterns[it.key()].size() > patterns[best].size() ||
                    (patterns[it.key()].size() == patterns[best].size() &&
                     (it.value() > uses.value(best) || (it.value() == uses.value(best) && it.key() < best))))
                    best = it.key();
            }
            // A direction without trips gets no entry, so the position in the array doesn't tell
            // the direction.
            if (best < 0) continue;
            QJsonArray ids;
            for (const RailStop& s : patterns[best]) ids.append(s.station);
            directions.append(QJsonArray{used[patterns[best].last().station].name, ids});
        }
        routeJson.insert(line, directions);
    }

    QJsonObject lines;
    for (const QString& line : lineNames) {
        const auto colours = lineColours.value(line);
        lines.insert(line, QJsonArray{lineKinds.value(line), colours.first, colours.second});
    }
    QJsonArray stationJson;
    for (auto& [id, s] : used) {
        // Stations are registered while stops are read, before a trip can be dropped as too short;
        // one seen only in such trips has no line.
        if (s.lines.isEmpty()) continue;
        sortLines(s.lines, lineKinds);
        stationJson.append(QJsonArray{id, s.name, s.lat, s.lon, QJsonArray::fromStringList(s.lines)});
    }
    return QJsonObject{{QStringLiteral("generated"), generated},
                       {QStringLiteral("validFrom"), yyyymmdd(window.first)},
                       {QStringLiteral("days"), window.days},
                       {QStringLiteral("lineNames"), QJsonArray::fromStringList(lineNames)},
                       {QStringLiteral("headsigns"), QJsonArray::fromStringList(headsigns)},
                       {QStringLiteral("services"), services.json()},
                       {QStringLiteral("patterns"), patternJson},
                       {QStringLiteral("trips"), tripJson},
                       {QStringLiteral("stations"), stationJson},
                       {QStringLiteral("lines"), lines},
                       {QStringLiteral("routes"), routeJson}};
}

// Only stops that resolve to a listed station count here, and no new ids are given out. A pattern
// is the station sequence alone; the offsets belong to the group, so trips of different speed
// still share it.
QJsonObject buildTrips(const Gtfs::Feed& feed, const StationMatcher& stations, const ServiceWindow& window,
                       const QString& generated) {
    const StopResolver resolver(feed, stations);
    Services services(feed, window);
    QHash<QString, QString> lineOf;
    for (const Gtfs::Route& r : feed.routes) {
        const QString line = normaliseLineName(r.shortName);
        // Rail is told apart by line name here, not by route type.
        if (!line.isEmpty() && !isRailLineName(line)) lineOf.insert(r.id, line);
    }

    QHash<QList<int>, int> patternIndex;
    QList<QList<int>> patterns;
    // line -> (direction, pattern, offsets) -> runs (start, service)
    std::map<QString, std::map<std::tuple<int, int, QList<int>>, QList<QPair<int, int>>>> groups;
    for (const Gtfs::Trip& trip : feed.trips) {
        const auto line = lineOf.constFind(trip.routeId);
        if (line == lineOf.constEnd()) continue;
        const auto service = services.index(trip.serviceId);
        if (!service) continue;
        QList<int> ids;
        QList<int> times;
        for (const Gtfs::StopTime& st : trip.stops) {
            const auto station = resolver.known(resolver.view(st.stopId));
            if (!station) continue;
            // Of successive stops at one station the first departure stays.
            if (!ids.isEmpty() && ids.last() == *station) continue;
            ids.append(*station);
            times.append(st.departure);
        }
        if (ids.size() < 2) continue;
        if (!trip.stops.isEmpty()) {
            const auto last = resolver.known(resolver.view(trip.stops.last().stopId));
            // At the terminus the arrival is what matters, not the departure. If the trip's final
            // stop couldn't be resolved, the last kept stop is an intermediate one and keeps its
            // departure.
            if (last && *last == ids.last()) times.last() = trip.stops.last().arrival;
        }
        const int start = times.first();
        QList<int> offsets;
        for (int t : times) offsets.append(t - start);
        const int p = intern(patternIndex, patterns, ids);
        groups[line.value()][{trip.direction, p, offsets}].append({start, *service});
    }

    QJsonObject lines;
    for (auto& [line, byKey] : groups) {
        QJsonArray lineGroups;
        for (auto& [key, runs] : byKey) {
            // Sorting puts equal runs side by side, as unique needs, and makes the start
            // differences below non-negative.
            std::sort(runs.begin(), runs.end());
            runs.erase(std::unique(runs.begin(), runs.end()), runs.end());
            QJsonArray offsets;
            for (int o : std::get<2>(key)) offsets.append(o);
            QJsonArray flat;
            int previous = 0;
            for (const auto& [start, service] : runs) {
                // Each start is written as the difference from the one before: runs (18000, 0),
                // (18600, 0), (18600, 1) become 18000, 0, 600, 0, 0, 1.
                flat.append(start - previous);
                flat.append(service);
                previous = start;
            }
            lineGroups.append(QJsonArray{std::get<0>(key), std::get<1>(key), offsets, flat});
        }
        lines.insert(line, lineGroups);
    }
    QJsonArray patternJson;
    for (const QList<int>& p : patterns) {
        QJsonArray ids;
        for (int id : p) ids.append(id);
        patternJson.append(ids);
    }
    return QJsonObject{{QStringLiteral("generated"), generated},
                       {QStringLiteral("validFrom"), yyyymmdd(window.first)},
                       {QStringLiteral("days"), window.days},
                       {QStringLiteral("services"), services.json()},
                       {QStringLiteral("patterns"), patternJson},
                       {QStringLiteral("lines"), lines}};
}
