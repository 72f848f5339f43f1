/*
 * Ranks the departures a walker can still reach from nearby stations. options() picks one
 * departure per line on each station's board and, when both the destination and the user's
 * position are known, has exitHelp() look for the stop to get off at. Both rest on the estimates
 * of walkTime() and perStop(), and nothing is kept between calls.
 */
#include "services/on_the_go.h"

#include <algorithm>
#include <cmath>

#include "data/station_repository.h"
#include "utils/vector_state.h"

using std::chrono::seconds;

namespace {

constexpr qint64 kCatchLeadMs = 20'000;           // a vehicle may leave this much before we arrive
constexpr qint64 kHorizonMs = 20 * 60'000;        // nothing further ahead than this
constexpr int kMinSavedMinutes = 2;

// Tries every later stop as the exit and keeps the one with the earliest arrival, counting the
// ride and the walk from there. Gives nothing when the line has no route, the station is not on
// it, no later stop is known or too little time is saved.
std::optional<GoHelp> exitHelp(const StationRepository& repository, const Station& station,
                               const LineDepartures& line, const Departure& departure, const LatLon& destination,
                               const QDateTime& walkOnlyArrival, bool fast) {
    const LineRoute* route = repository.route(line.line);
    if (!route || route->directions.isEmpty()) return std::nullopt;
    const LineDirection* direction = &route->directions[route->directionFor(line.towards)];
    // The direction chosen by the `towards` text may not serve this station; the first one that
    // does then replaces it, so indexOf() below cannot return -1.
    if (!direction->stops.contains(station.diva)) {
        direction = nullptr;
        for (const LineDirection& d : route->directions) {
            if (d.stops.contains(station.diva)) {
                direction = &d;
                break;
            }
        }
        if (!direction) return std::nullopt;
    }
    const qsizetype from = direction->stops.indexOf(station.diva);
    const QDateTime leaves = departure.shown();
    std::optional<GoHelp> best;
    clearUpperVectorState();  // a distance and a walk from every later stop
    for (qsizetype i = from + 1; i < direction->stops.size(); ++i) {
        const Station* stop = repository.byDiva(direction->stops[i]);
        if (!stop) continue;
        // Counts positions in the route, so stops the repository does not know still add ride
        // time. Three metro stops take 3 * 1.7 * 60 = 306 s.
        const int ridden = int(i - from);
        const qint64 rideS = std::llround(ridden * OnTheGo::perStop(line.kind) * 60);
        const QDateTime atStop = leaves.addSecs(rideS);
        const QDateTime arrival =
            atStop.addSecs(OnTheGo::walkTime(fast, haversine(stop->lat, stop->lon, destination.lat, destination.lon)).count());
        if (!best || arrival < best->arrival) best = GoHelp{*stop, ridden, arrival, 0};
    }
    if (!best) return std::nullopt;
    // Whole minutes, truncated towards zero.
    best->savedMinutes = int(best->arrival.msecsTo(walkOnlyArrival) / 60'000);
    // Truncation makes 119 s saved count as 1 minute, which is dropped; 120 s gives 2 and stays.
    if (best->savedMinutes < kMinSavedMinutes) return std::nullopt;
    return best;
}

}  // namespace

QString GoOption::key() const {
    return QString::number(station.diva) + QLatin1Char('|') + (line ? line->line : QString()) + QLatin1Char('|') +
           (line ? line->towards : QString());
}

int GoOption::walkMinutes() const {
    // Rounds up: 61 s gives 2 minutes, and 0 s is raised to 1 by the clamp.
    const qint64 minutes = (walk.count() + 59) / 60;
    return int(std::clamp<qint64>(minutes, 1, 999));
}

// 400 m takes 400 * 1.3 / 80 * 60 = 390 s, or 312 s when fast.
seconds OnTheGo::walkTime(bool fast, double metres) {
    // round() rounds halves away from zero, as wanted.
    return seconds(std::llround(metres * 1.3 / (fast ? 100.0 : 80.0) * 60.0));
}

// Minutes of riding per stop.
double OnTheGo::perStop(LineKind kind) {
    switch (kind) {
    case LineKind::metro: return 1.7;
    case LineKind::tram: return 1.6;
    case LineKind::wlb: return 2.5;
    case LineKind::sbahn: return 3;
    case LineKind::train: return 5;
    default: return 1.4;
    }
}

QList<GoOption> OnTheGo::options(const QList<NearbyStation>& nearby, const QHash<int, StationMonitorPtr>& boards,
                                 const std::optional<LatLon>& destination, const std::optional<LatLon>& own,
                                 bool fast, const QDateTime& now, const StationRepository& repository) {
    std::optional<QDateTime> walkOnly;
    if (destination && own) walkOnly = now.addSecs(walkTime(fast, haversine(*own, *destination)).count());

    QList<GoOption> out;
    for (const NearbyStation& near : nearby) {
        const StationMonitorPtr board = boards.value(near.station.diva);
        if (!board) continue;
        const seconds walk = walkTime(fast, near.distance);
        const QDateTime atStop = now.addSecs(walk.count());
        for (const LineDeparturesPtr& line : board->lines) {
            if (!line) continue;
            const Departure* catchable = nullptr;
            for (const Departure& d : line->departures) {
                // With arrival at 12:05:00, a 12:04:40 departure still counts and gets a slack of
                // -20 s. The first match in list order wins, so it is the earliest only if the
                // list is in time order.
                if (d.shown().toMSecsSinceEpoch() >= atStop.toMSecsSinceEpoch() - kCatchLeadMs) {
                    catchable = &d;
                    break;
                }
            }
            if (!catchable || now.msecsTo(catchable->shown()) > kHorizonMs) continue;
            GoOption option;
            option.station = near.station;
            option.walk = walk;
            option.line = line;
            option.departure = *catchable;
            option.slack = seconds(atStop.secsTo(catchable->shown()));
            // walkOnly is set only when destination and own both are, which makes dereferencing
            // destination valid here.
            if (walkOnly) option.help = exitHelp(repository, near.station, *line, *catchable, *destination, *walkOnly, fast);
            out.append(option);
        }
    }
    const bool withDestination = destination.has_value();
    // Options with help come first, by arrival; the rest follow by departure. Ties keep the order
    // of `nearby` and of the board's lines.
    std::stable_sort(out.begin(), out.end(), [withDestination](const GoOption& a, const GoOption& b) {
        if (withDestination && a.help.has_value() != b.help.has_value()) return a.help.has_value();
        if (withDestination && a.help && b.help) return a.help->arrival < b.help->arrival;
        return a.departure.shown() < b.departure.shown();
    });
    return out;
}
