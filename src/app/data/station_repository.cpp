/*
 * Builds an in-memory station repository from a required station file and two optional rail files,
 * then answers look-ups and searches on it. Pool workers decode the files and parse the timetable
 * and run index; the awaiting side checks the stations, registers line styles and merges the rail
 * data into a mutable Base, which _build() moves into the finished object. A bad station file ends
 * the load with a ReadError, while a bad rail file is only logged and leaves its part out.
 * Look-ups go through positions into the station list, so its order is settled before
 * construction. Tables that need more work are derived once, at their first use.
 */
#include "data/station_repository.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLoggingCategory>
#include <QtConcurrent>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <QCoroFuture>

#include "data/data_error.h"
#include "data/data_read.h"
#include "l10n/l10n.h"
#include "models/line.h"
#include "utils/format.h"
#include "utils/geo.h"
#include "utils/json_read.h"
#include "utils/read_error.h"
#include "utils/vector_state.h"

Q_LOGGING_CATEGORY(lcData, "kolvane.data")

struct StationRepository::Base {
    // What the repository is made from, while it can still change: _readStations() fills it,
    // _mergeRail() extends it, _build() moves it out.
    QList<Station> stations;
    QString generated;
    QHash<QString, LineRoute> routes;
    // Stays null when no timetable could be read; the repository is built all the same.
    std::shared_ptr<TrainTimetable> timetable;
};

namespace {

// --- worker side: no localised texts, no shared state -------------------------------------

struct Decoded {
    // Empty when the file could not be opened or holds no JSON object; `error` then says why.
    std::optional<QJsonObject> json;
    QString error;
};

Decoded readJson(const QString& path) {
    clearUpperVectorState();  // a pool thread inherits whatever state its creator had
    QFile file(path);
    // Any failure to open is reported as "missing", whatever its cause.
    if (!file.open(QIODevice::ReadOnly)) return {std::nullopt, QStringLiteral("missing")};
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError)
        return {std::nullopt, QStringLiteral("not JSON (%1 at offset %2)").arg(error.errorString()).arg(error.offset)};
    if (!doc.isObject()) return {std::nullopt, QStringLiteral("not a JSON object")};
    return {doc.object(), {}};
}

// trains.json decoded, and its timetable parsed on the same worker.
struct DecodedTrains {
    // Without JSON here the other two members stay empty; with it, the parse sets either the
    // timetable or the error.
    Decoded file;
    std::shared_ptr<TrainTimetable> timetable;
    QString error;  // why the timetable failed to parse
};

// A parse failure travels as text beside the decoded JSON instead of discarding it: _mergeRail()
// still registers the line styles from that JSON before it looks at the error.
DecodedTrains readTrains(const QString& path) {
    DecodedTrains out{readJson(path), nullptr, {}};
    if (!out.file.json) return out;
    try {
        out.timetable = std::make_shared<TrainTimetable>(TrainTimetable::parse(*out.file.json));
    } catch (const std::exception& e) {
        out.error = QString::fromUtf8(e.what());
    }
    return out;
}

// `index` is null on failure, and `error` covers both an unreadable file and a failed parse. The
// decoded JSON is dropped on the worker, as nothing but the index is needed later.
struct ParsedIndex {
    std::shared_ptr<TripIndex> index;
    QString error;
};

ParsedIndex readIndex(const QString& path) {
    const Decoded decoded = readJson(path);
    if (!decoded.json) return {nullptr, decoded.error};
    try {
        return {std::make_shared<TripIndex>(TripIndex::parse(*decoded.json)), {}};
    } catch (const std::exception& e) {
        return {nullptr, QString::fromUtf8(e.what())};
    }
}

// --- UI side -------------------------------------------------------------------------------

ReadError stationsFailure(const QString& detail) {
    qCDebug(lcData).noquote() << "stations.json:" << detail;
    return ReadError(pick(QStringLiteral("The station data could not be read (stations.json: %1).").arg(detail),
                          QStringLiteral("Die Stationsdaten konnten nicht gelesen werden (stations.json: %1).")
                              .arg(detail)));
}

// An optional member may be left out or written as null; both mean the same to the callers.
bool absent(const QJsonValue& v) { return v.isUndefined() || v.isNull(); }

