#include "services/monitor_feed.h"

#include <QLoggingCategory>
#include <QSet>

#include <utility>

#include "api/api_exception.h"
#include "api/http.h"
#include "services/app_lifecycle.h"
#include "services/departure_service.h"
#include "utils/completion.h"
#include "utils/time_source.h"

Q_LOGGING_CATEGORY(lcFeed, "kolvane.feed")

// The end of one load, shared by every refresh call it serves. Outlives the feed when the
// feed is deleted during the load, so waiting callers still finish; they are resumed inside
// the load's own end, so a load that ends as the application quits still ends their waits.
class FeedLoad {
public:
    Completion<> ended;
};

namespace {

QCoro::Task<> awaitLoad(std::shared_ptr<FeedLoad> load) {
    if (load) co_await load->ended;
}

// The extra urgent request during a load: only warms the shared boards.
QCoro::Task<> fireAndForget(QPointer<DepartureService> service, QList<int> ids, bool force) {
    if (!service) co_return;
    try {
        // Awaited from a named task: g++ 12 mis-builds temporaries inside a co_await expression.
        QCoro::Task<StationBoards> warming = service->monitors(ids, force, true);
        (void)co_await std::move(warming);
    } catch (...) {
    }
}

}  // namespace

MonitorFeed::MonitorFeed(DepartureService* service, Duration interval, QObject* parent)
    : QObject(parent), m_service(service), m_interval(interval), m_timer(timeSource().createTimer(this)) {
    m_timer->setSingleShot(true);
    connect(m_timer, &Timer::timeout, this, [this] { (void)refresh(std::nullopt, true); });
    AppLifecycle& lifecycle = AppLifecycle::instance();
    m_foreground = !lifecycle.paused();
    m_suspendConnection = connect(&lifecycle, &AppLifecycle::suspended, this, [this] { onPause(); });
    m_resumeConnection = connect(&lifecycle, &AppLifecycle::resumed, this, [this] { onResume(); });
}

MonitorFeed::~MonitorFeed() { dispose(); }

void MonitorFeed::dispose() {
    if (m_disposed) return;
    m_disposed = true;
    m_timer->stop();
    disconnect(m_suspendConnection);
    disconnect(m_resumeConnection);
}

void MonitorFeed::notify() {
    if (!m_disposed) emit changed();
}

bool MonitorFeed::timerArmed() const { return m_timer->isActive(); }

bool MonitorFeed::loading() const {
    if (m_loading) return true;
    return m_rateLimited && !m_error && m_monitors.isEmpty() && !m_stations.isEmpty();
}

bool MonitorFeed::missingBoard(const QList<int>& ids) const {
    for (int id : ids)
        if (!m_monitors.contains(id)) return true;
    return false;
}

bool MonitorFeed::stale() const {
    if (!m_updatedAt) return true;
    if (timeSource().nowMs() - m_updatedAt->toMSecsSinceEpoch() > m_interval.count()) return true;
    return missingBoard(m_stations);
}

// ---------------------------------------------------------------------------------------

void MonitorFeed::setStations(const QList<int>& ids) {
    bool changedSet = ids.size() != m_stations.size();
    if (!changedSet) {
        for (int id : ids) {
            if (!m_stations.contains(id)) {
                changedSet = true;
                break;
            }
        }
    }
    m_stations = ids;
    if (!changedSet) return;

    const QSet<int> keep(ids.cbegin(), ids.cend());
    for (auto it = m_monitors.begin(); it != m_monitors.end();) {
        if (keep.contains(it.key()))
            ++it;
        else
            it = m_monitors.erase(it);
    }
    if (mayPoll())
        (void)refresh(false, false);
    else
        notify();
}

QCoro::Task<> MonitorFeed::refresh(std::optional<bool> force, bool silent) {
    if (m_stations.isEmpty()) {
        m_monitors.clear();
        notify();
        return awaitLoad(nullptr);
    }
    const bool forced = force.value_or(!silent);
    if (!m_running) {
        startLoad(forced, silent);
        return awaitLoad(m_running);  // null when the load already ended
    }
    if (forced || missingBoard(m_stations)) (void)fireAndForget(m_service, m_stations, forced);
    return awaitLoad(m_running);
}

