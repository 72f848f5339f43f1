#pragma once
// The decisions of a station's board, free of services: one direction card per line and
// direction at a clock time (with the moment it next needs to change), the line filter of
// the live board, the order of the notices, and the rows of the timetable.

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>

#include "app_export.h"
#include "models/departure.h"
#include "models/disruption.h"
#include "models/line.h"

namespace StationBoard {

inline const QColor kGreen{0xFF0B7F52u};
inline const QColor kAmber{0xFFB45309u};
inline const QColor kStar{0xFFF59E0Bu};

constexpr int kMaxChips = 8;
constexpr qint64 kPastMs = 30'000;  // a departure this far in the past leaves its card

// "Platform 2", in German "Gleis 2" for rail and "Steig 2" for the other kinds.
KOLVANE_APP_EXPORT QString platformText(LineKind kind, const QString& platform);
KOLVANE_APP_EXPORT bool isRail(LineKind kind);

struct KOLVANE_APP_EXPORT TimeChip {
    Departure departure;
    // The run's planned time (epoch ms) when the board gave one: with the towards text, the
    // chip's identity on its strip. A run without one is known by the time it shows (see key).
    std::optional<qint64> run;
    bool first = false;
    QString label;      // "14:05"
    int delayMark = 0;  // the " +N" after the label, from 2 minutes late on; 0 for none
    QString tooltip;
    QString otherTowards;  // "→ Leopoldau" when the run ends elsewhere than the card says

    // The chip's key on its strip: its run, else the time it shows, with the towards text.
    QString key() const;
};

enum class Countdown { none, now, underMinute, clock, minutes };
enum class Tone { normal, green, amber };

struct KOLVANE_APP_EXPORT DirectionCard {
    QString key;  // line and towards: the card's identity on the board
    QString line;
    QString towards;
    LineKind kind = LineKind::other;
    bool barrierFree = false;
    bool rail = false;
    QDateTime now;  // the card's reference time, never before its data
    QList<TimeChip> chips;
    Countdown countdown = Countdown::none;
    QString countdownText;  // "jetzt", "<1", "14:05", "7"
    bool countdownMin = false;  // whether " min" follows
    Tone tone = Tone::normal;
    int minutes = 0;
    int delay = 0;
    QString subtitle;
    QString delayText;  // " · +3 min late"; empty for none
    int stripHeight = 34;
    std::optional<QDateTime> wake;  // when the card has to change before the next tick

    QVariantMap toMap() const;
    // Whether the two show the same: what toMap holds, without comparing times, which for
    // local times costs a zone conversion each.
    bool showsSameAs(const DirectionCard& other) const;
};

// The card of `group` at the clock time `clockNow`.
KOLVANE_APP_EXPORT DirectionCard directionCard(const LineDepartures& group, const QDateTime& clockNow);
// The earliest wake-up of the cards.
KOLVANE_APP_EXPORT std::optional<QDateTime> earliestWake(const QList<DirectionCard>& cards);

// One value of the live board's filter: a kind or a line name.
struct KOLVANE_APP_EXPORT FilterValue {
    bool isKind = false;
    LineKind kind = LineKind::other;
    QString line;
    QString key() const;  // "kind:metro", "line:U1"
    QString label() const;
    bool matches(const LineDepartures& group) const { return isKind ? group.kind == kind : group.line == line; }
    friend bool operator==(const FilterValue& a, const FilterValue& b) { return a.key() == b.key(); }
};

// Kinds by kind order when the lines have two or more; else names in board order when two
// or more; else none.
KOLVANE_APP_EXPORT QList<FilterValue> filterValues(const QList<LineDeparturesPtr>& lines);
// The lines the filter keeps. A filter that is not among `values` is cleared first.
KOLVANE_APP_EXPORT QList<LineDeparturesPtr> applyFilter(const QList<LineDeparturesPtr>& lines,
                                                        const QList<FilterValue>& values,
                                                        std::optional<FilterValue>& filter);

// Notices by kind, then by Disruption::compare without own lines.
KOLVANE_APP_EXPORT QList<Disruption> sortedDisruptions(QList<Disruption> notices);

// ---- timetable

// The planner's last time when it gave 60 rows or more.
constexpr int kCutOffRows = 60;
KOLVANE_APP_EXPORT std::optional<QDateTime> cutOff(const QList<Departure>& planner);
// The planner rows and the rail rows up to the cut-off, by time; planner rows lead at equal times.
KOLVANE_APP_EXPORT QList<Departure> mergeSchedule(const QList<Departure>& planner, const QList<Departure>& rail,
                                                  const std::optional<QDateTime>& cut);

struct KOLVANE_APP_EXPORT ScheduleRow {
    Departure departure;
    QString time;
    bool amber = false;
    QString platform;   // empty for none
    QString dayHeader;  // the day above this row; empty for none
    QVariantMap toMap() const;
};
KOLVANE_APP_EXPORT QList<ScheduleRow> scheduleRows(const QList<Departure>& rows, const QDateTime& now);
// "From today, 14:05".
KOLVANE_APP_EXPORT QString scheduleButton(const QDateTime& start, const QDateTime& now);
// The start of "Later departures": the last row's time + 60 s; none without rows.
KOLVANE_APP_EXPORT std::optional<QDateTime> laterStart(const QList<Departure>& rows);

}  // namespace StationBoard
