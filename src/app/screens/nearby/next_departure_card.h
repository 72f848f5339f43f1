#pragma once
// The next departure near the user that can still be caught on foot: which one it is
// (Reachable::find, pure) and what its card says (NextDepartureCard).

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <span>

#include "api/realtime_parse.h"
#include "app_export.h"
#include "models/departure.h"
#include "models/station.h"

struct KOLVANE_APP_EXPORT Reachable {
    NearbyStation station;
    LineDeparturesPtr line;
    // The group's catchable departures in its own order; never empty, the first is shown.
    QList<Departure> departures;

    const Departure& first() const { return departures.constFirst(); }
    // The walk is the station's walking estimate; a departure counts as caught when its
    // shown time is not before now plus the walk. Boards are read as delivered, and only a
    // strictly earlier first departure replaces the one found, so ties go to the nearer
    // station, then to the group that comes first on its board.
    static std::optional<Reachable> find(std::span<const NearbyStation> nearby, const StationBoards& monitors,
                                         const QDateTime& now);
    // The first moment the shown departure can no longer be caught: its time minus the walk
    // is still in time, a millisecond later is not.
    QDateTime missedAt() const;
};

// What the card shows of a Reachable at `now`.
class KOLVANE_APP_EXPORT NextDepartureCard {
public:
    NextDepartureCard() = delete;
    static constexpr int kClockFrom = 60;  // minutes: from here on the clock time stands instead
    static constexpr int kPulseBelow = 2;  // leave minutes

    struct Face {
        int mins = 0;
        int leave = 0;
        QList<int> then;      // minutes of the second and third departure, as far as they exist
        bool rail = false;
        QString platform;     // empty: not shown
        bool live = false;
        bool clock = false;   // the clock time instead of the minutes
        bool pulse = false;
        QString line;
        LineKind kind = LineKind::other;
        QString towards;
        QString title;
        QString liveText;
        QString info;         // "from X · Steig 2 · 3 min zu Fuß"
        QString big;          // "12" or "14:05"
        QString unit;         // "min", empty with the clock time
        QString leaveText;
        QString thenText;     // empty without then
        QString followText;
        QString allText;
        QVariantMap toMap() const;
    };
    static Face face(const Reachable& reachable, const QDateTime& now);
    // "Platform " / "Steig " / "Gleis " by the language and whether the line is rail.
    static QString platformWord(bool rail);

    // "Follow ride": the ride of the shown departure, through the navigator.
    static void follow(const Reachable& reachable);
    // "All departures": the station's screen.
    static void openStation(const Reachable& reachable);
};
