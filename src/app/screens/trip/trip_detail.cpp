/*
 * Turns a planned trip into the values its detail page binds to. The static rules at the top
 * decide and word single facts from their arguments, such as which leg can be followed or how a
 * walk reads, and hold no state. The model runs them all in recompute(), which start() connects to
 * the planner, the clock, the disruptions and the reminders, and which does nothing before
 * start(). Each pass rebuilds the summary, legs, bar and map from one trip and one moment, so the
 * parts agree with each other. The reminder and refresh actions are coroutines that check the
 * model still exists after they resume.
 */
#include "screens/trip/trip_detail.h"

#include <algorithm>

#include "app_scope.h"
#include "data/station_repository.h"
#include "l10n/l10n.h"
#include "models/disruption.h"
#include "services/clock.h"
#include "services/disruption_store.h"
#include "services/planner_controller.h"
#include "utils/format.h"
#include "utils/time_source.h"
#include "widgets/navigator.h"
#include "widgets/snack_host.h"

namespace {

QString t(const char* en, const char* de) { return pick(QString::fromUtf8(en), QString::fromUtf8(de)); }

QVariantMap latLonMap(const LatLon& p) { return {{QStringLiteral("lat"), p.lat}, {QStringLiteral("lon"), p.lon}}; }

// A time that is not set travels as a null variant, so a receiver can tell "no real-time value"
// from a date.
QVariant orNull(const QDateTime& time) { return time.isValid() ? QVariant(time) : QVariant(); }

}  // namespace

// ---------------------------------------------------------------- rules

bool TripDetailScreen::isRail(const TripLeg& leg) {
    // A leg with a trip name counts as rail whatever its kind. The answer only picks the German
    // word in platformLabel(), "Gleis" or "Steig".
    return leg.kind == LineKind::sbahn || leg.kind == LineKind::train || !leg.tripName.isEmpty();
}

QString TripDetailScreen::platformLabel(const QString& platform, bool rail) {
    if (platform.isEmpty()) return {};
    if (isEnglish()) return QStringLiteral("Platform ") + platform;
    return (rail ? QStringLiteral("Gleis ") : QStringLiteral("Steig ")) + platform;
}

// Finds the first ride that is not over yet and can be looked up by its boarding stop and planned
// time. With now at 10:20, a ride arriving at 10:15 is passed over and one arriving at 10:40 is
// chosen. An arrival exactly at now counts as over, an unknown arrival as still running. -1 means
// no such leg.
int TripDetailScreen::followableLeg(const Trip& trip, const QDateTime& now) {
    for (int i = 0; i < trip.legs.size(); ++i) {
        const TripLeg& leg = trip.legs.at(i);
        if (leg.kind == LineKind::walk || !leg.origin.diva || !leg.origin.planned.isValid()) continue;
        const QDateTime end = leg.destination.time();
        if (!end.isValid() || end > now) return i;
    }
    return -1;
}

// Describes what follows leg `index`: the next ride if there is one, with its time and platform
// where known, else the walking that remains.
std::optional<QString> TripDetailScreen::thenAfter(const Trip& trip, int index) {
    const QString then = t("then ", "dann ");
    for (int i = index + 1; i < trip.legs.size(); ++i) {
        const TripLeg& next = trip.legs.at(i);
        if (next.kind == LineKind::walk) continue;
        QString text = then + next.line;
        const QDateTime at = next.origin.time();
        if (at.isValid()) text += t(" at ", " um ") + hm(at);
        if (!next.origin.platform.isEmpty()) text += QStringLiteral(", ") + platformLabel(next.origin.platform, isRail(next));
        return text;
    }
    // Only walks are left at this point, so their minutes are added up: walks of 3 and 4 minutes
    // read "then 7 min walk". A total below one minute gives no text at all.
    int minutes = 0;
    for (int i = std::max(index + 1, 0); i < trip.legs.size(); ++i) minutes += trip.legs.at(i).minutes;
    if (minutes < 1) return std::nullopt;
    return then + QString::number(minutes) + t(" min walk", " min zu Fuß");
}

