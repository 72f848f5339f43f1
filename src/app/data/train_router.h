#pragma once
// Rail connections over the shipped timetable: a connection scan over the hops of every trip
// in a 12-hour window. The hops of all trips are sorted once per timetable; a query only cuts
// the window out of them, merges up to three service days and scans the result linearly over
// dense station and trip indices.

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "app_export.h"

class TrainTimetable;

// One ride on one trip: boarded at pattern stop `board`, left at `alight` (> board).
struct KOLVANE_APP_EXPORT TrainLeg {
    int trip = -1;     // trip index
    QDateTime day;     // the service day, local midnight at its start
    int board = 0;
    int alight = 0;

    friend bool operator==(const TrainLeg&, const TrainLeg&) = default;
};

struct KOLVANE_APP_EXPORT TrainRoute {
    QList<TrainLeg> legs;  // travel order, 1 to 12
    QDateTime departure;   // at the first leg's boarding stop
    QDateTime arrival;     // at the last leg's alighting stop
    int fromStation = -1;
    int toStation = -1;

    // "trip/dayMs/board/alight" per leg, joined with "|".
    QString key() const;
};

class KOLVANE_APP_EXPORT TrainRouter {
public:
    explicit TrainRouter(const TrainTimetable& timetable);

    QList<TrainRoute> route(const TrainTimetable& timetable, const QHash<int, QDateTime>& origins,
                            const QList<int>& targets, bool allTargets, int maxResults) const;

    // Drops every route that another one beats: departs no earlier and arrives no later.
    // Routes equal in both times are ordered by position, so exactly one of them stays.
    static void dropBeaten(QList<TrainRoute>& routes);

    // Minutes of a trip's boarding before which a change is impossible after arriving.
    static constexpr int kChangeMinutes = 4;
    static constexpr int kWindowMinutes = 720;
    static constexpr int kMaxLegs = 12;

private:
    friend class TrainRouterBench;

    static constexpr int kUnset = 1 << 30;

    // One hop of a trip between consecutive stops, in minutes of its service day.
    struct Hop {
        int departure;
        int arrival;
        int from;  // dense station index
        int to;
        int trip;
        int stop;  // index of the departing stop in the pattern
    };

    // An elementary connection on the query's minute axis.
    struct Conn {
        int departure;
        int arrival;
        int from;  // dense station index
        int to;
        int trip;
        std::int16_t stop;
        std::int8_t day;  // service day offset from the base day
    };

    // Maps minutes of a service day to the axis: real minutes since the base midnight,
    // following the wall-clock rule of the timetable on clock-change days.
    struct Axis {
        QDate base;
        qint64 baseMs = 0;
        struct Day {
            int midnight;  // axis minute of the day's wall-clock midnight
            int step;      // first wall minute after the clock change (1440: none)
            int shift;     // minutes added from `step` on
        };
        std::vector<Day> days;
        bool clockChange = false;

        int at(int dayOffset, int minute) const {
            const int wall = dayOffset * 1440 + minute;
            const Day& d = days[size_t(wall / 1440)];
            const int rest = wall % 1440;
            return d.midnight + rest + (rest >= d.step ? d.shift : 0);
        }
        int of(const QDateTime& moment) const;
    };

    struct Boarded {
        std::uint32_t stamp;
        int conn;
        int via;
    };

    // Search state of one thread, reused between queries.
    struct Search {
        Axis axis;
        int dayCount = 0;  // service days in the connection list
        std::vector<Conn> conns;
        std::vector<Conn> part[3];
        std::vector<Conn> merged;
        std::vector<std::uint8_t> running;  // per day offset and trip
        std::vector<int> origins;           // pairs of dense station, minute
        std::vector<int> targets;           // dense, in the caller's order
        std::vector<int> reached;
        std::vector<std::uint8_t> isTarget;
        std::vector<int> ready, via, best, reachedBy;
        std::vector<Boarded> boarded;  // per trip and day offset
        std::uint32_t stamp = 0;
    };

    static Search& _search();
    void _prepare(Search& s, const QDate& base) const;
    // Connections departing on the axis in [from, to], sorted by departure, then arrival.
    void _connections(const TrainTimetable& timetable, Search& s, int from, int to) const;
    // Axis, origins, targets and connections of a query; false when nothing can be found.
    bool _start(const TrainTimetable& timetable, Search& s, const QHash<int, QDateTime>& origins,
                const QList<int>& targets) const;
    // The scan proper: earliest arrivals and boardings of the current origin minutes.
    void _relax(Search& s, bool allTargets) const;
    QList<TrainRoute> _scan(const TrainTimetable& timetable, Search& s, bool allTargets) const;
    std::optional<TrainRoute> _trace(const TrainTimetable& timetable, const Search& s, int target) const;

    int m_stations = 0;
    int m_trips = 0;
    int m_maxMinute = 0;  // latest minute of any stop event
    std::vector<Hop> m_hops;  // sorted by departure, arrival, trip, stop
    std::vector<int> m_tripStart;
    std::vector<int> m_tripEnd;  // arrival minute at the last stop
};

// The router of a timetable, built at its first use; shared by the copies of the timetable.
struct TrainRouterSlot {
    std::once_flag once;
    std::optional<TrainRouter> router;
};
