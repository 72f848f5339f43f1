/*
 * Turns planned trips into the finished values a trip card shows. Disruptions are indexed by line
 * beforehand, and that index goes into each card call, where a binary search finds the one to
 * show. A list of trips shares one Instants, so its cards count from the same now and the zone is
 * examined at most once for them. A card goes over the legs twice, first for the first ride and
 * the lines, then for the strip and delay chips; the texts follow because they depend on both. The
 * only state kept between calls is a per-thread stretch of constant UTC offset.
 */
#include "screens/route/trip_card.h"

#include <QMap>
#include <QVarLengthArray>
#include <QStringBuilder>
#include <QTimeZone>
#include <algorithm>
#include <limits>
#include <span>

#include "l10n/l10n.h"
#include "utils/vector_state.h"
#include "utils/format.h"

namespace {

constexpr qint64 kDayMs = 86'400'000;
constexpr qint64 kEpochJulianDay = 2'440'588;

// The wall-clock time of a local date-time as ms from 1970-01-01 00:00 of that clock; Qt keeps
// it as it is, so this asks no zone database.
qint64 wallMs(const QDateTime& t) {
    // One minute past midnight on the second day gives 1 * 86,400,000 + 60,000 = 86,460,000.
    return (t.date().toJulianDay() - kEpochJulianDay) * kDayMs + t.time().msecsSinceStartOfDay();
}

// Whole minutes of real minus planned, towards zero; none unless both are known.
std::optional<int> lateBy(const TripStop& stop, const TripCards::Instants& at) {
    if (!stop.planned.isValid() || !stop.real.isValid()) return std::nullopt;
    // Integer division drops the seconds: 110 s late counts as 1 minute, 50 s early as 0 rather
    // than -1.
    return int((at.of(stop.real) - at.of(stop.planned)) / 60000);
}

bool isRail(const TripLeg& leg) {
    // A leg that carries a trip name counts as rail whatever its kind.
    return leg.kind == LineKind::sbahn || leg.kind == LineKind::train || !leg.tripName.isEmpty();
}

}  // namespace

// Until a stretch is found, m_from and m_until are both 0. That empty range sends of() and
// clockAt() to the exact conversion, so each early return below still leaves a usable object.
TripCards::Instants::Instants(const QDateTime& now) : m_now(now.toMSecsSinceEpoch()) {
    // The stretch found last time serves as long as now lies in it and the zone is the same.
    struct Stretch {
        QByteArray zone;
        qint64 fromUtc = 0, untilUtc = 0, offset = 0;
        qint64 from = 0, until = 0;
    };
    // One per thread, so no lock is needed. It is written only at the very end, once the stretch
    // is known to contain now.
    static thread_local Stretch last;
    const QByteArray zone = qgetenv("TZ");
    // The first test rejects the zero-filled initial value. The bounds compared here are the UTC
    // ones, as m_now is an instant and not a wall-clock time.
    if (last.until > last.from && m_now >= last.fromUtc && m_now < last.untilUtc && zone == last.zone) {
        m_offset = last.offset;
        m_from = last.from;
        m_until = last.until;
        return;
    }
    const QTimeZone system = QTimeZone::systemTimeZone();
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(m_now);
    m_offset = qint64(local.offsetFromUtc()) * 1000;
    if (!system.isValid() || qint64(system.offsetFromUtc(local)) * 1000 != m_offset) return;  // exact path only
    // Adding the offset turns a transition's instant into wall-clock time. With a change at 02:00
    // on Sunday, the stretch ends at 02:00 on Saturday. Where there is no transition, half the
    // numeric limit is used, so that subtracting the offset further down cannot overflow.
    const QTimeZone::OffsetData previous = system.previousTransition(local);
    const QTimeZone::OffsetData next = system.nextTransition(local);
    // A day's margin off each change keeps clear of the wall-clock hour that repeats or is skipped.
    m_from = previous.atUtc.isValid() ? previous.atUtc.toMSecsSinceEpoch() + m_offset + kDayMs
                                      : std::numeric_limits<qint64>::min() / 2;
    m_until = next.atUtc.isValid() ? next.atUtc.toMSecsSinceEpoch() + m_offset - kDayMs
                                   : std::numeric_limits<qint64>::max() / 2;
    // Now lies within a day of a change: the range is emptied again and nothing is remembered, so
    // the next call works it out afresh.
    if (m_now + m_offset < m_from || m_now + m_offset >= m_until) {
        m_from = m_until = 0;
        return;
    }
    last = {zone, m_from - m_offset, m_until - m_offset, m_offset, m_from, m_until};
}