QString TripDetailScreen::transfersText(int interchanges) {
    if (interchanges <= 0) return t("direct", "direkt");
    if (interchanges == 1) return t("1 transfer", "1 Umstieg");
    return QString::number(interchanges) + t(" transfers", " Umstiege");
}

// The day always comes first; the other pills appear only when their data exists. The timetable
// pill is added once, however many legs carry a trip name.
QStringList TripDetailScreen::pills(const Trip& trip, const std::optional<QDateTime>& updatedAt, const QDateTime& now) {
    QStringList out{relativeDay(trip.departure(), now)};
    if (updatedAt && updatedAt->isValid()) out << t("Real-time · ", "Echtzeit · ") + hm(*updatedAt);
    if (trip.walkMinutes() > 0) out << QString::number(trip.walkMinutes()) + t(" min walk", " min zu Fuß");
    if (std::any_of(trip.legs.begin(), trip.legs.end(), [](const TripLeg& l) { return !l.tripName.isEmpty(); }))
        out << t("Train: ÖBB timetable", "Zug: ÖBB-Fahrplan");
    return out;
}

// One minute or less reads as a change of vehicle, not as a walk: 1 gives "Transfer", 2 gives "2
// min walk".
QString TripDetailScreen::walkText(int minutes) {
    if (minutes > 1) return QString::number(minutes) + t(" min walk", " min Fußweg");
    return t("Transfer", "Umsteigen");
}

// Hides a walk between two rides that takes under a minute, unless it leads to a different
// station. With zero minutes, 5 to 5 is hidden and 5 to 9 stays; if either number is unknown the
// walk is hidden too. The first and last legs always stay, because they carry the trip's start and
// end rows.
bool TripDetailScreen::walkHidden(const TripLeg& walk, bool first, bool last) {
    if (first || last || walk.minutes >= 1) return false;
    const std::optional<int> from = walk.origin.diva, to = walk.destination.diva;
    return !(from && to && *from != *to);
}

QString TripDetailScreen::stationsText(int k) {
    if (k == 1) return t("1 station", "1 Station");
    return QString::number(k) + t(" stations", " Stationen");
}

// Builds one line per leg and, beside them, the points of all those lines in travel order, which
// the model uses for fitting the map and for its two end markers.
TripDetailScreen::Map TripDetailScreen::tripMap(const Trip& trip) {
    Map map;
    for (const TripLeg& leg : trip.legs) {
        QList<LatLon> points = leg.path;
        // Without a path, the leg is drawn straight from stop to stop, leaving out stops whose
        // position is unknown.
        if (points.isEmpty())
            for (const TripStop& stop : leg.stops)
                if (stop.position) points.append(*stop.position);
        // A single point makes no line. The leg is then left out of map.points as well, so both
        // lists always describe the same legs.
        if (points.size() < 2) continue;
        map.points += points;
        MapLine line;
        line.points = points;
        if (leg.kind == LineKind::walk) {
            line.color = QColor::fromRgba(kWalkStart);
            line.width = 4;
            line.dotted = true;
        } else {
            line.color = Lines::style(leg.line, leg.kind).backgroundColor();
            line.width = 6;
            line.border = QColor(255, 255, 255, 204);
            line.borderWidth = 1.5;
        }
        map.lines.append(line);
    }
    return map;
}

// Whole minutes, cut toward zero: 90 seconds late gives 1, 59 seconds late gives 0. A negative
// value means early. Rows without a planned time, such as the intermediate stops, report 0.
int TripDetailScreen::StopRow::delay() const {
    if (!time.isValid() || !planned.isValid()) return 0;
    return int(planned.secsTo(time) / 60);
}