// The registry keeps whatever it took before a bad entry, so the whole object is checked first.
void checkStyles(const QJsonObject& lines) {
    for (auto it = lines.begin(); it != lines.end(); ++it) {
        const QJsonValueConstRef value = it.value();
        const QJsonArray parts = value.toArray();
        // The order of the tests matters: item() does not check its index, so the size test has to
        // come before the three reads.
        if (!value.isArray() || parts.size() < 3 || !DataRead::item(parts, 0).isString() ||
            !DataRead::item(parts, 1).isString() || !DataRead::item(parts, 2).isString())
            throw DataError(QStringLiteral("lines.%1 has the wrong form").arg(it.key()));
    }
}

// Line name -> [[direction name, [station ids]], ...]; a line met again replaces the earlier one.
void addRoutes(QHash<QString, LineRoute>& routes, const QJsonObject& json) {
    routes.reserve(routes.size() + json.size());
    for (auto it = json.begin(); it != json.end(); ++it) {
        const QString line = it.key();
        // Called only on the way to a throw, so well-formed lines cost no message text.
        const auto wrongForm = [&line] { return DataError(QStringLiteral("routes.%1 has the wrong form").arg(line)); };
        if (!it.value().isArray()) throw wrongForm();
        const QJsonArray directions = it.value().toArray();
        LineRoute route;
        route.line = line;
        route.directions.reserve(directions.size());
        for (const QJsonValueConstRef d : directions) {
            if (!d.isArray()) throw wrongForm();
            const QJsonArray direction = d.toArray();
            if (direction.size() < 2) throw wrongForm();
            const QJsonValueConstRef name = DataRead::item(direction, 0), stops = DataRead::item(direction, 1);
            if (!name.isString() || !stops.isArray()) throw wrongForm();
            LineDirection out;
            out.name = name.toString();
            // Any int is taken as a station id, even one no station has; terminals() copes with
            // those. The key is a view of `line`, which outlives the call, and a bad id reads as
            // "routes.13A: not a whole number".
            DataRead::integers(stops, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
                               DataRead::Where{"routes", -1, -1, line}, out.stops);
            route.directions.append(std::move(out));
        }
        // Inserted once the whole line has been read, but a later bad line leaves the earlier ones
        // in `routes`. Callers therefore throw the table away on failure or, as _mergeRail() does,
        // read into a separate one first.
        routes.insert(line, std::move(route));
    }
}

// A station in name order (UTF-16 code units, as QString's operator<). The first four code
// units, packed into a number with zeros past the end, decide most comparisons: where two
// heads differ they order as the names do, and only equal heads need the string compare.
struct StationName {
    // The first code unit sits in the highest 16 bits, so comparing the numbers compares the names
    // from the left: "Ab" packs to 0x0041006200000000 and sorts before "Abc", whose third unit is
    // not zero.
    quint64 head;
    // Points into the list being sorted. That list must not grow, shrink or detach while such a
    // key is in use.
    Station* station;

    static StationName of(Station& s) {
        quint64 head = 0;
        for (qsizetype i = 0; i < 4; ++i) head = head << 16 | (i < s.name.size() ? s.name.at(i).unicode() : 0u);
        return {head, &s};
    }
    friend bool operator<(const StationName& a, const StationName& b) {
        if (a.head != b.head) return a.head < b.head;
        return a.station->name < b.station->name;
    }
};

}  // namespace

// Reads the mandatory file strictly: a violation found here leaves as a ReadError made by
// stationsFailure(), with nothing of `base` kept. Only "generated" and "routes" may be absent.
StationRepository::Base StationRepository::_readStations(const QJsonObject& json) {
    Base base;
    const QJsonValue generated = json.value(QLatin1String("generated"));
    if (!absent(generated) && !generated.isString()) throw stationsFailure(QStringLiteral("\"generated\" is not a text"));
    base.generated = generated.toString();

    const QJsonValue lines = json.value(QLatin1String("lines"));
    if (!lines.isObject()) throw stationsFailure(QStringLiteral("\"lines\" is not an object"));
    try {
        checkStyles(lines.toObject());
    } catch (const DataError& e) {
        throw stationsFailure(e.detail());
    }
    // The styles go to a registry outside `base`, so they stay registered even when a station or
    // route further down fails.
    Lines::registerStyles(lines.toObject());

    const QJsonValue stations = json.value(QLatin1String("stations"));
    if (!stations.isArray()) throw stationsFailure(QStringLiteral("\"stations\" is not a list"));
    const QJsonArray list = stations.toArray();
    base.stations.reserve(list.size());
    for (qsizetype i = 0; i < list.size(); ++i) {
        try {
            // The catch below replaces the ReadError of a bad entry with one that gives its
            // position, counted from 0.
            const QJsonValueConstRef station = DataRead::item(list, i);
            if (!station.isArray()) throw wrongShape();
            base.stations.append(Station::fromCompact(station.toArray()));
        } catch (const ReadError&) {
            throw stationsFailure(QStringLiteral("station %1 has the wrong form").arg(i));
        }
    }

    // Absent routes leave the table empty, but malformed ones fail the whole load, unlike those of
    // trains.json, which are just not merged.
    const QJsonValue routes = json.value(QLatin1String("routes"));
    if (!absent(routes)) {
        if (!routes.isObject()) throw stationsFailure(QStringLiteral("\"routes\" is not an object"));
        try {
            addRoutes(base.routes, routes.toObject());
        } catch (const DataError& e) {
            throw stationsFailure(e.detail());
        }
    }
    return base;
}

