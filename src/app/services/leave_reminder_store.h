#pragma once
// The one leave reminder: when to set off for a planned trip, a pre-alert before that and an
// alert at that moment, both as local notifications. While the first ride is near, its live
// departure is watched and the whole reminder moves with a delay of a minute or more.

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <optional>

#include <QCoroTask>

#include "app_export.h"
#include "models/line.h"
#include "models/trip.h"
#include "services/local_notifications.h"

class PreferenceStore;
class RealtimeApi;
class Timer;

// Immutable; times are local, an invalid QDateTime is "none".
class KOLVANE_APP_EXPORT LeaveReminder {
    Q_GADGET
    Q_PROPERTY(QDateTime leave MEMBER leave CONSTANT)
    Q_PROPERTY(QDateTime pre MEMBER pre CONSTANT)
    Q_PROPERTY(QString from MEMBER from CONSTANT)
    Q_PROPERTY(QString to MEMBER to CONSTANT)
    Q_PROPERTY(QDateTime arr MEMBER arr CONSTANT)
    Q_PROPERTY(QString line READ lineText CONSTANT)
    Q_PROPERTY(QDateTime time MEMBER time CONSTANT)
    Q_PROPERTY(QString firstRide READ firstRide CONSTANT)
public:
    QDateTime leave;                  // when to leave
    QDateTime pre;                    // pre-alert; none when the trip is too close
    QString from;                     // origin name
    QString to;                       // destination name
    QDateTime arr;                    // expected arrival
    std::optional<QString> line;      // first ride; none for a trip on foot
    std::optional<LineKind> kind;
    std::optional<QString> towards;
    std::optional<QString> board;     // boarding stop name
    std::optional<int> diva;          // boarding station id
    QDateTime planned;                // planned departure of the first ride
    QDateTime time;                   // expected departure of the first ride
    std::optional<QString> platform;
    std::optional<int> dest;          // exit station id of the first ride
    std::optional<QString> then;      // what follows the first ride
    std::chrono::milliseconds shift{0};  // how far live data moved the reminder
    std::optional<QString> trip;      // Trip::planKey

    // "U1 at 08:05 from Karlsplatz, Platform 2" / "U1 um 08:05 ab Karlsplatz, Steig 2";
    // "on foot" / "zu Fuß" without a line or a time.
    QString firstRide() const;
    // Whether this reminder was made for `trip`.
    bool matches(const Trip& trip) const;
    // Leave, pre-alert, arrival and expected departure moved to the new shift.
    LeaveReminder shiftedTo(std::chrono::milliseconds newShift) const;

    // The persisted form: 17 keys in fixed order, times as epoch ms, shift in whole seconds.
    QByteArray toJson() const;
    // Nothing for an object that lacks "leave", "arr", "from" or "to", or holds a non-text
    // in a text field.
    static std::optional<LeaveReminder> fromJson(const QJsonObject& json);

    QString lineText() const { return line.value_or(QString()); }
    friend bool operator==(const LeaveReminder&, const LeaveReminder&) = default;
};

class KOLVANE_APP_EXPORT LeaveReminderStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("LeaveReminderStore comes from the application scope")
    Q_PROPERTY(QVariant current READ currentValue NOTIFY changed)
public:
    static inline const QString kKey = QStringLiteral("leave_reminder");
    static inline const QString kPreId = QStringLiteral("leave-pre");
    static inline const QString kNowId = QStringLiteral("leave-now");
    static constexpr qint64 kCheckMs = 60'000;
    // No reminder is planned for a leave time this close or closer.
    static constexpr qint64 kMinLeadSecs = 60;
    // A reminder stays current this long after its expected departure.
    static constexpr qint64 kStaleAfterMs = 300'000;
    // Live data is watched only while the ride is at most this far away.
    static constexpr qint64 kWatchAheadMs = 4'200'000;

    // Both must outlive the store. Reads the stored reminder (an unreadable one is removed)
    // and starts the delay check, once now and then every 60 s.
    LeaveReminderStore(PreferenceStore* preferences, RealtimeApi* realtime, QObject* parent = nullptr);
    ~LeaveReminderStore() override;

    // The stored reminder until 300 s after its expected departure (its leave time without one).
    std::optional<LeaveReminder> current() const;
    // The stored value, stale or not.
    const std::optional<LeaveReminder>& stored() const { return m_reminder; }

    // A reminder for `trip` planned at `now`; none when leaving is 60 s away or less.
    static std::optional<LeaveReminder> plan(const Trip& trip, const QDateTime& now,
                                             const std::optional<QString>& then = std::nullopt);
    // Plans `trip` for now and, when that gives a reminder, makes it the one reminder.
    QCoro::Task<std::optional<LeaveReminder>> remind(Trip trip, std::optional<QString> then = std::nullopt);
    // The same planned at `at`, the moment a screen decided on.
    QCoro::Task<std::optional<LeaveReminder>> remind(Trip trip, std::optional<QString> then, QDateTime at);
    Q_INVOKABLE bool isFor(const Trip& trip) const;
    // Removes the reminder and its notifications; nothing without one.
    QCoro::Task<> cancel();
    // Moves the reminder when its first ride's live departure drifted by a minute or more.
    QCoro::Task<> checkDelay();

    // The application's pause; a resume checks the delay at once (the periodic check runs
    // either way).
    void setPaused(bool paused);
    bool isPaused() const { return m_paused; }

    LocalNotifications* notifications() { return &m_notifications; }
    // Ends the periodic check.
    void dispose();

    QVariant currentValue() const;

signals:
    void changed();

private:
    void _read();
    QCoro::Task<> _apply(LeaveReminder reminder);

    PreferenceStore* m_preferences;
    QPointer<RealtimeApi> m_realtime;
    LocalNotifications m_notifications;
    std::optional<LeaveReminder> m_reminder;
    quint64 m_revision = 0;  // bumped on every store and removal
    Timer* m_timer = nullptr;
    bool m_paused = false;
    bool m_disposed = false;
};
