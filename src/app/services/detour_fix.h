#pragma once
// Repairs planner trips that ride a line away from the destination and back through the
// boarding stop, when live data or the line route show the line stops there towards it.

#include <QList>
#include <QSet>
#include <functional>
#include <optional>

#include <QCoroTask>

#include "app_export.h"
#include "models/departure.h"
#include "models/disruption.h"
#include "models/line_route.h"
#include "models/trip.h"

class RealtimeApi;

class KOLVANE_APP_EXPORT DetourFix {
public:
    using RouteLookup = std::function<const LineRoute*(const QString& line)>;

    DetourFix(RouteLookup routeOf, RealtimeApi* realtime);

    // The same trips in the same order, each unchanged or repaired. Without any detour, or
    // when the boards cannot be loaded, the given list itself comes back. Never fails.
    QCoro::Task<QList<Trip>> apply(QList<Trip> trips);

    struct Backtrack {
        int firstRide = 0;
        int secondRide = 0;
        int boarding = 0;     // station id of A
        int turnaround = 0;   // station id of T
        QSet<int> skipped;    // route stops from T up to and including A
        QString directionName;
        int hops = 0;
    };
    std::optional<Backtrack> find(const Trip& trip) const;

    // The note texts, in the current language.
    static QString liveNote(const QString& a, const QString& line, const QString& t);
    static QString estimatedNote(const QString& a, const QString& hhmm, const QString& line, const QString& towards,
                                 const QString& t);
    static QString routeNote(const QString& a, const QString& hhmm, const QString& line, const QString& towards,
                             const QString& t);

private:
    struct Notices {
        bool loaded = false;
        std::optional<QList<Disruption>> list;
    };
    QCoro::Task<std::optional<Trip>> repair(const Trip& trip, const Backtrack& b,
                                            const QHash<int, StationMonitorPtr>& boards, Notices& notices);

    RouteLookup m_routeOf;
    RealtimeApi* m_realtime;
};