// Works in stages, each with its own way out. If the styles or the timetable fail, `base` is left
// as it was; if the rail routes or stations fail, the timetable is kept but neither list is
// merged. These failures are logged and not passed on, so the station data stays usable without
// rail.
void StationRepository::_mergeRail(Base& base, const QJsonObject& trains, std::shared_ptr<TrainTimetable> parsed,
                                   const QString& parseError) {
    std::shared_ptr<TrainTimetable> timetable;
    try {
        const QJsonValue lines = trains.value(QLatin1String("lines"));
        if (!lines.isObject()) throw DataError(QStringLiteral("lines: not an object"));
        checkStyles(lines.toObject());
        Lines::registerStyles(lines.toObject());
        // Three cases: load() hands over the timetable its worker parsed, or the reason why that
        // failed, which is thrown here to reach the same log line; assemble() gives neither, so
        // the parse happens now.
        if (parsed) timetable = std::move(parsed);
        else if (!parseError.isEmpty()) throw DataError(parseError);
        else timetable = std::make_shared<TrainTimetable>(TrainTimetable::parse(trains));
    } catch (const std::exception& e) {
        qCDebug(lcData).noquote() << "trains.json: no timetable:" << e.what();
        return;
    }
    // Set before the merge, so the timetable survives a bad rail station. The local pointer stays
    // in use for the station names below.
    base.timetable = timetable;

    // Routes and stations are read whole before any of them is merged, so that a bad entry
    // never leaves a half-merged, unsorted station list.
    QHash<QString, LineRoute> railRoutes;
    // Also the storage behind the sort keys of added stations, so it has to live until they are
    // moved into the final list.
    QList<Station> railStations;
    try {
        const QJsonValue routes = trains.value(QLatin1String("routes"));
        if (!absent(routes)) {
            if (!routes.isObject()) throw DataError(QStringLiteral("routes: not an object"));
            addRoutes(railRoutes, routes.toObject());
        }
        // A missing or mistyped "stations" reads as an empty list; the routes are still merged
        // then.
        const QJsonArray list = trains.value(QLatin1String("stations")).toArray();
        railStations.reserve(list.size());
        for (qsizetype i = 0; i < list.size(); ++i) {
            const QJsonValueConstRef station = DataRead::item(list, i);
            if (!station.isArray()) throw DataError(QStringLiteral("stations[%1]: not an array").arg(i));
            try {
                railStations.append(Station::fromCompact(station.toArray()));
            } catch (const ReadError&) {
                throw DataError(QStringLiteral("stations[%1]: wrong form").arg(i));
            }
        }
    } catch (const std::exception& e) {
        qCDebug(lcData).noquote() << "trains.json: rail stations and routes not merged:" << e.what();
        return;
    }

    // For a line that both files describe, the rail file's route replaces the one from the station
    // file.
    for (auto it = railRoutes.begin(); it != railRoutes.end(); ++it) base.routes.insert(it.key(), std::move(*it));

    // Stations known to the file take the rail lines; the others join them. `all` is the
    // merged list in that order, as positions into the two lists.
    Station* const fromFile = base.stations.data();
    const qsizetype fileCount = base.stations.size();
    // Station id to position in the station file's list; if an id occurs twice there, the later
    // station is the one that takes the rail lines.
    QHash<int, qsizetype> position;
    position.reserve(fileCount);
    for (qsizetype i = 0; i < fileCount; ++i) position.insert(fromFile[i].diva, i);
    QHash<int, QString> names = timetable->stationNames();
    std::vector<StationName> all;
    all.reserve(size_t(fileCount + railStations.size()));
    // The merge below changes only the lines of these stations, never their names, so keys taken
    // now stay right.
    for (qsizetype i = 0; i < fileCount; ++i) all.push_back(StationName::of(fromFile[i]));
    for (Station& rail : railStations) {
        const auto at = position.constFind(rail.diva);
        if (at == position.constEnd()) {
            all.push_back(StationName::of(rail));
            continue;
        }
        Station& merged = fromFile[*at];
        // Adds just the lines not there yet: a station with U4 and S40 that meets a rail entry
        // with S40 and REX ends up with three lines, not four. They are sorted afterwards because
        // appending breaks the order.
        for (const QString& line : std::as_const(rail.lines))
            if (!merged.lines.contains(line)) merged.lines.append(line);
        Lines::sort(merged.lines);
        // The station file's name overrides the timetable's own, so a stop is called the same in
        // both places.
        names.insert(merged.diva, merged.name);
    }
    timetable->setStationNames(std::move(names));

    // The station file may come in name order: then only the rail stations added at its end
    // need sorting and merging in, which orders exactly as a stable sort of the whole list.
    const auto added = all.begin() + fileCount;
    // Example: A, C, F from the file and D, B added. The tail becomes B, D and the merge gives A,
    // B, C, D, F. Both steps are stable, so among equal names the file's station stays first.
    if (std::is_sorted(all.begin(), added)) {
        std::stable_sort(added, all.end());
        std::inplace_merge(all.begin(), added, all.end());
    } else {
        std::stable_sort(all.begin(), all.end());
    }
    QList<Station> sorted;
    sorted.reserve(qsizetype(all.size()));
    // Each station is moved out of whichever list holds it. Both lists are only shells after this
    // loop, and base.stations may be replaced only once it has ended.
    for (const StationName& s : all) sorted.append(std::move(*s.station));
    base.stations = std::move(sorted);
}

