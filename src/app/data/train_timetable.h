#pragma once
// The scheduled rail timetable shipped as trains.json: scheduled boards, single runs and
// planner legs of the regional and suburban trains. Read-only after loading apart from the
// lazily built station index and the station names the repository sets once.
//
// Data are kept in flat arrays over dense indices (stations, patterns, pattern stops, trips)
// so that whole-timetable scans stay linear over contiguous memory.

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app_export.h"
#include "data/train_router.h"
#include "models/departure.h"
#include "models/journey.h"
#include "models/trip.h"
#include "utils/geo.h"

class KOLVANE_APP_EXPORT TrainTimetable {
public:
    using LineFilter = std::function<bool(const QString& line)>;

    // Builds the timetable from the decoded file. Every key, type, index, bitmap length and
    // minute value is checked; any violation throws DataError.
    static TrainTimetable parse(const QJsonObject& json);

    // Scheduled departures at the station from `start` to `start + window` (both included),
    // time order, at most `limit`, only lines that `where` accepts when given. The last stop
    // of a run is never a departure.
    QList<Departure> departures(int stationId, const QDateTime& start, std::chrono::milliseconds window,
                                int limit = 60, const LineFilter& where = {}) const;
    // The scheduled board: departures from now - 60 s for 90 minutes (at most 80), grouped by
    // line and destination in order of their first departure.
    QList<LineDeparturesPtr> groups(int stationId, const QDateTime& now) const;
    // The run of `line` that leaves the station within 60 s of `time`, preferring one towards
    // `headsign`; service day of `time` first, then the day before.
    std::optional<Journey> journey(int stationId, const QString& line, const QDateTime& time,
                                   const QString& headsign) const;

    // The planner leg of a leg; an empty leg when it does not fit the timetable.
    TripLeg toTripLeg(const TrainLeg& leg) const;
    // Departure at the boarding stop / arrival at the alighting stop; invalid for a leg that
    // does not fit the timetable.
    QDateTime departureOf(const TrainLeg& leg) const;
    QDateTime arrivalOf(const TrainLeg& leg) const;
    // The station id at a stop of the leg's trip; -1 outside the pattern.
    int stationAt(const TrainLeg& leg, int stopIndex) const;

    // Stations from which trips reach `stations` without change (with `reverse`: the stations
    // trips reach from them), that pass `accept`; most trips first.
    QList<int> directStations(const QSet<int>& stations, const std::function<bool(int)>& accept,
                              bool reverse = false) const;
    // Whether any trip stops at the station.
    bool hasStation(int stationId) const;

    // Rail connections from the origins (each with its earliest departure) to the targets:
    // up to `maxResults` alternatives in departure order, none beaten on both ends by another;
    // with `allTargets` the earliest route to every reachable target, earliest arrival first.
    // Safe to call from several threads.
    QList<TrainRoute> route(const QHash<int, QDateTime>& origins, const QList<int>& targets,
                            bool allTargets = false, int maxResults = 4) const;

    // Local midnight of the last valid service day.
    QDateTime validUntil() const;
    QDate firstDay() const { return m_firstDay; }
    int dayCount() const { return m_days; }

    // One entry per station of the file.
    const QHash<int, LatLon>& positions() const { return m_positions; }
    const QHash<int, QString>& stationNames() const { return m_stationNames; }
    // The repository replaces the names of stations it knows under its own names, once,
    // right after parsing.
    void setStationNames(QHash<int, QString> names) { m_stationNames = std::move(names); }

    const QStringList& lineNames() const { return m_lineNames; }
    int tripCount() const { return int(m_tripPattern.size()); }

private:
    friend class TrainRouter;
    TrainTimetable() = default;
    const TrainRouter& _router() const;

    struct Visit {
        int trip;
        int stop;  // index within the trip's pattern
    };

    int _stopCount(int trip) const {
        const int p = m_tripPattern[size_t(trip)];
        return m_patternFirst[size_t(p) + 1] - m_patternFirst[size_t(p)];
    }
    // Index into the flat stop arrays of stop `stop` of the trip's pattern.
    int _stop(int trip, int stop) const { return m_patternFirst[size_t(m_tripPattern[size_t(trip)])] + stop; }
    // Whether the trip runs on the service day with this day index.
    bool _runs(int trip, qint64 dayIndex) const;
    qint64 _dayIndex(QDate day) const { return m_firstDay.daysTo(day); }
    bool _validLeg(const TrainLeg& leg) const;
    // The visits of a station (trip order, then stop order); builds the index at first use.
    std::pair<const Visit*, const Visit*> _visits(int stationId) const;

    QDate m_firstDay;
    int m_days = 0;
    QStringList m_lineNames;
    QHash<int, LatLon> m_positions;
    QHash<int, QString> m_stationNames;
    // Service bitmaps, each cut to `m_serviceStride` bytes (ceil(days / 8)).
    int m_serviceStride = 0;
    QByteArray m_serviceBits;
    QStringList m_headsigns;

    // Stations: dense index <-> id, over the file's stations and every pattern stop.
    std::vector<int> m_stationIds;
    QHash<int, int> m_stationIndex;

    // Patterns: stops of pattern p at [m_patternFirst[p], m_patternFirst[p + 1]).
    std::vector<int> m_patternFirst;
    std::vector<int> m_stopStation;  // dense station index
    std::vector<int> m_stopArrival;
    std::vector<int> m_stopDeparture;
    QStringList m_stopPlatform;      // empty when none

    // Trips, in file order.
    std::vector<int> m_tripPattern;
    std::vector<int> m_tripStart;
    std::vector<int> m_tripLine;
    std::vector<int> m_tripHeadsign;
    std::vector<int> m_tripService;
    std::vector<int> m_tripDirection;
    QStringList m_tripName;

    // Visits per dense station at [m_visitFirst[s], m_visitFirst[s + 1]), built lazily.
    mutable std::vector<int> m_visitFirst;
    mutable std::vector<Visit> m_visits;

    std::shared_ptr<TrainRouterSlot> m_router = std::make_shared<TrainRouterSlot>();
};
