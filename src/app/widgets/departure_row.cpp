/*
 * Turns departures and a point in time into what a countdown pill and a departure row display. The
 * static functions make the decisions; the two models hold the inputs, rerun those functions when
 * an input changes and then emit changed. The models keep time differently: the pill model asks
 * its clock to wake it for the next switch, while the row model recomputes on each tick of its
 * clock.
 */
#include "widgets/departure_row.h"

#include "l10n/l10n.h"
#include "utils/format.h"
#include "utils/time_source.h"
#include "widgets/navigator.h"

namespace {
QColor alpha(QRgb rgb, qreal a) {
    QColor c = QColor::fromRgba(rgb);
    c.setAlphaF(float(a));
    return c;
}
}  // namespace

QString CountdownPill::scheduledTooltip() {
    return pick(QStringLiteral("Scheduled time, no real-time data"), QStringLiteral("Fahrplanzeit, keine Echtzeit"));
}

// Picks one of three forms, testing "now" first, then minutes below 60, then the clock time: 59
// gives "59 min", 60 gives the time. The reference never lies before the fetch time, so a clock
// that lags behind the data does not stretch the countdown.
PillState CountdownPill::decide(const Departure& departure, const QDateTime& now, const ColorScheme& scheme) {
    PillState s;
    const QDateTime ref = notBefore(now, {departure.fetchedAt});
    const QDateTime time = departure.shown();
    const int m = minutesUntil(time, ref);
    const bool isNow = departure.showsNowAt(ref);
    s.wake = departure.hereFrom(ref);
    const int late = departure.delayMinutes();
    const bool soon = m < 2;
    s.live = departure.realtime;
    s.minutes = m;
    const QColor soonColor = QColor::fromRgba(kSoon);
    // Being soon wins over being late: 1 minute to go with 5 minutes of delay gives kSoon, 10
    // minutes to go with the same delay gives kLate. A delay below 3 minutes keeps the plain text
    // colour.
    const QColor accent = soon ? soonColor : late < 3 ? scheme.onSurface : QColor::fromRgba(kLate);
    s.background = !s.live ? QColor(Qt::transparent) : soon ? alpha(kSoon, 0.12) : scheme.surfaceContainerHigh;
    if (isNow) {
        s.mode = PillState::Mode::now;
        s.text = pick(QStringLiteral("now"), QStringLiteral("jetzt"));
        // Scheduled times get the plain colour here, as the accent would suggest live data.
        s.textColor = s.live ? soonColor : scheme.onSurface;
    } else if (m < 60) {
        s.mode = PillState::Mode::minutes;
        s.text = m == 0 ? QStringLiteral("<1") : QString::number(m);
        s.unit = QStringLiteral(" min");
        s.textColor = accent;
    } else {
        s.mode = PillState::Mode::time;
        s.text = hm(time);
        s.textColor = accent;
    }
    s.dashed = !s.live;
    if (s.dashed) s.tooltip = scheduledTooltip();
    s.pulse = isNow && s.live;
    return s;
}

QDateTime DepartureRow::reference(const LineDepartures& group, const QDateTime& clockNow) {
    QList<std::optional<QDateTime>> fetched;
    for (const Departure& d : group.departures) fetched << d.fetchedAt;
    return notBefore(clockNow, fetched);
}

// Keeps the list's order and does not sort, so the caller's order decides which departures count
// as the first ones.
QList<Departure> DepartureRow::shown(const LineDepartures& group, const QDateTime& reference) {
    QList<Departure> out;
    // With a reference of 12:00:00, a departure at 11:59:30 is still kept and one at 11:59:29 is
    // dropped.
    const QDateTime earliest = reference.addSecs(-kGraceSecs);
    for (const Departure& d : group.departures) {
        const QDateTime t = d.shown();
        if (!t.isValid() || t < earliest) continue;
        out << d;
        if (out.size() == kShown) break;
    }
    return out;
}

QString DepartureRow::shortText(const Departure& departure, const QDateTime& reference) {
    const QDateTime t = departure.shown();
    const int m = minutesUntil(t, reference);
    // Unlike the pill, this writes a plain 0 for less than a minute and adds no unit.
    return m < 60 ? QString::number(m) : hm(t);
}

