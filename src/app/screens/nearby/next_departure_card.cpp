/*
 * Chooses, among the stations near the user, the earliest departure that can still be reached on
 * foot, and turns it into the texts and flags of a card. Reachable::find() compares the boards and
 * returns the winning station, its line group and the departures worth showing.
 * NextDepartureCard::face() derives minutes, wording and flags from that result, and toMap()
 * passes them on by name. follow() and openStation() take the same result to the navigator. No
 * state is kept between calls: the caller supplies the current time, so figures agree when find()
 * and face() get the same instant.
 */
#include "screens/nearby/next_departure_card.h"

#include "l10n/l10n.h"
#include "utils/format.h"
#include "widgets/navigator.h"

std::optional<Reachable> Reachable::find(std::span<const NearbyStation> nearby, const StationBoards& monitors,
                                         const QDateTime& now) {
    const qint64 nowMs = now.toMSecsSinceEpoch();
    // The best so far, kept as positions; the departures are gathered once at the end.
    const NearbyStation* bestStation = nullptr;
    // Null means nothing found yet, so the starting 0 in bestMs is never compared with a real
    // time.
    const LineDeparturesPtr* bestGroup = nullptr;
    qsizetype bestFrom = 0;
    qint64 bestMs = 0;
    for (const NearbyStation& entry : nearby) {
        const auto it = monitors.constFind(entry.station.diva);
        // A station whose board is absent or null is passed over, and a farther one can still win.
        if (it == monitors.cend() || !*it) continue;
        // Widened to 64 bits before multiplying, so the product in milliseconds is not computed as
        // an int. At 12:00 a walk of 5 minutes gives 12:05:00.000.
        const qint64 arrival = nowMs + qint64(entry.walkMinutes()) * 60'000;
        for (const LineDeparturesPtr& group : (*it)->lines) {
            if (!group) continue;
            const QList<Departure>& list = group->departures;
            for (qsizetype i = 0; i < list.size(); ++i) {
                const qint64 t = list.at(i).shown().toMSecsSinceEpoch();
                if (t < arrival) continue;
                // The departure time decides, not the distance: at 12:00, a 12:06 departure 6
                // minutes away beats a 12:07 one 2 minutes away.
                if (!bestGroup || t < bestMs) {
                    bestStation = &entry;
                    bestGroup = &group;
                    bestFrom = i;
                    bestMs = t;
                }
                break;  // only the group's first catchable departure competes
            }
        }
    }
    if (!bestGroup) return std::nullopt;
    Reachable r{*bestStation, *bestGroup, {}};
    const qint64 arrival = nowMs + qint64(bestStation->walkMinutes()) * 60'000;
    const QList<Departure>& list = (*bestGroup)->departures;
    // The walk is tested again for the later entries because the list need not be ordered by shown
    // time. With arrival at 12:05, the times 12:03, 12:06, 12:04, 12:10 leave 12:06 and 12:10. The
    // entry at bestFrom passes again, which keeps the list non-empty as first() requires.
    for (qsizetype i = bestFrom; i < list.size(); ++i)
        if (list.at(i).shown().toMSecsSinceEpoch() >= arrival) r.departures.append(list.at(i));
    return r;
}

QDateTime Reachable::missedAt() const {
    // For a 12:10 departure and a 5 minute walk this is 12:05:00.001. The extra millisecond
    // matches find(), which still accepts a departure exactly at the arrival time.
    return first().shown().addSecs(-60 * qint64(station.walkMinutes())).addMSecs(1);
}

QString NextDepartureCard::platformWord(bool rail) {
    // The words end in a space, so the platform can be appended directly.
    if (rail) return pick(QStringLiteral("Platform "), QStringLiteral("Gleis "));
    return pick(QStringLiteral("Platform "), QStringLiteral("Steig "));
}

