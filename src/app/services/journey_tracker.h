#pragma once
// Follows one ride: one vehicle run of one line, boarded at one station at one planned time.
// Loads the run's stops (rail timetable first, then the journey planner, else the caller's
// fallback), learns the ridden vehicle's live departures from the boards of the next few
// stops, and answers for any moment the expected time at each stop, where the vehicle is and
// the phase of the ride.

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include <QCoroTask>

#include "app_export.h"
#include "models/departure.h"
#include "models/journey.h"

class EfaApi;
class RealtimeApi;
class Timer;
class TrainTimetable;

// The vehicle is at or after stop `index`, `fraction` of the way to stop `index + 1`.
struct KOLVANE_APP_EXPORT JourneyPosition {
    Q_GADGET
    Q_PROPERTY(int index MEMBER index CONSTANT)
    Q_PROPERTY(double fraction MEMBER fraction CONSTANT)
    Q_PROPERTY(int nextIndex READ nextIndex CONSTANT)
public:
    int index = 0;
    double fraction = 0.0;

    // The next stop the vehicle will reach.
    int nextIndex() const { return fraction >= 0.05 ? index + 1 : index; }
    friend bool operator==(const JourneyPosition&, const JourneyPosition&) = default;
};

namespace JourneyPhases {
Q_NAMESPACE_EXPORT(KOLVANE_APP_EXPORT)
QML_NAMED_ELEMENT(JourneyPhase)
enum class JourneyPhase : int { approaching, riding, arrived };
Q_ENUM_NS(JourneyPhase)
}  // namespace JourneyPhases

using JourneyPhase = JourneyPhases::JourneyPhase;

// The departure last matched on one stop's board.
struct StopMatch {
    bool atStop = false;
    QString direction;  // direction code of the board entry
    QDateTime planned;
    QDateTime seen;     // fetch time of that board
    bool waiting = false;  // seen standing at the stop well before leaving
};

class KOLVANE_APP_EXPORT JourneyTracker : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("JourneyTracker comes from LiveRideController")
    Q_PROPERTY(QVariant journey READ journeyValue NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ errorText NOTIFY changed)
    Q_PROPERTY(QVariant destinationIndex READ destinationValue NOTIFY changed)
    Q_PROPERTY(QDateTime lastPoll READ lastPoll NOTIFY changed)
    Q_PROPERTY(bool hasLiveData READ hasLiveData NOTIFY changed)