QString DepartureRow::following(const QList<Departure>& shown, const QDateTime& reference) {
    QStringList parts;
    // Starts at 1 because the first departure is exposed separately as next. With fewer than two
    // entries the result is empty.
    for (qsizetype i = 1; i < shown.size(); ++i) parts << shortText(shown.at(i), reference);
    return parts.join(QStringLiteral(" · "));
}

QString DepartureRow::noDepartures() {
    return pick(QStringLiteral("no departures"), QStringLiteral("keine Abfahrten"));
}

// ---- CountdownPillModel

CountdownPillModel::CountdownPillModel(QObject* parent) : QObject(parent) {
    // Theme and language alter only colours and words, not the wake time, so the clock is not
    // asked again.
    connect(Theme::instance(), &Theme::changed, this, [this] { recompute(false); });
    connect(Language::instance(), &Language::changed, this, [this] { recompute(false); });
}

// Has no equality check: each assignment recomputes and asks the clock again.
void CountdownPillModel::setDeparture(const Departure& d) {
    m_departure = d;
    emit inputChanged();
    recompute(true);
}

void CountdownPillModel::setNow(const QDateTime& now) {
    if (m_now == now) return;
    m_now = now;
    emit inputChanged();
    recompute(true);
}

void CountdownPillModel::setClock(Clock* clock) {
    if (m_clock == clock) return;
    m_clock = clock;
    emit inputChanged();
    recompute(true);
}

void CountdownPillModel::recompute(bool askClock) {
    // An explicitly set time wins over the clock, and the shared time source serves when neither
    // is there. The clock is held by a QPointer, so a destroyed one reads as null.
    const QDateTime now = m_now.isValid() ? m_now : m_clock ? m_clock->now() : timeSource().now();
    m_state = CountdownPill::decide(m_departure, now, Theme::instance()->scheme());
    if (askClock && m_clock && m_state.wake.isValid()) m_clock->wakeAt(std::optional(m_state.wake));
    emit changed();
}

// ---- DepartureRowModel

DepartureRowModel::DepartureRowModel(QObject* parent) : QObject(parent) {
    // A signal is enough here, since emptyText picks its language when it is read.
    connect(Language::instance(), &Language::changed, this, &DepartureRowModel::changed);
}

void DepartureRowModel::setGroup(const LineDeparturesView& group) {
    // An equal group is skipped only if it is valid; an invalid one always goes through and
    // recomputes.
    if (group == m_group && group.valid()) return;
    m_group = group;
    emit inputChanged();
    recompute();
}

void DepartureRowModel::setDiva(const QVariant& diva) {
    bool ok = false;
    // Undefined, null, non-numeric, zero and negative values all end up as no id, which turns off
    // taps.
    const int value = diva.isValid() && !diva.isNull() ? diva.toInt(&ok) : 0;
    const std::optional<int> next = ok && value > 0 ? std::optional(value) : std::nullopt;
    if (next == m_diva) return;
    m_diva = next;
    emit inputChanged();
    emit changed();
}

void DepartureRowModel::setClock(Clock* clock) {
    if (m_clock == clock) return;
    // Must come before the new connection overwrites the handle, or the old clock would keep
    // triggering recomputes.
    disconnect(m_tick);
    m_clock = clock;
    if (clock) m_tick = connect(clock, &Clock::ticked, this, &DepartureRowModel::recompute);
    emit inputChanged();
    recompute();
}

// The order matters: the reference decides which departures are shown, and the following text
// needs both. The signal comes last so that readers see matching values.
void DepartureRowModel::recompute() {
    const QDateTime clockNow = m_clock ? m_clock->now() : timeSource().now();
    if (m_group.data()) {
        m_reference = DepartureRow::reference(*m_group.data(), clockNow);
        m_shown = DepartureRow::shown(*m_group.data(), m_reference);
    } else {
        m_reference = clockNow;
        m_shown.clear();
    }
    m_following = DepartureRow::following(m_shown, m_reference);
    emit changed();
}

void DepartureRowModel::openLine() const {
    if (!m_diva) return;
    Navigator::instance()->openLine(m_group.line(), m_group.towards(), m_diva);
}

void DepartureRowModel::openRide() const {
    // This check guarantees both an id to dereference below and a first departure to open.
    if (!rowTappable()) return;
    const Departure d = next();
    Navigator::instance()->openJourney(*m_diva, m_group.line(), d.planned, d.towards, d.real);
}
