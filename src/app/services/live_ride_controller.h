#pragma once
// The one place where ride trackers are obtained and given back: every ride screen asks for
// the tracker of its ride and returns it when it closes; a tracker is disposed when its last
// holder lets go. It also owns the followed ride, whose tracker outlives its screens and is
// mirrored to the lock screen; the desktop build never follows a ride, so that part finds
// nothing to do.

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

#include "app_export.h"
#include "services/journey_tracker.h"
#include "services/lock_screen.h"

class LocationService;
class PreferenceStore;
class SettingsStore;

// The identity of a ride: boarding station, line, planned departure there and direction text.
struct KOLVANE_APP_EXPORT RideKey {
    int boardDiva = 0;
    QString line;
    QDateTime planned;
    QString towards;

    // "line|boardDiva|plannedEpochMs".
    QString id() const;
    friend bool operator==(const RideKey&, const RideKey&) = default;
};

// The key a ride screen builds from its own arguments.
KOLVANE_APP_EXPORT RideKey rideKeyOf(const JourneyTracker::Ride& ride);

class KOLVANE_APP_EXPORT LiveRideController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("LiveRideController comes from the application scope")
public:
    static inline const QString kKey = QStringLiteral("live_ride");

    // Builds the tracker of a followed ride from its key and exit station id.
    using TrackerFactory = std::function<JourneyTracker*(const RideKey& key, std::optional<int> exitDiva)>;
    using Create = std::function<JourneyTracker*()>;

    LiveRideController(TrackerFactory factory, LocationService* location, PreferenceStore* preferences,
                       SettingsStore* settings, QObject* parent = nullptr);
    ~LiveRideController() override;

    // Reopens a followed ride saved earlier (none on this build).
    void restore() {}

    // The tracker for `key`: the followed one when that ride is followed, else a new one
    // from `create`. Either way it gains a holder. Trackers handed out while paused start
    // paused.
    JourneyTracker* acquire(const RideKey& key, const Create& create);
    // Drops one holder (an uncounted tracker counts as held once). The last one disposes the
    // tracker and deletes it from the event loop, unless it is the followed tracker. A null or
    // already disposed tracker changes nothing.
    void release(JourneyTracker* tracker);
    // Holders of a handed-out tracker; 0 when not counted.
    int holders(const JourneyTracker* tracker) const;

    bool isFollowing(const JourneyTracker* tracker) const;
    // Starts or refreshes following a ride (not offered on this build).
    void follow(JourneyTracker* tracker, const RideKey& key, const std::optional<QString>& then) {
        Q_UNUSED(tracker) Q_UNUSED(key) Q_UNUSED(then)
    }
    // Ends following with the lock-screen display ended; nothing when no ride is followed.
    void stop();
    const std::optional<RideKey>& followedKey() const { return m_followedKey; }

    // The application's pause, passed on to every tracker handed out.
    void setPaused(bool paused);
    bool isPaused() const { return m_paused; }

    LiveActivityBridge& bridge() { return m_bridge; }
    void dispose();

    // What the lock screen shows of the ride at `now`; none without a run or exit stop.
    static std::optional<RidePayload> rideState(const JourneyTracker& tracker, const RideKey& key,
                                                const QDateTime& now, bool alertEnabled,
                                                const std::optional<QString>& then);
    // The "live_ride" text of a followed ride.
    static QString savedText(const RideKey& key, std::optional<int> exitDiva, const std::optional<QString>& then);

signals:
    void changed();

private:
    struct Held {
        QPointer<JourneyTracker> tracker;
        int count = 0;
    };
    friend class TestLiveRideController;

    void _onSettings();
    // Takes `tracker` as the followed ride (what `follow` sets up where following is offered).
    void _attach(JourneyTracker* tracker, const RideKey& key, const std::optional<QString>& then);
    void _detach(bool end);
    // Mirrors the followed tracker to the lock screen and "live_ride".
    void _sync();

    TrackerFactory m_factory;
    QPointer<LocationService> m_location;
    PreferenceStore* m_preferences;
    QPointer<SettingsStore> m_settings;
    LiveActivityBridge m_bridge;
    QHash<const JourneyTracker*, Held> m_refs;
    QPointer<JourneyTracker> m_followedTracker;
    std::optional<RideKey> m_followedKey;
    std::optional<QString> m_followedThen;
    std::optional<RidePayload> m_lastPayload;
    std::optional<QString> m_lastSaved;
    std::optional<int> m_alertedIndex;
    QDateTime m_alertAt;
    bool m_paused = false;
};
