/*
 * Serves station boards from a cache and fetches the rest in shared, paced batches. A call to
 * monitors() sorts its ids into cached, already requested and missing ones, queues requests for
 * the missing ones and waits. _dispatch() decides when a token may be spent, merges queued
 * requests into one load and hands it to _send(), which stores the boards and resumes the waiting
 * callers. The notice lists skip that queue but draw on the same token budget. Nothing here is
 * locked, so calls belong on the object's own thread.
 */
#include "api/realtime_api.h"

#include <QLoggingCategory>
#include <QSet>
#include <algorithm>
#include <cmath>

#include "utils/completion.h"
#include "utils/hosts.h"
#include "utils/time_source.h"

Q_LOGGING_CATEGORY(lcRealtime, "kolvane.realtime")

// Up to 60 station ids waiting for one monitor answer, shared by every caller that asked for
// one of them.
class MonitorRequest {
public:
    // Distinct ids, at most kMaxStationsPerRequest. Each stays registered in m_pending until the
    // request is released.
    QList<int> ids;
    // Can be raised while the request is queued, when a later caller joins it and is in a hurry.
    bool urgent = false;
    qint64 created = 0;
    Completion<StationBoards> done{[] { return std::make_exception_ptr(ApiException(ApiMessages::noConnection())); }};
};

namespace {

constexpr auto kMonitorPath = "/ogd_realtime/monitor";
constexpr auto kTrafficInfoPath = "/ogd_realtime/trafficInfoList";
constexpr auto kNewsPath = "/ogd_realtime/newsList";
constexpr std::chrono::seconds kNoticeCache{60};
constexpr std::chrono::seconds kNewsCache{300};
// Margin on top of a block's remaining time, so that the timer does not fire just before the block
// ends.
constexpr qint64 kAfterBlockMs = 100;

qint64 nowMs() { return timeSource().nowMs(); }

// The result is plain ASCII, so reading it back as Latin-1 in _monitorAddress() loses nothing.
QByteArray queryPair(const QByteArray& key, const QByteArray& value) {
    return QUrl::toPercentEncoding(QString::fromUtf8(key)) + '=' + QUrl::toPercentEncoding(QString::fromUtf8(value));
}

// Resumes the callers of each request inside the call, so that an API that goes still ends
// their waits when no event loop runs again. The API's state is settled before and nothing
// of it is touched after: a resumed caller may ask for more boards, or end the API.
void finishAll(const QList<std::shared_ptr<MonitorRequest>>& requests, const StationBoards* boards,
               const std::exception_ptr& failure) {
    for (const std::shared_ptr<MonitorRequest>& request : requests) {
        // `boards` may be null only together with a failure, as it is dereferenced in the other
        // branch.
        if (failure)
            request->done.fail(failure, Resume::now);
        else
            request->done.complete(*boards, Resume::now);
    }
}

}  // namespace

// _address() reads m_base, so m_base has to stay declared before _monitorUri in the class.
RealtimeApi::RealtimeApi(JsonClient* client, const QString& baseUrl, QObject* parent)
    : QObject(parent),
      m_client(client),
      m_base(baseUrl.isEmpty() ? Hosts::realtimeBase() : baseUrl),
      _monitorUri(_address(QString::fromLatin1(kMonitorPath))),
      m_timer(timeSource().createTimer(this)) {
    m_timer->setSingleShot(true);
    QObject::connect(m_timer, &Timer::timeout, this, [this] { _dispatch(); });
}

RealtimeApi::~RealtimeApi() {
    // Callers still waiting get a failure instead of waiting forever.
    QList<RequestPtr> open = std::exchange(m_queue, {});
    // A request found in both lists must be finished only once.
    for (const RequestPtr& r : std::exchange(m_inFlight, {}))
        if (!open.contains(r)) open.append(r);
    m_pending.clear();
    finishAll(open, nullptr, std::make_exception_ptr(ApiException(ApiMessages::noConnection())));
}

QUrl RealtimeApi::_address(const QString& path) const {
    // The paths begin with a slash, so trailing ones of the base are dropped to avoid a double
    // slash.
    QString base = m_base;
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    return QUrl(base + path);
}

