/*
 * Turns a JSON timetable into compact run tables and works out which scheduled run a departure
 * seen at a station belongs to. Parsing checks the values and stores service bitmaps, stop
 * patterns and, per line, groups of runs sharing one pattern and one set of offsets. A lookup goes
 * through a result cache, then a per-line table from station to visits, and finally a search over
 * start minutes on two service days. The lookups are const yet fill the cache and the tables
 * without locking, so concurrent calls need synchronization outside.
 */
#include "data/trip_index.h"

#include <QJsonArray>
#include <algorithm>
#include <limits>

#include "data/data_read.h"
#include "data/service_clock.h"

using namespace DataRead;

namespace {
// Minute values beyond a week are no timetable; the bound keeps every sum and shift in range.
constexpr int kMaxMinute = 7 * 1440;
}  // namespace

// The date enters as an instant in milliseconds, in line with QDateTime, whose equality also
// compares instants. The shifted start that _search puts last into an id is left out.
size_t TripId::hashCode() const { return qHashMulti(0, line, direction, date.toMSecsSinceEpoch(), start, firstStop); }

// The day is printed in local time, since the same instant may fall on another date in UTC.
QString TripId::toString() const {
    return QStringLiteral("%1/%2/%3/%4@%5")
        .arg(line)
        .arg(direction)
        .arg(date.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd")))
        .arg(start)
        .arg(firstStop);
}

// Services and patterns must be read before the lines, because each group is checked against their
// counts. Throws DataError when the days are missing or there are too many services.
TripIndex TripIndex::parse(const QJsonObject& json) {
    TripIndex index;
    index.m_firstDay = date(json, "validFrom");
    const QJsonValue days = json.value(QLatin1String("days"));
    if (days.isUndefined()) throw DataError(QStringLiteral("days: missing"));
    index.m_days = integer(days, 0, 100'000, Where{"days"});

    const QJsonArray services = array(json, "services");
    // Runs store their service as 16 bits.
    if (services.size() > std::numeric_limits<quint16>::max() + 1)
        throw DataError(QStringLiteral("services: too many"));
    const int serviceCount = int(services.size());
    // Rounds up to whole bytes: 10 days need (10 + 7) / 8 = 2 bytes. Zero days give a stride of 0,
    // which is harmless because _runs then rejects every day before touching the bits.
    index.m_serviceStride = (index.m_days + 7) / 8;
    index.m_serviceBits.reserve(services.size() * index.m_serviceStride);
    // Each bitmap is cut to the stride because _runs finds service s at byte s * stride; surplus
    // bytes would displace all later services.
    for (qsizetype i = 0; i < services.size(); ++i)
        index.m_serviceBits.append(
            bitmap(item(services, i), index.m_serviceStride, Where{"services", i}).left(index.m_serviceStride));

    const QJsonArray patterns = array(json, "patterns");
    index.m_patterns.reserve(size_t(patterns.size()));
    for (qsizetype i = 0; i < patterns.size(); ++i) {
        index.m_patterns.push_back(integers(item(patterns, i), std::numeric_limits<int>::min(),
                                            std::numeric_limits<int>::max(), Where{"patterns", i}));
    }

    const QJsonObject lines = object(json, "lines");
    index.m_lines.reserve(lines.size());
    for (auto it = lines.begin(); it != lines.end(); ++it) {
        const QString line = it.key();
        const QJsonArray groups = array(it.value(), Where{"lines", -1, -1, line});
        std::vector<Group> parsed;
        parsed.reserve(size_t(groups.size()));
        for (qsizetype g = 0; g < groups.size(); ++g) {
            const Where w{"lines", g, -1, line};
            // A group is a record of direction, pattern index, minute offsets per stop, and runs.
            const QJsonArray group = record(item(groups, g), 4, w);
            Group out;
            out.direction = integer(item(group, 0), w);
            out.pattern = integer(item(group, 1), 0, int(index.m_patterns.size()) - 1, w);
            // Offsets count minutes from the start of a run, one per pattern stop. The size check
            // below lets later code use one stop index for both arrays.
            integers(item(group, 2), 0, kMaxMinute, w, out.offsets);
            if (out.offsets.size() != index.m_patterns[size_t(out.pattern)].size())
                fail(w, "offsets do not match the pattern");
            // Pairs of start delta and service. Deltas are never negative (the starts must
            // ascend for the binary search); every value here is at most a week, so the checks
            // below see no overflow. A trailing unpaired element is checked, then ignored.
            const QJsonArray runs = array(item(group, 3), w);
            const size_t pairs = size_t(runs.size()) / 2;
            out.starts.reserve(pairs);
            out.services.reserve(pairs);
            int start = 0;
            auto run = runs.constBegin();
            for (size_t r = 0; r < pairs; ++r, run += 2) {
                // Deltas 300, 10, 0 become starts 300, 310, 310, so equal starts are possible and
                // the list never descends.
                start += integer(run[0], 0, kMaxMinute, w);
                const int service = integer(run[1], 0, kMaxMinute, w);
                if (start > kMaxMinute) fail(w, "start out of range");
                if (service >= serviceCount) fail(w, "service out of range");
                out.starts.push_back(qint32(start));
                out.services.push_back(quint16(service));
            }
            if (runs.size() % 2 != 0) integer(item(runs, runs.size() - 1), 0, kMaxMinute, w);
            parsed.push_back(std::move(out));
        }
        index.m_lines.insert(line, std::move(parsed));
    }
    return index;
}

// Bits are read lowest first: day index 10 is bit 2 of the service's second byte. Days outside the
// timetable count as not running, so callers may pass a negative index.
bool TripIndex::_runs(int service, qint64 dayIndex) const {
    if (dayIndex < 0 || dayIndex >= m_days) return false;
    const qsizetype byte = qsizetype(service) * m_serviceStride + qsizetype(dayIndex / 8);
    return (uchar(m_serviceBits[byte]) >> (dayIndex % 8)) & 1;
}

// Departures without a known planned time and those of kind sbahn or train get no answer. Empty
// answers are cached too, so a failed search is not repeated for the same key.
std::optional<TripId> TripIndex::find(const QString& line, int stationId, const Departure& departure) const {
    if (!departure.plannedKnown || departure.kind == LineKind::sbahn || departure.kind == LineKind::train)
        return std::nullopt;
    CacheKey key{line, stationId, departure.planned.toMSecsSinceEpoch(), departure.direction};
    if (const auto it = m_cache.constFind(key); it != m_cache.constEnd()) return *it;
    // The cache is dropped as a whole once it exceeds the limit, which bounds it at kCacheLimit +
    // 1 entries.
    if (m_cache.size() > kCacheLimit) m_cache.clear();
    const std::optional<TripId> answer = _find(line, stationId, departure);
    m_cache.insert(std::move(key), answer);
    return answer;
}

std::optional<TripId> TripIndex::_find(const QString& line, int stationId, const Departure& departure) const {
    if (!departure.planned.isValid()) return std::nullopt;
    // This call must come before the search, as it also sets the group shifts that _search reads.
    // A station found in the table implies that the line exists, so the m_lines lookup below can
    // be dereferenced.
    const StopTable& table = _stops(line);
    const auto visits = table.constFind(stationId);
    if (visits == table.constEnd()) return std::nullopt;
    const std::vector<Group>& groups = *m_lines.constFind(line);
    const QDateTime planned = departure.planned.toLocalTime();
    const QTime time = planned.time();
    // Rounds to the nearest minute: 14:05:30 becomes 846. 23:59:30 becomes 1440 while the date
    // stays the same, which the search handles as a plain minute count.
    const int minute = time.hour() * 60 + time.minute() + (time.second() >= 30 ? 1 : 0);
    // No match and a tie both come back empty here, and either leads to the search over all
    // directions.
    if (departure.direction) {
        if (auto id = _search(line, groups, *visits, planned.date(), minute, departure.direction)) return id;
    }
    return _search(line, groups, *visits, planned.date(), minute, std::nullopt);
}

// Collects runs whose start lies within one minute of the wanted start, and answers only if a
// single one is closest.
std::optional<TripId> TripIndex::_search(const QString& line, const std::vector<Group>& groups,
                                         const std::vector<std::pair<int, int>>& visits, QDate day, int minute,
                                         std::optional<int> direction) const {
    struct Candidate {
        TripId id;
        qint64 distance;
    };
    std::vector<Candidate> candidates;
    const QDate days[2] = {day, day.addDays(-1)};
    // A run may pass midnight, so the time is also read as a minute of the day before. At 00:10
    // with offset 20, the wanted starts are -10 today and 1430 yesterday; a 23:50 run of yesterday
    // fits.
    const int minutes[2] = {minute, minute + 1440};
    QDateTime midnights[2];
    for (const auto& [g, stop] : visits) {
        const Group& group = groups[size_t(g)];
        if (direction && group.direction != *direction) continue;
        for (int c = 0; c < 2; ++c) {
            const qint64 wanted = qint64(minutes[c]) - group.offsets[size_t(stop)];
            const qint64 dayIndex = m_firstDay.daysTo(days[c]);
            // The binary search depends on the ascending starts built by parse. Starting at wanted
            // - 1 includes runs one minute early.
            auto run = std::lower_bound(group.starts.begin(), group.starts.end(), wanted - 1,
                                        [](qint32 s, qint64 v) { return qint64(s) < v; });
            for (; run != group.starts.end() && qint64(*run) <= wanted + 1; ++run) {
                const size_t r = size_t(run - group.starts.begin());
                if (!_runs(group.services[r], dayIndex)) continue;
                // Midnight is computed at most once per day, and only when a run matches.
                if (!midnights[c].isValid()) midnights[c] = ServiceClock::midnight(days[c]);
                const std::vector<int>& pattern = m_patterns[size_t(group.pattern)];
                TripId id{line, group.direction, midnights[c], *run, pattern.empty() ? 0 : pattern.front(),
                          group.shift + *run};
                const qint64 distance = std::abs(qint64(*run) - wanted);
                // One run can turn up twice, for instance when its pattern stops at the station
                // twice. Merging keeps the smaller distance and prevents the run from tying with
                // itself below.
                auto same = std::find_if(candidates.begin(), candidates.end(),
                                         [&id](const Candidate& k) { return k.id == id; });
                if (same == candidates.end())
                    candidates.push_back({std::move(id), distance});
                else
                    same->distance = std::min(same->distance, distance);
            }
        }
    }
    if (candidates.empty()) return std::nullopt;
    const auto best = std::min_element(candidates.begin(), candidates.end(),
                                       [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
    // With 600 wanted, starts 600 and 601 yield 600, whereas 599 and 601 are both one minute off
    // and yield nothing.
    const auto ties = std::count_if(candidates.begin(), candidates.end(),
                                    [&best](const Candidate& k) { return k.distance == best->distance; });
    if (ties > 1) return std::nullopt;  // ambiguous: no guess
    return best->id;
}

// Builds the table once per line, an empty one for an unknown line. The returned reference should
// not be kept across a call for another line, since inserting into the hash may move its entries.
const TripIndex::StopTable& TripIndex::_stops(const QString& line) const {
    if (const auto it = m_stops.constFind(line); it != m_stops.constEnd()) return *it;
    StopTable table;
    const auto groupsIt = m_lines.find(line);
    if (groupsIt != m_lines.end()) {
        std::vector<Group>& groups = *groupsIt;
        QHash<int, size_t> reference;  // direction -> group with the most runs, earliest on ties
        for (size_t g = 0; g < groups.size(); ++g) {
            const auto it = reference.constFind(groups[g].direction);
            if (it == reference.constEnd() || groups[g].starts.size() > groups[*it].starts.size())
                reference.insert(groups[g].direction, g);
        }
        // Needs a second pass, because the reference group of a direction is known only after all
        // groups have been compared.
        for (size_t g = 0; g < groups.size(); ++g) {
            Group& group = groups[g];
            const size_t ref = reference.value(group.direction);
            group.shift = ref == g ? 0 : _shiftTo(group, groups[ref], m_patterns);
            const std::vector<int>& pattern = m_patterns[size_t(group.pattern)];
            for (size_t s = 0; s < pattern.size(); ++s) table[pattern[s]].emplace_back(int(g), int(s));
        }
    }
    return *m_stops.insert(line, std::move(table));
}

// Takes the first own stop that the reference also serves and returns the offset difference there.
// With offset 3 here and 8 in the reference the shift is -5, so a run starting at 605 is put at
// 600: both pass that stop at 608. Without a common stop the shift is 0.
int TripIndex::_shiftTo(const Group& group, const Group& reference, const std::vector<std::vector<int>>& patterns) {
    const std::vector<int>& own = patterns[size_t(group.pattern)];
    const std::vector<int>& ref = patterns[size_t(reference.pattern)];
    for (size_t s = 0; s < own.size(); ++s) {
        const auto at = std::find(ref.begin(), ref.end(), own[s]);
        if (at != ref.end()) return group.offsets[s] - reference.offsets[size_t(at - ref.begin())];
    }
    return 0;
}
