#pragma once
// The station's timetable: the planner's departure board from a start time, completed by
// the regional trains of the rail timetable, or the trains alone when the planner cannot be
// reached. Loads are not serialised; each has a generation and only the newest one writes.

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

#include <QCoroTask>

#include "app_export.h"
#include "models/departure.h"

class EfaApi;
class TrainTimetable;

class KOLVANE_APP_EXPORT StationSchedule : public QObject {
    Q_OBJECT
public:
    // Regional rail rows of a station for the three hours from a time (no S-Bahn). May throw.
    using RailQuery = std::function<QList<Departure>(int diva, const QDateTime& from)>;
    static constexpr qint64 kRailWindowMs = 3 * 3600 * 1000;

    // The rail query of a timetable; none when there is no timetable.
    static RailQuery railOf(const TrainTimetable* timetable);

    StationSchedule(EfaApi* efa, RailQuery rail, int diva, QDateTime start, QObject* parent = nullptr);

    const QDateTime& start() const { return m_start; }
    void setStart(const QDateTime& start);
    // None until the first load ends.
    const std::optional<QList<Departure>>& rows() const { return m_rows; }
    const std::optional<QString>& error() const { return m_error; }
    bool loading() const { return m_loading; }
    bool loaded() const { return m_rows.has_value(); }

    // Loads the rows for the start time. Never throws: every failure becomes the error text.
    QCoro::Task<> load();
    // Starts a load without waiting for it.
    void reload() { (void)load(); }

signals:
    void changed();

private:
    EfaApi* m_efa = nullptr;  // outlives every screen
    RailQuery m_rail;
    int m_diva = 0;
    QDateTime m_start;
    std::optional<QList<Departure>> m_rows;
    std::optional<QString> m_error;
    bool m_loading = false;
    quint64 m_generation = 0;
};