QUrl RealtimeApi::_monitorAddress(const QList<int>& ids) const {
    QByteArrayList pairs;
    pairs.reserve(ids.size() + 3);
    // The key is repeated for each station: ids 12 and 34 give diva=12&diva=34.
    for (int id : ids) pairs.append(queryPair("diva", QByteArray::number(id)));
    for (const char* info : {"stoerungkurz", "stoerunglang", "aufzugsinfo"})
        pairs.append(queryPair("activateTrafficInfo", info));
    QUrl url = _monitorUri;
    url.setQuery(QString::fromLatin1(pairs.join('&')), QUrl::StrictMode);
    return url;
}

std::optional<RealtimeApi::Duration> RealtimeApi::pausedFor() {
    if (!m_client) return std::nullopt;
    return m_client->blockedFor(_monitorUri);
}

// The limit is inclusive: a board 600000 ms old still counts, one a millisecond older does not.
bool RealtimeApi::_usable(int id, qint64 now) const {
    const StationMonitorPtr board = m_boards.value(id);
    if (!board) return false;
    // An age below zero (the clock was set back) still counts as usable.
    return now - board->fetchedAt.toMSecsSinceEpoch() <= kUsableAge.count();
}

// ---------------------------------------------------------------------------------------

QCoro::Task<StationBoards> RealtimeApi::monitors(QList<int> ids, bool force, bool urgent) {
    StationBoards result;
    if (ids.isEmpty()) co_return result;

    const qint64 now = nowMs();
    QList<int> distinct;
    QSet<int> seen;
    // One request can cover several of the asked ids but is awaited once. `joined` holds just
    // those that existed before this call, whose urgency may need raising.
    QList<RequestPtr> awaited;
    QList<RequestPtr> joined;
    QList<int> missing;
    bool anyUnusable = false;
    for (int id : std::as_const(ids)) {
        if (seen.contains(id)) continue;
        seen.insert(id);
        distinct.append(id);
        // A single station with nothing to show makes the whole call urgent, including the
        // requests it joins.
        if (!_usable(id, now)) anyUnusable = true;
        if (!force) {
            if (const StationMonitorPtr board = m_boards.value(id)) {
                const qint64 age = now - board->fetchedAt.toMSecsSinceEpoch();
                // Unlike in _usable(), a negative age is refused here: after the clock was set
                // back the board is fetched again. An age of 9999 ms is reused, 10000 ms is not.
                if (age >= 0 && age < kReuseAge.count()) {
                    result.insert(id, board);
                    continue;
                }
            }
        }
        // Covers queued and in-flight requests alike. Even a forced call joins one instead of
        // asking for the same station twice.
        if (const RequestPtr request = m_pending.value(id)) {
            if (!awaited.contains(request)) {
                awaited.append(request);
                joined.append(request);
            }
            continue;
        }
        missing.append(id);
    }

    const bool urgentNow = urgent || force || anyUnusable;
    bool changed = false;
    if (urgentNow) {
        for (const RequestPtr& request : std::as_const(joined)) {
            if (request->urgent || request->done.done()) continue;
            request->urgent = true;
            changed = true;
        }
    }
    // 130 missing ids become requests of 60, 60 and 10.
    for (qsizetype at = 0; at < missing.size(); at += kMaxStationsPerRequest) {
        auto request = std::make_shared<MonitorRequest>();
        request->ids = missing.mid(at, kMaxStationsPerRequest);
        request->urgent = urgentNow;
        request->created = now;
        m_queue.append(request);
        // Registered before the first suspension, so that the next call for one of these ids finds
        // the request.
        for (int id : std::as_const(request->ids)) m_pending.insert(id, request);
        awaited.append(request);
        changed = true;
    }
    // Queued rather than run at once, so that calls made in the same turn of the event loop can
    // share a batch.
    if (changed) _dispatchSoonOnce();

    // The API may be gone after any co_await below. Until `self` is checked, only locals of this
    // frame may be used.
    QPointer<RealtimeApi> self(this);
    std::exception_ptr failure;
    for (const RequestPtr& request : std::as_const(awaited)) {
        try {
            const StationBoards loaded = co_await request->done;
            // A joined request can bring boards for stations this caller did not ask for; those
            // are left out.
            for (int id : std::as_const(distinct)) {
                if (const auto it = loaded.constFind(id); it != loaded.constEnd()) result.insert(id, *it);
            }
        } catch (...) {
            // The first failure is kept and the loop goes on, since the other requests may still
            // deliver boards.
            if (!failure) failure = std::current_exception();
        }
    }

    if (failure) {
        if (self) {
            // Judged now, not when asked: the wait for a token or the end of a block can have
            // aged a board past its limit.
            const qint64 failedAt = nowMs();
            for (int id : std::as_const(distinct)) {
                if (!result.contains(id) && _usable(id, failedAt)) result.insert(id, m_boards.value(id));
            }
        }
        if (result.isEmpty()) std::rethrow_exception(failure);
    }
    const StationBoards out = result;
    co_return out;
}

