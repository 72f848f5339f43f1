/*
 * Turns departures, notices and timetable rows into plain values ready for display, without
 * touching a service. directionCard does the main pass: it copies a group's departures with their
 * times in UTC, fixes a reference time, picks which departures stay, builds their chips and then
 * derives countdown, tone and subtitle from the first one kept. toMap hands a card to the view and
 * showsSameAs compares what toMap would hold, so the two have to change together. For the filter,
 * filterValues runs first because applyFilter checks the current choice against its result. In the
 * timetable, cutOff feeds mergeSchedule, whose order by time scheduleRows and laterStart depend
 * on.
 */
#include "screens/station/station_board.h"

#include <algorithm>
#include <tuple>

#include "l10n/l10n.h"
#include "services/clock.h"
#include "utils/format.h"

namespace StationBoard {

namespace {
QString t(const char* en, const char* de) { return pick(QString::fromUtf8(en), QString::fromUtf8(de)); }
QString toneName(Tone tone) {
    switch (tone) {
    case Tone::green: return QStringLiteral("green");
    case Tone::amber: return QStringLiteral("amber");
    case Tone::normal: break;
    }
    return QStringLiteral("normal");
}
}  // namespace

bool isRail(LineKind kind) { return kind == LineKind::sbahn || kind == LineKind::train; }

QString platformText(LineKind kind, const QString& platform) {
    // scheduleRows passes a row's platform without a check, so a missing one has to come back
    // empty here rather than as a bare "Platform ".
    if (platform.isEmpty()) return {};
    if (isEnglish()) return QStringLiteral("Platform ") + platform;
    return (isRail(kind) ? QStringLiteral("Gleis ") : QStringLiteral("Steig ")) + platform;
}

namespace {

// Qt 6.4 turns a local date-time into an instant through mktime on every comparison and
// difference, a few microseconds each; a card converts each time once and computes on UTC.
struct UtcOnce {
    // A cache of one entry: a run of equal times is converted once, while a different time
    // replaces the entry.
    QDateTime local, utc;
    QDateTime operator()(const QDateTime& t) {
        // Invalid times and times already in UTC go straight back and leave the cached pair as it
        // was.
        if (!t.isValid() || t.timeSpec() == Qt::UTC) return t;
        if (!(local.isValid() && t == local)) {
            local = t;
            utc = t.toUTC();
        }
        return utc;
    }
};

// "HH:mm" of instants by arithmetic with the zone offset, as long as the card's span holds
// no change of offset (else through the locale, as hm does).
class ClockText {
public:
    // The offset is compared at the two ends of the span. From 01:50 at +1 h (3,600,000 ms) to
    // 03:05 at +2 h (7,200,000 ms) they differ, so the texts go through hm instead of the
    // arithmetic.
    ClockText(const QDateTime& from, const QDateTime& to) : m_offset(offsetAt(from)), m_steady(m_offset == offsetAt(to)) {}
    QString operator()(const QDateTime& utc) const {
        if (!m_steady) return hm(utc);
        const qint64 local = utc.toMSecsSinceEpoch() + m_offset;
        // C++ division rounds towards zero, so a negative remainder takes off one more minute to
        // round down. At local = -1 ms the quotient is 0 and the result -1, which the next line
        // wraps to 1439, or 23:59.
        qint64 minutes = local / 60000 - (local % 60000 < 0 ? 1 : 0);
        minutes = (minutes % 1440 + 1440) % 1440;
        const int h = int(minutes / 60), m = int(minutes % 60);
        const QChar text[5] = {QChar(u'0' + h / 10), QChar(u'0' + h % 10), QChar(u':'), QChar(u'0' + m / 10),
                               QChar(u'0' + m % 10)};
        return QString(text, 5);
    }

private:
    // Finds the zone offset by reading the local date and time of the instant and taking the same
    // digits as UTC. Where 12:05 UTC is 14:05 on the wall, the difference is 7,200,000 ms. An
    // invalid time counts as offset 0.
    static qint64 offsetAt(const QDateTime& t) {
        if (!t.isValid()) return 0;
        const qint64 ms = t.toMSecsSinceEpoch();
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms);
        return QDateTime(local.date(), local.time(), Qt::UTC).toMSecsSinceEpoch() - ms;
    }
    // Has to stay declared before m_steady: members are initialised in this order, and m_steady's
    // initialiser reads the offset.
    qint64 m_offset;
    bool m_steady;
};

// `d` is the departure with its times in UTC, `original` as the board has it.
TimeChip timeChip(const Departure& original, const Departure& d, const QDateTime& ref, bool first,
                  const QString& towards, const ClockText& clock) {
    TimeChip chip;
    // The chip keeps the departure with the board's own times, which openChip later passes on; the
    // UTC copy serves the calculations below.
    chip.departure = original;
    chip.first = first;
    const QDateTime time = d.shown();
    const int minutes = minutesUntil(time, ref);
    QStringList tip;
    // Being shown as "now" is tested before the minutes, so "< 1 min" is left for a departure at
    // zero minutes that does not count as now yet.
    if (d.showsNowAt(ref))
        tip << t("now", "jetzt");
    else if (minutes != 0)
        tip << QStringLiteral("in %1 min").arg(minutes);
    else
        tip << QStringLiteral("< 1 min");
    if (!d.tripName.isEmpty()) tip << d.tripName;
    tip << (d.realtime ? t("Real-time", "Echtzeit") : t("Timetable", "Fahrplan"));
    chip.tooltip = tip.join(QStringLiteral(" · "));
    chip.label = clock(time);
    // One minute late leaves the mark at 0, although the same delay on the first departure of a
    // non-rail card does appear in delayText.
    if (d.delayMinutes() >= 2) chip.delayMark = d.delayMinutes();
    if (d.towards != towards) chip.otherTowards = QStringLiteral("→ ") + d.towards;
    return chip;
}

}  // namespace

