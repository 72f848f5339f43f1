/*
 * Follows one ride along its run: finds the run, asks live boards about the next stops and turns
 * schedule and live times into a position, a phase and delays for a given moment. load() installs
 * the run and starts _poll(), which awaits _pollOnce() and then sets the one-shot timer again
 * through _schedule(). Live times and matches are kept by stop index, so they are cleared when the
 * stop sequence changes. The time queries read a table that _buildTable() computes on demand from
 * the run and the live times. Member coroutines can resume after the tracker is deleted, disposed
 * or given another run, so they check for that after waiting before they touch its state.
 */
#include "services/journey_tracker.h"

#include <QDebug>
#include <QSet>
#include <algorithm>
#include <cstdlib>
#include <exception>

#include "api/api_exception.h"
#include "api/efa_api.h"
#include "api/realtime_api.h"
#include "data/train_timetable.h"
#include "l10n/l10n.h"
#include "utils/time_source.h"

using std::chrono::milliseconds;

namespace {

constexpr qint64 kStandingMs = 8'000;       // an estimate this close to the fetch: about to leave
constexpr qint64 kFirstStandingMs = 6'000;  // the same at a run's first stop
// A vehicle about to leave is given a departure at least this long after the fetch.
constexpr qint64 kHoldBackMs = 30'000;
// Limit for the whole score in _match(), the penalty for the other way included.
constexpr qint64 kMatchLimitS = 120;
constexpr qint64 kOtherWayPenaltyS = 60;
constexpr qint64 kMetroArrivingMs = 35'000;
constexpr qint64 kMetroLeftMs = 10'000;

QString notFound() {
    return pick(QStringLiteral("This ride was not found in the timetable."),
                QStringLiteral("Diese Fahrt wurde im Fahrplan nicht gefunden."));
}

// Lower case, only a-z, umlauts, ß and digits kept.
QString normalized(const QString& text) {
    // "Wien, Hauptbahnhof" becomes "wienhauptbahnhof", so punctuation and spacing do not spoil a
    // comparison. Other accented letters are dropped, not replaced: "Café" becomes "caf".
    QString out;
    out.reserve(text.size());
    for (const QChar c : text.toLower()) {
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'ä' || u == u'ö' || u == u'ü' || u == u'ß')
            out.append(c);
    }
    return out;
}

// Containing is enough, so "hauptbahnhof" fits "wienhauptbahnhof". An empty text fits everything:
// a missing destination rules nothing out.
bool related(const QString& a, const QString& b) { return a.isEmpty() || b.isEmpty() || a.contains(b) || b.contains(a); }

// The same stops in the same order, boarded at the same one: live data kept by stop index
// stays meaningful.
bool sameStops(const Journey& a, const Journey& b) {
    // Times are left out of the comparison, so a reload that only brings new times keeps the live
    // data.
    if (a.stops.size() != b.stops.size() || a.current != b.current) return false;
    for (qsizetype i = 0; i < a.stops.size(); ++i)
        if (a.stops[i].diva != b.stops[i].diva || a.stops[i].name != b.stops[i].name) return false;
    return true;
}

// A last stop often has only an arrival. The result is invalid when the stop has neither time.
QDateTime scheduledDeparture(const JourneyStop& s) { return s.departure.isValid() ? s.departure : s.arrival; }

QDateTime atMs(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms); }

}  // namespace

JourneyTracker::JourneyTracker(Ride ride, EfaApi* efa, RealtimeApi* realtime, const TrainTimetable* timetable,
                               QObject* parent)
    : QObject(parent), m_ride(std::move(ride)), m_efa(efa), m_realtime(realtime), m_timetable(timetable) {
    // The timer has to exist before load() is called: the coroutine runs at once up to its first
    // real wait and can get as far as _poll(), which uses it.
    m_timer = timeSource().createTimer(this);
    // One shot only, so the next interval starts when a poll has ended, not while it is still
    // waiting.
    m_timer->setSingleShot(true);
    connect(m_timer, &Timer::timeout, this, [this] { (void)_poll(); });
    (void)load();
}

