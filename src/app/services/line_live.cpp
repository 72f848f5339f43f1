/*
 * Turns station boards into vehicle places along a line or a ridden run. Both entry points first
 * settle which direction code the boards use, by letting the destination texts of the entries
 * vote, then cut each board down to a time-ordered list per stop. The heads of these lists give at
 * most one vehicle per stop; when runs can be identified, later list entries add followers. The
 * lists for stop ids, departures and heads run parallel to the stops, so an index means the same
 * stop in all of them. RunlessKeys alone keeps state, the last estimate, so its calls must come in
 * the order of the estimates.
 */
#include "services/line_live.h"

#include <QSet>
#include <algorithm>
#include <limits>
#include <optional>
#include <vector>
#include <utility>

namespace {

// A segment between two stops is taken to last this long.
constexpr double kSegmentMinutes = 2.4;
constexpr qint64 kPastGraceMs = 30'000;

using DepartureList = QList<Departure>;

// Expects lower-case text: capitals fail the ranges and are dropped, as are spaces, punctuation
// and accented letters other than the German ones.
bool keptChar(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'ä' || u == u'ö' || u == u'ü' ||
           u == u'ß';
}

// Lower-cases before filtering, since keptChar() rejects capitals. "Wien Mitte-Landstraße" becomes
// "wienmittelandstraße", so spacing and hyphens no longer matter in a comparison.
QString normalised(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text.toLower())
        if (keptChar(c)) out.append(c);
    return out;
}

// Like normalised(), but drops the whole words "wien", "s" and "u" before joining the rest: "S+U
// Wien Meidling" becomes "meidling". Only whole words go, so "Wiener Neustadt" keeps its start.
// The result is empty when nothing else was in the text.
QString stem(const QString& text) {
    QString out;
    QString word;
    const auto flush = [&] {
        if (!word.isEmpty() && word != QLatin1String("wien") && word != QLatin1String("s") &&
            word != QLatin1String("u"))
            out += word;
        word.clear();
    };
    for (QChar c : text.toLower()) {
        if (keptChar(c))
            word.append(c);
        else
            flush();
    }
    // The last word has no separator after it and would be lost without this call.
    flush();
    return out;
}

// Containment either way lets a short name meet a longer one. The empty checks are needed because
// every string contains the empty one, so an entry without a text would match everything.
bool matches(const QString& a, const QString& b) {
    return !a.isEmpty() && !b.isEmpty() && (a.contains(b) || b.contains(a));
}

bool isRail(const Departure& d) { return d.kind == LineKind::sbahn || d.kind == LineKind::train; }

// Cut to whole seconds, then in minutes: 90.9 s ahead gives 1.5. Negative once the time has
// passed, down to about -0.5 for the entries stopList() lets through.
double minutesAway(const Departure& d, const QDateTime& now) {
    return double(now.msecsTo(d.shown()) / 1000) / 60.0;
}

// Falls linearly with the time left: 1.2 min gives 0.5. The clamp keeps a moving vehicle visibly
// off both stops (0 min gives 0.88, 3 min gives 0.12), which leaves 1.0 to those standing at a
// stop.
double segmentFraction(double minutes) { return std::clamp(1.0 - minutes / kSegmentMinutes, 0.12, 0.88); }

// Outside the metro, half a minute or less counts as standing here only for a live time or for
// rail; a bus or tram known from the timetable alone needs the stop flag.
bool isHere(const Departure& d, const QDateTime& now) {
    if (d.kind == LineKind::metro) return d.hereAt(now);
    return d.atStop || (minutesAway(d, now) <= 0.5 && (d.realtime || isRail(d)));
}

// Direction codes with their counts, in the order they were first counted.
class Votes {
public:
    // Amounts may be negative, and a code stays in the list even when its count falls to zero, so
    // a list that is not empty does not mean that a code won.
    void add(const QString& code, int amount) {
        for (auto& [c, n] : m_votes)
            if (c == code) {
                n += amount;
                return;
            }
        m_votes.append({code, amount});
    }
    bool isEmpty() const { return m_votes.isEmpty(); }
    // The code with the highest count, the first counted winning a tie.
    const std::pair<QString, int>* best() const {
        // Null without votes. The pointer leads into m_votes, so it must not be kept across
        // another add().
        const std::pair<QString, int>* top = nullptr;
        for (const auto& v : m_votes)
            if (!top || v.second > top->second) top = &v;
        return top;
    }
    const QList<std::pair<QString, int>>& all() const { return m_votes; }

private:
    QList<std::pair<QString, int>> m_votes;
};