// The planned time is filled only for a late row, where it stands beside the actual one. The
// station number is passed on only if `known` accepts it, so a stop that cannot be opened has null
// there; an empty `known` accepts none.
QVariantMap TripDetailScreen::StopRow::toMap(const std::function<bool(int)>& known) const {
    const bool isLate = late();
    return {
        {QStringLiteral("time"), time.isValid() ? hm(time) : QString()},
        {QStringLiteral("late"), isLate},
        {QStringLiteral("planned"), isLate ? hm(planned) : QString()},
        {QStringLiteral("name"), name},
        {QStringLiteral("platform"), platformLabel(platform, rail)},
        {QStringLiteral("color"), color},
        {QStringLiteral("emphasised"), emphasised},
        {QStringLiteral("small"), small},
        {QStringLiteral("above"), above},
        {QStringLiteral("below"), below},
        {QStringLiteral("diva"), diva && known && known(*diva) ? QVariant(*diva) : QVariant()},
    };
}

// Returns at least two rows, the origin first and the destination last, with the intermediate
// stops between them only when expanded. recompute() splits the list by these positions, so the
// order and the two end rows must stay.
QList<TripDetailScreen::StopRow> TripDetailScreen::transitRows(const TripLeg& leg, bool expanded) {
    const bool rail = isRail(leg);
    const QColor c = Lines::style(leg.line, leg.kind).backgroundColor();
    QList<StopRow> rows;
    rows.append({rail, leg.origin.time(), leg.origin.planned, leg.origin.name, leg.origin.platform, c, true, false,
                 false, true, leg.origin.diva});
    // Intermediate stops get no planned time and no platform, hence neither a delay nor a platform
    // label. They connect both upward and downward, while the origin connects only below and the
    // destination only above.
    if (expanded)
        for (const TripStop& stop : leg.intermediate())
            rows.append({false, stop.time(), {}, stop.name, {}, c, false, true, true, true, stop.diva});
    rows.append({rail, leg.destination.time(), leg.destination.planned, leg.destination.name, leg.destination.platform,
                 c, true, false, true, false, leg.destination.diva});
    return rows;
}

// Prefers the time to leave over the leg's own start time and falls back to the latter when it is
// not valid. The result always holds a row, which recompute() relies on when it dereferences it.
// It has no station number, so the row does not lead to a station.
std::optional<TripDetailScreen::StopRow> TripDetailScreen::walkStart(const TripLeg& leg, const QDateTime& leaveAt) {
    const QDateTime shown = leaveAt.isValid() ? leaveAt : leg.origin.time();
    return StopRow{false, shown, {}, leg.origin.name, {}, QColor::fromRgba(kWalkStart), true, false, false, false, {}};
}

TripDetailScreen::StopRow TripDetailScreen::walkEnd(const TripLeg& leg) {
    return {false, leg.destination.time(), {}, leg.destination.name, {}, QColor::fromRgba(kWalkEnd), true, false,
            false, false, {}};
}

// Gathers what the live ride page is opened with. The leg must pass the same tests as in
// followableLeg() except for the arrival time, so a ride that is already over can still be asked
// for by its index. A walk, a missing station or planned time, or an index out of range gives an
// empty map.
QVariantMap TripDetailScreen::followArgs(const Trip& trip, int index) {
    if (index < 0 || index >= trip.legs.size()) return {};
    const TripLeg& leg = trip.legs.at(index);
    if (leg.kind == LineKind::walk || !leg.origin.diva || !leg.origin.planned.isValid()) return {};
    const std::optional<QString> then = thenAfter(trip, index);
    const std::optional<Journey> fallback = leg.asJourney();
    const QVariantMap options{
        {QStringLiteral("real"), orNull(leg.origin.real)},
        {QStringLiteral("destinationDiva"), leg.destination.divaValue()},
        {QStringLiteral("then"), then ? QVariant(*then) : QVariant()},
        {QStringLiteral("fallback"), fallback ? QVariant::fromValue(*fallback) : QVariant()},
    };
    return {{QStringLiteral("boardDiva"), *leg.origin.diva},
            {QStringLiteral("line"), leg.line},
            {QStringLiteral("planned"), leg.origin.planned},
            {QStringLiteral("towards"), leg.towards},
            {QStringLiteral("options"), options}};
}