JourneyTracker::~JourneyTracker() = default;

std::function<JourneyTracker*()> JourneyTracker::creator(Ride ride, EfaApi* efa, RealtimeApi* realtime,
                                                         const TrainTimetable* timetable) {
    return [ride = std::move(ride), efa, realtime, timetable] {
        // Every call makes a tracker with its own copy of the ride and no parent, so the caller
        // owns it. The captured pointers must still be valid at that time.
        return new JourneyTracker(ride, efa, realtime, timetable);
    };
}

// Uses its arguments only, no members. The ride is taken by value and so lives in the coroutine's
// frame, whatever happens to the tracker during the wait.
QCoro::Task<JourneyTracker::Found> JourneyTracker::_find(Ride ride, EfaApi* efa, const TrainTimetable* timetable) {
    std::optional<Journey> found;
    try {
        // The local timetable goes first; the network is asked only when it has no answer.
        if (timetable) found = timetable->journey(ride.boardDiva, ride.line, ride.planned, ride.towards);
        if (!found && efa) {
            // Awaited from a named task: g++ 12 mis-builds temporaries inside a co_await expression.
            QCoro::Task<std::optional<Journey>> asking = efa->journey(ride.boardDiva, ride.line, ride.planned, ride.towards);
            found = co_await std::move(asking);
        }
    } catch (...) {
        // With a fallback a failed lookup counts as nothing found. Without one the error goes on
        // to load(), which shows it.
        if (!ride.fallback) throw;
        found.reset();
    }
    Found out;
    if (!ride.fallback) {
        out.run = std::move(found);
        co_return out;
    }
    // A found run is of use only if it reaches the exit after boarding. Boarding at stop 5 with
    // the exit at stop 3 means a run in the wrong direction, and the fallback is taken.
    const bool exitAfterBoarding =
        !ride.destinationDiva || (found && found->indexOfDiva(*ride.destinationDiva) > found->current);
    if (found && exitAfterBoarding) {
        out.run = std::move(found);
    } else {
        out.run = ride.fallback;
        out.fallback = true;
    }
    co_return out;
}

