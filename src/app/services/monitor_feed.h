#pragma once
// A screen's live departure feed: the boards of the screen's stations, reloaded with a
// one-shot timer re-armed after every load, paused while the screen is hidden or inactive
// or the application is paused, waiting out a rate limit, with an error text for the screen.

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <memory>
#include <optional>

#include <QCoroTask>

#include "api/realtime_parse.h"
#include "app_export.h"
#include "models/departure.h"

class DepartureService;
class Timer;
class FeedLoad;

class KOLVANE_APP_EXPORT MonitorFeed : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("MonitorFeed is created by its screen")
    Q_PROPERTY(QList<int> stations READ stations WRITE setStations NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ errorText NOTIFY changed)
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
    Q_PROPERTY(QDateTime updatedAt READ updatedAt NOTIFY changed)
    Q_PROPERTY(bool visible READ visible WRITE setVisible NOTIFY visibleChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(int interval READ intervalMs CONSTANT)
public:
    using Duration = std::chrono::milliseconds;
    static constexpr Duration kDefaultInterval = std::chrono::seconds(15);
    // Added to a rate-limit block before polling again.
    static constexpr Duration kAfterBlock = std::chrono::seconds(1);

    explicit MonitorFeed(DepartureService* service, Duration interval = kDefaultInterval, QObject* parent = nullptr);
    ~MonitorFeed() override;

    // Replaces the watched stations; order alone is no change.
    void setStations(const QList<int>& ids);
    // Completes when the load serving this call has ended. `force` defaults to !silent.
    QCoro::Task<> refresh(std::optional<bool> force = std::nullopt, bool silent = false);
    // Pull-to-refresh: a forced, visible load.
    Q_INVOKABLE void reload();

    void setVisible(bool visible);
    void setActive(bool active);
    bool visible() const { return m_visible; }
    bool active() const { return m_active; }

    // Stops polling for good; a load still running ends without notifying anyone.
    void dispose();
    bool isDisposed() const { return m_disposed; }

    const QList<int>& stations() const { return m_stations; }
    const StationBoards& monitors() const { return m_monitors; }
    StationMonitorPtr monitor(int id) const { return m_monitors.value(id); }
    // For QML: the board of a station (invalid handle when there is none).
    Q_INVOKABLE StationMonitorView board(int id) const { return StationMonitorView(m_monitors.value(id)); }
    const std::optional<QString>& error() const { return m_error; }
    QString errorText() const { return m_error.value_or(QString()); }
    bool hasError() const { return m_error.has_value(); }
    // Invalid before the first successful load.
    QDateTime updatedAt() const { return m_updatedAt.value_or(QDateTime()); }
    // Also true while a first rate limit is waited out before anything was shown.
    bool loading() const;
    Duration interval() const { return m_interval; }
    int intervalMs() const { return int(m_interval.count()); }

    // Whether the poll timer is armed (diagnostics and tests).
    bool timerArmed() const;

signals:
    void changed();
    void visibleChanged();
    void activeChanged();

private:
    bool mayPoll() const { return m_foreground && m_active && m_visible && !m_disposed; }
    bool missingBoard(const QList<int>& ids) const;
    bool stale() const;
    void notify();
    void startLoad(bool force, bool silent);
    QCoro::Task<> runLoad(std::shared_ptr<FeedLoad> load, bool force, bool silent);
    void schedule();
    void resume();
    void onPause();
    void onResume();

    QPointer<DepartureService> m_service;
    Duration m_interval;
    Timer* m_timer = nullptr;
    QMetaObject::Connection m_suspendConnection;
    QMetaObject::Connection m_resumeConnection;

    bool m_foreground = true;
    bool m_active = true;
    bool m_visible = true;
    bool m_disposed = false;

    std::shared_ptr<FeedLoad> m_running;
    bool m_loading = false;
    bool m_rateLimited = false;

    QList<int> m_stations;
    StationBoards m_monitors;
    std::optional<QString> m_error;
    std::optional<QDateTime> m_updatedAt;
};
