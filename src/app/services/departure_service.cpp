/*
 * Merges two sources into one board per station: live lines from an awaited request and scheduled
 * rail lines from the timetable held in memory. A failed live request is kept aside while the
 * merge runs without live data, and it is raised only once the loop has shown that no station got
 * a scheduled group. Since the service may be gone when the request ends, the code after the await
 * uses only locals and parameters, no member.
 */
#include "services/departure_service.h"

#include <QLoggingCategory>

#include "api/api_exception.h"
#include "api/realtime_api.h"
#include "data/train_timetable.h"
#include "utils/time_source.h"

Q_LOGGING_CATEGORY(lcDepartures, "kolvane.departures")

DepartureService::DepartureService(RealtimeApi* realtime, std::shared_ptr<const TrainTimetable> timetable,
                                   QObject* parent)
    : QObject(parent), m_realtime(realtime), m_timetable(std::move(timetable)) {}

std::optional<DepartureService::Duration> DepartureService::pausedFor() const {
    if (!m_realtime) return std::nullopt;
    return m_realtime->pausedFor();
}

QCoro::Task<StationBoards> DepartureService::monitors(QList<int> ids, bool force, bool urgent) {
    // Copies: this object may be gone when the live request ends.
    const std::shared_ptr<const TrainTimetable> timetable = m_timetable;
    const QPointer<RealtimeApi> realtime = m_realtime;

    StationBoards live;
    std::exception_ptr failure;
    try {
        if (!realtime) throw ApiException(ApiMessages::noConnection());
        // Awaited from a named task: g++ 12 mis-builds temporaries inside a co_await expression.
        QCoro::Task<StationBoards> asking = realtime->monitors(ids, force, urgent);
        live = co_await std::move(asking);
    } catch (const ApiException&) {
        // Held back rather than thrown, because the timetable may still fill the boards.
        failure = std::current_exception();
    } catch (const std::exception& e) {
        qCDebug(lcDepartures) << "live boards failed:" << e.what();
        failure = std::make_exception_ptr(ApiException(ApiMessages::unexpectedResponse()));
    }

    // Read after the await, so the time spent waiting does not leave departures in the list that
    // have already gone.
    const QDateTime now = timeSource().now();
    StationBoards out;
    bool anyScheduled = false;
    for (int id : std::as_const(ids)) {
        if (out.contains(id)) continue;
        const StationMonitorPtr board = live.value(id);
        const QList<LineDeparturesPtr> scheduled = timetable ? timetable->groups(id, now) : QList<LineDeparturesPtr>{};
        if (!scheduled.isEmpty()) anyScheduled = true;
        // A new object, since the live board is shared and appending to it would change it for its
        // other holders.
        auto merged = std::make_shared<StationMonitor>();
        if (board) {
            merged->lines = board->lines;
            merged->disruptions = board->disruptions;
            merged->notes = board->notes;
            merged->fetchedAt = board->fetchedAt;
        } else {
            merged->fetchedAt = now;
        }
        merged->lines.append(scheduled);
        out.insert(id, std::move(merged));
    }
    // An empty id list leaves anyScheduled false, so a failed request is raised then too.
    if (failure && !anyScheduled) std::rethrow_exception(failure);
    co_return out;
}
