#pragma once
// Turns GTFS-shaped timetables into the app's compact rail timetable and run index.

#include "gtfs.h"
#include "ogd.h"

#include <QDate>
#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <optional>

// The stations of the station data file, for matching stops of other sources.
class StationMatcher {
public:
    explicit StationMatcher(const QList<OgdStation>& stations);

    const OgdStation* byId(int id) const;
    // The station of that name near the position: equal name keys within 800 m, else
    // names of which one begins with the other's words within 300 m; nearest first.
    std::optional<int> match(const QString& name, double lat, double lon) const;

private:
    QList<OgdStation> m_stations;
    QHash<int, qsizetype> m_byId;
    QHash<QString, QList<qsizetype>> m_byKey;
    QList<QStringList> m_words;
};

struct ServiceWindow {
    QDate first;
    int days = 0;
};

// Planner station ids lie strictly between these; rail stations that the station list
// does not know get ids from the upper bound on, so they never pass as planner ids.
constexpr int kPlannerIdLow = 60'000'000;
constexpr int kRailOnlyIdFloor = 70'000'000;
constexpr int kRailOnlyCounterStart = 90'000'000;

struct RailBox {
    double minLat = 47.6;
    double minLon = 15.5;
    double maxLat = 48.8;
    double maxLon = 17.2;
    bool contains(double lat, double lon) const {
        return lat >= minLat && lat <= maxLat && lon >= minLon && lon <= maxLon;
    }
};

// The rail timetable file. Rail routes only (types 2 and 100-117); stops outside the
// box are cut off and trips left with fewer than two stops are dropped.
QJsonObject buildTrains(const Gtfs::Feed& feed, const StationMatcher& stations, const ServiceWindow& window,
                        const RailBox& box, const QString& generated);

// The run index of the city lines: every non-rail route, stops resolved to stations
// of the station list (others dropped).
QJsonObject buildTrips(const Gtfs::Feed& feed, const StationMatcher& stations, const ServiceWindow& window,
                       const QString& generated);

// The id a rail-only station gets from its stop id: the number itself when it is at least
// 70,000,000 and fits, or a stop id "xx:A:B..." read as A * 10^7 + B * 100 under the same
// test; otherwise the next free id from 90,000,000.
int railOnlyId(const QString& stopId, const QSet<int>& used, int* counter);
// Line names without blanks ("S 1" -> "S1"), as the app's kind patterns expect.
QString normaliseLineName(const QString& name);