QCoro::Task<> JourneyTracker::load() {
    if (m_disposed) co_return;
    // Each load takes its own number, so when two overlap only the latest may store its result.
    const quint64 generation = ++m_loadGeneration;
    m_loading = true;
    m_error.reset();
    _notify();

    QPointer<JourneyTracker> self(this);
    Found found;
    std::optional<QString> failure;
    try {
        QCoro::Task<Found> finding = _find(m_ride, m_efa, m_timetable);
        found = co_await std::move(finding);
    } catch (const ApiException& e) {
        // Only locals are set in the handlers, since the tracker may be gone until the check below
        // has passed.
        failure = e.message();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    // Disposed meanwhile, or overtaken by a newer load: this result belongs to nobody.
    if (!self || m_disposed || generation != m_loadGeneration) co_return;

    // An error leaves the earlier run in place, so after a failed reload the ride can still be
    // followed.
    if (failure) {
        m_error = failure;
    } else if (!found.run) {
        m_error = notFound();
    } else {
        Journey& run = *found.run;
        // Has to be decided before m_journey is overwritten below.
        const bool newStops = !m_journey || !sameStops(*m_journey, run);
        if (newStops) {
            // Another stop sequence: indexes of the old run mean nothing here.
            m_liveTimes.clear();
            m_matches.clear();
            m_destinationIndex.reset();
            // Tells a poll still under way that its answer belongs to the old stops. A reload with
            // the same stops leaves the number alone, and such an answer is still used.
            ++m_runGeneration;
        }
        m_journey = std::move(run);
        m_usedFallback = found.fallback;
        const int board = _board();
        // Gives the ride a delay before the first board has answered.
        if (m_ride.initialReal.isValid() && !m_journey->stops.isEmpty()) m_liveTimes[board] = m_ride.initialReal;
        // The caller's exit is where the ride starts; a reload keeps the one the user chose
        // (or removed) since.
        if (newStops && m_ride.destinationDiva) {
            const int exit = m_journey->indexOfDiva(*m_ride.destinationDiva);
            if (exit > board) m_destinationIndex = exit;
        }
        if (m_destinationIndex && (*m_destinationIndex <= board || *m_destinationIndex >= m_journey->stops.size()))
            m_destinationIndex.reset();
        // Has to come before _poll(), which goes straight on to positionAt() and would otherwise
        // read times of the old run.
        _invalidate();
        (void)_poll();
    }
    m_loading = false;
    _notify();
}

void JourneyTracker::setPaused(bool paused) {
    if (m_disposed) return;
    if (paused) {
        m_foreground = false;
        // With m_keepAlive set, polling goes on in the background. A poll already under way is not
        // stopped; _schedule() decides at its end whether another follows.
        if (!m_keepAlive) m_timer->stop();
    } else if (!m_foreground) {
        // Only the change from paused to active polls at once; repeated calls do nothing.
        m_foreground = true;
        (void)_poll();
    }
}

QCoro::Task<> JourneyTracker::_poll() {
    // One poll at a time: a call during a running one is dropped, as that one sets the timer
    // itself when it ends.
    if (m_polling || m_disposed) co_return;
    m_timer->stop();
    m_polling = true;
    const quint64 runGeneration = m_runGeneration;
    QPointer<JourneyTracker> self(this);
    co_await _pollOnce();
    if (!self) co_return;
    // Must be reset before the repeat below, which would otherwise return at the first check.
    m_polling = false;
    if (m_disposed) co_return;
    // A reload swapped the run during the poll, whose answer was dropped: ask again now.
    if (runGeneration != m_runGeneration) {
        (void)_poll();
        co_return;
    }
    // Reached after a failed poll as well, so an error only delays the data by one interval.
    _schedule();
}

void JourneyTracker::_schedule() {
    m_timer->stop();
    // A run that is only a schedule has no live data to ask for, so its timer stays off.
    if (m_disposed || (!m_foreground && !m_keepAlive) || !m_journey || m_journey->scheduleOnly()) return;
    m_timer->start(kPollMs);
}

// Returns true only when an answer was taken over. A failed or outdated one leaves the live times
// as they were.
QCoro::Task<bool> JourneyTracker::_pollOnce() {
    if (!m_journey || m_journey->scheduleOnly() || !m_realtime) co_return false;
    // This reference points into m_journey, which a reload can replace during the wait; after it
    // the stops are read through m_journey again.
    const QList<JourneyStop>& stops = m_journey->stops;
    const int count = int(stops.size());
    const QDateTime now = timeSource().now();
    const JourneyPosition pos = positionAt(now);
    const int board = _board();

    QList<int> candidates;
    // A stop without a time has nothing to match the vehicle by.
    const auto add = [&](int i) {
        if (!candidates.contains(i) && stops[i].diva && stops[i].timed()) candidates.append(i);
    };
    // Until the vehicle has left the boarding stop, that stop is asked about even when the vehicle
    // is still several stops away.
    if (count > 0 && now < timeAt(board)) add(board);
    // The last stop is left out, because boards list departures. In a run of 8 stops with 6 as the
    // next index, only 6 is asked about, not 7.
    for (const int i : {pos.nextIndex(), pos.nextIndex() + 1})
        if (i >= 0 && i < count - 1) add(i);
    if (candidates.isEmpty()) co_return false;

    QList<int> ids;
    // A run can call at one station twice; its board is then requested once and used for both
    // stops.
    for (const int i : candidates)
        if (!ids.contains(*stops[i].diva)) ids.append(*stops[i].diva);

    const quint64 runGeneration = m_runGeneration;
    QPointer<JourneyTracker> self(this);
    StationBoards boards;
    try {
        QCoro::Task<StationBoards> asking = m_realtime->monitors(ids);
        boards = co_await std::move(asking);
    } catch (const std::exception& e) {
        qDebug() << "ride tracker: boards failed:" << e.what();
        co_return false;
    }
    if (!self || m_disposed || !m_journey || runGeneration != m_runGeneration) co_return false;

    const QDateTime fetchedAt = timeSource().now();
    for (const int i : candidates) {
        const StationMonitorPtr monitor = boards.value(*m_journey->stops[i].diva);
        if (!monitor) continue;
        const std::optional<StopMatch> previous =
            m_matches.contains(i) ? std::optional<StopMatch>(m_matches.value(i)) : std::nullopt;
        // The boarding stop is matched by the time the ride was chosen with, the others by the
        // run's own schedule.
        const QDateTime target = i == board ? m_ride.planned : scheduledDeparture(m_journey->stops[i]);
        const auto found = _match(*monitor, target, previous ? &*previous : nullptr);

        if (!found) {
            // Seen standing at the stop and now gone from its board: it has just left.
            if (previous && previous->atStop && monitor->fetchedAt > previous->seen && m_liveTimes.contains(i) &&
                m_liveTimes.value(i) > fetchedAt)
                m_liveTimes[i] = fetchedAt;
            continue;
        }
        const auto& [d, direction] = *found;
        // Stays true once set. A vehicle at the stop whose departure is 40 s after the fetch is
        // waiting there, not about to leave.
        const bool waiting = (previous && previous->waiting) ||
                             (d.atStop && d.real.isValid() && monitor->fetchedAt.msecsTo(d.real) > kStandingMs);
        // Remembered only with a known planned time, since that is what _match() finds the
        // departure by in the next poll.
        if (d.plannedKnown) m_matches[i] = StopMatch{d.atStop, direction, d.planned, monitor->fetchedAt, waiting};
        if (!d.real.isValid()) continue;

        QDateTime live = d.real;
        if (d.atStop) {
            // Standing at the stop about to leave: it will not be gone within the next poll.
            const bool first = i == 0;
            // At the run's first stop a vehicle may stand long before it leaves, so the hold-back
            // applies there only to a fallback run and only if it was not seen waiting.
            const bool applies = !first || (m_usedFallback && !waiting);
            const qint64 limit = first ? kFirstStandingMs : kStandingMs;
            // Fetched at 12:00:00 with an estimate of 12:00:05, the departure becomes 12:00:30. An
            // estimate before the fetch also meets the limit.
            if (applies && monitor->fetchedAt.msecsTo(d.real) <= limit)
                live = std::max(d.real, fetchedAt.addMSecs(kHoldBackMs));
        }
        m_liveTimes[i] = live;
    }
    m_lastPoll = fetchedAt;
    // Comes before the signal, so that listeners already get the new times.
    _invalidate();
    _notify();
    co_return true;
}

std::optional<std::pair<Departure, QString>> JourneyTracker::_match(const StationMonitor& board,
                                                                    const QDateTime& target,
                                                                    const StopMatch* previous) const {
    // These pointers lead into the board and are used only in this call; the departure returned is
    // a copy.
    QList<const LineDepartures*> entries;
    for (const LineDeparturesPtr& e : board.lines)
        if (e->line == m_ride.line) entries.append(e.get());

    QSet<QString> directions;
    // A direction once matched is kept. Otherwise those are taken whose destination, on the entry
    // or on one of its departures, fits the run's.
    if (previous && !previous->direction.isEmpty()) {
        directions.insert(previous->direction);
    } else {
        const QString runWay = normalized(m_journey ? m_journey->towards : QString());
        for (const LineDepartures* e : entries) {
            bool ours = related(normalized(e->towards), runWay);
            for (qsizetype k = 0; !ours && k < e->departures.size(); ++k)
                ours = related(normalized(e->departures[k].towards), runWay);
            if (ours) directions.insert(e->direction);
        }
    }
    bool anyInSet = false;
    for (const LineDepartures* e : entries) anyInSet = anyInSet || directions.contains(e->direction);

    if (!previous) {
        const Departure* best = nullptr;
        QString bestDirection;
        qint64 bestScore = 0;
        const qint64 targetMs = target.toMSecsSinceEpoch();
        for (const LineDepartures* e : entries) {
            const bool inSet = directions.contains(e->direction);
            if (anyInSet && !inSet) continue;
            for (const Departure& d : e->departures) {
                if (!d.planned.isValid()) continue;
                // With a fitting direction on the board the others are skipped, so the penalty
                // applies only when none fits, and then to all alike. It narrows the limit to 60
                // s: 50 s off scores 110 and passes, 70 s off scores 130 and fails.
                const qint64 score =
                    std::abs((d.planned.toMSecsSinceEpoch() - targetMs) / 1000) + (inSet ? 0 : kOtherWayPenaltyS);
                if (score <= kMatchLimitS && (!best || score < bestScore)) {
                    best = &d;
                    bestDirection = e->direction;
                    bestScore = score;
                }
            }
        }
        if (!best) return std::nullopt;
        return std::make_pair(*best, bestDirection);
    }

    const bool takeAll = previous->direction.isEmpty() && !anyInSet;
    for (const LineDepartures* e : entries) {
        if (!takeAll && !directions.contains(e->direction)) continue;
        // The planned time must be exactly the same, so the match cannot slip to the next vehicle
        // when ours has gone. The caller relies on this to notice a departure.
        for (const Departure& d : e->departures)
            if (d.plannedKnown && d.planned == previous->planned) return std::make_pair(d, e->direction);
    }
    return std::nullopt;
}

void JourneyTracker::setDestination(std::optional<int> index) {
    if (!m_journey) return;
    // Choosing the current exit again removes it, as does an index at or before boarding or past
    // the end. No _invalidate() is needed, since the times do not depend on the exit.
    if (!index || *index <= _board() || *index >= m_journey->stops.size() || index == m_destinationIndex)
        m_destinationIndex.reset();
    else
        m_destinationIndex = index;
    _notify();
}

void JourneyTracker::setDestinationIndex(const QVariant& index) {
    // A value that is no number becomes 0, which is never after the boarding stop and so removes
    // the exit.
    setDestination(index.isValid() && !index.isNull() ? std::optional<int>(index.toInt()) : std::nullopt);
}

int JourneyTracker::_board() const {
    if (!m_journey) return 0;
    const int current = m_journey->current;
    // An index out of range counts as the first stop. Without stops the result is still 0, so
    // callers must check for an empty run before using it.
    return current >= 0 && current < m_journey->stops.size() ? current : 0;
}

void JourneyTracker::_buildTable() const {
    // Works in stages that build on each other: scheduled times, gaps filled, delays added, then
    // the moment each stop is reached. Runs only when something has changed, so the queries can
    // call it every time.
    if (!m_tableDirty) return;
    m_tableDirty = false;
    const qsizetype n = m_journey ? m_journey->stops.size() : 0;
    m_departMs.assign(size_t(n), 0);
    m_arriveMs.assign(size_t(n), 0);
    m_reachMs.assign(size_t(n), 0);
    m_delayMs.assign(size_t(n), 0);
    if (n == 0) return;
    const QList<JourneyStop>& stops = m_journey->stops;

    // Scheduled times. Stops without either time (a planned leg's stops between its ends)
    // are never asked for, but the position walks over them: they are spread evenly between
    // the timed stops around them; before the first and after the last timed stop they take
    // its time.
    std::vector<bool> timed(static_cast<size_t>(n), false);
    for (qsizetype i = 0; i < n; ++i) {
        const JourneyStop& s = stops[i];
        const QDateTime dep = s.departure.isValid() ? s.departure : s.arrival;
        const QDateTime arr = s.arrival.isValid() ? s.arrival : s.departure;
        if (!dep.isValid()) continue;
        timed[size_t(i)] = true;
        m_departMs[size_t(i)] = dep.toMSecsSinceEpoch();
        m_arriveMs[size_t(i)] = arr.toMSecsSinceEpoch();
    }
    std::optional<size_t> before;
    // Goes one past the end on purpose: the extra round fills the stops after the last timed one.
    for (size_t i = 0; i <= size_t(n); ++i) {
        if (i < size_t(n) && !timed[i]) continue;
        const size_t from = before ? *before + 1 : 0;
        for (size_t k = from; k < i; ++k) {
            qint64 ms = 0;
            if (before && i < size_t(n)) {
                const qint64 start = m_departMs[*before];
                const qint64 span = m_arriveMs[i] - start;
                // Leaving stop 2 at 12:00 and reaching stop 5 at 12:09 puts stop 3 at 12:03 and
                // stop 4 at 12:06.
                ms = start + span * qint64(k - *before) / qint64(i - *before);
            } else if (before) {
                ms = m_departMs[*before];
            } else if (i < size_t(n)) {
                ms = m_departMs[i];
            }
            m_departMs[k] = m_arriveMs[k] = ms;
        }
        before = i;
    }

    // Delay at each stop: that of the nearest stop at or before it with a live time, else
    // that of the first stop with one.
    std::optional<qint64> lowest;
    std::vector<std::optional<qint64>> known(static_cast<size_t>(n));
    for (auto it = m_liveTimes.constBegin(); it != m_liveTimes.constEnd(); ++it) {
        if (it.key() < 0 || it.key() >= n) continue;
        // Compared with the plain schedule, so this loop has to finish before the delays are added
        // to m_departMs below.
        const qint64 delay = it.value().toMSecsSinceEpoch() - m_departMs[size_t(it.key())];
        known[size_t(it.key())] = delay;
        if (!lowest) lowest = delay;  // QMap iterates by ascending index
    }
    std::optional<qint64> last;
    for (size_t i = 0; i < size_t(n); ++i) {
        if (known[i]) last = known[i];
        // With 60 s known at stop 2 and 120 s at stop 5, stops 0 to 4 get 60 s and the rest 120 s.
        // Without live times it is 0.
        m_delayMs[i] = last ? *last : lowest.value_or(0);
        m_departMs[i] += m_delayMs[i];
        m_arriveMs[i] += m_delayMs[i];
    }

    // A metro's live time is its departure; it arrives 35 s earlier, but not before 10 s
    // after leaving the previous stop.
    const bool metro = m_journey->kind == LineKind::metro;
    for (size_t i = 0; i < size_t(n); ++i) {
        if (!metro || i == 0) {
            m_reachMs[i] = m_arriveMs[i];
            continue;
        }
        const qint64 arriving = std::min(m_departMs[i] - kMetroArrivingMs, m_arriveMs[i]);
        const qint64 leftBefore = std::min(m_departMs[i - 1] + kMetroLeftMs, m_arriveMs[i]);
        // Leaving the previous stop at 12:00:00 and this one at 12:01:30, it is reached at
        // 12:00:55. Leaving this one at 12:00:40 would give 12:00:05, so 12:00:10 is used,
        // provided the arrival is not earlier still.
        m_reachMs[i] = std::max(arriving, leftBefore);
    }
}

QDateTime JourneyTracker::timeAt(int index) const {
    _buildTable();
    // An index outside the run gives an invalid time, here and in arrivalAt() and reachAt().
    if (index < 0 || size_t(index) >= m_departMs.size()) return {};
    return atMs(m_departMs[size_t(index)]);
}

QDateTime JourneyTracker::arrivalAt(int index) const {
    _buildTable();
    if (index < 0 || size_t(index) >= m_arriveMs.size()) return {};
    return atMs(m_arriveMs[size_t(index)]);
}

milliseconds JourneyTracker::delayAt(int index) const {
    _buildTable();
    if (m_delayMs.empty()) return milliseconds(0);
    // Unlike the time queries, an index outside the run is clamped and gets the delay of the first
    // or last stop.
    const size_t i = size_t(std::clamp(index, 0, int(m_delayMs.size()) - 1));
    return milliseconds(m_delayMs[i]);
}

QDateTime JourneyTracker::reachAt(int index) const {
    _buildTable();
    if (index < 0 || size_t(index) >= m_reachMs.size()) return {};
    return atMs(m_reachMs[size_t(index)]);
}

JourneyPosition JourneyTracker::positionAt(const QDateTime& t) const {
    _buildTable();
    const size_t n = m_departMs.size();
    if (n == 0) return {};
    const qint64 at = t.toMSecsSinceEpoch();
    if (at <= m_departMs[0]) return {0, 0.0};
    for (size_t i = 1; i < n; ++i) {
        // On the way from stop i - 1 to stop i. Leaving at 12:00:00 and arriving at 12:01:30, the
        // fraction at 12:00:45 is 45 / 90 = 0.5.
        if (at < m_reachMs[i]) {
            const qint64 span = (m_reachMs[i] - m_departMs[i - 1]) / 1000;
            // Less than a second between the stops would divide by zero; the vehicle counts as all
            // but arrived.
            if (span <= 0) return {int(i - 1), 1.0};
            const double fraction = double((at - m_departMs[i - 1]) / 1000) / double(span);
            return {int(i - 1), std::clamp(fraction, 0.0, 1.0)};
        }
        // Reached but not yet left: it stands at the stop.
        if (at < m_departMs[i]) return {int(i), 0.0};
    }
    return {int(n - 1), 0.0};
}

JourneyPhase JourneyTracker::phaseAt(const QDateTime& t) const {
    _buildTable();
    const size_t n = m_departMs.size();
    if (n == 0) return JourneyPhase::approaching;
    const qint64 at = t.toMSecsSinceEpoch();
    const size_t exit = m_destinationIndex ? size_t(*m_destinationIndex) : n - 1;
    // Tested first and against the moment the stop is reached, so the ride ends when the vehicle
    // comes in, not when it leaves again. Without a chosen exit the last stop counts.
    if (at >= m_reachMs[std::min(exit, n - 1)]) return JourneyPhase::arrived;
    if (at < m_departMs[size_t(_board())]) return JourneyPhase::approaching;
    return JourneyPhase::riding;
}

QDateTime JourneyTracker::nextChangeAfter(const QDateTime& t) const {
    _buildTable();
    const qint64 at = t.toMSecsSinceEpoch();
    std::optional<qint64> next;
    // Searches all stops, since live times can put the moments out of order. Only later ones
    // count, so passing the result back in moves on; an invalid time means nothing more will
    // change.
    for (size_t i = 0; i < m_departMs.size(); ++i) {
        for (const qint64 moment : {m_reachMs[i], m_departMs[i]})
            if (moment > at && (!next || moment < *next)) next = moment;
    }
    return next ? atMs(*next) : QDateTime();
}

int JourneyTracker::delayMinutesNow() const {
    if (!m_journey) return 0;
    // Cut towards zero: 59 s late gives 0, 90 s late 1 and 90 s early -1.
    return int(delayAt(_board()).count() / 60'000);
}

void JourneyTracker::dispose() {
    if (m_disposed) return;
    // Set before the signal, so that nothing reacting to it can start a poll or cause another
    // changed(). The connections are cut only after disposed() has been delivered.
    m_disposed = true;
    m_timer->stop();
    emit disposed();
    disconnect(this, nullptr, nullptr, nullptr);
}

void JourneyTracker::_notify() {
    if (!m_disposed) emit changed();
}
