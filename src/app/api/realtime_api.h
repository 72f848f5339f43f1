#pragma once
// The client of the operator's realtime interface: live station boards through a request
// scheduler (board reuse, shared requests, batches of up to 60 stations, a token budget whose
// pace follows the server's throttling) and the two notice lists.

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <chrono>
#include <memory>
#include <optional>

#include <QCoroTask>

#include "api/http.h"
#include "api/realtime_parse.h"
#include "app_export.h"
#include "models/departure.h"
#include "models/disruption.h"

class Timer;
class MonitorRequest;

class KOLVANE_APP_EXPORT RealtimeApi : public QObject {
    Q_OBJECT
public:
    using Duration = std::chrono::milliseconds;

    static constexpr int kMaxStationsPerRequest = 60;
    static constexpr int kBoardCapacity = 400;
    static constexpr double kBurst = 4.0;
    static constexpr Duration kMinInterval = std::chrono::seconds(16);
    static constexpr Duration kMaxInterval = std::chrono::seconds(25);
    // Boards younger than this are handed out again instead of being fetched.
    static constexpr Duration kReuseAge = std::chrono::seconds(10);
    // Boards up to this age stand in for a failed request.
    static constexpr Duration kUsableAge = std::chrono::seconds(600);

    // `client` must outlive this object. An empty `baseUrl` means Hosts::realtimeBase().
    explicit RealtimeApi(JsonClient* client, const QString& baseUrl = {}, QObject* parent = nullptr);
    ~RealtimeApi() override;

    // Boards for the ids that could be served (possibly fewer than asked). Throws the
    // ApiException of the failed request only when none could be served. `force` skips the
    // reuse of young boards; `urgent` may spend the token kept in reserve.
    QCoro::Task<StationBoards> monitors(QList<int> ids, bool force = false, bool urgent = false);
    // How long the realtime interface stays blocked after throttling, or none.
    std::optional<Duration> pausedFor();

    // Current disruptions and lift outages; throws ApiException.
    QCoro::Task<QList<Disruption>> trafficInfos();
    // News and planned lift works; throws ApiException.
    QCoro::Task<QList<Disruption>> news();

    // Read-only views of the scheduler (diagnostics and tests).
    double tokens() const { return m_tokens; }
    Duration interval() const { return Duration(m_intervalMs); }
    bool loading() const { return m_loading; }
    int queuedRequests() const { return int(m_queue.size()); }
    // The cached board of a station, or null.
    StationMonitorPtr cachedBoard(int id) const { return m_boards.value(id); }
    // Ids of the board cache, first inserted first.
    QList<int> cachedIds() const { return m_boardOrder; }

private:
    using RequestPtr = std::shared_ptr<MonitorRequest>;

    QUrl _address(const QString& path) const;
    QUrl _monitorAddress(const QList<int>& ids) const;
    bool _usable(int id, qint64 nowMs) const;

    void _dispatchSoonOnce();
    void _dispatch();
    QCoro::Task<> _send(QList<RequestPtr> batch, QList<int> ids);
    QCoro::Task<StationBoards> _load(QList<int> ids);
    // Takes a finished request's ids out of `m_pending`; its callers are resumed apart.
    void _release(const RequestPtr& request);
    void _store(const QList<std::pair<int, StationMonitorPtr>>& boards);

    void _refillTokens();
    qint64 _untilToken(double n);
    void _noteThrottle();
    void _calmer();

    // The budgeted fetch behind the notice lists; `read` takes the answer.
    QCoro::Task<> _counted(QUrl address, Duration cacheFor, JsonClient::Read read);

    QPointer<JsonClient> m_client;
    QString m_base;
    QUrl _monitorUri;

    double m_tokens = kBurst;
    std::optional<qint64> m_refilledAt;
    qint64 m_intervalMs = kMinInterval.count();
    int m_calmStreak = 0;
    int m_seenThrottles = 0;

    QList<RequestPtr> m_queue;
    QHash<int, RequestPtr> m_pending;
    QHash<int, StationMonitorPtr> m_boards;
    QList<int> m_boardOrder;  // first inserted first
    bool m_loading = false;
    bool m_dispatchQueued = false;
    Timer* m_timer = nullptr;
    QList<RequestPtr> m_inFlight;  // the batch being loaded
};