void RealtimeApi::_dispatchSoonOnce() {
    if (m_dispatchQueued) return;
    m_dispatchQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the call, so that callers resumed inside _dispatch() can queue
            // another one.
            m_dispatchQueued = false;
            _dispatch();
        },
        Qt::QueuedConnection);
}

void RealtimeApi::_dispatch() {
    // Each run works out its wait anew from the current state, so an earlier timer is obsolete.
    m_timer->stop();
    // Must come before the tokens are judged, as new throttling empties the bucket and slows the
    // pace.
    _noteThrottle();
    // One load runs at a time. Returning here loses no request, because _send() dispatches again
    // when its load ends.
    if (m_loading || m_queue.isEmpty() || !m_client) return;

    const qint64 now = nowMs();
    if (const std::optional<Duration> blocked = m_client->blockedFor(_monitorUri)) {
        // Requests whose every board can stand in fail now, so their callers get those boards.
        QList<RequestPtr> standIns;
        for (const RequestPtr& request : std::as_const(m_queue)) {
            if (std::all_of(request->ids.cbegin(), request->ids.cend(), [&](int id) { return _usable(id, now); }))
                standIns.append(request);
        }
        for (const RequestPtr& request : std::as_const(standIns)) {
            m_queue.removeOne(request);
            // Released before it is finished: a resumed caller that asks again then starts a new
            // request instead of joining this one.
            _release(request);
        }
        if (!m_queue.isEmpty()) m_timer->start(blocked->count() + kAfterBlockMs);
        // Last: a resumed caller may end the API.
        finishAll(standIns, nullptr, std::make_exception_ptr(RateLimitException(ApiMessages::tooManyRequests())));
        return;
    }

    qint64 earliest = m_queue.constFirst()->created;
    bool anyUrgent = false;
    for (const RequestPtr& request : std::as_const(m_queue)) {
        earliest = std::min(earliest, request->created);
        anyUrgent = anyUrgent || request->urgent;
    }
    // A request that has waited a full interval may take the last token too: created at 0 with a
    // pace of 16000 ms, it is ready from 16000 on.
    const qint64 due = earliest + m_intervalMs;
    const bool ready = anyUrgent || now >= due;
    // Requests that are not urgent leave one token for those that are.
    qint64 wait = _untilToken(ready ? 1.0 : 2.0);
    if (wait > 0) {
        // Wakes at whichever comes first: the second token, or the moment the request is due with
        // one token there. With 0.5 tokens, a pace of 16000 ms and 10000 ms until due, two tokens
        // take 24000 ms and one takes 8000 ms, so the wait is 10000 ms.
        if (!ready) wait = std::min(wait, std::max(_untilToken(1.0), due - now));
        m_timer->start(wait);
        return;
    }
    // Spent before sending and not given back if the load fails.
    m_tokens -= 1.0;

    QList<RequestPtr> candidates;
    for (const RequestPtr& request : std::as_const(m_queue))
        if (request->urgent) candidates.append(request);
    for (const RequestPtr& request : std::as_const(m_queue))
        if (!request->urgent) candidates.append(request);

    QList<RequestPtr> batch;
    QList<int> batchIds;
    QSet<int> taken;
    for (const RequestPtr& request : std::as_const(candidates)) {
        QSet<int> merged = taken;
        for (int id : std::as_const(request->ids)) merged.insert(id);
        // A request that does not fit is passed over, but a smaller one behind it may still go: of
        // 40, 30 and 20 separate stations, the 40 and the 20 leave together. Shared ids count
        // once, and the first candidate is always taken.
        if (!batch.isEmpty() && merged.size() > kMaxStationsPerRequest) continue;
        batch.append(request);
        for (int id : std::as_const(request->ids))
            if (!taken.contains(id)) batchIds.append(id);
        taken = std::move(merged);
    }
    for (const RequestPtr& request : std::as_const(batch)) m_queue.removeOne(request);

    // Set before _send(), which starts running inside the call and may even finish there; setting
    // it afterwards could overwrite the reset and stall the queue.
    m_loading = true;
    m_inFlight = batch;
    (void)_send(batch, batchIds);
}