StationMonitorPtr boardOf(const QHash<int, StationMonitorPtr>& monitors, int stationId) {
    const auto it = monitors.constFind(stationId);
    return it == monitors.constEnd() ? StationMonitorPtr() : it.value();
}

// Finds the boards' code for direction `k`, which must be a valid index. Each entry of the line
// whose text fits this direction's name counts +1 for its code, each that fits the opposite name
// -1. Boards that show only the opposite direction thus still help: "H" at -3 gives "R".
QString routeDirectionCode(const LineRoute& route, int k, const QHash<int, StationMonitorPtr>& monitors) {
    const QString mine = normalised(route.directions[k].name);
    // Only directions 0 and 1 are taken as each other's opposite.
    QString other;
    if (route.directions.size() >= 2 && (k == 0 || k == 1)) other = normalised(route.directions[1 - k].name);

    Votes votes;
    for (int stop : route.directions[k].stops) {
        const StationMonitorPtr board = boardOf(monitors, stop);
        if (!board) continue;
        for (const LineDeparturesPtr& entry : board->lines) {
            if (!entry || entry->line != route.line) continue;
            const QString t = normalised(entry->towards);
            if (t.isEmpty()) continue;
            if (!mine.isEmpty() && matches(t, mine)) votes.add(entry->direction, 1);
            // An entry that fits both names gets +1 and -1, so it favours neither direction.
            if (!other.isEmpty() && matches(t, other)) votes.add(entry->direction, -1);
        }
    }
    if (!votes.isEmpty()) {
        const auto* top = votes.best();
        if (top->second > 0) return top->first;
        // No code has a positive count, so one that belongs to the opposite direction decides by
        // exclusion.
        for (const auto& [code, n] : votes.all())
            if (n < 0) return code == QLatin1String("H") ? QStringLiteral("R") : QStringLiteral("H");
    }
    // No usable votes: the first direction is taken as "H" and any other as "R".
    return k == 0 ? QStringLiteral("H") : QStringLiteral("R");
}

// The line's departures in one direction on a board, not more than 30 s past, earliest first.
DepartureList stopList(const StationMonitor& board, const QString& line, const QString& code, const QDateTime& now) {
    const qint64 earliest = now.toMSecsSinceEpoch() - kPastGraceMs;
    // Sorts pointers instead of copying departures around; they lead into the board's entries, so
    // the board must stay alive until the list is built.
    QList<std::pair<qint64, const Departure*>> keyed;
    for (const LineDeparturesPtr& entry : board.lines) {
        if (!entry || entry->line != line || entry->direction != code) continue;
        for (const Departure& d : entry->departures) {
            const QDateTime t = d.shown();
            if (!t.isValid()) continue;
            const qint64 ms = t.toMSecsSinceEpoch();
            if (ms >= earliest) keyed.append({ms, &d});
        }
    }
    // Stable, so departures at the same millisecond keep the board's order and the head of the
    // list does not flip between two calls.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    DepartureList list;
    list.reserve(keyed.size());
    for (const auto& [ms, d] : keyed) list.append(*d);
    return list;
}

// A placed vehicle and the place of its departure in its stop's list (0: the first one).
struct Placed {
    VehiclePosition vehicle;
    int position = 0;
};

