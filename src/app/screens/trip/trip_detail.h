#pragma once
// One planned trip leg by leg: its map, the summary, the disruptions on its lines, the legs
// with their stop rows, and the bar that follows the next ride live or shows the leave
// reminder. The screen follows the planner's live refreshes: while the planner still shows
// the same plan, its newer version is shown. The view-model works every row out once per
// change (planner, clock tick, disruptions, reminder, language); the QML lays out.

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>

#include "app_export.h"
#include "models/trip.h"
#include "services/leave_reminder_store.h"
#include "widgets/keyed_rows.h"
#include "widgets/map/map_view.h"

class Clock;
class DisruptionStore;
class PlannerController;
class StationRepository;

// The rules of the screen, free of QML and services.
class KOLVANE_APP_EXPORT TripDetailScreen {
public:
    TripDetailScreen() = delete;

    static constexpr QRgb kWalkStart = 0xFF0B8576;
    static constexpr QRgb kWalkEnd = 0xFF2256FD;
    static constexpr QRgb kAmber = 0xFFB45309;
    // The top bar behind the way back fades in over this many pixels before the summary
    // card reaches it.
    static constexpr double kBarFade = 48;

    // Rail legs say "Gleis" in German: S-Bahn, trains and legs of the rail timetable.
    static bool isRail(const TripLeg& leg);
    // "Platform 2"; German "Gleis 2" on rail, else "Steig 2". Empty without a platform.
    static QString platformLabel(const QString& platform, bool rail);
    // The first leg that rides, boards at a known station at a planned time and has not
    // arrived by `now` (or has no arrival time); -1 when none.
    static int followableLeg(const Trip& trip, const QDateTime& now);
    // What comes after leg `index`: the next ride with its time and platform, else the walk
    // that is left; none for less than a minute of walking.
    static std::optional<QString> thenAfter(const Trip& trip, int index);
    // direct / 1 transfer / 3 transfers.
    static QString transfersText(int interchanges);
    // The summary's pills: the day, the real-time stamp, the walk, the rail timetable.
    static QStringList pills(const Trip& trip, const std::optional<QDateTime>& updatedAt, const QDateTime& now);
    // "3 min walk" above a minute, else "Transfer".
    static QString walkText(int minutes);
    // A walk of under a minute between two rides is left out, unless it leads from one
    // station to another: a change of stations is always shown.
    static bool walkHidden(const TripLeg& walk, bool first, bool last);
    // "1 station" / "4 stations" for k = intermediate stops + 1.
    static QString stationsText(int k);

    struct MapLine {
        QList<LatLon> points;
        QColor color;
        double width = 6;
        QColor border;
        double borderWidth = 0;
        bool dotted = false;
    };
    struct Map {
        QList<MapLine> lines;  // drawn legs in order
        QList<LatLon> points;  // every point of the drawn legs
    };
    // Legs with fewer than two points (path, else stop positions) are left out.
    static Map tripMap(const Trip& trip);

    // One stop row. `delay` is whole minutes of the shown time past the planned one.
    struct StopRow {
        bool rail = false;
        QDateTime time;
        QDateTime planned;
        QString name;
        QString platform;
        QColor color;
        bool emphasised = false;
        bool small = false;
        bool above = false;
        bool below = false;
        std::optional<int> diva;  // tap target
        int delay() const;
        bool late() const { return delay() >= 2; }
        QVariantMap toMap(const std::function<bool(int)>& known) const;
    };
    // The rows of a walk leg (first, walk, last), or of a transit leg (origin, then the
    // intermediate stops when expanded, then the destination). A hidden walk gives none.
    static QList<StopRow> transitRows(const TripLeg& leg, bool expanded);
    static std::optional<StopRow> walkStart(const TripLeg& leg, const QDateTime& leaveAt);
    static StopRow walkEnd(const TripLeg& leg);

    // The arguments of the window's openJourney for leg `index`: boardDiva, line, planned,
    // towards and options (real, destinationDiva, then, fallback; each null when absent).
    // Empty when the leg cannot be followed.
    static QVariantMap followArgs(const Trip& trip, int index);

    // The bar's caption for the reminder (none: the real-time caption).
    static QString reminderCaption(const std::optional<LeaveReminder>& reminder);
    // The snack after a reminder was set.
    static QString reminderSetText(const LeaveReminder& reminder);
    static QString reminderRemovedText();
    // The snack for a press that came after a reminder could still be set.
    static QString reminderTooLateText();
    // The top bar's visibility from how far the summary card's top edge lies below the bar's
    // bottom edge: 0 hidden .. 1 shown.
    static double barVisibility(double cardBelowBar);
};

