#pragma once
// Journeys that leave or enter the city by rail, or run between two places outside it: the
// shipped rail timetable for the trains, the journey planner for the part inside the city,
// walks between a place and a nearby rail station.

#include <QDateTime>
#include <QList>
#include <memory>

#include <QCoroTask>

#include "app_export.h"
#include "models/trip.h"

class EfaApi;
class StationRepository;

class KOLVANE_APP_EXPORT RegionalRouter {
public:
    // The city box (exclusive bounds, degrees).
    static constexpr double kCityLatMin = 48.117, kCityLatMax = 48.323;
    static constexpr double kCityLonMin = 16.18, kCityLonMax = 16.578;
    static constexpr int kNearStations = 3;
    static constexpr double kMaxWalkMetres = 4000;
    static constexpr int kBufferMinutes = 3;
    static constexpr int kPlannerCount = 3;

    RegionalRouter(EfaApi* efa, std::shared_ptr<const StationRepository> repository);

    // False without a timetable; otherwise true unless both places lie in the city.
    bool appliesTo(const Place& origin, const Place& destination) const;
    // Rail journeys between the two places; `time` is the arrival with `arrival`. Failures of
    // the planner requests inside are absorbed; empty without a timetable or when nothing fits.
    QCoro::Task<QList<Trip>> trips(Place origin, QDateTime time, Place destination, bool arrival = false) const;

    // A place without coordinates counts as in the city.
    static bool inCity(const Place& place);
    // ceil(distance × 1.3 / 80).
    static int walkingMinutes(double metres);
    // Drops trips much longer than the shortest one that also change more often.
    static QList<Trip> withoutOutliers(const QList<Trip>& trips);

    struct Context;

private:
    std::shared_ptr<const Context> m_context;
};
