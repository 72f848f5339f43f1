#pragma once
// The journey planner's state for the whole application: origin, destination, time and
// mode, the shown connections with their tags, loading and error. A query runs three
// planner requests (fastest, fewest changes, least walking) and the regional rail router at
// once, repairs detours, drops duplicates and stale trips and sorts by departure. While a
// planner screen watches, the shown query is re-run every 60 s to follow real-time changes.

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

#include <QCoroTask>

#include "app_export.h"
#include "models/trip.h"

class DetourFix;
class EfaApi;
class LocationService;
class RealtimeApi;
class RegionalRouter;
class StationRepository;
class Timer;

namespace TripTags {
Q_NAMESPACE_EXPORT(KOLVANE_APP_EXPORT)
QML_NAMED_ELEMENT(TripTag)
enum class TripTag { fastest, fewestChanges, leastWalking, earliestArrival };
Q_ENUM_NS(TripTag)

// "Fastest" / "Schnellste" and so on, in the current language.
KOLVANE_APP_EXPORT QString label(TripTag tag);
// A Material symbol name.
KOLVANE_APP_EXPORT QString icon(TripTag tag);
}  // namespace TripTags
using TripTag = TripTags::TripTag;

namespace MeansOfTransport {
Q_NAMESPACE_EXPORT(KOLVANE_APP_EXPORT)
// Means of transport the planner can leave out; `train` also switches the rail router off.
enum class Means { train };
Q_ENUM_NS(Means)

// The planner's means-of-transport numbers of a means.
KOLVANE_APP_EXPORT QSet<int> motTypes(Means means);
}  // namespace MeansOfTransport
using Means = MeansOfTransport::Means;

class KOLVANE_APP_EXPORT PlannerController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("PlannerController comes from the application scope")
    Q_PROPERTY(QVariant from READ fromValue NOTIFY changed)
    Q_PROPERTY(QVariant to READ toValue NOTIFY changed)
    Q_PROPERTY(QDateTime time READ timeValue NOTIFY changed)
    Q_PROPERTY(bool arrival READ arrival NOTIFY changed)
    Q_PROPERTY(QList<Trip> trips READ trips NOTIFY changed)
    Q_PROPERTY(QDateTime updatedAt READ updatedAtValue NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY changed)
    Q_PROPERTY(QString error READ errorText NOTIFY changed)
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
    Q_PROPERTY(bool searched READ searched NOTIFY changed)