// Three cases: no reminder gives the general description, a valid early notice names both times,
// and without one only the time to leave is named.
QString TripDetailScreen::reminderCaption(const std::optional<LeaveReminder>& r) {
    if (!r) return t("Stops, position and arrival in real time", "Halte, Position und Ankunft in Echtzeit");
    if (r->pre.isValid())
        return isEnglish() ? QStringLiteral("Reminder at %1 · leave by %2 at the latest").arg(hm(r->pre), hm(r->leave))
                           : QStringLiteral("Hinweis um %1 · spätestens %2 losgehen").arg(hm(r->pre), hm(r->leave));
    return isEnglish() ? QStringLiteral("We’ll let you know at %1 – then it’s time to leave").arg(hm(r->leave))
                       : QStringLiteral("Wir melden uns um %1 – dann losgehen").arg(hm(r->leave));
}

QString TripDetailScreen::reminderSetText(const LeaveReminder& r) {
    if (!r.pre.isValid()) return t("Reminder at ", "Erinnerung um ") + hm(r.leave);
    return t("Reminders at ", "Erinnerung um ") + hm(r.pre) + t(" and ", " und ") + hm(r.leave);
}

QString TripDetailScreen::reminderRemovedText() { return t("Reminder removed", "Erinnerung entfernt"); }

QString TripDetailScreen::reminderTooLateText() {
    return t("Too late for a reminder – it’s time to leave", "Zu spät für eine Erinnerung – jetzt losgehen");
}

// Fades linearly with the distance: fully visible at 0 or less, half visible at kBarFade / 2, gone
// from kBarFade on.
double TripDetailScreen::barVisibility(double cardBelowBar) { return std::clamp(1.0 - cardBelowBar / kBarFade, 0.0, 1.0); }

// ---------------------------------------------------------------- model

TripDetailModel::TripDetailModel(QObject* parent)
    : QObject(parent), m_disruptionRows(new KeyedRows(this)), m_legRows(new KeyedRows(this)) {
    // The texts are stored already translated, so a language change has to rebuild them all.
    connect(Language::instance(), &Language::changed, this, &TripDetailModel::recompute);
}

TripDetailModel::~TripDetailModel() {
    // Cuts the services off while the members still exist; QObject's own destructor would do so
    // only after they are gone.
    for (const auto& c : std::as_const(m_connections)) disconnect(c);
}

// Only the first call counts: later calls, and later setTrip() calls, leave the opened trip as it
// is. Each service may be null; recompute() then leaves out or replaces what it would have
// supplied.
void TripDetailModel::start(const Trip& trip, const Services& services) {
    if (m_started) return;
    m_started = true;
    m_hasTrip = true;
    m_opened = trip;
    m_services = services;
    if (services.planner) m_connections << connect(services.planner, &PlannerController::changed, this, &TripDetailModel::recompute);
    if (services.clock) m_connections << connect(services.clock, &Clock::ticked, this, &TripDetailModel::recompute);
    if (services.disruptions)
        m_connections << connect(services.disruptions, &DisruptionStore::changed, this, &TripDetailModel::recompute);
    if (services.reminders)
        m_connections << connect(services.reminders, &LeaveReminderStore::changed, this, &TripDetailModel::recompute);
    emit tripChanged();
    recompute();
}

// Before completion the trip is only stored. After it, a trip that arrives late starts the model
// through componentComplete().
void TripDetailModel::setTrip(const Trip& trip) {
    if (m_started) return;
    m_opened = trip;
    m_hasTrip = true;
    if (m_complete) componentComplete();
}

