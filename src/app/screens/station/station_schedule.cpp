/*
 * Fetches a timetable in two steps: the planner is asked over the network, then the rail query
 * fills in trains up to the planner's cut-off, or stands in when the planner fails. load works on
 * copies of its inputs because they may change while it waits. setStart changes the time alone, so
 * load has to follow it.
 */
#include "screens/station/station_schedule.h"

#include <QDebug>
#include <chrono>

#include "api/api_exception.h"
#include "api/efa_api.h"
#include "data/train_timetable.h"
#include "l10n/l10n.h"
#include "models/line.h"
#include "screens/station/station_board.h"

StationSchedule::RailQuery StationSchedule::railOf(const TrainTimetable* timetable) {
    if (!timetable) return {};
    // The query holds the bare pointer, so the timetable has to outlive it.
    return [timetable](int diva, const QDateTime& from) {
        return timetable->departures(diva, from, std::chrono::milliseconds(kRailWindowMs), 60,
                                     [](const QString& line) { return Lines::guessKind(line) != LineKind::sbahn; });
    };
}

StationSchedule::StationSchedule(EfaApi* efa, RailQuery rail, int diva, QDateTime start, QObject* parent)
    : QObject(parent), m_efa(efa), m_rail(std::move(rail)), m_diva(diva), m_start(std::move(start)) {}

void StationSchedule::setStart(const QDateTime& start) {
    if (m_start == start) return;
    m_start = start;
    emit changed();
}

namespace {
QString failureText(const std::exception& e) {
    if (const auto* api = dynamic_cast<const ApiException*>(&e)) return api->message();
    qDebug().noquote() << "timetable:" << e.what();
    return pick(QStringLiteral("The timetable could not be read."), QStringLiteral("Der Fahrplan konnte nicht gelesen werden."));
}
}  // namespace

QCoro::Task<> StationSchedule::load() {
    const quint64 generation = ++m_generation;
    const QPointer<StationSchedule> self(this);
    const QDateTime start = m_start;
    const RailQuery rail = m_rail;
    const int diva = m_diva;
    // The old rows are left in place, so they can stay visible during a reload.
    m_loading = true;
    m_error.reset();
    emit changed();

    std::optional<QString> failure;
    try {
        if (!m_efa) throw unexpectedResponse();
        // Awaited from a named task: g++ 12 mis-builds temporaries inside a co_await expression.
        QCoro::Task<QList<Departure>> asking = m_efa->departures(diva, start);
        const QList<Departure> planner = co_await std::move(asking);
        // self is tested first: reading m_generation of a destroyed object would be invalid.
        if (!self || generation != m_generation) co_return;
        const auto cut = StationBoard::cutOff(planner);
        const QList<Departure> trains = rail ? rail(diva, start) : QList<Departure>();
        m_rows = StationBoard::mergeSchedule(planner, trains, cut);
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    if (!self || generation != m_generation) co_return;

    if (failure) {
        try {
            // Trains are used here without a cut-off. The planner's error is reported when they
            // are missing too, and earlier rows then remain stored beside it.
            const QList<Departure> offline = rail ? rail(diva, start) : QList<Departure>();
            if (!offline.isEmpty())
                m_rows = offline;
            else
                m_error = failure;
        } catch (const std::exception& e) {
            m_error = failureText(e);
        }
    }
    m_loading = false;
    emit changed();
}