// load(), assemble() and fromStations() all end here, so the constructor indexes a station list
// whose order is final.
std::shared_ptr<const StationRepository> StationRepository::_build(Base base, std::shared_ptr<TripIndex> tripIndex) {
    return std::shared_ptr<const StationRepository>(new StationRepository(
        std::move(base.stations), std::move(base.generated), std::move(base.routes), std::move(base.timetable),
        std::move(tripIndex)));
}

// The same steps as load() on JSON already decoded, without files or workers. The timetable is
// parsed in the calling thread, and a bad station object throws the same ReadError.
std::shared_ptr<const StationRepository> StationRepository::assemble(const QJsonObject& stations,
                                                                     const std::optional<QJsonObject>& trains,
                                                                     std::shared_ptr<TripIndex> tripIndex) {
    Base base = _readStations(stations);
    if (trains) _mergeRail(base, *trains);
    return _build(std::move(base), std::move(tripIndex));
}

// The folders are taken by value because the coroutine outlives the call expression; a reference
// could dangle after the first suspension. An empty `folder` means the built-in resources, an
// empty `railFolder` the same place as the stations.
QCoro::Task<std::shared_ptr<const StationRepository>> StationRepository::load(QString folder, QString railFolder) {
    const QString dir = folder.isEmpty() ? QString::fromLatin1(kResourceFolder) : folder;
    const QString railDir = railFolder.isEmpty() ? dir : railFolder;
    // All three reads are started before the first co_await, so they can run side by side.
    QFuture<DecodedTrains> trains = QtConcurrent::run(readTrains, railDir + QStringLiteral("/trains.json"));
    QFuture<ParsedIndex> trips = QtConcurrent::run(readIndex, railDir + QStringLiteral("/trips.json"));
    QFuture<Decoded> stations = QtConcurrent::run(readJson, dir + QStringLiteral("/stations.json"));

    // Awaited first because only this file can end the load. If it does, the two other workers
    // finish on their own and their results are dropped.
    const Decoded stationFile = co_await stations;
    if (!stationFile.json) throw stationsFailure(stationFile.error);
    Base base = _readStations(*stationFile.json);

    // The rail data is merged after the stations have been read, since _mergeRail() matches
    // against them by id. By now the worker may have long finished parsing.
    const DecodedTrains trainFile = co_await trains;
    if (trainFile.file.json)
        _mergeRail(base, *trainFile.file.json, trainFile.timetable, trainFile.error);
    else
        qCDebug(lcData).noquote() << "trains.json: no timetable:" << trainFile.file.error;

    const ParsedIndex index = co_await trips;
    if (!index.index) qCDebug(lcData).noquote() << "trips.json: no run index:" << index.error;
    const std::shared_ptr<const StationRepository> repository = _build(std::move(base), index.index);
    co_return repository;
}

