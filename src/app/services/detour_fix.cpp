/*
 * Finds trips that ride a line from A to a turnaround T and then take the same line back through
 * A, and replaces both rides with one that boards at A. The search needs only the trip and the
 * line's route; apply() then fetches the boards of all stations concerned in one request and has
 * each affected trip repaired in turn. A repair weighs its evidence from strong to weak: a live
 * departure at A, the line merely being seen at A, and last the route alone with no closure
 * reported. Where the evidence is missing or speaks against the stop, the planner's trip is kept.
 */
#include "services/detour_fix.h"

#include <QLoggingCategory>
#include <QPointer>
#include <algorithm>

#include "api/api_exception.h"
#include "api/realtime_api.h"
#include "l10n/l10n.h"
#include "services/line_live.h"
#include "utils/format.h"
#include "utils/geo.h"
#include "utils/vector_state.h"

Q_LOGGING_CATEGORY(lcDetour, "kolvane.detour")

namespace {

bool isWalk(const TripLeg& leg) {
    return leg.kind == LineKind::walk;
}

// The planned time comes first because it is compared with the planned times on the boards; a
// delay would shift the match.
QDateTime plannedElseReal(const TripStop& stop) {
    return stop.planned.isValid() ? stop.planned : stop.real;
}

// The departures of `line` at a board whose destination is one of `targets`, by planned time.
QList<Departure> towards(const StationMonitorPtr& board, const QString& line, const QStringList& targets) {
    QList<Departure> out;
    if (!board) return out;
    auto matches = [&targets](const QString& text) {
        return std::any_of(targets.begin(), targets.end(),
                           [&text](const QString& t) { return LineLive::sameDestination(text, t); });
    };
    for (const LineDeparturesPtr& group : board->lines) {
        if (!group || group->line != line) continue;
        // A matching group heading admits all its departures. Otherwise each departure is judged
        // by its own destination, so single runs to the target are still found in a group headed
        // elsewhere.
        const bool groupMatches = matches(group->towards);
        for (const Departure& d : group->departures)
            if (groupMatches || matches(d.towards)) out.append(d);
    }
    // The searches in repair() stop at the first hit and rely on this order to get the earliest
    // one. Departures with equal times keep their board order.
    std::stable_sort(out.begin(), out.end(), [](const Departure& a, const Departure& b) { return a.planned < b.planned; });
    return out;
}

// Tells whether a notice speaks against the line stopping at stopName at time t. Lift notices do
// not count, nor do those that ended before t; one without an end stays relevant. Both the line
// and the stop must appear: the line in the notice's list or text, the stop in the text, ignoring
// case.
bool reported(const Disruption& notice, const QString& line, const QString& stopName, const QDateTime& t) {
    if (notice.kind == DisruptionKind::elevator || notice.kind == DisruptionKind::elevatorPlanned) return false;
    if (notice.end.isValid() && notice.end < t) return false;
    const QString text = (notice.title + QLatin1Char('\n') + notice.description).toLower();
    if (!notice.lines.contains(line) && !text.contains(line.toLower())) return false;
    return text.contains(stopName.toLower());
}

// Shortens a path so that it begins at `from`. The nearest point is replaced by `from` and the
// points before it are dropped: with five points and index 2 nearest, the result is `from`
// followed by points 3 and 4. Of equally near points the first counts. Without a position, or with
// fewer than two points, the path comes back whole.
QList<LatLon> cut(const QList<LatLon>& path, const std::optional<LatLon>& from) {
    if (!from || path.size() < 2) return path;
    qsizetype nearest = 0;
    clearUpperVectorState();  // a distance to every point of the path
    double best = haversine(path[0], *from);
    for (qsizetype i = 1; i < path.size(); ++i) {
        const double d = haversine(path[i], *from);
        if (d < best) {
            best = d;
            nearest = i;
        }
    }
    QList<LatLon> out{*from};
    out.append(path.mid(nearest + 1));
    return out;
}

// Builds the repaired trip: the legs from firstRide to secondRide, with a walk between them, give
// way to a single ride that begins at `start`. With firstRide 1 and secondRide 3 in a trip of five
// legs, legs 0 and 4 remain around the new one, three in all.
Trip direct(const Trip& trip, const DetourFix::Backtrack& b, const TripStop& start, const QString& note) {
    const TripLeg& ride2 = trip.legs[b.secondRide];
    TripLeg leg;
    leg.kind = ride2.kind;
    leg.line = ride2.line;
    leg.towards = ride2.towards;
    leg.destination = ride2.destination;
    leg.tripName = ride2.tripName;
    leg.origin = start;
    leg.stops.append(start);
    // Index 0 is the turnaround, which `start` replaces. The stops up to and including A are
    // dropped by their id, as A is already in the list as `start`; a stop without an id cannot be
    // matched and stays.
    for (qsizetype i = 1; i < ride2.stops.size(); ++i) {
        const TripStop& s = ride2.stops[i];
        if (s.diva && b.skipped.contains(*s.diva)) continue;
        leg.stops.append(s);
    }
    leg.path = cut(ride2.path, start.position);
    const QDateTime from = start.time();
    const QDateTime to = leg.destination.time();
    // Whole minutes, rounded down: 7 min 50 s gives 7. If either time is missing, the second
    // ride's own duration is kept.
    leg.minutes = from.isValid() && to.isValid() ? int(from.msecsTo(to) / 60'000) : ride2.minutes;
    leg.notes = ride2.notes;
    if (!leg.notes.contains(note)) leg.notes.append(note);

    Trip out;
    out.legs = trip.legs.mid(0, b.firstRide);
    out.legs.append(leg);
    out.legs.append(trip.legs.mid(b.secondRide + 1));
    // Two rides became one, so one change falls away; a count of 0 stays 0.
    out.interchanges = std::clamp(trip.interchanges - 1, 0, 99);
    return out;
}

}  // namespace

DetourFix::DetourFix(RouteLookup routeOf, RealtimeApi* realtime) : m_routeOf(std::move(routeOf)), m_realtime(realtime) {}

// Looks for two successive rides on the same line where the second passes the first one's boarding
// stop again. The first match is returned, so one call to apply() repairs at most one detour per
// trip.
std::optional<DetourFix::Backtrack> DetourFix::find(const Trip& trip) const {
    const qsizetype n = trip.legs.size();
    for (qsizetype i = 0; i + 1 < n; ++i) {
        const TripLeg& first = trip.legs[i];
        if (isWalk(first)) continue;
        qsizetype j = i + 1;
        if (isWalk(trip.legs[j])) ++j;  // one walk between the rides is bridged, no more
        if (j >= n || isWalk(trip.legs[j])) continue;
        const TripLeg& second = trip.legs[j];
        if (second.line != first.line) continue;
        const auto a = first.origin.diva, t = second.origin.diva, dest = second.destination.diva;
        if (!a || !t || !dest) continue;
        // The first ride must end where the second begins. Either the same id or the same name is
        // enough.
        if (first.destination.diva != t && first.destination.name != second.origin.name) continue;
        const LineRoute* route = m_routeOf ? m_routeOf(first.line) : nullptr;
        if (!route) continue;
        for (const LineDirection& direction : route->directions) {
            const qsizetype pt = direction.stops.indexOf(*t);
            const qsizetype pa = direction.stops.indexOf(*a);
            const qsizetype pb = direction.stops.indexOf(*dest);
            // The direction must serve T, then A, then the destination. A missing stop has index
            // -1, and the ordering rules that out for A and the destination once T is found. With
            // T at 3, A at 6 and the destination at 9, stops 3 to 6 are skipped and hops is 3.
            if (pt < 0 || !(pt < pa && pa < pb)) continue;
            Backtrack b;
            b.firstRide = int(i);
            b.secondRide = int(j);
            b.boarding = *a;
            b.turnaround = *t;
            for (qsizetype k = pt; k <= pa; ++k) b.skipped.insert(direction.stops[k]);
            b.directionName = direction.name;
            b.hops = int(pa - pt);
            return b;
        }
    }
    return std::nullopt;
}

QCoro::Task<QList<Trip>> DetourFix::apply(QList<Trip> trips) {
    // Read through const access only: the untouched list must come back as the same list.
    QList<std::optional<Backtrack>> found;
    QList<int> ids;
    bool any = false;
    for (const Trip& trip : std::as_const(trips)) {
        found.append(find(trip));
        if (const auto& b = found.last()) {
            any = true;
            // Each station is listed once, even when several trips turn at the same place, so a
            // single request covers them all.
            for (int id : {b->boarding, b->turnaround})
                if (!ids.contains(id)) ids.append(id);
        }
    }
    if (!any || !m_realtime) co_return trips;

    QHash<int, StationMonitorPtr> boards;
    try {
        // Awaited from a named task: g++ 12 mis-builds temporaries inside a co_await expression.
        QCoro::Task<StationBoards> asking = m_realtime->monitors(ids);
        boards = co_await std::move(asking);
    } catch (const ApiException& e) {
        qCDebug(lcDetour) << "boards unavailable:" << e.message();
        co_return trips;
    }

    QList<Trip> out;
    // Shared by all repairs of this call, so the notices are requested at most once. repair()
    // holds references to this and to the boards across its own awaits; they stay valid because
    // each repair is awaited here before the next begins.
    Notices notices;
    for (qsizetype i = 0; i < trips.size(); ++i) {
        const Trip& trip = std::as_const(trips)[i];
        if (!found[i]) {
            out.append(trip);
            continue;
        }
        const std::optional<Trip> repaired = co_await repair(trip, *found[i], boards, notices);
        out.append(repaired ? *repaired : trip);
    }
    co_return out;
}

// Decides whether the line can be boarded at A and when. An empty result means that the evidence
// does not suffice, and apply() then keeps the original trip.
QCoro::Task<std::optional<Trip>> DetourFix::repair(const Trip& trip, const Backtrack& b,
                                                   const QHash<int, StationMonitorPtr>& boards, Notices& notices) {
    const TripLeg ride1 = trip.legs[b.firstRide];
    const TripLeg ride2 = trip.legs[b.secondRide];
    const QDateTime t = plannedElseReal(ride2.origin);
    const StationMonitorPtr boardA = boards.value(b.boarding);
    if (!boardA || !t.isValid()) co_return std::nullopt;

    // Boards may show either the planner's destination or the name of the route direction, so both
    // are accepted.
    const QStringList targets{ride2.towards, b.directionName};
    const QList<Departure> da = towards(boardA, ride2.line, targets);
    const QList<Departure> dt = towards(boards.value(b.turnaround), ride2.line, targets);
    // The longest time allowed from T to A: four minutes per hop plus two. Three hops give 14
    // minutes, or 840 s.
    const qint64 windowS = (4LL * b.hops + 2) * 60;

    // Builds the stop at A with a time derived from the departure at T plus a travel time h. The
    // best source for h is a pair of board departures, one at T and the next at A within the
    // window: 10:00 and 10:05 give 300 s, so a ride leaving T at 10:20 is expected at A at 10:25.
    auto estimated = [&](const QString& platform) {
        qint64 h = -1;
        for (const Departure& x : dt) {
            for (const Departure& y : da) {
                const qint64 gap = x.planned.secsTo(y.planned);
                if (gap >= 0 && gap <= windowS) {
                    h = gap;
                    break;
                }
            }
            if (h >= 0) break;
        }
        // No pair was found, so the first ride, which covers the same stretch the other way, lends
        // its duration. If that is missing, not positive or longer than the window, two minutes
        // per hop are assumed: 360 s for three hops.
        if (h < 0) {
            const QDateTime from = plannedElseReal(ride1.origin);
            const QDateTime to = plannedElseReal(ride1.destination);
            h = from.isValid() && to.isValid() ? from.secsTo(to) : 0;
            if (h <= 0 || h > windowS) h = 120LL * b.hops;
        }
        TripStop s;
        s.name = ride1.origin.name;
        s.diva = b.boarding;
        s.platform = platform;
        s.planned = t.addSecs(h);
        // The same shift is applied to the real time, so a delay known at T is carried over to A.
        if (ride2.origin.real.isValid()) s.real = ride2.origin.real.addSecs(h);
        s.position = ride1.origin.position;
        return s;
    };

    const QString a = ride1.origin.name;
    if (!da.isEmpty()) {
        for (const Departure& d : da) {
            // Both ends count: with t at 10:00 and three hops, departures from 10:00 to 10:14
            // qualify. The list is sorted, so the earliest is taken.
            if (d.planned >= t && d.planned <= t.addSecs(windowS)) {
                TripStop s;
                s.name = a;
                s.diva = b.boarding;
                s.platform = d.platform.isEmpty() ? ride1.origin.platform : d.platform;
                s.planned = d.planned;
                s.real = d.real;
                s.position = ride1.origin.position;
                co_return direct(trip, b, s, liveNote(a, ride2.line, ride2.origin.name));
            }
        }
        // The board shows the line at A in this direction, but not in the window. That proves the
        // stop is served, so only the time has to be estimated; the platform is taken from the
        // first departure seen.
        const TripStop s = estimated(da.first().platform);
        co_return direct(trip, b, s, estimatedNote(a, hm(s.time()), ride2.line, ride2.towards, ride2.origin.name));
    }

    // From here on the line is absent from A's board. If it leaves T before 45 minutes after A's
    // board was fetched, it is running and A's board should list it too, so its absence speaks
    // against the stop. For a board fetched at 10:00, a departure from T at 10:20 keeps the
    // original trip.
    const QDateTime horizon = boardA->fetchedAt.addSecs(45 * 60);
    if (std::any_of(dt.begin(), dt.end(), [&horizon](const Departure& d) { return d.planned < horizon; }))
        co_return std::nullopt;

    if (!notices.loaded) {
        // Set before the requests, so that a failure is not tried again for the next trip. The
        // list is stored only when both requests succeed; half of the notices could not show that
        // nothing is reported.
        notices.loaded = true;
        try {
            QList<Disruption> list = co_await m_realtime->trafficInfos();
            list.append(co_await m_realtime->news());
            notices.list = list;
        } catch (const ApiException& e) {
            qCDebug(lcDetour) << "notices unavailable:" << e.message();
        }
    }
    // Without the notices a closure cannot be ruled out, and the route alone is too weak a ground
    // for a change.
    if (!notices.list) co_return std::nullopt;
    for (const Disruption& notice : std::as_const(*notices.list))
        if (reported(notice, ride2.line, a, t)) co_return std::nullopt;

    // The platform stays empty because no departure of the line at A is known.
    const TripStop s = estimated(QString());
    co_return direct(trip, b, s, routeNote(a, hm(s.time()), ride2.line, ride2.towards, ride2.origin.name));
}

// For a departure found on A's board; its time is exact, so the text gives none. In all three
// notes `a` is the boarding stop and `t` the turnaround.
QString DetourFix::liveNote(const QString& a, const QString& line, const QString& t) {
    return isEnglish() ? QStringLiteral("Board directly at ") + a + QStringLiteral(": according to live data, the ") +
                             line + QStringLiteral(" stops here. The journey planner currently routes via ") + t +
                             QStringLiteral(" by mistake.")
                       : QStringLiteral("Direkt ab ") + a + QStringLiteral(": Laut Echtzeit hält die ") + line +
                             QStringLiteral(" hier. Die Fahrplanauskunft führt derzeit fälschlich über ") + t +
                             QStringLiteral(".");
}

// For a line seen at A outside the window. `hhmm` is the estimated time, hence the "approx.", and
// `w` is the destination of the ride.
QString DetourFix::estimatedNote(const QString& a, const QString& hhmm, const QString& line, const QString& w,
                                 const QString& t) {
    return isEnglish()
               ? QStringLiteral("Board directly at ") + a + QStringLiteral(", departure approx. ") + hhmm +
                     QStringLiteral(": according to live data, the ") + line + QStringLiteral(" stops here towards ") +
                     w + QStringLiteral(". The journey planner does not know this stop and routes via ") + t +
                     QStringLiteral(" by mistake.")
               : QStringLiteral("Direkt ab ") + a + QStringLiteral(", Abfahrt ca. ") + hhmm +
                     QStringLiteral(": Laut Echtzeit hält die ") + line + QStringLiteral(" hier Richtung ") + w +
                     QStringLiteral(". Die Fahrplanauskunft kennt den Halt nicht und führt fälschlich über ") + t +
                     QStringLiteral(".");
}

// For a stop inferred from the route alone. The text names both grounds, the line route and the
// lack of a reported closure, and says that live data is still absent.
QString DetourFix::routeNote(const QString& a, const QString& hhmm, const QString& line, const QString& w,
                             const QString& t) {
    return isEnglish()
               ? QStringLiteral("Board directly at ") + a + QStringLiteral(", departure approx. ") + hhmm +
                     QStringLiteral(": according to the line route, the ") + line +
                     QStringLiteral(" stops here towards ") + w +
                     QStringLiteral(", and no closure has been reported. The journey planner does not know this stop "
                                    "and routes via ") +
                     t + QStringLiteral(" by mistake. There is no live data for this time yet.")
               : QStringLiteral("Direkt ab ") + a + QStringLiteral(", Abfahrt ca. ") + hhmm +
                     QStringLiteral(": Laut Linienverlauf hält die ") + line + QStringLiteral(" hier Richtung ") + w +
                     QStringLiteral(", eine Sperre ist nicht gemeldet. Die Fahrplanauskunft kennt den Halt nicht und "
                                    "führt fälschlich über ") +
                     t + QStringLiteral(". Echtzeit gibt es für diese Uhrzeit noch nicht.");
}
