#include "screens/route/trip_card.h"

#include <algorithm>

#include "l10n/l10n.h"
#include "utils/format.h"

namespace {

// Whole minutes of real minus planned, towards zero; none unless both are known.
std::optional<int> lateBy(const TripStop& stop) {
    if (!stop.planned.isValid() || !stop.real.isValid()) return std::nullopt;
    return int(stop.planned.msecsTo(stop.real) / 60000);
}

bool isRail(const TripLeg& leg) {
    return leg.kind == LineKind::sbahn || leg.kind == LineKind::train || !leg.tripName.isEmpty();
}

}  // namespace

TripCards::Majors TripCards::index(const QList<Disruption>& major) {
    Majors m;
    m.list = major;
    m.urgency.reserve(major.size());
    for (int i = 0; i < major.size(); ++i) {
        m.urgency.append(major.at(i).urgency());
        for (const QString& line : major.at(i).lines) {
            QList<int>& at = m.byLine[line];
            if (at.isEmpty() || at.constLast() != i) at.append(i);
        }
    }
    return m;
}

std::optional<int> TripCards::worst(const Majors& majors, const QStringList& lines) {
    if (majors.byLine.isEmpty()) return std::nullopt;
    // Those that concern the lines, in the store's order, then a stable sort by urgency.
    QList<int> hits;
    for (const QString& line : lines) {
        const auto it = majors.byLine.constFind(line);
        if (it == majors.byLine.constEnd()) continue;
        for (int i : *it)
            if (!hits.contains(i)) hits.append(i);
    }
    if (hits.isEmpty()) return std::nullopt;
    std::sort(hits.begin(), hits.end());
    std::stable_sort(hits.begin(), hits.end(),
                     [&](int a, int b) { return majors.urgency.at(a) < majors.urgency.at(b); });
    return hits.constFirst();
}

QString TripCards::platformLabel(const TripLeg& leg, const QString& platform) {
    if (isEnglish()) return QStringLiteral("Plat. ") + platform;
    return (isRail(leg) ? QStringLiteral("Gleis ") : QStringLiteral("Steig ")) + platform;
}

QString TripCards::transfers(int count) {
    if (count == 0) return pick(QStringLiteral("direct"), QStringLiteral("direkt"));
    if (count == 1) return pick(QStringLiteral("1 transfer"), QStringLiteral("1 Umstieg"));
    return QString::number(count) + pick(QStringLiteral(" transfers"), QStringLiteral(" Umstiege"));
}

TripCardView TripCards::card(const Trip& trip, const QList<TripTag>& tags, const Majors& majors,
                             const QDateTime& now) {
    TripCardView v;
    const QDateTime leaveAt = trip.leaveAt();
    const QDateTime arrival = trip.arrival();
    const TripLeg* first = nullptr;
    QStringList lines;
    for (const TripLeg& leg : trip.legs) {
        if (leg.kind == LineKind::walk) continue;
        if (!first) first = &leg;
        if (!lines.contains(leg.line)) lines.append(leg.line);
    }

    v.minutes = minutesUntil(leaveAt, now);
    v.delay = first ? first->origin.delayMinutes() : 0;
    v.urgent = v.minutes <= 3;
    v.countdown = leaveAt.isValid() && leaveAt > now && v.minutes <= 60;

    const std::optional<int> worst = TripCards::worst(majors, lines);
    v.hasDisruption = worst.has_value();
    v.severe = worst && majors.urgency.at(*worst) <= 1;
    if (worst) v.disruptionTitle = majors.list.at(*worst).title;
    v.fastest = !v.severe && tags.contains(TripTag::fastest);

    for (TripTag tag : tags)
        v.tags.append({TripTags::label(tag), TripTags::icon(tag), tag == TripTag::fastest});

    for (int i = 0; i < trip.legs.size(); ++i) {
        const TripLeg& leg = trip.legs.at(i);
        const std::optional<int> late = leg.kind == LineKind::walk ? std::nullopt : lateBy(leg.origin);
        if (leg.kind == LineKind::walk) {
            if (leg.minutes >= 1) v.strip.append({true, leg.minutes, {}, int(LineKind::walk), {}});
            continue;
        }
        v.strip.append({false, 0, leg.line, int(leg.kind),
                        late && *late > 0 ? QStringLiteral("+") + QString::number(*late) : QString()});
        if (late && *late > 1) {
            v.lateLegs.append(i);
            v.delayChips.append(leg.line + QStringLiteral(" +") + QString::number(leg.origin.delayMinutes()) +
                                QStringLiteral(" min"));
        }
    }

    v.statusRow = !tags.isEmpty() || v.countdown || !v.lateLegs.isEmpty();
    if (v.countdown) {
        v.countdownText = v.minutes >= 1 ? pick(QStringLiteral("leave in "), QStringLiteral("ab in ")) +
                                               QString::number(v.minutes) + QStringLiteral(" min")
                                         : pick(QStringLiteral("Leave now!"), QStringLiteral("Jetzt losgehen!"));
    }

    v.times = hm(leaveAt) + QStringLiteral(" – ") + hm(arrival);
    if (v.delay > 1) v.delayMark = QStringLiteral("+") + QString::number(v.delay);
    const qint64 length = leaveAt.isValid() && arrival.isValid() ? leaveAt.msecsTo(arrival) : 0;
    v.durationText = duration(std::chrono::milliseconds(length));

    if (!first) {
        v.footerStart = pick(QStringLiteral("On foot"), QStringLiteral("Zu Fuß"));
    } else {
        v.footerStart = pick(QStringLiteral("from "), QStringLiteral("ab ")) + first->origin.name;
        if (!first->origin.platform.isEmpty())
            v.footerStart += QStringLiteral(" · ") + platformLabel(*first, first->origin.platform);
    }
    v.footerEnd = transfers(trip.interchanges);
    const int walk = trip.walkMinutes();
    if (walk > 0)
        v.footerEnd += QStringLiteral(" · ") + QString::number(walk) +
                       pick(QStringLiteral(" min walk"), QStringLiteral(" min zu Fuß"));
    return v;
}