DirectionCard directionCard(const LineDepartures& group, const QDateTime& clockNow) {
    DirectionCard card;
    // The direction is part of the key, so two groups with the same line and towards text but
    // different directions remain separate cards.
    card.key = group.line + QLatin1Char('|') + group.towards + QLatin1Char('|') + group.direction;
    card.line = group.line;
    card.towards = group.towards;
    card.kind = group.kind;
    card.barrierFree = group.barrierFree;
    card.rail = isRail(group.kind);

    // One cache per field: with a shared one, the planned, real and fetch times of a departure
    // would push each other out in every round of the loop.
    UtcOnce plannedUtc, realUtc, fetchedUtc;
    QList<Departure> departures;
    departures.reserve(group.departures.size());
    QList<std::optional<QDateTime>> fetched;
    fetched.reserve(group.departures.size());
    for (const Departure& d : group.departures) {
        // The copies keep the positions of group.departures; the chip loop below uses one index
        // for both lists.
        Departure& u = departures.emplace_back(d);
        u.planned = plannedUtc(d.planned);
        u.real = realUtc(d.real);
        u.fetchedAt = fetchedUtc(d.fetchedAt);
        if (u.fetchedAt.isValid()) fetched.append(u.fetchedAt);
    }
    // A device clock that runs behind the fetch times would make the countdowns too long, so the
    // reference time is held at or after the data.
    const QDateTime now = notBefore(clockNow.toUTC(), fetched);
    card.now = now;

    // With now at 14:05:00, a departure shown at 14:04:30 is dropped and one at 14:04:31 stays, as
    // the test below includes the limit itself.
    const qint64 oldest = now.toMSecsSinceEpoch() - kPastMs;
    qsizetype firstAt = -1, lastAt = -1;
    QList<qsizetype> kept;
    for (qsizetype i = 0; i < departures.size() && kept.size() < kMaxChips; ++i) {
        if (departures.at(i).shown().toMSecsSinceEpoch() <= oldest) continue;
        kept.append(i);
        if (firstAt < 0) firstAt = i;
        lastAt = i;
    }
    // The kept departures are chosen in a pass of their own because the clock needs the last shown
    // time before it can write the first label.
    const ClockText clock(now, lastAt >= 0 ? departures.at(lastAt).shown() : now);
    for (const qsizetype i : std::as_const(kept)) {
        const Departure& d = departures.at(i);
        // card.chips.isEmpty() is evaluated before the new chip is added, so it is true for the
        // first kept departure and false for those after it.
        TimeChip& chip =
            card.chips.emplace_back(timeChip(group.departures.at(i), d, now, card.chips.isEmpty(), group.towards, clock));
        // A run is known by its planned time (in UTC here, so its epoch needs no zone); one
        // whose planned time the parser made up from a countdown moves with every load.
        if (d.plannedKnown) chip.run = d.planned.toMSecsSinceEpoch();
        // One chip with a different destination is enough to raise the strip from its default 34
        // to 48, for the whole card.
        if (d.towards != group.towards) card.stripHeight = 48;
    }

    // With no departure kept, the card stays at its defaults: no countdown, no delay, normal tone
    // and no wake-up.
    if (firstAt >= 0) {
        const Departure* first = &departures.at(firstAt);
        card.minutes = minutesUntil(first->shown(), now);
        card.delay = first->delayMinutes();
        // An invalid result leaves wake unset, and earliestWake then passes over this card.
        const QDateTime here = first->hereFrom(now);
        if (here.isValid()) card.wake = here;
        // The order of the cases matters: "now" comes before zero minutes, and the hour limit
        // before the plain number. So 59 gives "59" with a minute unit, while 60 gives the time of
        // day.
        if (first->showsNowAt(now)) {
            card.countdown = Countdown::now;
            card.countdownText = t("now", "jetzt");
        } else if (card.minutes == 0) {
            card.countdown = Countdown::underMinute;
            card.countdownText = QStringLiteral("<1");
            card.countdownMin = true;
        } else if (card.minutes >= 60) {
            card.countdown = Countdown::clock;
            card.countdownText = clock(first->shown());
        } else {
            card.countdown = Countdown::minutes;
            card.countdownText = QString::number(card.minutes);
            card.countdownMin = true;
        }
        // Closeness wins over lateness: 1 minute away and 5 late is green, 7 minutes away and 2
        // late is amber, 7 away and 1 late is normal.
        card.tone = card.minutes <= 1 ? Tone::green : card.delay >= 2 ? Tone::amber : Tone::normal;
    }

    QStringList parts;
    if (!group.platform.isEmpty()) parts << platformText(group.kind, group.platform);
    // Rail cards name the first kept train and the timetable source and leave delayText empty; the
    // others name their kind and mention a delay from one minute on.
    if (card.rail) {
        if (firstAt >= 0 && !departures.at(firstAt).tripName.isEmpty()) parts << departures.at(firstAt).tripName;
        parts << t("ÖBB timetable", "ÖBB-Fahrplan");
    } else {
        parts << LineKinds::label(group.kind);
        if (card.delay >= 1)
            card.delayText = pick(QStringLiteral(" · +%1 min late"), QStringLiteral(" · +%1 min verspätet")).arg(card.delay);
    }
    card.subtitle = parts.join(QStringLiteral(" · "));
    return card;
}

