/*
 * Answers time questions about departures and orders the groups of a station's board. The "now"
 * logic rests on two limits, a lead before the estimate and a horizon after the fetch, which
 * hereFrom and hereAt apply from opposite sides: one gives the moment of the switch, the other
 * tests a given moment. The view classes pass calls on to the shared board and answer with empty
 * values when they hold none.
 */
#include "models/departure.h"

#include <algorithm>

namespace {
constexpr qint64 kLeadSecs = Departure::kArrivingLead.count();
constexpr qint64 kHorizonSecs = Departure::kPredictionHorizon.count();
}  // namespace

int Departure::delayMinutes() const {
    if (!real.isValid() || !planned.isValid()) return 0;
    // Integer division truncates: 150 s late gives 2, 50 s early gives 0.
    return int(planned.msecsTo(real) / 60000);
}

QDateTime Departure::horizon() const {
    return fetchedAt.isValid() ? fetchedAt.addSecs(kHorizonSecs) : QDateTime();
}

QDateTime Departure::hereFrom(const QDateTime& now) const {
    if (atStop || !liveMetro()) return {};
    // An estimate of 12:00:00 switches at 11:59:25. With a board fetched at 11:59:00 the horizon
    // is 11:59:20, so no switch is announced; fetched at 11:59:10, it is.
    const QDateTime t = real.addSecs(-kLeadSecs);
    if (t <= now) return {};
    const QDateTime limit = horizon();
    if (limit.isValid() && t > limit) return {};
    return t;
}

bool Departure::hereAt(const QDateTime& time) const {
    if (atStop) return true;
    if (!liveMetro()) return false;
    QDateTime limit = time;
    const QDateTime h = horizon();
    // Times past the horizon are judged as if it were the horizon, so an ageing board cannot turn
    // a train into an arriving one merely because the clock runs on.
    if (h.isValid() && h < time) limit = h;
    return real <= limit.addSecs(kLeadSecs);
}

bool Departure::showsNowAt(const QDateTime& time) const {
    const qint64 ahead = time.msecsTo(shown()) / 1000;  // truncated toward zero
    if (ahead >= 60) return false;
    // Under a minute a live metro still waits for its lead: 50 s ahead it keeps the countdown,
    // while other departures already show "now".
    if (liveMetro()) return hereAt(time);
    return true;
}

QDateTime LineDepartures::next() const {
    if (departures.isEmpty()) return {};
    // Relies on the list being in time order; nothing is searched here.
    return departures.constFirst().shown();
}

QList<LineDeparturesPtr> StationMonitor::sortedByTime() const {
    // Holds each group's next time, so it is worked out once and not in every comparison.
    struct Keyed {
        qint64 at;
        LineDeparturesPtr lines;
    };
    QList<Keyed> keyed;
    keyed.reserve(lines.size());
    for (const LineDeparturesPtr& l : lines) {
        if (!l) continue;
        const QDateTime next = l->next();
        if (next.isValid()) keyed.append({next.toMSecsSinceEpoch(), l});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.at < b.at; });
    QList<LineDeparturesPtr> out;
    out.reserve(keyed.size());
    for (const Keyed& k : keyed) out.append(k.lines);
    return out;
}

QList<LineDeparturesPtr> StationMonitor::sortedByLine() const {
    QList<LineDeparturesPtr> out;
    out.reserve(lines.size());
    for (const LineDeparturesPtr& l : lines)
        if (l) out.append(l);
    // The comparison dereferences both pointers, so null groups must be gone by now.
    std::stable_sort(out.begin(), out.end(), [](const LineDeparturesPtr& a, const LineDeparturesPtr& b) {
        const int byLine = Lines::compare(a->line, b->line);
        if (byLine != 0) return byLine < 0;
        return QString::compare(a->towards, b->towards, Qt::CaseSensitive) < 0;
    });
    return out;
}

bool StationMonitor::isEmpty() const {
    return std::none_of(lines.begin(), lines.end(),
                        [](const LineDeparturesPtr& l) { return l && !l->departures.isEmpty(); });
}

Departure LineDeparturesView::departure(int index) const {
    if (!m_lines || index < 0 || index >= m_lines->departures.size()) return {};
    return m_lines->departures.at(index);
}

QVariantList StationMonitorView::disruptions() const {
    QVariantList out;
    if (!m_board) return out;
    out.reserve(m_board->disruptions.size());
    for (const Disruption& d : m_board->disruptions) out.append(QVariant::fromValue(d));
    return out;
}

LineDeparturesView StationMonitorView::line(int index) const {
    // The index counts in board order, not in the order of either sorted list.
    if (!m_board || index < 0 || index >= m_board->lines.size()) return {};
    return LineDeparturesView(m_board->lines.at(index));
}

namespace {
QVariantList views(const QList<LineDeparturesPtr>& lines) {
    QVariantList out;
    out.reserve(lines.size());
    for (const LineDeparturesPtr& l : lines) out.append(QVariant::fromValue(LineDeparturesView(l)));
    return out;
}
}  // namespace

QVariantList StationMonitorView::sortedByTime() const {
    return m_board ? views(m_board->sortedByTime()) : QVariantList();
}

QVariantList StationMonitorView::sortedByLine() const {
    return m_board ? views(m_board->sortedByLine()) : QVariantList();
}
