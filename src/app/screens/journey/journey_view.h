#pragma once
// What the ride screen shows, worked out from the tracker at one time base: the stop rows
// with their vehicle dots, the status card, and the ride map's paths and markers. Pure
// functions; the view-model calls them once per recompute and QML only draws the result.

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

#include "app_export.h"
#include "models/departure.h"
#include "models/journey.h"
#include "services/journey_tracker.h"
#include "services/line_live.h"
#include "utils/geo.h"

class StationRepository;

namespace JourneyView {

constexpr double kRowHeight = 62;
constexpr double kTallRowHeight = 82;
// The tile that unfolds the earlier stops.
constexpr double kFoldHeight = 56;
// Rows that stay above a row scrolled into view.
constexpr int kRowsAbove = 2;
constexpr int kMaxSegments = 40;
constexpr int kMaxConnections = 6;
// Whole seconds to the exit below which the rider is told to get off.
constexpr qint64 kGetOffSoonSecs = 100;
// A stop counts as the user's when strictly nearer than this.
constexpr double kUserStopMetres = 250;

// "Platform 3"; in German "Gleis 3" on rail runs, "Steig 3" on others.
KOLVANE_APP_EXPORT QString platformLabel(const Journey& journey, const QString& platform);
// A rail trip name, or a suburban or regional train.
KOLVANE_APP_EXPORT bool railRun(const Journey& journey);
KOLVANE_APP_EXPORT QColor lineColor(const Journey& journey);

// Rows begin here: the boarding stop and three before it, or further back while the
// vehicle still is; everything once unfolded.
KOLVANE_APP_EXPORT int firstShownIndex(bool showEarlier, int board, int positionIndex);
KOLVANE_APP_EXPORT QString foldTitle(int first);
KOLVANE_APP_EXPORT QString foldSubtitle(const JourneyTracker& tracker);
// The legend's count of other vehicles; none before the line feed's first load.
KOLVANE_APP_EXPORT QString legendText(std::optional<int> count);

KOLVANE_APP_EXPORT bool getOffSoon(const JourneyTracker& tracker, const QDateTime& now, const JourneyPosition& position,
                                   JourneyPhase phase);
// The stop strictly nearer than 250 m to the live fix, the earlier of equals; none without a fix.
KOLVANE_APP_EXPORT std::optional<int> nearestStop(const Journey& journey, const std::optional<LatLon>& fix);

// Px above a row's centre of another vehicle heading for it: on the centre once there,
// else kept 19 px off both stops along `span`.
KOLVANE_APP_EXPORT double otherDotOffset(double fraction, double span);

// The rows' and map markers' keys of a run's stops: the station's id, else its name ("#2"
// and on for a station passed again), so a row stays with its stop when the run's stop list
// changes.
KOLVANE_APP_EXPORT QStringList stopKeys(const Journey& journey);

// One stop row.
struct KOLVANE_APP_EXPORT Row {
    int index = 0;
    QString key;
    QString name;
    std::optional<int> diva;
    bool isBoard = false, isExit = false, emphasised = false;
    bool passed = false, onRide = false, vehicleHere = false, vehicleComing = false, userStop = false;
    QDateTime time;  // departure at the boarding stop and stop 0, else arrival; with delay
    QString timeText;
    int delay = 0;          // whole minutes
    QString delayText;      // "+2" from two minutes on, not on passed stops
    int minutes = 0;
    QString timeRole;       // "passed", "normal" or "late"
    bool nameStrong = false;  // normal text colour, else secondary
    QString platform;       // the worded platform of an emphasised row
    QStringList otherLines;
    QString role;           // "EXIT", "BOARD" (localised) or empty
    bool showCountdown = false;
    QString countdown;      // empty when only the platform shows
    bool countdownGreen = false;
    double height = kRowHeight;
    double span = kRowHeight;  // between this row's centre and the previous row's
    double top = 0;            // within the list, below the fold tile
    // Halves of the route line: "covered", "ride" or "faint".
    bool drawUpper = false, upperFlowing = false, drawLower = false, lowerFlowing = false;
    QString upperRole, lowerRole;
    QString marker;  // "exit", "board" or "stop"