// Cards without a wake-up are skipped, and the result is empty when no card has one.
std::optional<QDateTime> earliestWake(const QList<DirectionCard>& cards) {
    std::optional<QDateTime> out;
    for (const DirectionCard& c : cards)
        if (c.wake && (!out || *c.wake < *out)) out = c.wake;
    return out;
}

QVariantMap DirectionCard::toMap() const {
    QVariantList chipList;
    for (qsizetype i = 0; i < chips.size(); ++i) {
        const TimeChip& c = chips.at(i);
        chipList.append(QVariantMap{{QStringLiteral("key"), c.key()},
                                    {QStringLiteral("label"), c.label},
                                    {QStringLiteral("delayMark"), c.delayMark},
                                    {QStringLiteral("tooltip"), c.tooltip},
                                    {QStringLiteral("otherTowards"), c.otherTowards},
                                    {QStringLiteral("first"), c.first}});
    }
    return {{QStringLiteral("key"), key},
            {QStringLiteral("line"), line},
            {QStringLiteral("towards"), towards},
            {QStringLiteral("kind"), int(kind)},
            {QStringLiteral("barrierFree"), barrierFree},
            {QStringLiteral("chips"), chipList},
            {QStringLiteral("hasCountdown"), countdown != Countdown::none},
            {QStringLiteral("countdownText"), countdownText},
            {QStringLiteral("countdownMin"), countdownMin},
            {QStringLiteral("countdownLarge"), countdown == Countdown::minutes || countdown == Countdown::underMinute},
            {QStringLiteral("tone"), toneName(tone)},
            {QStringLiteral("subtitle"), subtitle},
            {QStringLiteral("delayText"), delayText},
            {QStringLiteral("stripHeight"), stripHeight}};
}

// With a run the key looks like "1700000000000|Leopoldau", without one like "~14:05|Leopoldau".
// The leading "~" keeps the two forms from meeting.
QString TimeChip::key() const {
    // Not its place on the strip: an earlier chip leaving would hand its press to a neighbour.
    if (!run) return QLatin1Char('~') + label + QLatin1Char('|') + departure.towards;
    return QString::number(*run) + QLatin1Char('|') + departure.towards;
}

// DirectionCardList::update signals a change on the strength of this result, so a field added to
// toMap but not here would leave the old value on screen. The chips compare run, label and towards
// text, which are the parts of their key, without building the key strings.
bool DirectionCard::showsSameAs(const DirectionCard& o) const {
    const auto chipView = [](const TimeChip& c) {
        return std::tie(c.run, c.departure.towards, c.label, c.delayMark, c.tooltip, c.otherTowards, c.first);
    };
    if (!std::equal(chips.begin(), chips.end(), o.chips.begin(), o.chips.end(),
                    [&](const TimeChip& a, const TimeChip& b) { return chipView(a) == chipView(b); }))
        return false;
    return std::tie(key, line, towards, kind, barrierFree, countdown, countdownText, countdownMin, tone, subtitle,
                    delayText, stripHeight) == std::tie(o.key, o.line, o.towards, o.kind, o.barrierFree, o.countdown,
                                                        o.countdownText, o.countdownMin, o.tone, o.subtitle,
                                                        o.delayText, o.stripHeight);
}

