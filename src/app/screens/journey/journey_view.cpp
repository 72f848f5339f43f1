/*
 * Turns a tracked ride at one moment into the values the ride page draws. frame() sets the order:
 * position and phase come from the tracker, then the get-off hint, the nearest stop and the other
 * vehicles follow, and rows(), card() and mapPicture() take these as given. Nothing is remembered
 * between calls except the RunlessKeys a caller passes in. Stops are addressed by their index in
 * the journey. For the ridden vehicle, position.index is the stop last reached and the fraction
 * its way towards the next; below 0.05 it counts as standing at the stop.
 */
#include "screens/journey/journey_view.h"

#include <algorithm>
#include <cmath>

#include "data/station_repository.h"
#include "data/trip_index.h"
#include "l10n/l10n.h"
#include "models/line.h"
#include "utils/format.h"
#include "widgets/keyed_rows.h"
#include "widgets/line_badges.h"
#include "widgets/line_countdown.h"

namespace JourneyView {

namespace {

QString t(const char* en, const char* de) { return pick(QString::fromUtf8(en), QString::fromUtf8(de)); }

QVariantMap point(const LatLon& p) { return {{QStringLiteral("lat"), p.lat}, {QStringLiteral("lon"), p.lon}}; }

QVariantList points(const QList<LatLon>& list) {
    QVariantList out;
    out.reserve(list.size());
    for (const LatLon& p : list) out.append(point(p));
    return out;
}

// Straight interpolation in degrees: f = 0 gives a, f = 1 gives b.
LatLon lerp(const LatLon& a, const LatLon& b, double f) {
    return {a.lat + (b.lat - a.lat) * f, a.lon + (b.lon - a.lon) * f};
}

// The division truncates towards zero: 119 seconds late is 1 minute, and 30 seconds early is 0.
int wholeMinutes(std::chrono::milliseconds d) { return int(d.count() / 60'000); }

// The boarding and exit rows are taller. rows() asks for the neighbour's height as well as the
// row's own, so both have to come from this rule or the rail between two rows would not meet.
double heightOf(int i, int board, std::optional<int> exit) {
    return i == board || (exit && i == *exit) ? kTallRowHeight : kRowHeight;
}

QString emojiOf(const std::optional<TripId>& id) {
    return id ? VehicleMarker::emojiFor(id->alignedStart) : QString();
}

// `others` as handed when each has its key, else a copy in `copy` keyed afresh.
const QList<OtherVehicle>& keyed(const QList<OtherVehicle>& others, QList<OtherVehicle>& copy) {
    // The result refers to one of the two arguments, so the caller has to keep both alive while it
    // iterates.
    if (std::none_of(others.begin(), others.end(), [](const OtherVehicle& o) { return o.key.isEmpty(); }))
        return others;
    copy = others;
    // No key memory is passed, so keys made here are unique within the list but are not matched
    // with those of an earlier call.
    keyOthers(copy, nullptr);
    return copy;
}

}  // namespace

QString platformLabel(const Journey& journey, const QString& platform) {
    if (isEnglish()) return QStringLiteral("Platform ") + platform;
    return (railRun(journey) ? QStringLiteral("Gleis ") : QStringLiteral("Steig ")) + platform;
}

// A trip name is enough to make a run count as rail, whatever its kind. The answer decides the
// German word for a platform and the card's text when there is no live data.
bool railRun(const Journey& journey) {
    return !journey.tripName.isEmpty() || journey.kind == LineKind::sbahn || journey.kind == LineKind::train;
}

QColor lineColor(const Journey& journey) { return Lines::style(journey.line, journey.kind).backgroundColor(); }

int firstShownIndex(bool showEarlier, int board, int positionIndex) {
    if (showEarlier) return 0;
    // Shows three stops before the boarding stop, or more if the vehicle is further back. With
    // board 8 and the vehicle at 2 the list starts at 2, with the vehicle at 10 it starts at 5;
    // board 1 gives -2, which is raised to 0. The upper bound is kept at 0 or more because
    // std::clamp requires its bounds in order.
    return std::clamp(std::min(board - 3, positionIndex), 0, std::max(board, 0));
}

// The index of the first shown stop is also the number of hidden ones, as stops count from 0.
QString foldTitle(int first) {
    if (first == 1) return t("Show 1 earlier stop", "1 früheren Halt anzeigen");
    return isEnglish() ? QStringLiteral("Show %1 earlier stops").arg(first)
                       : QStringLiteral("%1 frühere Halte anzeigen").arg(first);
}

// The tracker has to hold a journey here; the caller checks that.
QString foldSubtitle(const JourneyTracker& tracker) {
    const Journey& j = *tracker.journey();
    if (j.stops.isEmpty()) return {};
    return t("from ", "ab ") + j.stops.first().name + QStringLiteral(" · ") + hm(tracker.timeAt(0));
}

QString legendText(std::optional<int> count) {
    if (!count) return t("other vehicles …", "weitere Fahrzeuge …");
    if (*count == 0) return t("no others running", "keine weiteren unterwegs");
    if (*count == 1) return t("1 other running", "1 weiteres unterwegs");
    return QString::number(*count) + t(" others running", " weitere unterwegs");
}

bool getOffSoon(const JourneyTracker& tracker, const QDateTime& now, const JourneyPosition& position,
                JourneyPhase phase) {
    const std::optional<int> exit = tracker.destinationIndex();
    // The exit has to be the very next stop, so a short hop before it does not set off the hint
    // one stop early.
    if (phase != JourneyPhase::riding || !exit || position.nextIndex() != *exit) return false;
    // Truncated towards zero: an arrival already past counts too.
    const qint64 secs = (tracker.arrivalAt(*exit).toMSecsSinceEpoch() - now.toMSecsSinceEpoch()) / 1000;
    // On a long last leg this limit holds the hint back until the arrival is near.
    return secs < kGetOffSoonSecs;
}

std::optional<int> nearestStop(const Journey& journey, const std::optional<LatLon>& fix) {
    if (!fix) return std::nullopt;
    std::optional<int> best;
    // The limit doubles as the starting minimum: a stop at exactly this distance is not taken, and
    // of two equally near stops the earlier one wins.
    double bestMetres = kUserStopMetres;
    for (int i = 0; i < journey.stops.size(); ++i) {
        const auto& at = journey.stops[i].position;
        if (!at) continue;
        const double d = haversine(*at, *fix);
        if (d < bestMetres) {
            bestMetres = d;
            best = i;
        }
    }
    return best;
}

// Distance of a dot above the centre of the stop it is heading for. Under way it keeps 19 clear of
// both centres: with a span of 58, fraction 0 gives 39, 0.5 gives 29, and values just under 1
// approach 19. At 1 it sits on the stop.
double otherDotOffset(double fraction, double span) {
    if (fraction >= 1) return 0;
    return (1 - fraction) * (span - 38) + 19;
}

// Passes on the finished texts and flags. The raw time, delay and minutes stay behind, and the key
// travels beside the map in the KeyedRow.
QVariantMap Row::toMap() const {
    return {
        {QStringLiteral("index"), index},
        {QStringLiteral("name"), name},
        {QStringLiteral("diva"), diva ? QVariant(*diva) : QVariant()},
        {QStringLiteral("isBoard"), isBoard},
        {QStringLiteral("isExit"), isExit},
        {QStringLiteral("emphasised"), emphasised},
        {QStringLiteral("passed"), passed},
        {QStringLiteral("onRide"), onRide},
        {QStringLiteral("userStop"), userStop},
        {QStringLiteral("timeText"), timeText},
        {QStringLiteral("delayText"), delayText},
        {QStringLiteral("timeRole"), timeRole},
        {QStringLiteral("nameStrong"), nameStrong},
        {QStringLiteral("platform"), platform},
        {QStringLiteral("otherLines"), otherLines},
        {QStringLiteral("role"), role},
        {QStringLiteral("showCountdown"), showCountdown},
        {QStringLiteral("countdown"), countdown},
        {QStringLiteral("countdownGreen"), countdownGreen},
        {QStringLiteral("height"), height},
        {QStringLiteral("span"), span},
        {QStringLiteral("top"), top},
        {QStringLiteral("drawUpper"), drawUpper},
        {QStringLiteral("upperFlowing"), upperFlowing},
        {QStringLiteral("upperRole"), upperRole},
        {QStringLiteral("drawLower"), drawLower},
        {QStringLiteral("lowerFlowing"), lowerFlowing},
        {QStringLiteral("lowerRole"), lowerRole},
        {QStringLiteral("marker"), marker},
    };
}

QVariantMap Dot::toMap() const {
    return {{QStringLiteral("key"), key},   {QStringLiteral("index"), index}, {QStringLiteral("y"), y},
            {QStringLiteral("size"), size}, {QStringLiteral("emoji"), emoji}};
}

std::optional<double> Rows::topOf(int index) const {
    // The rows begin at `first`, so with first = 5 stop 7 is rows[2], and stop 3, hidden in the
    // fold, has no place.
    const int at = index - first;
    if (at < 0 || at >= rows.size()) return std::nullopt;
    return rows[at].top;
}

std::optional<double> Rows::scrollTo(int index) const {
    const std::optional<double> top = topOf(index);
    if (!top) return std::nullopt;
    // Leaves kRowsAbove normal rows of context above the target. The value can be negative near
    // the top of the list; the view clamps it.
    return *top - kRowsAbove * kRowHeight;
}

// Keys are made over the whole journey and not just the shown part, so a station that occurs twice
// keeps its keys when the fold opens. The "~" keeps a stop known by name alone from matching a
// station number.
QStringList stopKeys(const Journey& journey) {
    QStringList out;
    out.reserve(journey.stops.size());
    QHash<QString, int> taken;
    taken.reserve(journey.stops.size());
    for (const JourneyStop& s : journey.stops)
        out.append(KeyedRows::uniqueKey(s.diva ? QString::number(*s.diva) : QLatin1Char('~') + s.name, taken));
    return out;
}

// One pass from top to bottom builds the rows and adds up their tops. The ridden vehicle and the
// other dots are placed afterwards, since they need the finished centres and spans.
Rows rows(const JourneyTracker& tracker, const JourneyPosition& position, const QDateTime& now,
          const StationRepository* repository, std::optional<int> userStop, bool showEarlier,
          const QList<OtherVehicle>& others) {
    Rows out;
    if (!tracker.journey()) return out;
    const Journey& j = *tracker.journey();
    const int count = int(j.stops.size());
    if (count == 0) return out;
    const int board = tracker.boardIndex();
    const int last = count - 1;
    const std::optional<int> exit = tracker.destinationIndex();
    // Without an exit the ride is taken to run to the last stop.
    const int end = exit.value_or(last);
    out.first = firstShownIndex(showEarlier, board, position.index);

    // When stops are hidden, the fold's own row takes up the space above the first stop.
    double top = out.first > 0 ? kFoldHeight : 0;
    out.rows.reserve(count - out.first);
    const QStringList keys = stopKeys(j);
    for (int i = out.first; i < count; ++i) {
        const JourneyStop& stop = j.stops[i];
        Row r;
        r.index = i;
        r.key = keys.at(i);
        r.name = stop.name;
        r.diva = stop.diva;
        r.isBoard = i == board;
        r.isExit = exit && i == *exit;
        r.emphasised = r.isBoard || r.isExit;
        // The stop the vehicle stands at is not passed until it has left: at index 4, fraction
        // 0.02 leaves stop 4 open and 0.05 marks it as passed.
        r.passed = i < position.index || (i == position.index && position.fraction >= 0.05);
        r.onRide = board <= i && i <= end;
        // Both flags split at the same 0.05, so the vehicle belongs to one row at a time: the stop
        // it stands at, or the one it is heading for.
        r.vehicleHere = position.fraction < 0.05 && position.index == i;
        r.vehicleComing = position.fraction >= 0.05 && position.index == i - 1;
        r.userStop = userStop && *userStop == i;
        r.delay = wholeMinutes(tracker.delayAt(i));
        // A stop the run gives no time (between a planned leg's ends) shows none, nor a
        // delay or countdown: the tracker's place for it is only where the dot goes by.
        const bool timed = stop.timed();
        if (timed) {
            // The boarding stop and the start of the run show timeAt(), as the subtitle and the
            // fold do; the others show their arrival.
            r.time = i == board || i == 0 ? tracker.timeAt(i) : tracker.arrivalAt(i);
            r.timeText = hm(r.time);
            r.minutes = minutesUntil(r.time, now);
        }
        // Lateness starts at two whole minutes, so 119 seconds still reads as normal. A passed
        // stop stays in the passed role however late it was.
        r.timeRole = r.passed ? QStringLiteral("passed") : r.delay < 2 ? QStringLiteral("normal") : QStringLiteral("late");
        if (timed && r.delay >= 2 && !r.passed) r.delayText = QStringLiteral("+%1").arg(r.delay);
        r.nameStrong = r.onRide && (!r.passed || r.emphasised);
        if (r.emphasised && !stop.platform.isEmpty()) r.platform = platformLabel(j, stop.platform);
        // Stays empty when there is no repository, no station number or no such station. The
        // ridden line itself is left out.
        if (repository && stop.diva)
            if (const Station* station = repository->byDiva(*stop.diva))
                for (const QString& line : station->lines)
                    if (line != j.line) r.otherLines.append(line);
        if (r.emphasised) r.role = r.isExit ? t("EXIT", "AUSSTIEG") : t("BOARD", "EINSTIEG");
        // A row with a platform keeps its countdown area even an hour or more ahead. At 75 minutes
        // the area is shown, but the countdown text stays empty.
        r.showCountdown = timed && !r.passed && (r.minutes < 60 || !r.platform.isEmpty());
        if (r.showCountdown && r.minutes < 60) {
            r.countdown = lineCountdownLabel(r.time, now, r.vehicleHere);
            r.countdownGreen = r.minutes <= 1;
        }
        r.height = heightOf(i, board, exit);
        // Distance from the centre of the row above to this one, half of each height: rows of 56
        // and 84, for instance, lie 70 apart. The first stop has no neighbour and takes its own
        // height.
        r.span = i > 0 ? (heightOf(i - 1, board, exit) + r.height) / 2 : r.height;
        r.top = top;
        top += r.height;
        if (i > 0) {
            r.drawUpper = true;
            // The upper half of row i and the lower half of row i - 1 draw the same hop. The
            // conditions here are therefore those of the lower half shifted by one, i <= index for
            // i - 1 < index, and the two must be changed together or the rail breaks colour
            // midway.
            const bool ride = board < i && i <= end;
            r.upperRole = i <= position.index ? QStringLiteral("covered") : ride ? QStringLiteral("ride") : QStringLiteral("faint");
            r.upperFlowing = ride && i > position.index;
        }
        if (i < last) {
            r.drawLower = true;
            const bool ride = board <= i && i < end;
            r.lowerRole = i < position.index ? QStringLiteral("covered") : ride ? QStringLiteral("ride") : QStringLiteral("faint");
            r.lowerFlowing = ride && i >= position.index;
        }
        r.marker = r.isExit ? QStringLiteral("exit") : r.isBoard ? QStringLiteral("board") : QStringLiteral("stop");
        out.rows.append(r);
    }

    // A vehicle under way is placed back from the row ahead of it: fraction 0.25 with a span of 60
    // puts it 45 above that row's centre. If neither flag is set on a shown row, riddenY stays
    // without a value.
    for (const Row& r : std::as_const(out.rows)) {
        if (r.vehicleHere) out.riddenY = r.centre();
        else if (r.vehicleComing) out.riddenY = r.centre() - (1 - position.fraction) * r.span;
    }

    QList<OtherVehicle> keyedCopy;
    for (const OtherVehicle& o : keyed(others, keyedCopy)) {
        // For other vehicles the index is the stop they are heading for, so their dot lies on or
        // above that row. Those bound for a folded stop are dropped, which also keeps the row
        // lookup in range.
        if (o.index < out.first || o.index > last) continue;
        // The hop into the first shown row lies largely above the list, so a vehicle on it appears
        // only once it is past 0.6 of the way.
        if (o.index == out.first && o.fraction <= 0.6) continue;
        const Row& r = out.rows[o.index - out.first];
        Dot d;
        d.index = o.index;
        d.fraction = o.fraction;
        d.y = r.centre() - otherDotOffset(o.fraction, r.span);
        // A vehicle whose run is known gets the larger dot, since it carries an emoji;
        // mapPicture() uses the same two sizes.
        d.size = o.tripId ? 27.5 : 22;
        d.emoji = emojiOf(o.tripId);
        d.key = o.key;
        out.others.append(d);
    }
    return out;
}

QVariantMap Card::toMap() const {
    // Keyed by hop, so a bar keeps its delegate (and its fill's animation) when the exit moves.
    QVariantList bars;
    bars.reserve(segments.size());
    for (qsizetype i = 0; i < segments.size(); ++i)
        bars.append(QVariantMap{{QStringLiteral("key"), QString::number(i)}, {QStringLiteral("fill"), segments.at(i)}});
    return {
        {QStringLiteral("label"), label},     {QStringLiteral("name"), name},
        {QStringLiteral("detail"), detail},   {QStringLiteral("flag"), flag},
        {QStringLiteral("big"), big},         {QStringLiteral("bigSize"), bigSize},
        {QStringLiteral("showMin"), showMin}, {QStringLiteral("segments"), bars},
        {QStringLiteral("exitFlag"), exitFlag}, {QStringLiteral("live"), live},
        {QStringLiteral("status"), status},   {QStringLiteral("statusRole"), statusRole},
        {QStringLiteral("nextStop"), nextStop}, {QStringLiteral("getOffSoon"), getOffSoon},
    };
}

// Works in steps: the phase chooses the texts and a target time, the target gives the large
// figure, and then come the progress bars and the data status. Without stops the default card is
// returned.
Card card(const JourneyTracker& tracker, const QDateTime& now, const JourneyPosition& position, JourneyPhase phase,
          bool soon) {
    Card c;
    if (!tracker.journey() || tracker.journey()->stops.isEmpty()) return c;
    const Journey& j = *tracker.journey();
    const int board = tracker.boardIndex();
    const int last = int(j.stops.size()) - 1;
    const std::optional<int> exit = tracker.destinationIndex();
    const int end = exit.value_or(last);
    // On a run boarded at its last stop the range board + 1 .. last is empty: the last stop.
    const int next = board >= last ? last : std::clamp(position.index + 1, board + 1, last);
    const int nextIndex = position.nextIndex();
    const bool riding = phase == JourneyPhase::riding;
    c.getOffSoon = soon;

    // A stop the run gives no time gets no clock time and no countdown on the card.
    const auto arrivalOf = [&](int i) { return j.stops[i].timed() ? tracker.arrivalAt(i) : QDateTime(); };
    const auto arrives = [&](const QDateTime& at) { return at.isValid() ? t("arrives ", "an ") + hm(at) : QString(); };
    const auto joined = [](const QStringList& parts) {
        QStringList shown;
        for (const QString& p : parts)
            if (!p.isEmpty()) shown << p;
        return shown.join(QStringLiteral(" · "));
    };
    // An invalid target leaves the large figure empty. targetStop names the stop the time belongs
    // to, which decides below whether the figure may read "now".
    QDateTime target;
    int targetStop = board;
    // The order of the branches matters: the get-off hint has to be tested before the general
    // riding case, which would match as well. What remains at the end is the wait at the boarding
    // stop.
    if (phase == JourneyPhase::arrived) {
        c.label = t("ARRIVED", "ANGEKOMMEN");
        c.name = j.stops[end].name;
        if (const QDateTime at = arrivalOf(end); at.isValid()) c.detail = t("Arrival ", "Ankunft ") + hm(at);
    } else if (riding && soon && exit) {
        c.label = t("GET OFF SOON", "GLEICH AUSSTEIGEN");
        c.name = j.stops[*exit].name;
        target = arrivalOf(*exit);
        c.detail = joined({t("Next station", "Nächste Station"), arrives(target)});
        targetStop = *exit;
    } else if (riding && !exit) {
        c.label = t("NEXT STOP", "NÄCHSTER HALT");
        c.name = j.stops[next].name;
        c.detail = t("Tap your exit below", "Tippe unten auf deinen Ausstieg");
        target = arrivalOf(next);
        targetStop = next;
    } else if (riding) {
        c.label = t("GET OFF IN", "AUSSTEIGEN IN");
        c.name = j.stops[*exit].name;
        target = arrivalOf(*exit);
        // Counts from the stop last reached and includes the exit: between stops 4 and 5 with exit
        // 6 it says 2 stops left.
        const int n = *exit - position.index;
        const QString left = n == 1 ? t("1 stop left", "noch 1 Halt")
                                    : isEnglish() ? QStringLiteral("%1 stops left").arg(n)
                                                  : QStringLiteral("noch %1 Halte").arg(n);
        c.detail = joined({arrives(target), left});
        targetStop = *exit;
    } else {
        c.label = t("DEPARTS IN", "ABFAHRT IN");
        c.name = j.stops[board].name;
        target = tracker.timeAt(board);
        QStringList parts;
        if (!j.stops[board].platform.isEmpty()) parts << platformLabel(j, j.stops[board].platform);
        // Counts from the vehicle's next stop to the boarding stop: next 3 and board 5 name stop 3
        // and say 2 stations away. Once the boarding stop itself is next, the vehicle is announced
        // as arriving.
        if (nextIndex < board) {
            const int n = board - nextIndex;
            parts << t("Vehicle at ", "Fahrzeug bei ") + j.stops[nextIndex].name;
            parts << (n == 1 ? t("1 station away", "noch 1 Station")
                             : isEnglish() ? QStringLiteral("%1 stations away").arg(n)
                                           : QStringLiteral("noch %1 Stationen").arg(n));
        } else {
            parts << t("arriving now", "fährt gerade ein");
        }
        c.detail = parts.join(QStringLiteral(" · "));
    }

    // On arrival the flag takes the place of a figure.
    if (phase == JourneyPhase::arrived) {
        c.flag = true;
    } else if (target.isValid()) {
        const int m = minutesUntil(target, now);
        // A count of 0 is not enough for "now": the vehicle also has to stand at the target stop.
        // While it is still under way the card shows "<1".
        const bool atStopNow = m == 0 && position.fraction < 0.05 && position.index == targetStop;
        if (atStopNow) {
            c.big = t("now", "jetzt");
            c.bigSize = 28;
        } else if (m < 60) {
            c.big = m == 0 ? QStringLiteral("<1") : QString::number(m);
            c.bigSize = 48;
            c.showMin = true;
        } else {
            // From 60 minutes on the clock time is shown in place of a count, at the smaller size
            // because it is wider.
            c.big = hm(target);
            c.bigSize = 28;
        }
    }

    // One bar per hop from the boarding stop to the end, at least one and at most kMaxSegments.
    // With board 2 and exit 6 there are four; at index 3 and fraction 0.4 they are filled 1, 0.4,
    // 0 and 0.
    const int segments = std::clamp(end - board, 1, kMaxSegments);
    for (int s = 0; s < segments; ++s) {
        double fill = 0;
        if (phase == JourneyPhase::arrived) fill = 1;
        else if (riding) {
            const int from = board + s;
            fill = from < position.index ? 1 : from > position.index ? 0 : position.fraction < 0.05 ? 0 : position.fraction;
        }
        c.segments.append(fill);
    }
    c.exitFlag = exit.has_value();

    c.live = tracker.hasLiveData();
    if (c.live) {
        const int d = tracker.delayMinutesNow();
        // Running early also gives a value below 1 and counts as on time.
        if (d < 1) {
            c.status = t("Real-time · on time", "Echtzeit · pünktlich");
            c.statusRole = QStringLiteral("onTime");
        } else {
            c.status = t("Real-time · +", "Echtzeit · +") + QString::number(d) + QStringLiteral(" min");
            c.statusRole = QStringLiteral("late");
        }
    } else {
        c.status = railRun(j) ? t("ÖBB timetable · no real-time data", "ÖBB-Fahrplan · keine Echtzeit")
                              : t("Timetable times", "Fahrplanzeiten");
        c.statusRole = QStringLiteral("plain");
    }
    // Without an exit the card's name is already the next stop, and with the hint on the exit is
    // next, so the extra line is left for the remaining riding case.
    if (riding && exit && !soon) c.nextStop = j.stops[next].name;
    return c;
}

QVariantMap MapPicture::toMap() const {
    QVariantList stopList;
    for (const MapStop& s : stops)
        stopList.append(QVariantMap{{QStringLiteral("key"), s.key},
                                    {QStringLiteral("lat"), s.at.lat}, {QStringLiteral("lon"), s.at.lon},
                                    {QStringLiteral("ahead"), s.ahead}, {QStringLiteral("board"), s.board},
                                    {QStringLiteral("name"), s.name}});
    QVariantList vehicleList;
    for (const MapVehicle& v : vehicles)
        vehicleList.append(QVariantMap{{QStringLiteral("key"), v.key}, {QStringLiteral("lat"), v.at.lat},
                                       {QStringLiteral("lon"), v.at.lon}, {QStringLiteral("size"), v.size},
                                       {QStringLiteral("emoji"), v.emoji}});
    return {
        {QStringLiteral("noData"), noData},
        {QStringLiteral("known"), points(known)},
        {QStringLiteral("covered"), points(covered)},
        {QStringLiteral("ahead"), points(ahead)},
        {QStringLiteral("stops"), stopList},
        {QStringLiteral("exit"), exit ? QVariant(point(*exit)) : QVariant()},
        {QStringLiteral("ridden"), ridden ? QVariant(point(*ridden)) : QVariant()},
        {QStringLiteral("vehicles"), vehicleList},
    };
}

// Stops without a position are skipped, so the lines join the neighbours that have one. The keys
// are still those of stopKeys() over the whole run, the same as in the rows.
MapPicture mapPicture(const Journey& journey, std::optional<int> exit, const JourneyPosition& position,
                      const QList<OtherVehicle>& others) {
    MapPicture out;
    const int count = int(journey.stops.size());
    if (count == 0) return out;
    // Clamped so that it can index the stops directly further down.
    const int b = std::clamp(position.index, 0, count - 1);
    // There is no tracker here, so the boarding stop is read from the journey, with the first stop
    // standing in for an index out of range.
    const int board = journey.current >= 0 && journey.current < count ? journey.current : 0;
    const QStringList keys = stopKeys(journey);
    for (int i = 0; i < count; ++i) {
        const auto& at = journey.stops[i].position;
        if (!at) continue;
        out.known.append(*at);
        // The stop last reached goes into both lists, so the covered line and the line ahead meet
        // there without a gap.
        if (i <= b) out.covered.append(*at);
        if (i >= b) out.ahead.append(*at);
        // The exit is handed over by itself and left out of the ordinary stops, so it is not drawn
        // twice.
        if (exit && i == *exit) out.exit = *at;
        else out.stops.append({*at, i > b, i == board, journey.stops[i].name, i, keys.at(i)});
    }
    // A single point makes no line, so a map needs at least two known positions.
    out.noData = out.known.size() < 2;
    if (const auto& here = journey.stops[b].position) {
        out.ridden = *here;
        // Moves along the hop only when the next stop has a position; otherwise the vehicle stays
        // at the stop it last reached.
        if (position.fraction >= 0.05 && b + 1 < count && journey.stops[b + 1].position)
            out.ridden = lerp(*here, *journey.stops[b + 1].position, position.fraction);
    }
    QList<OtherVehicle> keyedCopy;
    for (const OtherVehicle& o : keyed(others, keyedCopy)) {
        if (o.index < 0 || o.index >= count) continue;
        const auto& to = journey.stops[o.index].position;
        if (!to) continue;
        // The vehicle runs from the stop before its index to the one at it: index 5 with fraction
        // 0.25 lies a quarter of the way from stop 4 to stop 5. Where the earlier position is
        // unknown, it is put at the stop it is heading for.
        const auto& before = o.index > 0 ? journey.stops[o.index - 1].position : std::nullopt;
        MapVehicle v;
        v.at = before ? lerp(*before, *to, o.fraction) : *to;
        v.size = o.tripId ? 27.5 : 22;
        v.emoji = emojiOf(o.tripId);
        v.key = o.key;
        out.vehicles.append(v);
    }
    return out;
}

QList<LineDeparturesPtr> connections(const StationMonitorPtr& board, const QString& line) {
    QList<LineDeparturesPtr> out;
    if (!board) return out;
    for (const LineDeparturesPtr& g : board->sortedByTime()) {
        // The ridden line is skipped before counting, in both directions, so it does not use up
        // one of the kMaxConnections places.
        if (g->line == line) continue;
        out.append(g);
        if (out.size() == kMaxConnections) break;
    }
    return out;
}

// A vehicle with a known run is keyed by that run. The others are keyed by their place along the
// line, counted in stops: index 5 with fraction 0.25 is 4.25. Both passes go through the list in
// the same order, which is how a place finds its vehicle again.
void keyOthers(QList<OtherVehicle>& others, RunlessKeys* runless) {
    QList<double> places;
    QHash<QString, int> taken;
    for (OtherVehicle& o : others) {
        if (o.tripId) o.key = KeyedRows::uniqueKey(o.tripId->toString(), taken);
        else places.append(o.index - 1 + o.fraction);
    }
    // Stands in when the caller keeps no memory; such keys hold for this call alone.
    RunlessKeys fresh;
    const QStringList keys = (runless ? runless : &fresh)->assign(places);
    qsizetype k = 0;
    for (OtherVehicle& o : others)
        if (!o.tripId) o.key = keys.at(k++);
}

// Builds the whole picture for one moment. The tracker has to hold a journey, which recompute()
// makes sure of before calling.
Frame frame(const JourneyTracker& tracker, const QDateTime& now, const QHash<int, StationMonitorPtr>& boards,
            const QString& towards, const StationRepository* repository, const std::optional<LatLon>& fix,
            bool showEarlier, bool withMap, RunlessKeys* runless) {
    Frame f;
    // A run may name its stops' stations without their positions; the station list knows them.
    const Journey journey = repository ? tracker.journey()->withStationPositions([repository](int diva) {
        return repository->positionOf(diva);
    }) : *tracker.journey();
    f.position = tracker.positionAt(now);
    f.phase = tracker.phaseAt(now);
    f.getOffSoon = getOffSoon(tracker, now, f.position, f.phase);
    f.userStop = nearestStop(journey, fix);
    if (!journey.scheduleOnly()) {
        LineLive::TripIdOf tripIdOf;
        // Without a trip index the lookup stays empty, and LineLive is given no way to tie a
        // departure to a run.
        if (const TripIndex* index = repository ? repository->tripIndex() : nullptr) {
            const QString line = journey.line;
            tripIdOf = [index, line](int station, const Departure& d) { return index->find(line, station, d); };
        }
        f.others = LineLive::others(journey, boards, now, towards, f.position.nextIndex(), tripIdOf);
        // Keyed once here, so the list's dots and the map's vehicles carry the same keys and
        // keyed() can use the list as it is.
        keyOthers(f.others, runless);
    }
    // rows() and card() need the tracker for its times and its exit. The copy with added positions
    // serves the nearest stop, the other vehicles and the map.
    f.rows = rows(tracker, f.position, now, repository, f.userStop, showEarlier, f.others);
    f.card = card(tracker, now, f.position, f.phase, f.getOffSoon);
    // The map is left empty while it is not on show, which spares the work on each tick.
    if (withMap) f.map = mapPicture(journey, tracker.destinationIndex(), f.position, f.others);
    return f;
}

// Describes the state after a tap: if the tracker has no exit left, the tap removed it. `index`
// has to be a stop of the run, as tapRow() checks; a stop without a time is named without one.
QString exitSnack(const JourneyTracker& tracker, int index) {
    if (!tracker.destinationIndex() || !tracker.journey()) return t("Exit removed", "Ausstieg entfernt");
    const JourneyStop& stop = tracker.journey()->stops[index];
    const QString text = t("Exit: ", "Ausstieg: ") + stop.name;
    return stop.timed() ? text + QStringLiteral(" · ") + hm(tracker.arrivalAt(index)) : text;
}

}  // namespace JourneyView