// The lists are taken by value so that they live in the coroutine's frame. Nobody awaits the
// returned task, so every exception has to be caught here and passed on through the requests.
QCoro::Task<> RealtimeApi::_send(QList<RequestPtr> batch, QList<int> ids) {
    QPointer<RealtimeApi> self(this);
    StationBoards loaded;
    std::exception_ptr failure;
    try {
        QCoro::Task<StationBoards> loading = _load(ids);
        loaded = co_await std::move(loading);
    } catch (const ApiException&) {
        // Kept as it is, while other exceptions are turned into an ApiException, the type callers
        // are promised.
        failure = std::current_exception();
    } catch (const std::exception& e) {
        qCDebug(lcRealtime) << "monitor request failed:" << e.what();
        failure = std::make_exception_ptr(ApiException(ApiMessages::unexpectedResponse()));
    } catch (...) {
        failure = std::make_exception_ptr(ApiException(ApiMessages::unexpectedResponse()));
    }
    if (!self) co_return;  // the destructor failed the batch

    if (!failure) _calmer();
    // The API's state first: what its callers ask for next is a new request, which the next
    // batch may take at once.
    for (const RequestPtr& request : std::as_const(batch)) _release(request);
    m_inFlight.clear();
    m_loading = false;
    // Needed after a failure too, since dispatches during the load returned early. It can resume
    // callers itself and so end the API, hence only locals are used after it.
    _dispatch();
    // Last, and from this frame's own list: a resumed caller may end the API.
    finishAll(batch, failure ? nullptr : &loaded, failure);
}

void RealtimeApi::_release(const RequestPtr& request) {
    for (int id : std::as_const(request->ids)) {
        // The id is removed only if it still points to this request, not to another one for the
        // same station.
        if (m_pending.value(id) == request) m_pending.remove(id);
    }
}

QCoro::Task<StationBoards> RealtimeApi::_load(QList<int> ids) {
    QPointer<RealtimeApi> self(this);
    if (!m_client) throw ApiException(ApiMessages::noConnection());
    // Read inside the client, when the answer is there. Boards keep their own cache; the
    // client's would only hold the decoded answer twice.
    QList<std::pair<int, StationMonitorPtr>> boards;
    // The references point into this frame, which stays alive while it awaits the request.
    JsonClient::Read read = [&boards, &ids](const QJsonObject& answer) {
        boards = RealtimeParse::monitors(answer, ids, timeSource().now());
    };
    QCoro::Task<QJsonObject> request = m_client->get(_monitorAddress(ids), false, std::nullopt,
                                                     JsonClient::kDefaultTimeout, false, std::move(read));
    co_await std::move(request);
    if (!self) throw ApiException(ApiMessages::noConnection());

    _store(boards);
    StationBoards map;
    map.reserve(boards.size());
    for (const auto& [id, board] : boards) map.insert(id, board);
    co_return map;
}

void RealtimeApi::_store(const QList<std::pair<int, StationMonitorPtr>>& boards) {
    for (const auto& [id, board] : boards) {
        // A refreshed station keeps its place, so eviction goes by first insertion, not by last
        // use. m_boards and m_boardOrder must hold the same ids.
        if (!m_boards.contains(id)) m_boardOrder.append(id);
        m_boards.insert(id, board);
    }
    while (m_boardOrder.size() > kBoardCapacity) m_boards.remove(m_boardOrder.takeFirst());
}