// Compares each stop's first departure with the one at the stop before. If stop 3 has its first in
// 4 min and stop 4 in 1.5 min, the latter vehicle has left stop 3 and is placed at 1 - 1.5 / 2.4 =
// 0.375 of the segment. If stop 4 comes later than stop 3, it is taken to be still before stop 3
// and gets no place here.
QList<Placed> firstVehicles(const QList<std::optional<Departure>>& first, const QDateTime& now) {
    QList<Placed> out;
    if (first.isEmpty()) return out;
    if (const auto& d0 = first[0]) {
        // The first stop has no segment before it, so a vehicle can only be placed standing there:
        // when it is here or, outside the metro, due within a minute.
        if (isHere(*d0, now) || (d0->kind != LineKind::metro && minutesAway(*d0, now) <= 1.0))
            out.append({VehiclePosition{0, 1.0, *d0, std::nullopt}, 0});
    }
    for (qsizetype i = 1; i < first.size(); ++i) {
        if (!first[i]) continue;
        const Departure& d = *first[i];
        const std::optional<Departure>& p = first[i - 1];
        const double m = minutesAway(d, now);

        bool here = isHere(d, now);
        if (here && !d.atStop && p && p->atStop) {
            // Close by time only while the previous stop reports its vehicle standing there:
            // that is the same vehicle, still at the previous stop.
            const qint64 gap = p->planned.msecsTo(d.planned);
            // A planned gap of up to 4 minutes fits one vehicle running from stop to stop. A gap
            // of zero, below zero or above 4 minutes points to another vehicle, which keeps its
            // place at this stop. Without both planned times the two are taken as the same.
            if (!d.plannedKnown || !p->plannedKnown || (gap > 0 && gap <= 240'000)) here = false;
        }
        if (!here) {
            // Five minutes is more than two segments, too far to place a vehicle in this one; rail
            // is exempt.
            if (!isRail(d) && m >= 5.0) continue;
            if (!p) {
                // With nothing listed at the previous stop there is no comparison, so only a
                // vehicle within about one segment's time is accepted.
                if (m >= 2.5) continue;
            } else {
                // One run is planned later at each further stop. A first departure planned for
                // 10:02 here and 10:05 at the previous stop therefore belongs to different runs,
                // and the earlier one is past that stop, whatever the live times say.
                const bool passedPrevious =
                    d.plannedKnown && p->plannedKnown && d.planned.msecsTo(p->planned) > 10'000;
                // Otherwise the shown times must differ by more than 15 s, so that small errors
                // between two boards do not create a vehicle.
                if (!passedPrevious && !(m < minutesAway(*p, now) - 0.25)) continue;
            }
        }
        out.append({VehiclePosition{int(i), here ? 1.0 : segmentFraction(m), d, std::nullopt}, 0});
    }
    return out;
}

// The run has started before this stop: its minute here (calendar minutes from the service
// day, rounded like the run index does) lies after its start minute.
bool pastStart(const Departure& x, const TripId& id) {
    if (!x.planned.isValid() || !id.date.isValid()) return false;
    const QTime t = x.planned.time();
    // Minutes go on past midnight: 00:10:30 on the day after the service day is 1440 + 10 + 1 =
    // 1451, comparable with a start of 1435.
    const qint64 minute = id.date.date().daysTo(x.planned.date()) * 1440 + t.hour() * 60 + t.minute() +
                          (t.second() >= 30 ? 1 : 0);
    return minute > id.start;
}

// Skip test of a follower: stop index, place in that stop's list, its run.
using SkipTest = std::function<bool(int stop, int position, const TripId& id)>;

// Adds to the first vehicles those behind them in the same segment, which show up only as later
// entries in a stop's list. An entry qualifies when its run is known, not placed yet, not listed
// at the previous stop and already under way. `tripIdOf` must be callable here; `skip` may be
// empty.
QList<Placed> withFollowers(const QList<std::optional<int>>& stopIds, const QList<std::optional<DepartureList>>& lists,
                            const QList<Placed>& firsts, const QDateTime& now, const LineLive::TripIdOf& tripIdOf,
                            const SkipTest& skip) {
    QList<Placed> out;
    out.reserve(firsts.size());
    QSet<TripId> seen;
    for (Placed p : firsts) {
        const std::optional<int>& stop = stopIds.value(p.vehicle.index);
        p.vehicle.tripId = stop ? tripIdOf(*stop, p.vehicle.departure) : std::nullopt;
        if (p.vehicle.tripId) seen.insert(*p.vehicle.tripId);
        out.append(std::move(p));
    }

    // A follower needs the previous stop's list to prove that it has left there. An empty list
    // will do, as nothing is waiting; a missing one leaves it open and the stop is passed over.
    for (qsizetype i = 1; i < lists.size() && i < stopIds.size(); ++i) {
        const auto& list = lists[i];
        const auto& previous = lists[i - 1];
        if (!list || list->size() <= 1 || !previous || !stopIds[i]) continue;

        // Runs still listed at the previous stop have not entered this segment.
        QSet<TripId> before;
        if (const auto& prevStop = stopIds[i - 1])
            for (const Departure& d : *previous)
                if (auto id = tripIdOf(*prevStop, d)) before.insert(*id);

        // Followers queue behind the rearmost vehicle already placed in this segment, or behind
        // the stop itself when there is none.
        double limit = 1.0;
        for (const Placed& p : out)
            if (p.vehicle.index == i) limit = std::min(limit, p.vehicle.fraction);

        for (qsizetype j = 1; j < list->size(); ++j) {
            const Departure& x = list->at(j);
            const std::optional<TripId> id = tripIdOf(*stopIds[i], x);
            if (!id || seen.contains(*id) || before.contains(*id)) continue;
            // A run that begins at this stop is missing from the previous list as well, but it is
            // not travelling towards here.
            if (!pastStart(x, *id)) continue;
            if (skip && skip(int(i), int(j), *id)) continue;
            const double m = minutesAway(x, now);
            if (!isRail(x) && m >= 5.0) continue;

            double fraction = segmentFraction(m);
            // Keeps a quarter segment between vehicles: behind one at 0.8, a follower estimated at
            // 0.7 is put at 0.55. The limit falls only for entries that passed all tests. Once it
            // drops below 0.05, that floor holds and followers may share a place.
            limit -= 0.25;
            if (fraction > limit) fraction = std::max(limit, 0.05);
            out.append({VehiclePosition{int(i), fraction, x, id}, int(j)});
            // Later stops list the same run too; marking it leaves it at the earliest stop where
            // it qualified.
            seen.insert(*id);
            limit = fraction;
        }
    }
    // Followers were appended after all first vehicles; this restores route order, with the
    // vehicle nearest its stop first within a segment.
    std::stable_sort(out.begin(), out.end(), [](const Placed& a, const Placed& b) {
        if (a.vehicle.index != b.vehicle.index) return a.vehicle.index < b.vehicle.index;
        return a.vehicle.fraction > b.vehicle.fraction;
    });
    return out;
}

// The arrival stands in where a stop has no departure, as at the end of a run; invalid when it has
// neither.
QDateTime scheduledAt(const JourneyStop& stop) { return stop.departure.isValid() ? stop.departure : stop.arrival; }

// The direction code of the ridden run's entries on the boards along it; none when no entry
// scores.
std::optional<QString> runDirectionCode(const Journey& journey, const QHash<int, StationMonitorPtr>& monitors,
                                        const QString& towards) {
    // Both the journey's own text and the caller's are accepted, since boards may word the
    // destination either way. Empty stems are left out.
    QStringList targets;
    for (const QString& text : {journey.towards, towards})
        if (QString s = stem(text); !s.isEmpty()) targets.append(s);
    const auto hitsTarget = [&](const QString& text) {
        const QString s = stem(text);
        return std::any_of(targets.cbegin(), targets.cend(), [&](const QString& t) { return matches(s, t); });
    };

    // A fitting destination scores 3 and a planned time close to the schedule 1, so a full match
    // gives 4, and one entry with the right text equals three that agree by time only.
    Votes votes;
    for (const JourneyStop& stop : journey.stops) {
        if (!stop.diva) continue;
        const StationMonitorPtr board = boardOf(monitors, *stop.diva);
        if (!board) continue;
        const QDateTime scheduled = scheduledAt(stop);
        for (const LineDeparturesPtr& entry : board->lines) {
            if (!entry || entry->line != journey.line) continue;
            int score = 0;
            if (hitsTarget(entry->towards) ||
                std::any_of(entry->departures.cbegin(), entry->departures.cend(),
                            [&](const Departure& d) { return hitsTarget(d.towards); }))
                score = 3;
            if (scheduled.isValid() &&
                std::any_of(entry->departures.cbegin(), entry->departures.cend(), [&](const Departure& d) {
                    // The division drops the fraction, so a difference of 45.9 s still counts.
                    return d.planned.isValid() && qAbs(scheduled.msecsTo(d.planned) / 1000) <= 45;
                }))
                ++score;
            if (score > 0) votes.add(entry->direction, score);
        }
    }
    if (votes.isEmpty()) return std::nullopt;
    return votes.best()->first;
}

}  // namespace

LineLiveState LineLive::compute(const LineRoute& route, int direction, const QHash<int, StationMonitorPtr>& monitors,
                                const QDateTime& now, const TripIdOf& tripIdOf) {
    if (direction < 0 || direction >= route.directions.size()) return {};
    const QString code = routeDirectionCode(route, direction, monitors);
    const QList<int>& stops = route.directions[direction].stops;

    LineLiveState state;
    state.stops.reserve(stops.size());
    QList<std::optional<DepartureList>> lists;
    QList<std::optional<Departure>> first;
    QSet<int> seen;
    for (int stop : stops) {
        std::optional<DepartureList> list;
        // A station that the direction visits twice gets its list at the first visit only;
        // otherwise the same departures would place their vehicles twice.
        if (!seen.contains(stop)) {
            seen.insert(stop);
            if (const StationMonitorPtr board = boardOf(monitors, stop))
                list = stopList(*board, route.line, code, now);
        }
        std::optional<Departure> head;
        if (list && !list->isEmpty()) head = list->constFirst();
        state.stops.append(StopLive{head});
        // Appended for each stop, with or without a board, which keeps the indices in step with
        // the route.
        first.append(std::move(head));
        lists.append(std::move(list));
    }

    QList<Placed> placed = firstVehicles(first, now);
    // Without run ids a later entry cannot be told from a vehicle still further back, so only the
    // first vehicles are given.
    if (tripIdOf) {
        QList<std::optional<int>> ids(stops.cbegin(), stops.cend());
        placed = withFollowers(ids, lists, placed, now, tripIdOf, {});
    }
    state.vehicles.reserve(placed.size());
    for (Placed& p : placed) state.vehicles.append(std::move(p.vehicle));
    return state;
}

QList<OtherVehicle> LineLive::others(const Journey& journey, const QHash<int, StationMonitorPtr>& monitors,
                                     const QDateTime& now, const QString& towards, int currentIndex,
                                     const TripIdOf& tripIdOf) {
    if (monitors.isEmpty()) return {};
    const std::optional<QString> code = runDirectionCode(journey, monitors, towards);
    if (!code) return {};

    const qsizetype n = journey.stops.size();
    QList<std::optional<int>> stopIds;
    QList<std::optional<DepartureList>> lists;
    QList<std::optional<Departure>> first;
    QList<int> own(n, -1);              // place of the stop's own departure in its list
    QList<bool> riddenFirst(n, false);  // the stop's first departure is the ridden vehicle
    QSet<int> seen;
    for (qsizetype i = 0; i < n; ++i) {
        const JourneyStop& stop = journey.stops[i];
        std::optional<DepartureList> list;
        if (stop.diva && !seen.contains(*stop.diva)) {
            seen.insert(*stop.diva);
            if (const StationMonitorPtr board = boardOf(monitors, *stop.diva))
                list = stopList(*board, journey.line, *code, now);
            const QDateTime scheduled = scheduledAt(stop);
            if (list && scheduled.isValid()) {
                // The ridden vehicle's own entry is the one planned nearest to the schedule, less
                // than 90 s off; at equal distance the earlier one stays.
                qint64 nearest = 90;
                for (qsizetype j = 0; j < list->size(); ++j) {
                    const QDateTime& planned = list->at(j).planned;
                    if (!planned.isValid()) continue;
                    const qint64 off = qAbs(scheduled.msecsTo(planned) / 1000);
                    if (off < nearest) {
                        nearest = off;
                        own[i] = int(j);
                    }
                }
            }
            // The head of the list is the ridden vehicle when it was matched by time or, failing
            // any match, when this is the stop the ridden vehicle heads for.
            riddenFirst[i] = list && !list->isEmpty() && (own[i] == 0 || (own[i] < 0 && i == currentIndex));
        }
        stopIds.append(stop.diva);
        first.append(list && !list->isEmpty() ? std::optional<Departure>(list->constFirst()) : std::nullopt);
        lists.append(std::move(list));
    }

    QList<Placed> placed = firstVehicles(first, now);
    if (tripIdOf) {
        std::optional<TripId> ridden;
        for (qsizetype i = 0; i < n; ++i)
            if (journey.stops[i].diva && own[i] >= 0) {
                // An own place is set only from an existing list, so the access is valid. The
                // first stop with one decides, even if its run turns out to be unknown.
                ridden = tripIdOf(*journey.stops[i].diva, lists[i]->at(own[i]));
                break;
            }
        // Place covers the stops where the own entry was matched, the run id also those where it
        // was not.
        const SkipTest skip = [&](int stop, int position, const TripId& id) {
            return position == own[stop] || (ridden && id == *ridden);
        };
        placed = withFollowers(stopIds, lists, placed, now, tripIdOf, skip);
    }

    QList<OtherVehicle> out;
    out.reserve(placed.size());
    for (Placed& p : placed) {
        // Followers have places from 1 up and went through the skip test; only first vehicles
        // still have to be checked.
        if (p.position == 0 && riddenFirst[p.vehicle.index]) continue;
        OtherVehicle v;
        // Fills the base part only; the key stays empty for the screen to set.
        static_cast<VehiclePosition&>(v) = std::move(p.vehicle);
        out.append(std::move(v));
    }
    return out;
}

// Texts made up of ignored words alone, such as "Wien", have an empty stem and match nothing, not
// even themselves.
bool LineLive::sameDestination(const QString& a, const QString& b) { return matches(stem(a), stem(b)); }

namespace {
constexpr double kStepBack = 1.0;    // an estimate may fall back this far
constexpr double kStepAhead = 3.0;   // and no vehicle moves on further between two estimates
constexpr double kBackCost = 4.0;    // falling back is less likely than moving on
constexpr double kUnmatchedCost = 2.0;  // a vehicle that came in, or one that went
}  // namespace

// Example: after 5.2 "~1" and 2.0 "~2", the places {2.5, 5.6} are sorted to 5.6, 2.5, paired at a
// cost of 0.4 + 0.5, and return {"~2", "~1"}.
QStringList RunlessKeys::assign(const QList<double>& places) {
    QStringList out(places.size());
    QList<int> order(places.size());
    for (int i = 0; i < places.size(); ++i) order[i] = i;
    // Holds indices, not places, so that keys found in sorted order can be written back in the
    // caller's order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return places.at(a) > places.at(b); });
    // The vehicles keep their order: align the new places with the last ones, furthest first,
    // at the least cost of moves, vehicles that came in and vehicles that went.
    const qsizetype n = order.size(), m = m_last.size();
    // Half a stop back costs 2.0, half a stop ahead 0.5. No value means that the two can't be the
    // same vehicle.
    const auto cost = [&](qsizetype i, qsizetype j) -> std::optional<double> {
        const double moved = places.at(order.at(i)) - m_last.at(j).first;
        if (moved < -kStepBack || moved > kStepAhead) return std::nullopt;
        return moved >= 0 ? moved : -moved * kBackCost;
    };
    // Cell (i, j) is the least cost of aligning the first i new places with the first j old ones;
    // the start cell stays 0.
    std::vector<double> best(size_t((n + 1) * (m + 1)), 0.0);
    const auto at = [&](qsizetype i, qsizetype j) -> double& { return best[size_t(i * (m + 1) + j)]; };
    for (qsizetype i = 0; i <= n; ++i)
        for (qsizetype j = 0; j <= m; ++j) {
            if (i == 0 && j == 0) continue;
            double b = std::numeric_limits<double>::infinity();
            if (i > 0) b = std::min(b, at(i - 1, j) + kUnmatchedCost);
            if (j > 0) b = std::min(b, at(i, j - 1) + kUnmatchedCost);
            if (i > 0 && j > 0)
                if (const auto c = cost(i - 1, j - 1)) b = std::min(b, at(i - 1, j - 1) + *c);
            at(i, j) = b;
        }
    // Walks back from the full alignment. The exact comparison of doubles works because each sum
    // repeats the one that filled the cell. Pairing is tried first, so at equal cost a vehicle
    // keeps its key. Old places left when i reaches 0 are vehicles that went.
    for (qsizetype i = n, j = m; i > 0;) {
        const auto c = j > 0 ? cost(i - 1, j - 1) : std::nullopt;
        if (c && at(i, j) == at(i - 1, j - 1) + *c) {
            out[order.at(i - 1)] = m_last.at(j - 1).second;
            --i;
            --j;
        } else if (j > 0 && at(i, j) == at(i, j - 1) + kUnmatchedCost) {
            --j;
        } else {
            // The counter survives clear(), so a key that was dropped is not handed out again by
            // this object.
            out[order.at(i - 1)] = QStringLiteral("~") + QString::number(++m_made);
            --i;
        }
    }
    // Stored furthest first, the order the next alignment relies on.
    m_last.clear();
    m_last.reserve(n);
    for (const int i : std::as_const(order)) m_last.append({places.at(i), out.at(i)});
    return out;
}