// Starts the model with the application's services once both the trip and completion are there, in
// either order. Without an application scope it stays unstarted, and a later setTrip() tries
// again.
void TripDetailModel::componentComplete() {
    m_complete = true;
    if (m_started || !m_hasTrip) return;
    AppScope* scope = AppScope::current();
    if (!scope) return;
    start(m_opened, {scope->planner(), scope->clock(), scope->disruptions(), scope->reminders(), scope->repository()});
}

void TripDetailModel::recompute() {
    if (!m_started) return;
    // The planner is asked about the trip as it was opened, not as last displayed, so each refresh
    // is matched against the same trip. Without a newer version the opened one is shown.
    std::optional<Trip> newer = m_services.planner ? m_services.planner->updated(m_opened) : std::nullopt;
    m_displayed = newer ? *newer : m_opened;
    // The planner may name a stop's station without its position; the station list knows it.
    if (const auto& repository = m_services.repository)
        m_displayed = m_displayed.withStationPositions([&repository](int diva) { return repository->positionOf(diva); });
    const Trip& trip = m_displayed;
    // One time for all the screen shows and offers: the clock's, never before the plan's data.
    const std::optional<QDateTime> updatedAt = m_services.planner ? m_services.planner->updatedAt() : std::nullopt;
    // If the clock's last tick is 10:00:00 and the data is from 10:00:04, the page counts from
    // 10:00:04. The value is kept in m_now because toggle() must not plan from an earlier moment.
    m_now = notBefore(m_services.clock ? m_services.clock->now() : timeSource().now(), {updatedAt});
    const QDateTime& now = m_now;
    m_followable = TripDetailScreen::followableLeg(trip, now);

    const QDateTime leave = trip.leaveAt();
    const QDateTime arrival = trip.arrival();
    // The duration runs from leaving to arriving and is zero if either time is missing.
    m_summary = {
        {QStringLiteral("times"), hm(leave) + QStringLiteral(" – ") + hm(arrival)},
        {QStringLiteral("duration"), duration(std::chrono::milliseconds(leave.isValid() && arrival.isValid()
                                                                            ? leave.msecsTo(arrival) : 0))},
        {QStringLiteral("route"), (trip.legs.isEmpty() ? QString()
                                                       : trip.legs.constFirst().origin.name + QStringLiteral(" → ") +
                                                             trip.legs.constLast().destination.name) +
                                      QStringLiteral(" · ") + TripDetailScreen::transfersText(trip.interchanges)},
        {QStringLiteral("pills"), TripDetailScreen::pills(trip, updatedAt, now)},
    };

    // A set, so a line ridden on two legs is asked about once. Walks have no line to look up.
    QSet<QString> lines;
    for (const TripLeg& leg : trip.legs)
        if (leg.kind != LineKind::walk) lines.insert(leg.line);
    m_disruptions.clear();
    QList<KeyedRow> disruptionRows;
    if (m_services.disruptions) {
        // Remembers the keys used in this pass, so that two disruptions with the same name still
        // get a row each.
        QHash<QString, int> taken;
        for (const Disruption& d : m_services.disruptions->majorFor(lines, now)) {
            m_disruptions.append(QVariant::fromValue(d));
            disruptionRows.append({KeyedRows::uniqueKey(d.name, taken), {}, {}, m_disruptions.constLast()});
        }
    }
    m_disruptionRows->update(disruptionRows);

    const auto repository = m_services.repository;
    // Holds its own share of the repository. Stops use it to offer only stations that openStop()
    // can find.
    const std::function<bool(int)> known = [repository](int diva) { return repository && repository->byDiva(diva); };
    auto rows = [&](const QList<TripDetailScreen::StopRow>& list) {
        QVariantList out;
        for (const auto& r : list) out.append(r.toMap(known));
        return out;
    };
    QVariantList legs;
    for (int i = 0; i < trip.legs.size(); ++i) {
        const TripLeg& leg = trip.legs.at(i);
        const bool first = i == 0, last = i == trip.legs.size() - 1;
        if (leg.kind == LineKind::walk) {
            QVariantMap walk{{QStringLiteral("kind"), QStringLiteral("walk")},
                             {QStringLiteral("index"), i},
                             {QStringLiteral("hidden"), TripDetailScreen::walkHidden(leg, first, last)},
                             {QStringLiteral("text"), TripDetailScreen::walkText(leg.minutes)},
                             {QStringLiteral("first"), QVariant()},
                             {QStringLiteral("last"), QVariant()}};
            // Shows the trip's time to leave, the same value the summary starts with.
            if (first) walk[QStringLiteral("first")] = TripDetailScreen::walkStart(leg, leave)->toMap(known);
            if (last) walk[QStringLiteral("last")] = TripDetailScreen::walkEnd(leg).toMap(known);
            legs.append(walk);
            continue;
        }
        const int intermediate = int(leg.intermediate().size());
        const bool expandable = intermediate > 0;
        // Expansion is remembered by leg index, so it carries over to a refreshed trip. An index
        // whose leg no longer has intermediate stops is ignored here.
        const bool expanded = expandable && m_expanded.contains(i);
        const QList<TripDetailScreen::StopRow> stopRows = TripDetailScreen::transitRows(leg, expanded);
        QString direction = leg.towards.isEmpty() ? LineKinds::label(leg.kind) : QStringLiteral("→ ") + leg.towards;
        if (!leg.tripName.isEmpty()) direction += QStringLiteral(" · ") + leg.tripName;
        const std::optional<QString> then = TripDetailScreen::thenAfter(trip, i);
        // The summary counts the stops after boarding, the destination included: 4 intermediate
        // stops read "5 stations". A leg offers its own follow control only if it is not
        // m_followable, because the bar already offers that one. The middle rows are what is left
        // of stopRows without its two ends, which is nothing when collapsed.
        legs.append(QVariantMap{
            {QStringLiteral("kind"), QStringLiteral("transit")},
            {QStringLiteral("index"), i},
            {QStringLiteral("line"), leg.line},
            {QStringLiteral("lineKind"), int(leg.kind)},
            {QStringLiteral("color"), Lines::style(leg.line, leg.kind).backgroundColor()},
            {QStringLiteral("direction"), direction},
            {QStringLiteral("summary"), TripDetailScreen::stationsText(intermediate + 1) + QStringLiteral(" · ") +
                                            QString::number(leg.minutes) + QStringLiteral(" min")},
            {QStringLiteral("expandable"), expandable},
            {QStringLiteral("expanded"), expanded},
            {QStringLiteral("notes"), leg.notes},
            {QStringLiteral("follow"), i != m_followable && leg.origin.diva && leg.origin.planned.isValid()},
            {QStringLiteral("then"), then.value_or(QString())},
            {QStringLiteral("origin"), stopRows.constFirst().toMap(known)},
            {QStringLiteral("stops"), rows(stopRows.mid(1, stopRows.size() - 2))},
            {QStringLiteral("destination"), stopRows.constLast().toMap(known)},
        });
    }
    // Most passes come from a tick that may alter nothing here, so the legs are replaced and
    // announced only when they differ.
    if (legs != m_legs) {
        m_legs = legs;
        emit legsChanged();
    }
    // A leg keeps its rows (an opened stop list, a running flow) across the planner's refreshes.
    QList<KeyedRow> legRows;
    legRows.reserve(m_legs.size());
    for (int i = 0; i < m_legs.size(); ++i) {
        const QVariantMap leg = m_legs.at(i).toMap();
        // The key joins position, kind and line, such as "1-transit-U4", or "0-walk-" for a walk,
        // which has no line. Times and notes are left out on purpose: they may change without the
        // row being replaced, while another line at the same position gets a new row.
        legRows.append({QStringLiteral("%1-%2-%3").arg(i).arg(leg.value(QStringLiteral("kind")).toString(),
                                                         leg.value(QStringLiteral("line")).toString()),
                        leg.value(QStringLiteral("kind")).toString(), leg, {}});
    }
    m_legRows->update(legRows);

    const bool reminded = m_services.reminders && m_services.reminders->isFor(trip);
    const std::optional<QString> then = m_followable >= 0 ? TripDetailScreen::thenAfter(trip, m_followable) : std::nullopt;
    // Tries the plan without setting anything, with the same trip, moment and follow-up text that
    // the page shows, to learn whether a reminder is still possible.
    const bool canRemind = !reminded && m_services.reminders && LeaveReminderStore::plan(trip, now, then);
    // The control goes when a reminder can no longer be set, not up to a tick later.
    if (canRemind && m_services.clock)
        m_services.clock->wakeAt(std::optional(trip.leaveAt().addSecs(-LeaveReminderStore::kMinLeadSecs)));
    // The bar depends on a followable leg; its caption names reminder times only when the current
    // reminder belongs to this trip.
    m_bar = {
        {QStringLiteral("shown"), m_followable >= 0},
        {QStringLiteral("reminded"), reminded},
        {QStringLiteral("canRemind"), canRemind},
        {QStringLiteral("caption"),
         TripDetailScreen::reminderCaption(reminded ? m_services.reminders->current() : std::nullopt)},
        {QStringLiteral("then"), then.value_or(QString())},
    };

    const TripDetailScreen::Map map = TripDetailScreen::tripMap(trip);
    QVariantList mapLines;
    for (const TripDetailScreen::MapLine& line : map.lines) {
        QVariantList points;
        for (const LatLon& p : line.points) points.append(latLonMap(p));
        mapLines.append(QVariantMap{{QStringLiteral("points"), points},
                                    {QStringLiteral("color"), line.color},
                                    {QStringLiteral("width"), line.width},
                                    {QStringLiteral("borderColor"), line.border},
                                    {QStringLiteral("borderWidth"), line.borderWidth},
                                    {QStringLiteral("dotted"), line.dotted},
                                    {QStringLiteral("dotGap"), 1.6}});
    }
    // Comparing the lines is enough: the points are these lines' points strung together, so they
    // cannot change alone. An unchanged map is not announced, although `changed` below is emitted
    // on each pass.
    if (mapLines != m_mapLines) {
        m_mapLines = mapLines;
        m_points = map.points;
        m_mapPoints.clear();
        for (const LatLon& p : map.points) m_mapPoints.append(latLonMap(p));
        emit mapChanged();
    }
    emit changed();
}