public:
    static constexpr qint64 kPollMs = 10'000;

    // The ride as a ride screen knows it.
    struct Ride {
        int boardDiva = 0;
        std::optional<int> destinationDiva;
        QString line;
        QDateTime planned;
        QString towards;
        std::optional<Journey> fallback;  // shown when no better run is found
        QDateTime initialReal;            // live departure already known; invalid: none
    };

    // `efa` and `realtime` must outlive the tracker; `timetable` may be null. Starts loading.
    JourneyTracker(Ride ride, EfaApi* efa, RealtimeApi* realtime, const TrainTimetable* timetable,
                   QObject* parent = nullptr);
    ~JourneyTracker() override;

    // What a ride screen hands to LiveRideController::acquire: builds a new tracker of the
    // ride from the scope's planner client, realtime client and rail timetable.
    static std::function<JourneyTracker*()> creator(Ride ride, EfaApi* efa, RealtimeApi* realtime,
                                                    const TrainTimetable* timetable);

    const Ride& ride() const { return m_ride; }
    const std::optional<Journey>& journey() const { return m_journey; }
    bool loading() const { return m_loading; }
    const std::optional<QString>& error() const { return m_error; }
    std::optional<int> destinationIndex() const { return m_destinationIndex; }
    // Index of the boarding stop in the run (0 without a run).
    int boardIndex() const { return _board(); }
    QDateTime lastPoll() const { return m_lastPoll; }
    bool usedFallback() const { return m_usedFallback; }
    bool isPolling() const { return m_polling; }
    bool isDisposed() const { return m_disposed; }
    const QMap<int, QDateTime>& liveTimes() const { return m_liveTimes; }
    const QMap<int, StopMatch>& matches() const { return m_matches; }

    // Kept polling while paused (only a followed ride sets it).
    bool keepAlive() const { return m_keepAlive; }
    void setKeepAlive(bool on) { m_keepAlive = on; }
    // The application's pause: stops polling (unless kept alive); a resume polls at once.
    void setPaused(bool paused);
    bool isPaused() const { return !m_foreground; }

    // (Re)loads the run; never throws (a failure becomes `error`).
    QCoro::Task<> load();
    // Sets or clears the exit stop; the index already set, one not after the boarding stop or
    // one beyond the last stop clears it. Nothing without a run.
    void setDestination(std::optional<int> index);
    Q_INVOKABLE void setDestinationIndex(const QVariant& index);

    // Queries on the loaded run (callers ask only when `journey` is set).
    Q_INVOKABLE QDateTime timeAt(int index) const;
    Q_INVOKABLE QDateTime arrivalAt(int index) const;
    std::chrono::milliseconds delayAt(int index) const;
    Q_INVOKABLE QDateTime reachAt(int index) const;
    Q_INVOKABLE JourneyPosition positionAt(const QDateTime& t) const;
    Q_INVOKABLE JourneyPhase phaseAt(const QDateTime& t) const;
    // The next moment after `t` at which position or phase changes; invalid when none.
    Q_INVOKABLE QDateTime nextChangeAfter(const QDateTime& t) const;
    bool hasLiveData() const { return !m_liveTimes.isEmpty(); }
    Q_INVOKABLE int delayMinutesNow() const;

    // No further notifications, timers or polls. Idempotent.
    Q_INVOKABLE void dispose();

    QVariant journeyValue() const { return m_journey ? QVariant::fromValue(*m_journey) : QVariant(); }
    QString errorText() const { return m_error.value_or(QString()); }
    QVariant destinationValue() const { return m_destinationIndex ? QVariant(*m_destinationIndex) : QVariant(); }

signals:
    void changed();
    void disposed();

private:
    struct Found {
        std::optional<Journey> run;
        bool fallback = false;
    };
    static QCoro::Task<Found> _find(Ride ride, EfaApi* efa, const TrainTimetable* timetable);
    QCoro::Task<> _poll();
    QCoro::Task<bool> _pollOnce();
    void _schedule();
    void _notify();
    void _invalidate() { m_tableDirty = true; }
    void _buildTable() const;
    int _board() const;
    // The departure on `board` taken for the ridden vehicle, with its entry's direction code.
    std::optional<std::pair<Departure, QString>> _match(const StationMonitor& board, const QDateTime& target,
                                                        const StopMatch* previous) const;

    Ride m_ride;
    EfaApi* m_efa;
    QPointer<RealtimeApi> m_realtime;
    const TrainTimetable* m_timetable;

    std::optional<Journey> m_journey;
    bool m_loading = true;
    std::optional<QString> m_error;
    std::optional<int> m_destinationIndex;
    QDateTime m_lastPoll;
    bool m_keepAlive = false;
    bool m_foreground = true;
    bool m_polling = false;
    bool m_disposed = false;
    bool m_usedFallback = false;
    QMap<int, QDateTime> m_liveTimes;
    QMap<int, StopMatch> m_matches;
    Timer* m_timer = nullptr;
    quint64 m_loadGeneration = 0;  // the latest load; older ones drop their result
    quint64 m_runGeneration = 0;   // bumped when the run's stops change

    // Expected times in epoch ms per stop, derived from the run and the live times.
    mutable bool m_tableDirty = true;
    mutable std::vector<qint64> m_departMs;  // timeAt
    mutable std::vector<qint64> m_arriveMs;  // arrivalAt
    mutable std::vector<qint64> m_reachMs;   // reachAt
    mutable std::vector<qint64> m_delayMs;   // delayAt
};
