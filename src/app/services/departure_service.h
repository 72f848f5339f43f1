#pragma once
// One board per station for the screens: the operator's live board with the scheduled
// regional and suburban rail departures of the shipped timetable appended.

#include <QList>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <memory>
#include <optional>

#include <QCoroTask>

#include "api/realtime_api.h"
#include "app_export.h"

class TrainTimetable;

class KOLVANE_APP_EXPORT DepartureService : public QObject {
    Q_OBJECT
public:
    using Duration = std::chrono::milliseconds;

    // `realtime` must outlive this object; `timetable` may be null (no rail data).
    DepartureService(RealtimeApi* realtime, std::shared_ptr<const TrainTimetable> timetable,
                     QObject* parent = nullptr);

    // A board for every requested id (live lines first, then scheduled rail lines). Throws
    // the live request's ApiException only when it failed and no station got any scheduled
    // rail departure.
    QCoro::Task<StationBoards> monitors(QList<int> ids, bool force = false, bool urgent = false);
    // The remaining block of the live board endpoint, or none.
    std::optional<Duration> pausedFor() const;

    RealtimeApi* realtime() const { return m_realtime; }
    const std::shared_ptr<const TrainTimetable>& timetable() const { return m_timetable; }

private:
    QPointer<RealtimeApi> m_realtime;
    std::shared_ptr<const TrainTimetable> m_timetable;
};