// ---------------------------------------------------------------------------------------
// Token bucket and pace

void RealtimeApi::_refillTokens() {
    const qint64 now = nowMs();
    // The first call only sets the starting time; the bucket begins full.
    if (m_refilledAt) {
        // A clock set back counts as no time passed, so it never takes tokens away.
        const qint64 elapsed = std::max<qint64>(0, now - *m_refilledAt);
        // At a pace of 16000 ms, 8000 ms add half a token. The sum stops at kBurst.
        m_tokens = std::min(kBurst, m_tokens + double(elapsed) / double(m_intervalMs));
    }
    m_refilledAt = now;
}

qint64 RealtimeApi::_untilToken(double n) {
    _refillTokens();
    if (m_tokens >= n) return 0;
    // Rounded up so that the timer does not fire before the token is there: 0.25 tokens towards 1
    // at 16000 ms means 12000 ms.
    return qint64(std::ceil((n - m_tokens) * double(m_intervalMs)));
}

void RealtimeApi::_noteThrottle() {
    if (!m_client) return;
    const int count = m_client->throttleCount(_monitorUri);
    // Only a changed count matters; several throttles since the last look slow the pace by one
    // step.
    if (count == m_seenThrottles) return;
    m_seenThrottles = count;
    _refillTokens();
    m_tokens = 0.0;
    // Repeated throttling goes from 16000 to 19000, 22000 and at last 25000 ms.
    m_intervalMs = std::min<qint64>(m_intervalMs + 3000, kMaxInterval.count());
    m_calmStreak = 0;
}

void RealtimeApi::_calmer() {
    if (m_intervalMs <= kMinInterval.count()) return;
    // Ten successful board loads win back one second, so returning from 19000 to 16000 ms takes
    // thirty. Only throttling breaks the streak, other failures do not.
    if (++m_calmStreak < 10) return;
    m_calmStreak = 0;
    // Credits the time passed so far at the old pace before the interval changes.
    _refillTokens();
    m_intervalMs = std::max<qint64>(m_intervalMs - 1000, kMinInterval.count());
}

// ---------------------------------------------------------------------------------------
// Notice lists

QCoro::Task<> RealtimeApi::_counted(QUrl address, Duration cacheFor, JsonClient::Read read) {
    if (!m_client) throw ApiException(ApiMessages::noConnection());
    // A token is charged only when a fetch is expected, not during a block or when the cache has
    // the answer.
    if (!pausedFor() && !m_client->isCached(address, cacheFor)) {
        _refillTokens();
        // Notices do not wait for a token but may go into debt, which the boards then wait out:
        // 0.5 becomes -0.5, and at 16000 ms the next board token is 24000 ms away.
        m_tokens = std::max(-1.0, m_tokens - 1.0);
    }
    QPointer<RealtimeApi> self(this);
    std::exception_ptr failure;
    try {
        QCoro::Task<QJsonObject> request =
            m_client->get(address, true, cacheFor, JsonClient::kDefaultTimeout, true, std::move(read));
        co_await std::move(request);
    } catch (...) {
        // Held back so that throttling is noted after a failed fetch as well, then rethrown.
        failure = std::current_exception();
    }
    if (self) _noteThrottle();
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<QList<Disruption>> RealtimeApi::trafficInfos() {
    QList<Disruption> notices;
    // The reader fills `notices` in this frame, so the request has to be awaited before the list
    // is returned.
    JsonClient::Read read = [&notices](const QJsonObject& answer) { notices = RealtimeParse::trafficInfos(answer); };
    QCoro::Task<> request = _counted(_address(QString::fromLatin1(kTrafficInfoPath)), kNoticeCache, std::move(read));
    co_await std::move(request);
    co_return notices;
}

QCoro::Task<QList<Disruption>> RealtimeApi::news() {
    QList<Disruption> notices;
    JsonClient::Read read = [&notices](const QJsonObject& answer) { notices = RealtimeParse::news(answer); };
    // Cached five times as long as the traffic notices, so repeated calls cost tokens less often.
    QCoro::Task<> request = _counted(_address(QString::fromLatin1(kNewsPath)), kNewsCache, std::move(read));
    co_await std::move(request);
    co_return notices;
}