    double centre() const { return top + height / 2; }
    QVariantMap toMap() const;
};

// A vehicle dot over the rows, at `y` (its centre) within the list.
struct KOLVANE_APP_EXPORT Dot {
    QString key;
    int index = 0;
    double fraction = 0;
    double y = 0;
    double size = 22;
    QString emoji;
    QVariantMap toMap() const;
};

struct KOLVANE_APP_EXPORT Rows {
    int first = 0;
    QList<Row> rows;  // stops first .. last
    std::optional<double> riddenY;
    QList<Dot> others;

    // Top of stop `index`'s row; none when it is not shown.
    std::optional<double> topOf(int index) const;
    // Where the list scrolls to put `index` two rows below the top (before clamping).
    std::optional<double> scrollTo(int index) const;
};

KOLVANE_APP_EXPORT Rows rows(const JourneyTracker& tracker, const JourneyPosition& position, const QDateTime& now,
                             const StationRepository* repository, std::optional<int> userStop, bool showEarlier,
                             const QList<OtherVehicle>& others);

// The status card.
struct KOLVANE_APP_EXPORT Card {
    QString label, name, detail;
    bool flag = false;      // arrived: a flag instead of the countdown
    QString big;
    int bigSize = 48;
    bool showMin = false;
    QList<double> segments;
    bool exitFlag = false;
    bool live = false;
    QString status;
    QString statusRole;     // "onTime", "late" or "plain"
    QString nextStop;       // the name after "Next stop " / "Nächster Halt "; empty: none
    bool getOffSoon = false;
    QVariantMap toMap() const;
};

KOLVANE_APP_EXPORT Card card(const JourneyTracker& tracker, const QDateTime& now, const JourneyPosition& position,
                             JourneyPhase phase, bool getOffSoon);

// The ride map.
struct KOLVANE_APP_EXPORT MapStop {
    LatLon at;
    bool ahead = false;
    bool board = false;
    QString name;
    int index = 0;  // in the run
    QString key;    // the marker's, see stopKeys
};
struct KOLVANE_APP_EXPORT MapVehicle {
    QString key;
    LatLon at;
    double size = 22;
    QString emoji;
};
struct KOLVANE_APP_EXPORT MapPicture {
    bool noData = true;
    QList<LatLon> known, covered, ahead;
    QList<MapStop> stops;  // without the exit
    std::optional<LatLon> exit;
    std::optional<LatLon> ridden;
    QList<MapVehicle> vehicles;
    QVariantMap toMap() const;
};

KOLVANE_APP_EXPORT MapPicture mapPicture(const Journey& journey, std::optional<int> exit, const JourneyPosition& position,
                                         const QList<OtherVehicle>& others);

// The exit's connections: the earliest groups of other lines, at most six.
KOLVANE_APP_EXPORT QList<LineDeparturesPtr> connections(const StationMonitorPtr& board, const QString& line);

// Keys `others` for the rows and the map: a vehicle's run (a run listed twice gets a second
// key), else what `runless` keeps for it (a fresh one when null).
KOLVANE_APP_EXPORT void keyOthers(QList<OtherVehicle>& others, RunlessKeys* runless);

// Everything one recompute works out at the time base `now`.
struct KOLVANE_APP_EXPORT Frame {
    JourneyPosition position;
    JourneyPhase phase = JourneyPhase::approaching;
    bool getOffSoon = false;
    std::optional<int> userStop;
    QList<OtherVehicle> others;
    Rows rows;
    Card card;
    MapPicture map;
};
// `runless` keeps the keys of vehicles without a known run from one frame to the next.
KOLVANE_APP_EXPORT Frame frame(const JourneyTracker& tracker, const QDateTime& now, const QHash<int, StationMonitorPtr>& boards,
                               const QString& towards, const StationRepository* repository,
                               const std::optional<LatLon>& fix, bool showEarlier, bool withMap,
                               RunlessKeys* runless = nullptr);

// The row tap's snack once the tracker has taken the tap.
KOLVANE_APP_EXPORT QString exitSnack(const JourneyTracker& tracker, int index);

}  // namespace JourneyView