// ---- filter

QString FilterValue::key() const {
    // The prefix keeps a line named with a number apart from the kind with that number. Equality
    // of filter values rests on this key, and for a kind it ignores the line text.
    return isKind ? QStringLiteral("kind:") + QString::number(int(kind)) : QStringLiteral("line:") + line;
}

QString FilterValue::label() const { return isKind ? LineKinds::label(kind) : line; }

// Kinds go before names: a board with two kinds offers the kinds, U1 and U2 of one kind offer the
// two lines, and a single line offers nothing to choose.
QList<FilterValue> filterValues(const QList<LineDeparturesPtr>& lines) {
    QList<LineKind> kinds;
    QStringList names;
    for (const LineDeparturesPtr& g : lines) {
        if (!kinds.contains(g->kind)) kinds.append(g->kind);
        if (!names.contains(g->line)) names.append(g->line);
    }
    std::stable_sort(kinds.begin(), kinds.end(), [](LineKind a, LineKind b) { return order(a) < order(b); });
    QList<FilterValue> out;
    if (kinds.size() >= 2) {
        for (LineKind k : kinds) out.append(FilterValue{true, k, {}});
    } else if (names.size() >= 2) {
        for (const QString& n : names) out.append(FilterValue{false, LineKind::other, n});
    }
    return out;
}

QList<LineDeparturesPtr> applyFilter(const QList<LineDeparturesPtr>& lines, const QList<FilterValue>& values,
                                     std::optional<FilterValue>& filter) {
    // The caller's filter is changed in place, so a choice whose line or kind has left the board
    // falls back to showing everything.
    if (filter && !values.contains(*filter)) filter.reset();
    if (!filter) return lines;
    QList<LineDeparturesPtr> out;
    for (const LineDeparturesPtr& g : lines)
        if (filter->matches(*g)) out.append(g);
    return out;
}

QList<Disruption> sortedDisruptions(QList<Disruption> notices) {
    std::stable_sort(notices.begin(), notices.end(), [](const Disruption& a, const Disruption& b) {
        if (a.kind != b.kind) return int(a.kind) < int(b.kind);
        return Disruption::compare(a, b) < 0;
    });
    return notices;
}

// ---- timetable

std::optional<QDateTime> cutOff(const QList<Departure>& planner) {
    if (planner.size() < kCutOffRows) return std::nullopt;
    return planner.constLast().shown();
}

QList<Departure> mergeSchedule(const QList<Departure>& planner, const QList<Departure>& rail,
                               const std::optional<QDateTime>& cut) {
    // Planner rows go in first and the sort is stable, which is what puts them ahead of trains at
    // the same time.
    QList<Departure> out = planner;
    out.reserve(planner.size() + rail.size());
    for (const Departure& d : rail)
        if (!cut || d.shown() <= *cut) out.append(d);
    std::stable_sort(out.begin(), out.end(),
                     [](const Departure& a, const Departure& b) { return a.shown() < b.shown(); });
    return out;
}

QList<ScheduleRow> scheduleRows(const QList<Departure>& rows, const QDateTime& now) {
    QList<ScheduleRow> out;
    out.reserve(rows.size());
    QDate previous;
    for (const Departure& d : rows) {
        ScheduleRow row;
        row.departure = d;
        const QDateTime time = d.shown();
        row.time = hm(time);
        row.amber = d.real.isValid() && d.delayMinutes() >= 2;
        row.platform = platformText(d.kind, d.platform);
        // Days are compared in local time, since a UTC date would change at the wrong hour. A row
        // at 23:50 followed by one at 00:10 puts a header on the second; the first row of the
        // table gets none.
        const QDate day = time.toLocalTime().date();
        if (previous.isValid() && day != previous) row.dayHeader = relativeDay(time, now);
        previous = day;
        out.append(row);
    }
    return out;
}

QVariantMap ScheduleRow::toMap() const {
    return {{QStringLiteral("time"), time},
            {QStringLiteral("amber"), amber},
            {QStringLiteral("platform"), platform},
            {QStringLiteral("dayHeader"), dayHeader},
            {QStringLiteral("line"), departure.line},
            {QStringLiteral("kind"), int(departure.kind)},
            {QStringLiteral("towards"), departure.towards}};
}

QString scheduleButton(const QDateTime& start, const QDateTime& now) {
    return t("From ", "Ab ") + relativeDay(start, now) + QStringLiteral(", ") + hm(start);
}

// Reads the last row as the latest one. A table ending at 23:59 continues at 00:00 of the next
// day.
std::optional<QDateTime> laterStart(const QList<Departure>& rows) {
    if (rows.isEmpty()) return std::nullopt;
    return rows.constLast().shown().addSecs(60);
}

}  // namespace StationBoard