// Returns true only when the fit has been carried out. No map, no points or a fit that is still
// pending gives false, so the caller can tell that it is not done. With a padding of 24 and 300
// covered, the bottom margin is 324.
bool TripDetailModel::fitMap(MapView* map, qreal padding, qreal coveredBottom) const {
    if (!map || m_points.isEmpty()) return false;
    // The card's part counts as an edge.
    map->fitBounds(m_points, QMarginsF(padding, padding, padding, padding + coveredBottom));
    return !map->camera().hasPendingFit();
}

// The ends are those of the drawn lines, so a first leg without two known points moves the start
// to the next drawn leg.
QVariantMap TripDetailModel::mapStart() const { return m_points.isEmpty() ? QVariantMap() : latLonMap(m_points.constFirst()); }
QVariantMap TripDetailModel::mapEnd() const { return m_points.isEmpty() ? QVariantMap() : latLonMap(m_points.constLast()); }

QVariantMap TripDetailModel::texts() const {
    return {
        {QStringLiteral("back"), t("Back", "Zurück")},
        {QStringLiteral("lineRoute"), t("Line route & live positions", "Linienverlauf & Live-Positionen")},
        {QStringLiteral("follow"), t("Follow ride live", "Fahrt live verfolgen")},
        {QStringLiteral("reminderOn"), t("Reminder on", "Erinnerung an")},
        {QStringLiteral("remind"), t("Remind me when to leave", "Ans Losgehen erinnern")},
    };
}