qint64 TripCards::Instants::of(const QDateTime& t) const {
    if (t.timeSpec() == Qt::LocalTime) {
        // Only local times may take the short way, because m_offset says nothing about a date-time
        // in another spec. With an offset of 3,600,000, 08:00 on the wall becomes the instant
        // 07:00 UTC.
        const qint64 wall = wallMs(t);
        if (wall >= m_from && wall < m_until) return wall - m_offset;
    }
    return t.toMSecsSinceEpoch();
}

namespace {
// A count's digits for a string being built, without an allocation of their own and
// without the locale machinery QString::number goes through.
class Digits {
public:
    // Fills the buffer from its end: -42 puts 2 at index 11, 4 at 10 and the minus at 9. The
    // do-while gives 0 its digit, and widening before negating keeps the smallest int valid; with
    // its sign that takes 11 of the 12 characters.
    explicit Digits(int n) {
        const bool negative = n < 0;
        qint64 v = negative ? -qint64(n) : n;
        do {
            m_text[--m_at] = QChar(u'0' + int(v % 10));
            v /= 10;
        } while (v > 0);
        if (negative) m_text[--m_at] = QChar(u'-');
    }
    // Points into this object, so the Digits must outlive the view and any string builder
    // expression that holds it.
    QStringView view() const { return QStringView(m_text + m_at, 12 - m_at); }

private:
    QChar m_text[12];
    int m_at = 12;
};

QString hhmm(int h, int m) {
    const QChar text[5] = {QChar(u'0' + h / 10), QChar(u'0' + h % 10), QChar(u':'), QChar(u'0' + m / 10),
                           QChar(u'0' + m % 10)};
    return QString(text, 5);
}
}  // namespace