StationRepository::StationRepository(QList<Station> stations, QString generated, QHash<QString, LineRoute> routes,
                                     std::shared_ptr<TrainTimetable> timetable, std::shared_ptr<TripIndex> tripIndex)
    : m_stations(std::move(stations)),
      m_generated(std::move(generated)),
      m_timetable(std::move(timetable)),
      m_tripIndex(std::move(tripIndex)),
      m_routes(std::move(routes)) {
    // Maps ids to positions, not pointers or copies; they hold as long as the list keeps its
    // order. Of two stations with one id, the later is found.
    m_indexById.reserve(m_stations.size());
    for (qsizetype i = 0; i < m_stations.size(); ++i) m_indexById.insert(m_stations.at(i).diva, i);
}

const QHash<int, Station>& StationRepository::stationsById() const {
    // call_once lets several threads ask at the same time: one builds, the others wait for it.
    // byDiva() does without this table, so its station copies are made only for callers that want
    // the whole map.
    std::call_once(m_byIdOnce, [this] {
        QHash<int, Station> byId;
        byId.reserve(m_indexById.size());
        for (auto it = m_indexById.cbegin(); it != m_indexById.cend(); ++it) byId.insert(it.key(), m_stations.at(*it));
        // Filled as a local and moved in at the end: should the build throw, the member is
        // untouched and the next call tries again.
        m_stationsById = std::move(byId);
    });
    return m_stationsById;
}

const QStringList& StationRepository::lineNames() const {
    std::call_once(m_lineNamesOnce, [this] {
        QStringList names = m_routes.keys();
        Lines::sort(names);
        m_lineNames = std::move(names);
    });
    return m_lineNames;
}

// Three lists in step with m_stations, where position i in each belongs to station i. search()
// depends on that and would otherwise normalise each name on every keystroke.
const StationRepository::SearchTables& StationRepository::searchTables() const {
    std::call_once(m_searchOnce, [this] {
        SearchTables t;
        t.names.reserve(m_stations.size());
        t.noMetro.reserve(m_stations.size());
        t.lineScore.reserve(m_stations.size());
        for (const Station& s : m_stations) {
            t.names.append(normalizeSearch(s.name));
            // Also true for a station without any lines.
            t.noMetro.append(std::none_of(s.lines.begin(), s.lines.end(),
                                          [](const QString& l) { return Lines::guessKind(l) == LineKind::metro; }));
            // Capped at 3 so that a big interchange cannot climb past a better text match; see the
            // score in search().
            t.lineScore.append(int(std::min<qsizetype>(s.lines.size(), 3)));
        }
        m_search = std::move(t);
    });
    return m_search;
}

// The pointer leads into the repository's own list, so the caller must keep the repository alive
// while using it.
const Station* StationRepository::byDiva(int diva) const {
    const auto it = m_indexById.constFind(diva);
    return it == m_indexById.constEnd() ? nullptr : &m_stations.at(*it);
}

std::optional<LatLon> StationRepository::positionOf(int diva) const {
    const Station* station = byDiva(diva);
    return station ? std::optional<LatLon>(station->position()) : std::nullopt;
}

const LineRoute* StationRepository::route(const QString& line) const {
    const auto it = m_routes.constFind(line);
    return it == m_routes.constEnd() ? nullptr : &*it;
}

// Gives the nearest stations within `maxDistance`, closest first. With fewer than three of those
// the distance limit is dropped, so a remote place still gets an answer. A limit of 1 or 2 can
// never reach three, hence always takes the second way.
QList<NearbyStation> StationRepository::nearby(int limit, double lat, double lon, double maxDistance) const {
    clearUpperVectorState();  // the pass below is all SSE and libm
    const size_t n = size_t(m_stations.size());
    // Sorting pairs of distance and position avoids moving whole stations about.
    std::vector<std::pair<double, qsizetype>> byDistance(n);
    for (size_t i = 0; i < n; ++i) {
        const Station& s = m_stations[qsizetype(i)];
        byDistance[i] = {haversine(s.lat, s.lon, lat, lon), qsizetype(i)};
    }
    // Only the head of the order is ever looked at.
    const size_t head = std::min(n, size_t(std::max(limit, 5)));
    const auto closer = [](const auto& a, const auto& b) { return a.first < b.first; };
    // The sorted head holds at least five entries if there are that many, enough for the fallback
    // below even when `limit` is small. Stations at equal distance come in no fixed order.
    std::partial_sort(byDistance.begin(), byDistance.begin() + qsizetype(head), byDistance.end(), closer);

    QList<NearbyStation> result;
    for (size_t i = 0; i < head && result.size() < limit && byDistance[i].first <= maxDistance; ++i)
        result.append(NearbyStation{m_stations[byDistance[i].second], byDistance[i].first});
    if (result.size() >= 3) return result;
    result.clear();
    // With limit 10 and two stations in range, the five nearest are returned whatever their
    // distance; with limit 2, the two nearest.
    const size_t fallback = std::min(head, size_t(std::clamp(limit, 1, 5)));
    for (size_t i = 0; i < fallback; ++i) result.append(NearbyStation{m_stations[byDistance[i].second], byDistance[i].first});
    return result;
}