void TripDetailModel::toggleExpanded(int leg) {
    if (leg < 0 || leg >= m_displayed.legs.size() || m_displayed.legs.at(leg).intermediate().isEmpty()) return;
    // remove() reports whether the leg was open, so one call closes an open leg and otherwise the
    // insert opens it. The rows change only with the recompute() that follows.
    if (!m_expanded.remove(leg)) m_expanded.insert(leg);
    recompute();
}

QVariantMap TripDetailModel::followArgs(int leg) const {
    // A negative leg stands for the bar's ride. If there is none either, m_followable is -1 and
    // the rule answers with an empty map.
    return TripDetailScreen::followArgs(m_displayed, leg < 0 ? m_followable : leg);
}

void TripDetailModel::openStop(const QVariant& diva) const {
    bool ok = false;
    const int id = diva.toInt(&ok);
    // A row without a known station hands over null, which does not convert to a number and ends
    // here.
    if (!ok || !m_services.repository) return;
    if (const Station* station = m_services.repository->byDiva(id)) Navigator::instance()->openStation(*station);
}

void TripDetailModel::openLine(int leg) const {
    if (leg < 0 || leg >= m_displayed.legs.size()) return;
    const TripLeg& l = m_displayed.legs.at(leg);
    if (l.kind == LineKind::walk) return;
    Navigator::instance()->openLine(l.line, l.towards, l.origin.diva);
}

