#pragma once
// Where a line's vehicles are, estimated from departure boards alone: a vehicle about to leave
// stop i but no longer listed at stop i - 1 must be between the two. Stateless and pure; the
// callers own the boards and recompute on every change.

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

#include "app_export.h"
#include "data/trip_index.h"
#include "models/departure.h"
#include "models/journey.h"
#include "models/line_route.h"

// The first departure of the line at one stop, or none.
struct KOLVANE_APP_EXPORT StopLive {
    std::optional<Departure> departure;

    // `real`, else `planned`, of that departure; invalid without one.
    QDateTime next() const { return departure ? departure->shown() : QDateTime(); }
};

struct KOLVANE_APP_EXPORT VehiclePosition {
    int index = 0;          // the stop the vehicle heads for
    double fraction = 0.0;  // along the segment from stop index - 1; 1.0 stands at stop index
    Departure departure;    // the departure at stop index that stands for this vehicle
    std::optional<TripId> tripId;  // the scheduled run behind it, when known
};

// A vehicle of the ridden line other than the ridden one.
struct KOLVANE_APP_EXPORT OtherVehicle : VehiclePosition {
    QString key;  // its identity on the ride screen, once the screen has keyed it
};

struct KOLVANE_APP_EXPORT LineLiveState {
    QList<StopLive> stops;  // one per stop of the direction, in route order
    QList<VehiclePosition> vehicles;
};

// The identity of vehicles whose run is unknown, from one estimate to the next: vehicles of
// one line keep their order, so each takes the key of the nearest one a little ahead of it
// (an estimate may step back) to a few stops behind it in the previous estimate; the rest
// get new keys. Not their place in the list, which hands a glide to a neighbour when an
// earlier vehicle leaves.
class KOLVANE_APP_EXPORT RunlessKeys {
public:
    // The vehicles' places along the stops (the stop headed for - 1 + the fraction), in any
    // order; their keys in the same order.
    QStringList assign(const QList<double>& places);
    // Another direction: nothing carries over.
    void clear() { m_last.clear(); }

private:
    QList<std::pair<double, QString>> m_last;  // by place, furthest first
    quint64 m_made = 0;
};

class KOLVANE_APP_EXPORT LineLive {
public:
    // The scheduled run behind a departure at a station; may be empty.
    using TripIdOf = std::function<std::optional<TripId>(int stationId, const Departure& departure)>;

    LineLive() = delete;

    // The stops and vehicles of one direction of `route`; an empty state when `direction` is
    // not an index of its directions.
    static LineLiveState compute(const LineRoute& route, int direction, const QHash<int, StationMonitorPtr>& monitors,
                                 const QDateTime& now, const TripIdOf& tripIdOf = {});
    // The vehicles of the ridden run's line along the run, without the ridden one.
    // `currentIndex` is the stop the ridden vehicle heads for.
    static QList<OtherVehicle> others(const Journey& journey, const QHash<int, StationMonitorPtr>& monitors,
                                      const QDateTime& now, const QString& towards, int currentIndex,
                                      const TripIdOf& tripIdOf = {});
    // Whether two direction texts name the same destination ("Wien Meidling", "Meidling
    // Hauptstraße"), ignoring "Wien", "S" and "U".
    static bool sameDestination(const QString& a, const QString& b);
};
