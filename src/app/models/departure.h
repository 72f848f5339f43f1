#pragma once
// Departures and station boards. Boards are built once by a parser and then shared read-only
// (the realtime client's cache, the departure service and every screen hold the same objects),
// so they travel as shared pointers to const.

#include <QObject>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <memory>
#include <optional>

#include "app_export.h"
#include "models/disruption.h"
#include "models/line.h"

// One departure of one vehicle at one stop. Times are local; an invalid QDateTime is "none".
struct KOLVANE_APP_EXPORT Departure {
    Q_GADGET
    QML_VALUE_TYPE(departure)
    Q_PROPERTY(QString line MEMBER line CONSTANT)
    Q_PROPERTY(QString towards MEMBER towards CONSTANT)
    Q_PROPERTY(LineKinds::LineKind kind MEMBER kind CONSTANT)
    Q_PROPERTY(QDateTime planned MEMBER planned CONSTANT)
    Q_PROPERTY(QDateTime real MEMBER real CONSTANT)
    Q_PROPERTY(QString platform MEMBER platform CONSTANT)
    Q_PROPERTY(bool barrierFree MEMBER barrierFree CONSTANT)
    Q_PROPERTY(bool realtime MEMBER realtime CONSTANT)
    Q_PROPERTY(bool atStop MEMBER atStop CONSTANT)
    Q_PROPERTY(bool plannedKnown MEMBER plannedKnown CONSTANT)
    Q_PROPERTY(QString tripName MEMBER tripName CONSTANT)
    Q_PROPERTY(QVariant direction READ directionValue CONSTANT)
    Q_PROPERTY(QDateTime fetchedAt MEMBER fetchedAt CONSTANT)
    Q_PROPERTY(QDateTime shown READ shown CONSTANT)
    Q_PROPERTY(int delayMinutes READ delayMinutes CONSTANT)
public:
    // A metro train counts as arriving this long before its estimate ...
    static constexpr std::chrono::seconds kArrivingLead{35};
    // ... and an estimate is trusted this long beyond the board's fetch time.
    static constexpr std::chrono::seconds kPredictionHorizon{20};

    QString line;
    QString towards;
    LineKind kind = LineKind::other;
    QDateTime planned;
    QDateTime real;         // live estimate, or invalid
    QString platform;       // empty when unknown
    bool barrierFree = false;
    bool realtime = false;  // the shown time is a live estimate
    bool atStop = false;    // the vehicle stands at the stop now (live data only)
    bool plannedKnown = true;  // false when the parser derived `planned`
    QString tripName;       // rail trip name (timetable departures), else empty
    std::optional<int> direction;  // zero-based direction index of the run
    QDateTime fetchedAt;    // fetch time of the live board holding it, or invalid

    // `real`, else `planned`.
    QDateTime shown() const { return real.isValid() ? real : planned; }
    // (real - planned) in whole minutes toward zero; 0 without `real`.
    int delayMinutes() const;
    // When a live metro departure switches to "now" (35 s before its estimate), if that lies
    // after `now` and within the prediction horizon; invalid otherwise.
    Q_INVOKABLE QDateTime hereFrom(const QDateTime& now) const;
    // Whether a live metro train counts as arriving at `time` (never beyond the horizon).
    Q_INVOKABLE bool hereAt(const QDateTime& time) const;
    // Whether a row shows "now" instead of a countdown at `time`.
    Q_INVOKABLE bool showsNowAt(const QDateTime& time) const;

    QVariant directionValue() const { return direction ? QVariant(*direction) : QVariant(); }

private:
    bool liveMetro() const { return kind == LineKind::metro && realtime && real.isValid(); }
    QDateTime horizon() const;
};

// The departures of one line towards one destination at one station, in time order.
struct KOLVANE_APP_EXPORT LineDepartures {
    QString line;
    QString towards;    // cleaned destination text
    QString direction;  // "H" or "R" (other source texts unchanged)
    LineKind kind = LineKind::other;
    QString platform;   // empty when unknown
    bool barrierFree = false;
    QList<Departure> departures;

    // `real`, else `planned`, of the first departure; invalid without departures.
    QDateTime next() const;
};
using LineDeparturesPtr = std::shared_ptr<const LineDepartures>;

// A line that a board lists with a text but without any departure time: at a terminus the
// operator names the track all trains leave from ("Alle Züge Gleis 1") this way.
struct KOLVANE_APP_EXPORT BoardNote {
    QString line;
    LineKind kind = LineKind::other;
    QString text;
    friend bool operator==(const BoardNote&, const BoardNote&) = default;
};