QString TripCards::Instants::clockAt(qint64 ms) const {
    const qint64 wall = ms + m_offset;
    if (wall < m_from || wall >= m_until) return hm(QDateTime::fromMSecsSinceEpoch(ms));
    // The second modulo brings times before 1970 into range: a wall of -60,000 is minute -1, which
    // becomes 1439, or 23:59.
    const qint64 minutes = ((wall / 60'000) % 1440 + 1440) % 1440;
    return hhmm(int(minutes / 60), int(minutes % 60));
}

QString TripCards::clock(const QDateTime& t) {
    if (!t.isValid() || t.timeSpec() != Qt::LocalTime) return hm(t);
    // A local date-time already holds its wall-clock time, so neither an offset nor an Instants is
    // needed. Other specs and invalid values go through hm.
    const QTime time = t.time();
    return hhmm(time.hour(), time.minute());
}

TripCards::Majors TripCards::index(const QList<Disruption>& major) {
    Majors m;
    m.list = major;
    m.urgency.reserve(major.size());
    // A QMap because it iterates in key order, which the binary search in worst relies on.
    QMap<QString, QList<int>> byLine;
    for (int i = 0; i < major.size(); ++i) {
        m.urgency.append(major.at(i).urgency());
        for (const QString& line : major.at(i).lines) {
            QList<int>& at = byLine[line];
            // Since i only grows, looking at the last entry is enough to drop a line that one
            // disruption names twice.
            if (at.isEmpty() || at.constLast() != i) at.append(i);
        }
    }
    for (auto it = byLine.cbegin(); it != byLine.cend(); ++it) m.byLine.append({it.key(), it.value()});
    return m;
}

std::optional<int> TripCards::worst(const Majors& majors, const QStringList& lines) {
    return worst(majors, lines.constData(), lines.size());
}

std::optional<int> TripCards::worst(const Majors& majors, const QString* lines, qsizetype count) {
    // The first after a stable sort by urgency of those that concern the lines: the least
    // urgency, the store's order among equals.
    std::optional<int> best;
    for (const QString& line : std::span<const QString>(lines, size_t(count))) {
        const auto it = std::lower_bound(majors.byLine.cbegin(), majors.byLine.cend(), line,
                                         [](const auto& entry, const QString& l) { return entry.first < l; });
        if (it == majors.byLine.cend() || it->first != line) continue;
        for (int i : it->second) {
            // Lines come in the caller's order, so indices can arrive unsorted and ties need the
            // index test. With urgencies 2, 1, 1 and lines leading to {0, 2} and {1}, best goes
            // from 0 to 2 to 1.
            if (!best || majors.urgency.at(i) < majors.urgency.at(*best) ||
                (majors.urgency.at(i) == majors.urgency.at(*best) && i < *best))
                best = i;
        }
    }
    return best;
}

QString TripCards::platformLabel(const TripLeg& leg, const QString& platform) {
    if (isEnglish()) return QStringLiteral("Plat. ") + platform;
    // English has one word for both; only German separates rail from other stops.
    return (isRail(leg) ? QStringLiteral("Gleis ") : QStringLiteral("Steig ")) + platform;
}

QString TripCards::transfers(int count) {
    if (count == 0) return pick(QStringLiteral("direct"), QStringLiteral("direkt"));
    if (count == 1) return pick(QStringLiteral("1 transfer"), QStringLiteral("1 Umstieg"));
    const Digits digits(count);
    return digits.view() % pick(QStringLiteral(" transfers"), QStringLiteral(" Umstiege"));
}

TripCardView TripCards::card(const Trip& trip, const QList<TripTag>& tags, const Majors& majors,
                             const QDateTime& now) {
    return card(trip, tags, majors, Instants(now));
}

QList<TripCardView> TripCards::cards(const QList<Trip>& trips, const QList<QList<TripTag>>& tags, const Majors& majors,
                                     const QDateTime& now) {
    if (trips.isEmpty()) return {};  // the frame starts without trips: no local times to find
    clearUpperVectorState();  // mostly string building; a string hash may have run before
    const Instants at(now);
    QList<TripCardView> out;
    out.reserve(trips.size());
    // value() yields an empty tag list where tags is shorter than trips.
    for (qsizetype i = 0; i < trips.size(); ++i) out.append(card(trips.at(i), tags.value(i), majors, at));
    return out;
}

TripCardView TripCards::card(const Trip& trip, const QList<TripTag>& tags, const Majors& majors,
                             const Instants& at) {
    TripCardView v;
    const TripLeg* first = nullptr;
    qsizetype walksBefore = 0;
    QVarLengthArray<QString, 8> lines;
    v.strip.reserve(trip.legs.size());
    for (const TripLeg& leg : trip.legs) {
        if (leg.kind == LineKind::walk) {
            if (!first) ++walksBefore;
            continue;
        }
        // Points into trip.legs; the second pass compares addresses with it to recognise the first
        // ride.
        if (!first) first = &leg;
        if (!lines.contains(leg.line)) lines.append(leg.line);
    }
    // As Trip::leaveAt: the first ride's departure less the walks before it, else the start.
    QDateTime leaveAt = trip.departure();
    // The walks are kept as milliseconds and taken off after the conversion to an instant, so
    // leaveAt remains the ride's own departure. Walks of 4 and 3 minutes before an 08:15 ride give
    // 420,000 and a leave time of 08:08.
    qint64 leaveWalkMs = 0;
    if (first && walksBefore > 0 && first->origin.time().isValid()) {
        leaveAt = first->origin.time();
        // Indexing from 0 works because the walks counted are exactly the legs ahead of the first
        // ride.
        for (qsizetype i = 0; i < walksBefore; ++i) leaveWalkMs += qint64(trip.legs.at(i).minutes) * 60'000;
    }
    const QDateTime arrival = trip.arrival();
    const bool leaves = leaveAt.isValid();
    const qint64 leaveMs = leaves ? at.of(leaveAt) - leaveWalkMs : 0;

    const qint64 untilLeave = leaves ? leaveMs - at.nowMs() : 0;
    v.minutes = untilLeave < 1000 ? 0 : int(untilLeave / 60'000);
    const std::optional<int> firstLate = first ? lateBy(first->origin, at) : std::nullopt;
    v.delay = firstLate.value_or(0);
    // Also true when the time to leave is past or unknown, as minutes is 0 then; whether a
    // countdown shows is decided separately by countdown.
    v.urgent = v.minutes <= 3;
    v.countdown = leaves && untilLeave > 0 && v.minutes <= 60;

    const std::optional<int> worst = TripCards::worst(majors, lines.constData(), lines.size());
    v.hasDisruption = worst.has_value();
    v.severe = worst && majors.urgency.at(*worst) <= 1;
    if (worst) v.disruptionTitle = majors.list.at(*worst).title;
    // A severe disruption takes away the card's fastest flag, but the tag's own chip is still
    // added below.
    v.fastest = !v.severe && tags.contains(TripTag::fastest);

    for (TripTag tag : tags)
        v.tags.append({TripTags::label(tag), TripTags::icon(tag), tag == TripTag::fastest});

    for (int i = 0; i < trip.legs.size(); ++i) {
        const TripLeg& leg = trip.legs.at(i);
        // Walks have no delay, and the first ride reuses the value already worked out.
        const std::optional<int> late =
            leg.kind == LineKind::walk ? std::nullopt : &leg == first ? firstLate : lateBy(leg.origin, at);
        if (leg.kind == LineKind::walk) {
            // A walk of less than a minute gets no place in the strip.
            if (leg.minutes >= 1) v.strip.append({true, leg.minutes, {}, int(LineKind::walk), {}});
            continue;
        }
        const Digits lateDigits(late.value_or(0));
        // The strip marks a delay from 1 minute, a chip needs 2: one minute late shows only "+1",
        // three minutes show "+3" and a chip ending in "+3 min".
        v.strip.append({false, 0, leg.line, int(leg.kind),
                        late && *late > 0 ? QString(u'+' % lateDigits.view()) : QString()});
        if (late && *late > 1)
            v.delayChips.append(leg.line % QStringLiteral(" +") % lateDigits.view() % QStringLiteral(" min"));
    }

    // Has to come after the loop that fills delayChips.
    v.statusRow = !tags.isEmpty() || v.countdown || !v.delayChips.isEmpty();
    if (v.countdown) {
        const Digits minutes(v.minutes);
        v.countdownText = v.minutes >= 1 ? QString(pick(QStringLiteral("leave in "), QStringLiteral("ab in ")) %
                                                   minutes.view() % QStringLiteral(" min"))
                                         : pick(QStringLiteral("Leave now!"), QStringLiteral("Jetzt losgehen!"));
    }

    // With walks before the ride, leaveAt is not yet the time to leave, so the corrected instant
    // is formatted; otherwise leaveAt can be read directly.
    v.times = (leaveWalkMs && leaves ? at.clockAt(leaveMs) : clock(leaveAt)) % QStringLiteral(" – ") % clock(arrival);
    if (v.delay > 1) v.delayMark = u'+' % Digits(v.delay).view();
    // Counts from leaving, walks included: 08:08 to 08:40 is 32 minutes. It is 0 if either end is
    // unknown.
    const qint64 length = leaves && arrival.isValid() ? at.of(arrival) - leaveMs : 0;
    v.durationText = duration(std::chrono::milliseconds(length));

    // No leg was a ride, so there is no stop or platform to name.
    if (!first) {
        v.footerStart = pick(QStringLiteral("On foot"), QStringLiteral("Zu Fuß"));
    } else {
        if (first->origin.platform.isEmpty())
            v.footerStart = pick(QStringLiteral("from "), QStringLiteral("ab ")) % first->origin.name;
        else
            v.footerStart = pick(QStringLiteral("from "), QStringLiteral("ab ")) % first->origin.name %
                            QStringLiteral(" · ") % platformLabel(*first, first->origin.platform);
    }
    const int walk = trip.walkMinutes();
    if (walk > 0) {
        const Digits digits(walk);
        v.footerEnd = transfers(trip.interchanges) % QStringLiteral(" · ") % digits.view() %
                      pick(QStringLiteral(" min walk"), QStringLiteral(" min zu Fuß"));
    }
    else
        v.footerEnd = transfers(trip.interchanges);
    return v;
}