// Each word of the query must occur somewhere in the normalised name, in any order. The matches
// are then ordered by how well they fit, by their lines and by name.
QList<Station> StationRepository::search(const QString& query, int limit) const {
    const QString q = normalizeSearch(query);
    if (q.isEmpty() || limit <= 0) return {};
    const QStringList tokens = q.split(u' ', Qt::SkipEmptyParts);
    // The leading blank finds the word at the start of a later word in the name; the very first
    // word is covered by startsWith().
    const QString firstWord = u' ' + tokens.first();

    const SearchTables& tables = searchTables();
    std::vector<std::pair<int, qsizetype>> scored;
    for (qsizetype i = 0; i < tables.names.size(); ++i) {
        const QString& name = tables.names[i];
        if (!std::all_of(tokens.begin(), tokens.end(), [&name](const QString& t) { return name.contains(t); }))
            continue;
        const int rank = name == q                                                      ? 0
                         : name.startsWith(q)                                           ? 1
                         : name.startsWith(tokens.first()) || name.contains(firstWord) ? 2
                                                                                        : 3;
        // The lowest score comes first. The line part stays within -3 to +3, so ranks never mix: a
        // name starting with the query scores 7 with a metro and three lines, 12 with one line and
        // no metro, while the next rank starts at 17.
        scored.emplace_back(10 * rank + (tables.noMetro[i] ? 3 : 0) - tables.lineScore[i], i);
    }
    std::stable_sort(scored.begin(), scored.end(), [this](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first < b.first;
        return m_stations[a.second].name < m_stations[b.second].name;
    });
    QList<Station> result;
    for (size_t i = 0; i < scored.size() && result.size() < limit; ++i) result.append(m_stations[scored[i].second]);
    return result;
}

// Blanks are removed and case ignored, so "13 a" finds 13A. The length is tested after that, and
// more than four characters find nothing.
QStringList StationRepository::searchLines(const QString& query) const {
    QString q = query.trimmed().toUpper();
    q.removeIf([](QChar c) { return c.isSpace(); });
    if (q.isEmpty() || q.size() > 4) return {};
    constexpr qsizetype kMax = 12;
    QStringList exact;
    QStringList prefix;
    // Line names are ASCII: a case-blind comparison is the upper-case one, without a copy
    // of every name on each keystroke.
    const QChar first = q.front();
    for (const QString& line : lineNames()) {
        if (line.isEmpty() || line.front().toUpper() != first || !line.startsWith(q, Qt::CaseInsensitive)) continue;
        (line.size() == q.size() ? exact : prefix).append(line);
    }
    exact += prefix;
    if (exact.size() > kMax) exact.resize(kMax);
    return exact;
}

// Uses the first direction only. With the stops' names A and B and a direction called Nord it
// gives "A ⇄ B"; if the last stop is unknown, "A ⇄ Nord"; if the first is unknown, just "B".
QString StationRepository::terminals(const QString& line) const {
    const LineRoute* r = route(line);
    if (!r || r->directions.isEmpty()) return {};
    const LineDirection& first = r->directions.first();
    QString from;
    QString to = first.name;
    if (!first.stops.isEmpty()) {
        if (const Station* s = byDiva(first.stops.first())) from = s->name;
        if (const Station* s = byDiva(first.stops.last())) to = s->name;
    }
    return from.isEmpty() ? to : from + QStringLiteral(" ⇄ ") + to;
}

// Keeps the stations in the order given and registers no line styles. Without routes, timetable or
// run index, route() gives null and lineNames() is empty.
std::shared_ptr<const StationRepository> StationRepository::fromStations(QList<Station> stations, QString generated) {
    Base base;
    base.stations = std::move(stations);
    base.generated = std::move(generated);
    return _build(std::move(base), nullptr);
}