// One station's board.
struct KOLVANE_APP_EXPORT StationMonitor {
    QList<LineDeparturesPtr> lines;  // in the order the source delivered them
    QList<Disruption> disruptions;   // notices that concern the station
    QList<BoardNote> notes;          // lines listed only with a text, in board order
    QDateTime fetchedAt;             // fetch time (timetable boards: build time)

    // Lines that have a next time, earliest first (ties keep board order).
    QList<LineDeparturesPtr> sortedByTime() const;
    // All lines by Lines::compare of the names, then towards text (ties keep board order).
    QList<LineDeparturesPtr> sortedByLine() const;
    // True when no line has a departure.
    bool isEmpty() const;
};
using StationMonitorPtr = std::shared_ptr<const StationMonitor>;

// What QML binds to: light handles onto the shared objects. Copying one copies a pointer,
// never the departures it shows.
class KOLVANE_APP_EXPORT LineDeparturesView {
    Q_GADGET
    QML_VALUE_TYPE(lineDepartures)
    Q_PROPERTY(bool valid READ valid CONSTANT)
    Q_PROPERTY(QString line READ line CONSTANT)
    Q_PROPERTY(QString towards READ towards CONSTANT)
    Q_PROPERTY(QString direction READ direction CONSTANT)
    Q_PROPERTY(LineKinds::LineKind kind READ kind CONSTANT)
    Q_PROPERTY(QString platform READ platform CONSTANT)
    Q_PROPERTY(bool barrierFree READ barrierFree CONSTANT)
    Q_PROPERTY(int count READ count CONSTANT)
    Q_PROPERTY(QDateTime next READ next CONSTANT)
public:
    LineDeparturesView() = default;
    explicit LineDeparturesView(LineDeparturesPtr lines) : m_lines(std::move(lines)) {}

    bool valid() const { return bool(m_lines); }
    QString line() const { return m_lines ? m_lines->line : QString(); }
    QString towards() const { return m_lines ? m_lines->towards : QString(); }
    QString direction() const { return m_lines ? m_lines->direction : QString(); }
    LineKind kind() const { return m_lines ? m_lines->kind : LineKind::other; }
    QString platform() const { return m_lines ? m_lines->platform : QString(); }
    bool barrierFree() const { return m_lines && m_lines->barrierFree; }
    int count() const { return m_lines ? int(m_lines->departures.size()) : 0; }
    QDateTime next() const { return m_lines ? m_lines->next() : QDateTime(); }
    // The departure at `index`; a default departure outside the list.
    Q_INVOKABLE Departure departure(int index) const;
    const LineDeparturesPtr& data() const { return m_lines; }
    // Handles onto the same group are equal: the group is never changed once shared.
    friend bool operator==(const LineDeparturesView& a, const LineDeparturesView& b) { return a.m_lines == b.m_lines; }

private:
    LineDeparturesPtr m_lines;
};

class KOLVANE_APP_EXPORT StationMonitorView {
    Q_GADGET
    QML_VALUE_TYPE(stationMonitor)
    Q_PROPERTY(bool valid READ valid CONSTANT)
    Q_PROPERTY(QDateTime fetchedAt READ fetchedAt CONSTANT)
    Q_PROPERTY(bool isEmpty READ isEmpty CONSTANT)
    Q_PROPERTY(int lineCount READ lineCount CONSTANT)
    Q_PROPERTY(QVariantList disruptions READ disruptions CONSTANT)
public:
    StationMonitorView() = default;
    explicit StationMonitorView(StationMonitorPtr board) : m_board(std::move(board)) {}

    bool valid() const { return bool(m_board); }
    QDateTime fetchedAt() const { return m_board ? m_board->fetchedAt : QDateTime(); }
    bool isEmpty() const { return !m_board || m_board->isEmpty(); }
    int lineCount() const { return m_board ? int(m_board->lines.size()) : 0; }
    QVariantList disruptions() const;
    Q_INVOKABLE LineDeparturesView line(int index) const;
    // Lists of LineDeparturesView handles.
    Q_INVOKABLE QVariantList sortedByTime() const;
    Q_INVOKABLE QVariantList sortedByLine() const;
    const StationMonitorPtr& data() const { return m_board; }
    friend bool operator==(const StationMonitorView& a, const StationMonitorView& b) { return a.m_board == b.m_board; }

private:
    StationMonitorPtr m_board;
};
