#pragma once
// On-the-go: which departures from the nearby stations can still be caught on foot, and
// where to leave the vehicle when a destination is set.

#include <QDateTime>
#include <QHash>
#include <QList>
#include <chrono>
#include <optional>

#include "app_export.h"
#include "models/departure.h"
#include "models/line.h"
#include "models/station.h"
#include "utils/geo.h"

class StationRepository;

struct KOLVANE_APP_EXPORT GoHelp {
    Station exit;            // where to leave the vehicle
    int stops = 0;           // stops ridden
    QDateTime arrival;       // at the destination
    int savedMinutes = 0;    // against walking there directly
};

struct KOLVANE_APP_EXPORT GoOption {
    Station station;
    std::chrono::seconds walk{0};
    LineDeparturesPtr line;
    Departure departure;
    std::chrono::seconds slack{0};  // arrival at the stop to the departure; may be negative
    std::optional<GoHelp> help;

    QString key() const;
    bool tight() const { return slack < std::chrono::seconds(60); }
    int walkMinutes() const;
};

class KOLVANE_APP_EXPORT OnTheGo {
public:
    static QList<GoOption> options(const QList<NearbyStation>& nearby, const QHash<int, StationMonitorPtr>& boards,
                                   const std::optional<LatLon>& destination, const std::optional<LatLon>& own,
                                   bool fast, const QDateTime& now, const StationRepository& repository);
    static std::chrono::seconds walkTime(bool fast, double metres);
    static double perStop(LineKind kind);
};