// Removes the reminder if it belongs to the displayed trip, else tries to set one. m_busy drops
// further presses until the running one has finished.
QCoro::Task<> TripDetailModel::toggle() {
    LeaveReminderStore* reminders = m_services.reminders;
    if (!reminders || m_busy) co_return;
    // The page may close during a wait and take the model with it. After each co_await `self` must
    // be checked before any member is touched.
    QPointer<TripDetailModel> self(this);
    QPointer<LeaveReminderStore> store(reminders);
    m_busy = true;
    if (reminders->isFor(m_displayed)) {
        QCoro::Task<> cancelling = reminders->cancel();
        co_await std::move(cancelling);
        if (!self) co_return;
        m_busy = false;
        SnackHost::instance()->show(TripDetailScreen::reminderRemovedText());
        co_return;
    }
    // Plain locals: g++ 12 mis-builds the frame for temporaries inside a co_await expression.
    std::optional<QString> then;
    if (m_followable >= 0) then = TripDetailScreen::thenAfter(m_displayed, m_followable);
    // A copy, since a recompute() during the wait may replace m_displayed.
    Trip trip = m_displayed;
    // The press decides and plans at one moment: now, never before what the screen showed.
    const QDateTime at = notBefore(timeSource().now(), {m_now});
    QCoro::Task<std::optional<LeaveReminder>> reminding = reminders->remind(std::move(trip), std::move(then), at);
    const std::optional<LeaveReminder> made = co_await std::move(reminding);
    if (!self) co_return;
    // Released before the store is checked, so that a store that has gone does not leave the
    // control blocked.
    m_busy = false;
    if (!store) co_return;
    if (made) {
        SnackHost::instance()->show(TripDetailScreen::reminderSetText(*made));
        co_return;
    }
    SnackHost::instance()->show(TripDetailScreen::reminderTooLateText());
    // The screen catches up with the press, and the control goes.
    if (m_services.clock) m_services.clock->wakeAt(std::optional(at));
}

// Only drives the refreshing flag and ignores calls while one is running. New data reaches the
// page through the planner's `changed` signal, not from here.
QCoro::Task<> TripDetailModel::refreshNow() {
    if (!m_services.planner || m_refreshing) co_return;
    QPointer<TripDetailModel> self(this);
    QPointer<PlannerController> planner(m_services.planner);
    m_refreshing = true;
    emit refreshingChanged();
    co_await planner->refreshLive();
    if (!self) co_return;
    m_refreshing = false;
    emit refreshingChanged();
}