class KOLVANE_APP_EXPORT TripDetailModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // The trip the screen was opened with.
    Q_PROPERTY(Trip trip READ opened WRITE setTrip NOTIFY tripChanged)
    Q_PROPERTY(Trip displayed READ displayed NOTIFY changed)
    // times, duration, route, pills
    Q_PROPERTY(QVariantMap summary READ summary NOTIFY changed)
    // The major disruptions on the trip's lines, keyed by notice; `modelData` is the notice.
    Q_PROPERTY(KeyedRows* disruptionRows READ disruptionRows CONSTANT)
    // One map per leg: kind "walk" (hidden, first, text, last) or "transit" (line, lineKind,
    // color, direction, summary, expandable, expanded, notes, follow, then, origin, stops,
    // destination); rows are maps of StopRow.
    Q_PROPERTY(QVariantList legs READ legs NOTIFY legsChanged)
    // The same legs keyed by place and kind, for the page's rows.
    Q_PROPERTY(KeyedRows* legRows READ legRows CONSTANT)
    Q_PROPERTY(int followable READ followable NOTIFY changed)
    // shown, reminded, canRemind, caption, then
    Q_PROPERTY(QVariantMap bar READ bar NOTIFY changed)
    // PolylineLayer entries, every drawn point, and the first and last of them ({lat, lon}).
    Q_PROPERTY(QVariantList mapLines READ mapLines NOTIFY mapChanged)
    Q_PROPERTY(QVariantList mapPoints READ mapPoints NOTIFY mapChanged)
    Q_PROPERTY(QVariantMap mapStart READ mapStart NOTIFY mapChanged)
    Q_PROPERTY(QVariantMap mapEnd READ mapEnd NOTIFY mapChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
public:
    struct Services {
        PlannerController* planner = nullptr;
        Clock* clock = nullptr;
        DisruptionStore* disruptions = nullptr;
        LeaveReminderStore* reminders = nullptr;
        std::shared_ptr<const StationRepository> repository;
    };

    explicit TripDetailModel(QObject* parent = nullptr);
    ~TripDetailModel() override;

    // Once: the opened trip and the services (QML: the application scope's, at completion).
    void start(const Trip& trip, const Services& services);
    void classBegin() override {}
    void componentComplete() override;

    const Trip& opened() const { return m_opened; }
    void setTrip(const Trip& trip);
    const Trip& displayed() const { return m_displayed; }
    QVariantMap summary() const { return m_summary; }
    QVariantList disruptions() const { return m_disruptions; }
    KeyedRows* disruptionRows() const { return m_disruptionRows; }
    QVariantList legs() const { return m_legs; }
    KeyedRows* legRows() const { return m_legRows; }
    // The time the screen shows and acts at: the clock's, never before the plan's update.
    QDateTime now() const { return m_now; }
    int followable() const { return m_followable; }
    QVariantMap bar() const { return m_bar; }
    QVariantList mapLines() const { return m_mapLines; }
    QVariantList mapPoints() const { return m_mapPoints; }
    QVariantMap mapStart() const;
    QVariantMap mapEnd() const;
    bool refreshing() const { return m_refreshing; }
    QVariantMap texts() const;

    bool isExpanded(int leg) const { return m_expanded.contains(leg); }
    // Opens or closes the intermediate stops of leg `leg`; kept across refreshes.
    Q_INVOKABLE void toggleExpanded(int leg);
    // The follow arguments of leg `leg`, or of the followable leg for -1.
    Q_INVOKABLE QVariantMap followArgs(int leg) const;
    // Fits `map` to the trip with `padding` px free at the edges of the part that shows: the
    // summary card covers the lowest `coveredBottom` px. A map without its size yet is fitted
    // as the size comes, before it asks for tiles. False while it waits for it, and when the
    // trip has no points (nothing moves then).
    Q_INVOKABLE bool fitMap(MapView* map, qreal padding, qreal coveredBottom) const;
    // A known station's screen; anything else is ignored.
    Q_INVOKABLE void openStop(const QVariant& diva) const;
    Q_INVOKABLE void openLine(int leg) const;
    Q_INVOKABLE static double barVisibility(double cardBelowBar) { return TripDetailScreen::barVisibility(cardBelowBar); }
    // The bar's reminder control: removes the trip's reminder, or sets one.
    Q_INVOKABLE void toggleReminder() { (void)toggle(); }
    QCoro::Task<> toggle();
    // Pull to refresh: the planner's live refresh.
    Q_INVOKABLE void refresh() { (void)refreshNow(); }
    QCoro::Task<> refreshNow();

signals:
    void tripChanged();
    void changed();
    void legsChanged();
    void mapChanged();
    void refreshingChanged();

private:
    void recompute();

    Trip m_opened;
    Trip m_displayed;
    Services m_services;
    bool m_started = false;
    bool m_complete = false;
    bool m_hasTrip = false;
    bool m_busy = false;  // a reminder change runs
    bool m_refreshing = false;
    QSet<int> m_expanded;
    int m_followable = -1;
    QVariantMap m_summary;
    QDateTime m_now;
    QVariantList m_disruptions;
    KeyedRows* m_disruptionRows = nullptr;
    QVariantList m_legs;
    KeyedRows* m_legRows = nullptr;
    QVariantMap m_bar;
    QVariantList m_mapLines;
    QVariantList m_mapPoints;
    QList<LatLon> m_points;
    QList<QMetaObject::Connection> m_connections;
};