NextDepartureCard::Face NextDepartureCard::face(const Reachable& reachable, const QDateTime& now) {
    Face f;
    const Departure& first = reachable.first();
    const QDateTime t = first.shown();
    const int walk = reachable.station.walkMinutes();
    f.mins = minutesUntil(t, now);
    // Minutes until the user has to set off: 12 minutes to the departure with a 5 minute walk
    // leave 7.
    f.leave = minutesUntil(t.addSecs(-60 * qint64(walk)), now);
    // Starts after the departure shown large and stops before index 3, so at most two follow.
    for (qsizetype i = 1; i < reachable.departures.size() && i < 3; ++i)
        f.then.append(minutesUntil(reachable.departures.at(i).shown(), now));
    f.rail = first.kind == LineKind::sbahn || first.kind == LineKind::train;
    // The departure's own platform takes precedence over the one of its group. Both may be empty,
    // and then the info line omits the platform.
    f.platform = !first.platform.isEmpty() ? first.platform : (reachable.line ? reachable.line->platform : QString());
    f.live = first.realtime;
    f.clock = f.mins >= kClockFrom;
    // With the limit at 2 this holds for 1, 0 and negative minutes. At 1 the card therefore pulses
    // while its text still reads "Leave in 1 min".
    f.pulse = f.leave < kPulseBelow;
    f.line = first.line;
    f.kind = first.kind;
    f.towards = first.towards;

    f.title = pick(QStringLiteral("NEXT DEPARTURE YOU CAN CATCH"), QStringLiteral("NÄCHSTE ERREICHBARE ABFAHRT"));
    f.liveText = QStringLiteral("Live");
    QStringList info{pick(QStringLiteral("from "), QStringLiteral("ab ")) + reachable.station.station.name};
    if (!f.platform.isEmpty()) info << platformWord(f.rail) + f.platform;
    info << QString::number(walk) + pick(QStringLiteral(" min walk"), QStringLiteral(" min zu Fuß"));
    f.info = info.join(QStringLiteral(" · "));
    // 59 minutes show as "59" with the unit "min", while 60 switch to the clock time and an empty
    // unit.
    f.big = f.clock ? hm(t) : QString::number(f.mins);
    f.unit = f.clock ? QString() : QStringLiteral("min");
    f.leaveText = f.leave > 0 ? pick(QStringLiteral("Leave in "), QStringLiteral("Losgehen in ")) +
                                    QString::number(f.leave) + QStringLiteral(" min")
                              : pick(QStringLiteral("Leave now"), QStringLiteral("Jetzt losgehen"));
    if (!f.then.isEmpty()) {
        QStringList numbers;
        for (int m : std::as_const(f.then)) numbers << QString::number(m);
        f.thenText = pick(QStringLiteral("then "), QStringLiteral("danach ")) + numbers.join(QStringLiteral(" · ")) +
                     QStringLiteral(" min");
    }
    f.followText = pick(QStringLiteral("Follow ride"), QStringLiteral("Fahrt verfolgen"));
    f.allText = pick(QStringLiteral("All departures"), QStringLiteral("Alle Abfahrten"));
    return f;
}

QVariantMap NextDepartureCard::Face::toMap() const {
    // The list `then` is not exported, just its finished thenText, and kind goes out as a plain
    // int.
    return {{QStringLiteral("mins"), mins},           {QStringLiteral("leave"), leave},
            {QStringLiteral("rail"), rail},           {QStringLiteral("platform"), platform},
            {QStringLiteral("live"), live},           {QStringLiteral("clock"), clock},
            {QStringLiteral("pulse"), pulse},         {QStringLiteral("line"), line},
            {QStringLiteral("kind"), int(kind)},      {QStringLiteral("towards"), towards},
            {QStringLiteral("title"), title},         {QStringLiteral("liveText"), liveText},
            {QStringLiteral("info"), info},           {QStringLiteral("big"), big},
            {QStringLiteral("unit"), unit},           {QStringLiteral("leaveText"), leaveText},
            {QStringLiteral("thenText"), thenText},   {QStringLiteral("followText"), followText},
            {QStringLiteral("allText"), allText}};
}

void NextDepartureCard::follow(const Reachable& reachable) {
    const Departure& first = reachable.first();
    // The ride is identified by its planned time, not by the shown() time that the card displays.
    Navigator::instance()->openJourney(reachable.station.station.diva, first.line, first.planned, first.towards,
                                       first.real);
}

void NextDepartureCard::openStation(const Reachable& reachable) {
    Navigator::instance()->openStation(reachable.station.station);
}