void MonitorFeed::reload() { (void)refresh(); }

void MonitorFeed::startLoad(bool force, bool silent) {
    auto load = std::make_shared<FeedLoad>();
    m_running = load;
    (void)runLoad(load, force, silent);
}

QCoro::Task<> MonitorFeed::runLoad(std::shared_ptr<FeedLoad> load, bool force, bool silent) {
    m_loading = true;
    // A quiet load keeps what is shown still; before the first board there is nothing shown
    // to keep, and the screen says that it loads (a feed that starts once its page is shown).
    if (!silent || m_monitors.isEmpty()) notify();

    const QList<int> loaded = m_stations;
    const bool urgent = missingBoard(loaded);
    const QPointer<MonitorFeed> self(this);
    const QPointer<DepartureService> service = m_service;

    StationBoards boards;
    std::exception_ptr failure;
    try {
        if (!service) throw ApiException(ApiMessages::noConnection());
        QCoro::Task<StationBoards> loading = service->monitors(loaded, force, urgent);
        boards = co_await std::move(loading);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {  // deleted meanwhile: nobody left to tell but the waiting callers
        load->ended.complete(Resume::now);
        co_return;
    }

    if (!failure) {
        m_monitors.clear();
        for (auto it = boards.cbegin(); it != boards.cend(); ++it)
            if (m_stations.contains(it.key())) m_monitors.insert(it.key(), it.value());
        m_error.reset();
        m_rateLimited = false;
        m_updatedAt = timeSource().now();
    } else {
        QString text;
        bool rateLimit = false;
        try {
            std::rethrow_exception(failure);
        } catch (const RateLimitException& e) {
            rateLimit = true;
            text = e.message();
        } catch (const ApiException& e) {
            text = e.message();
        } catch (const std::exception& e) {
            qCDebug(lcFeed) << "load failed:" << e.what();
            text = ApiMessages::unexpectedResponse();
        } catch (...) {
            text = ApiMessages::unexpectedResponse();
        }
        if (rateLimit && m_monitors.isEmpty() && !m_error && !m_rateLimited)
            m_rateLimited = true;  // the first rate limit before anything is shown stays silent
        else
            m_error = text;
    }

    m_loading = false;
    if (m_running == load) m_running.reset();
    notify();

    bool grown = false;
    for (int id : std::as_const(m_stations)) {
        if (!loaded.contains(id)) {
            grown = true;
            break;
        }
    }
    if (mayPoll() && !m_error && grown)
        (void)refresh(std::nullopt, true);
    else
        schedule();
    // Last: a caller resumed here may delete the feed.
    load->ended.complete(Resume::now);
}

void MonitorFeed::schedule() {
    m_timer->stop();
    if (!mayPoll()) return;
    qint64 delay = m_interval.count();
    if (const std::optional<Duration> blocked = m_service ? m_service->pausedFor() : std::nullopt;
        blocked && *blocked > m_interval)
        delay = (*blocked + kAfterBlock).count();
    m_timer->start(delay);
}

void MonitorFeed::resume() {
    if (!mayPoll()) {
        m_timer->stop();
        return;
    }
    if (stale()) (void)refresh(std::nullopt, true);
    schedule();
}

void MonitorFeed::setVisible(bool visible) {
    if (visible == m_visible) return;
    m_visible = visible;
    if (!m_disposed) emit visibleChanged();
    resume();
}

void MonitorFeed::setActive(bool active) {
    if (active == m_active) return;
    m_active = active;
    if (!m_disposed) emit activeChanged();
    resume();
}

void MonitorFeed::onPause() {
    m_foreground = false;
    m_timer->stop();
}

void MonitorFeed::onResume() {
    m_foreground = true;
    resume();
}