public:
    static constexpr qint64 kLiveIntervalMs = 60'000;
    // Station ids from here up are known only to the rail timetable.
    static constexpr qint64 kRailOnlyIds = 70'000'000;
    static constexpr int kMaxWatchers = 1 << 20;

    // `router` and `detour` may be null: no rail routing, no detour correction.
    PlannerController(EfaApi* efa, std::shared_ptr<RegionalRouter> router, std::shared_ptr<DetourFix> detour,
                      QObject* parent = nullptr);
    // Builds the router over `repository` and the detour correction over its line routes
    // and `realtime`.
    PlannerController(EfaApi* efa, std::shared_ptr<const StationRepository> repository, RealtimeApi* realtime,
                      QObject* parent = nullptr);
    ~PlannerController() override;

    const std::optional<Place>& from() const { return m_from; }
    const std::optional<Place>& to() const { return m_to; }
    const std::optional<QDateTime>& time() const { return m_time; }
    bool arrival() const { return m_arrival; }
    const QList<Trip>& trips() const { return m_trips; }
    // The tags of trips()[i] at index i, in the order they were given.
    const QList<QList<TripTag>>& tags() const { return m_tags; }
    // For QML: the tags of trips()[index] as TripTag values.
    Q_INVOKABLE QVariantList tagsAt(int index) const;
    Q_INVOKABLE QString tagLabel(TripTags::TripTag tag) const { return TripTags::label(tag); }
    const std::optional<QDateTime>& updatedAt() const { return m_updatedAt; }
    bool loading() const { return m_loading; }
    bool loadingMore() const { return m_loadingMore; }
    const std::optional<QString>& error() const { return m_error; }
    bool searched() const { return m_searched; }
    int watchers() const { return m_watchers; }
    // Whether the 60-s live timer exists (diagnostics and tests).
    bool liveTimerRunning() const { return m_liveTimer != nullptr; }

    // Each of these clears the result and voids every request still running.
    void setFrom(const std::optional<Place>& place);
    void setTo(const std::optional<Place>& place);
    Q_INVOKABLE void swap();
    void setTime(const std::optional<QDateTime>& time, bool arrival = false);

    QCoro::Task<> search(LocationService* location);
    // Connections after the last shown one; nothing while a search or another such request runs.
    QCoro::Task<> later(LocationService* location);
    QCoro::Task<> refreshLive();
    // The shown trip with the same plan key, if any.
    std::optional<Trip> updated(const Trip& trip) const;

    // For PlannerLiveScope only.
    void watch();
    void unwatch();
    void dispose();

    // The de-duplication key: departure and arrival in epoch ms and the legs' lines.
    static QString mergeKey(const Trip& trip);
    // Tags per trip, parallel to `trips`.
    static QList<QList<TripTag>> tagsFor(const QList<Trip>& trips);
    // Text of the failure when the current location has no live fix.
    static QString locationUnavailable();

    // For QML.
    Q_INVOKABLE void setFromPlace(const QVariant& place);
    Q_INVOKABLE void setToPlace(const QVariant& place);
    Q_INVOKABLE void setTimeValue(const QDateTime& time, bool arrival);
    Q_INVOKABLE void startSearch(LocationService* location) { (void)search(location); }
    Q_INVOKABLE void loadLater(LocationService* location) { (void)later(location); }
    Q_INVOKABLE QVariant updatedTrip(const Trip& trip) const;

    // What one query reads, copied at its start.
    struct Sources;

signals:
    void changed();

private:
    void reset();
    void notify();
    void startLiveTimer(bool refreshNow);
    void stopLiveTimer();
    Place resolve(const Place& place, LocationService* location) const;
    bool plannerServes(const Place& a, const Place& b) const;
    bool routerServes(const Place& a, const Place& b) const;
    std::shared_ptr<const Sources> sources() const;

    QVariant fromValue() const { return m_from ? QVariant::fromValue(*m_from) : QVariant(); }
    QVariant toValue() const { return m_to ? QVariant::fromValue(*m_to) : QVariant(); }
    QDateTime timeValue() const { return m_time.value_or(QDateTime()); }
    QDateTime updatedAtValue() const { return m_updatedAt.value_or(QDateTime()); }
    QString errorText() const { return m_error.value_or(QString()); }
    bool hasError() const { return m_error.has_value(); }

    EfaApi* m_efa;
    std::shared_ptr<DetourFix> m_detour;
    std::shared_ptr<RegionalRouter> m_router;
    QSet<Means> m_excluded;
    int m_generation = 0;
    QPointer<LocationService> m_location;
    bool m_hasLocation = false;
    std::optional<QDateTime> m_queryTime;
    Timer* m_liveTimer = nullptr;
    int m_watchers = 0;
    bool m_liveRefreshing = false;
    bool m_lifecycleListening = false;
    QMetaObject::Connection m_suspendConnection;
    QMetaObject::Connection m_resumeConnection;
    bool m_disposed = false;

    std::optional<Place> m_from;
    std::optional<Place> m_to;
    std::optional<QDateTime> m_time;
    bool m_arrival = false;
    QList<Trip> m_trips;
    QList<QList<TripTag>> m_tags;
    std::optional<QDateTime> m_updatedAt;
    bool m_loading = false;
    bool m_loadingMore = false;
    std::optional<QString> m_error;
    bool m_searched = false;
};
