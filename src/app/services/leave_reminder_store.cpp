/*
 * Keeps at most one reminder to leave for a trip, holding it in memory and in the preferences and
 * turning it into up to two notifications, one ahead of time and one at the moment to leave.
 * Planning turns a trip into a reminder, and applying it replaces the scheduled notifications, the
 * stored value and the state seen by listeners in one sequence. A repeating timer compares the
 * boarding stop's live board with the reminder and applies a shifted copy when the delay has moved
 * by a minute or more. A revision counter, raised by each apply and cancel, lets a check that was
 * waiting for the network notice that its reminder is no longer the current one.
 */
#include "services/leave_reminder_store.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonValue>
#include <cmath>

#include "api/api_exception.h"
#include "api/realtime_api.h"
#include "l10n/l10n.h"
#include "services/preference_store.h"
#include "utils/format.h"
#include "utils/json_read.h"
#include "utils/ordered_json.h"
#include "utils/time_source.h"

using std::chrono::milliseconds;

namespace {

constexpr qint64 kMinLeadMs = LeaveReminderStore::kMinLeadSecs * 1000;
// Largest gap in seconds between the reminder's planned departure and a board entry's planned
// departure for both to count as the same run.
constexpr qint64 kMatchWindowS = 120;

// Integer division cuts towards zero, so 59,999 ms is 59 s and -1,500 ms is -1 s. Comparisons on
// the result therefore ignore any part of a second.
qint64 wholeSeconds(qint64 ms) { return ms / 1000; }
qint64 wholeMinutes(qint64 ms) { return ms / 60'000; }

// An invalid time becomes JSON null, which timeOf reads back as an invalid time.
QJsonValue timeValue(const QDateTime& t) { return t.isValid() ? QJsonValue(t.toMSecsSinceEpoch()) : QJsonValue(); }
template <typename T>
QJsonValue optionalValue(const std::optional<T>& v) { return v ? QJsonValue(*v) : QJsonValue(); }

// Times are read from whole numbers only.
QDateTime timeOf(const QJsonValue& v) {
    if (!v.isDouble()) return {};
    const double d = v.toDouble();
    // The bound lies below 2^53, so each accepted double is an exact integer and the cast to
    // qint64 cannot overflow.
    if (!std::isfinite(d) || d != std::floor(d) || std::abs(d) > 9.0e15) return {};
    return QDateTime::fromMSecsSinceEpoch(qint64(d));
}

// Thrown by textOf for a text field of the wrong type and caught in LeaveReminder::fromJson, where
// it rejects the whole reminder.
struct BadField {};

// 31,622,400 seconds, small enough that the later conversion to milliseconds fits in a qint64.
constexpr double kMaxShiftSeconds = 86'400.0 * 366;

// A missing or null field is simply absent, while a number, list or other non-text value throws
// BadField.
std::optional<QString> textOf(const QJsonObject& json, QStringView key) {
    const QJsonValue v = json.value(key);
    if (v.isUndefined() || v.isNull()) return std::nullopt;
    if (!v.isString()) throw BadField{};
    return v.toString();
}

QString platformWord(const std::optional<LineKind>& kind) {
    if (isEnglish()) return QStringLiteral("Platform ");
    // An absent kind equals neither value, so it falls to the German word used for everything but
    // rail.
    const bool rail = kind == LineKind::sbahn || kind == LineKind::train;
    return rail ? QStringLiteral("Gleis ") : QStringLiteral("Steig ");
}

}  // namespace

QString LeaveReminder::firstRide() const {
    // Without a line or a valid boarding time there is no ride to name, so the text describes a
    // walk.
    if (!line || !time.isValid()) return pick(QStringLiteral("on foot"), QStringLiteral("zu Fuß"));
    QString out = *line + pick(QStringLiteral(" at "), QStringLiteral(" um ")) + hm(time) +
                  pick(QStringLiteral(" from "), QStringLiteral(" ab ")) + board.value_or(QString());
    if (platform) out += QStringLiteral(", ") + platformWord(kind) + *platform;
    return out;
}

// Both end points must agree before anything else is compared. A trip with a ride is then
// recognised by its plan key, while a trip without one, or a reminder stored without a key, is
// compared by its times.
bool LeaveReminder::matches(const Trip& trip) const {
    if (trip.legs.isEmpty()) return false;
    if (from != trip.legs.constFirst().origin.name || to != trip.legs.constLast().destination.name) return false;
    if (this->trip && trip.firstTransit()) return *this->trip == trip.planKey();
    // The reminder's times include the delay applied so far, so it is taken off first: leave 10:03
    // with a shift of 3 min is compared as 10:00.
    return leave.addMSecs(-shift.count()) == trip.departure() && arr.addMSecs(-shift.count()) == trip.arrival();
}

// The new shift replaces the old one instead of adding to it, so only the difference moves the
// times: from 2 min to 5 min moves each valid time by 3 min. The planned departure stays put
// because checkDelay uses it to find the run on the board.
LeaveReminder LeaveReminder::shiftedTo(milliseconds newShift) const {
    const qint64 delta = (newShift - shift).count();
    LeaveReminder out = *this;
    out.leave = leave.addMSecs(delta);
    if (pre.isValid()) out.pre = pre.addMSecs(delta);
    out.arr = arr.addMSecs(delta);
    if (time.isValid()) out.time = time.addMSecs(delta);
    out.shift = newShift;
    return out;
}

QByteArray LeaveReminder::toJson() const {
    OrderedJsonObject o;
    o.insert(u"leave", timeValue(leave));
    o.insert(u"pre", timeValue(pre));
    o.insert(u"from", from);
    o.insert(u"to", to);
    o.insert(u"arr", timeValue(arr));
    o.insert(u"line", optionalValue(line));
    o.insert(u"kind", kind ? QJsonValue(LineKinds::kindName(*kind)) : QJsonValue());
    o.insert(u"towards", optionalValue(towards));
    o.insert(u"board", optionalValue(board));
    o.insert(u"diva", optionalValue(diva));
    o.insert(u"planned", timeValue(planned));
    o.insert(u"time", timeValue(time));
    o.insert(u"platform", optionalValue(platform));
    o.insert(u"dest", optionalValue(dest));
    o.insert(u"then", optionalValue(then));
    // Stored in whole seconds, dropping milliseconds; fromJson multiplies by 1000 again.
    o.insert(u"shift", QJsonValue(wholeSeconds(shift.count())));
    o.insert(u"trip", optionalValue(trip));
    return o.toJson();
}

// Leave time, arrival time and both end points are required, and the result is empty without them.
// Other times of the wrong type just count as absent, but a text field of the wrong type rejects
// the reminder.
std::optional<LeaveReminder> LeaveReminder::fromJson(const QJsonObject& json) {
    try {
        LeaveReminder r;
        r.leave = timeOf(json.value(u"leave"));
        r.arr = timeOf(json.value(u"arr"));
        const std::optional<QString> from = textOf(json, u"from");
        const std::optional<QString> to = textOf(json, u"to");
        if (!r.leave.isValid() || !r.arr.isValid() || !from || !to) return std::nullopt;
        r.from = *from;
        r.to = *to;
        r.pre = timeOf(json.value(u"pre"));
        r.line = textOf(json, u"line");
        const QJsonValue kind = json.value(u"kind");
        if (kind.isString()) r.kind = LineKinds::kindFromName(kind.toString());
        r.towards = textOf(json, u"towards");
        r.board = textOf(json, u"board");
        r.diva = JsonRead::integer(json.value(u"diva"));
        r.planned = timeOf(json.value(u"planned"));
        r.time = timeOf(json.value(u"time"));
        r.platform = textOf(json, u"platform");
        r.dest = JsonRead::integer(json.value(u"dest"));
        r.then = textOf(json, u"then");
        // A shift that fails this test leaves the default in place, and the rest of the reminder
        // is still read.
        const QJsonValue shift = json.value(u"shift");
        // A shift beyond any day's range is unreadable, not converted (that would overflow).
        if (shift.isDouble() && std::isfinite(shift.toDouble()) && std::abs(shift.toDouble()) <= kMaxShiftSeconds)
            r.shift = milliseconds(qint64(shift.toDouble()) * 1000);
        r.trip = textOf(json, u"trip");
        return r;
    } catch (const BadField&) {
        return std::nullopt;
    }
}

// The stored reminder is read before the first check, which would otherwise find nothing to look
// up. That check runs at once instead of waiting a full timer interval.
LeaveReminderStore::LeaveReminderStore(PreferenceStore* preferences, RealtimeApi* realtime, QObject* parent)
    : QObject(parent), m_preferences(preferences), m_realtime(realtime) {
    _read();
    m_timer = timeSource().createTimer(this);
    m_timer->setSingleShot(false);
    connect(m_timer, &Timer::timeout, this, [this] { (void)checkDelay(); });
    m_timer->start(kCheckMs);
    (void)checkDelay();
}

LeaveReminderStore::~LeaveReminderStore() = default;

void LeaveReminderStore::_read() {
    if (!m_preferences || !m_preferences->contains(kKey)) return;
    const std::optional<QString> text = m_preferences->getString(kKey);
    if (text) {
        const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8());
        if (doc.isObject()) m_reminder = LeaveReminder::fromJson(doc.object());
    }
    // Reached for a value that is not text, not a JSON object or lacks a required field. Removing
    // it keeps the next start from failing on it again.
    if (!m_reminder) {
        qDebug() << "leave reminder: unreadable stored value removed";
        m_preferences->remove(kKey);
    }
}

// Staleness counts from the boarding time if there is one, else from the leave time. A stale
// reminder is only hidden here: it stays in m_reminder, so cancel can still remove it.
std::optional<LeaveReminder> LeaveReminderStore::current() const {
    if (!m_reminder) return std::nullopt;
    const QDateTime base = m_reminder->time.isValid() ? m_reminder->time : m_reminder->leave;
    if (timeSource().nowMs() > base.toMSecsSinceEpoch() + kStaleAfterMs) return std::nullopt;
    return m_reminder;
}

QVariant LeaveReminderStore::currentValue() const {
    const auto now = current();
    return now ? QVariant::fromValue(*now) : QVariant();
}

// Builds the reminder without storing or scheduling anything. The result is empty for a trip
// without legs or one whose leave time is no more than the minimum lead away.
std::optional<LeaveReminder> LeaveReminderStore::plan(const Trip& trip, const QDateTime& now,
                                                      const std::optional<QString>& then) {
    if (trip.legs.isEmpty()) return std::nullopt;
    const QDateTime leave = trip.leaveAt();
    if (!leave.isValid() || leave.toMSecsSinceEpoch() - now.toMSecsSinceEpoch() <= kMinLeadMs) return std::nullopt;

    LeaveReminder r;
    r.leave = leave;
    const qint64 ahead = leave.toMSecsSinceEpoch() - now.toMSecsSinceEpoch();
    // The early notice depends on how far off leaving is: 30 min before from 90 min on, 15 from
    // 40, 5 from 15, and none below that. Leaving in 50 min gives a notice 15 min before, which is
    // 35 min from now.
    const qint64 lead = ahead >= 90 * 60'000 ? 30 : ahead >= 40 * 60'000 ? 15 : ahead >= 15 * 60'000 ? 5 : 0;
    if (lead > 0) r.pre = leave.addSecs(-lead * 60);
    r.from = trip.legs.constFirst().origin.name;
    r.to = trip.legs.constLast().destination.name;
    r.arr = trip.arrival();
    // A trip without a ride leaves these fields empty, which makes firstRide describe a walk and
    // checkDelay return early.
    if (const std::optional<TripLeg> ride = trip.firstTransit()) {
        r.line = ride->line;
        r.kind = ride->kind;
        r.towards = ride->towards;
        r.board = ride->origin.name;
        r.diva = ride->origin.diva;
        r.planned = ride->origin.planned;
        r.time = ride->origin.time();
        if (!ride->origin.platform.isEmpty()) r.platform = ride->origin.platform;
        r.dest = ride->destination.diva;
    }
    r.then = then;
    r.trip = trip.planKey();
    return r;
}

QCoro::Task<std::optional<LeaveReminder>> LeaveReminderStore::remind(Trip trip, std::optional<QString> then) {
    return remind(std::move(trip), std::move(then), timeSource().now());
}

// When no reminder can be planned the result is empty and an existing reminder stays untouched;
// otherwise the new one replaces it.
QCoro::Task<std::optional<LeaveReminder>> LeaveReminderStore::remind(Trip trip, std::optional<QString> then, QDateTime at) {
    const std::optional<LeaveReminder> planned = plan(trip, at, then);
    if (planned) {
        // Awaited from a named task: g++ 12 mis-builds temporaries inside a co_await expression.
        QCoro::Task<> applying = _apply(*planned);
        co_await std::move(applying);
    }
    co_return planned;
}

bool LeaveReminderStore::isFor(const Trip& trip) const {
    const auto now = current();
    return now && now->matches(trip);
}

// Memory, preferences and listeners are updated before the first wait, so the reminder is gone for
// callers at once. The raised revision makes a delay check already in flight drop its result.
QCoro::Task<> LeaveReminderStore::cancel() {
    if (!m_reminder) co_return;
    m_reminder.reset();
    ++m_revision;
    if (m_preferences) m_preferences->remove(kKey);
    emit changed();
    QPointer<LeaveReminderStore> self(this);
    QCoro::Task<> early = m_notifications.cancel(kPreId);
    co_await std::move(early);
    // The store may be destroyed while the coroutine is suspended, so no member may be touched
    // after a wait until this pointer has been tested.
    if (!self) co_return;
    QCoro::Task<> leaving = m_notifications.cancel(kNowId);
    co_await std::move(leaving);
}

// Used for new reminders and for delay updates alike. The old notifications are cancelled first
// because their times and texts may no longer hold, and a notice whose new time has passed is not
// scheduled again.
QCoro::Task<> LeaveReminderStore::_apply(LeaveReminder reminder) {
    QPointer<LeaveReminderStore> self(this);
    // Awaited from named tasks: g++ 12 mis-builds temporaries inside a co_await expression.
    QCoro::Task<> early = m_notifications.cancel(kPreId);
    co_await std::move(early);
    if (!self) co_return;
    QCoro::Task<> leaving = m_notifications.cancel(kNowId);
    co_await std::move(leaving);
    if (!self) co_return;

    m_reminder = reminder;
    ++m_revision;
    if (m_preferences) m_preferences->setString(kKey, QString::fromUtf8(reminder.toJson()));
    emit changed();

    // Whole minutes, cut towards zero: 90 s shows as +1 min, while a shift under a minute or a
    // negative one adds no note.
    const qint64 shiftMinutes = wholeMinutes(reminder.shift.count());
    const QString delayNote =
        shiftMinutes < 1 ? QString()
                         : pick(QStringLiteral(" (+%1 min delay)"), QStringLiteral(" (+%1 min Verspätung)")).arg(shiftMinutes);
    const QString destination = reminder.to + pick(QStringLiteral(", arriving "), QStringLiteral(", an ")) + hm(reminder.arr);
    const QString ride = reminder.firstRide();
    const QDateTime now = timeSource().now();

    if (reminder.pre.isValid() && reminder.pre > now) {
        // Both times move by the same shift, so the lead in the title stays as planned, for
        // example 15 min.
        const qint64 lead = wholeMinutes(reminder.pre.msecsTo(reminder.leave));
        const QString title = pick(QStringLiteral("Leave in %1 min"), QStringLiteral("In %1 min losgehen")).arg(lead);
        const QString body = pick(QStringLiteral("Leave by "), QStringLiteral("Spätestens um ")) + hm(reminder.leave) +
                             pick(QStringLiteral(" from "), QStringLiteral(" ab ")) + reminder.from + delayNote +
                             QStringLiteral(" · ") + ride + QStringLiteral(" → ") + destination;
        QCoro::Task<> scheduling = m_notifications.schedule(reminder.pre, body, kPreId, title);
        co_await std::move(scheduling);
        if (!self) co_return;
    }
    if (reminder.leave > now) {
        const QString title = pick(QStringLiteral("Leave now!"), QStringLiteral("Jetzt losgehen!"));
        const QString body = ride + delayNote + QStringLiteral(" → ") + destination;
        QCoro::Task<> scheduling = m_notifications.schedule(reminder.leave, body, kNowId, title);
        co_await std::move(scheduling);
    }
}

// Does nothing unless the reminder has a line, a stop and valid times, and its planned departure
// is near enough to watch. A failed request leaves the reminder as it is until the next check.
QCoro::Task<> LeaveReminderStore::checkDelay() {
    if (m_disposed || !m_realtime) co_return;
    const std::optional<LeaveReminder> reminder = current();
    if (!reminder || !reminder->line || !reminder->diva || !reminder->planned.isValid() || !reminder->time.isValid())
        co_return;
    if (reminder->planned.toMSecsSinceEpoch() - timeSource().nowMs() > kWatchAheadMs) co_return;

    // Remembered before the wait so that a reminder set or cancelled meanwhile can be told apart
    // from this one.
    const quint64 revision = m_revision;
    const int diva = *reminder->diva;
    QPointer<LeaveReminderStore> self(this);
    const QList<int> ids{diva};
    StationBoards boards;
    try {
        // Awaited from a named task: g++ 12 mis-builds temporaries inside a co_await expression.
        QCoro::Task<StationBoards> asking = m_realtime->monitors(ids);
        boards = co_await std::move(asking);
    } catch (const ApiException& e) {
        qDebug() << "leave reminder: board failed:" << e.message();
        co_return;
    }
    if (!self || m_disposed) co_return;

    const StationMonitorPtr board = boards.value(diva);
    if (!board) co_return;
    const Departure* best = nullptr;
    qint64 bestDistance = 0;
    const qint64 plannedMs = reminder->planned.toMSecsSinceEpoch();
    for (const LineDeparturesPtr& entry : board->lines) {
        if (entry->line != *reminder->line) continue;
        for (const Departure& d : entry->departures) {
            if (!d.planned.isValid()) continue;
            // Planned times are compared with each other, so the size of the delay does not affect
            // which run is found.
            const qint64 distance = std::abs(wholeSeconds(d.planned.toMSecsSinceEpoch() - plannedMs));
            if (distance > kMatchWindowS) continue;
            // The closest run wins, and on a tie the first one met is kept: with 10:00 planned,
            // 09:59 listed before 10:01 is chosen.
            if (!best || distance < bestDistance) {
                best = &d;
                bestDistance = distance;
            }
        }
    }
    // Without a live time the shift applied earlier is kept, not reset to zero.
    if (!best || !best->real.isValid()) co_return;
    // A reminder replaced or removed during the fetch keeps its own state.
    if (revision != m_revision) co_return;

    // Taking the old shift off the boarding time gives the time the reminder was made with, so the
    // new shift is the total delay since then. With a boarding time of 10:03 and a shift of 3 min
    // the base is 10:00, and a live time of 10:05 gives 5 min.
    const milliseconds newShift(best->real.toMSecsSinceEpoch() -
                                (reminder->time.toMSecsSinceEpoch() - reminder->shift.count()));
    // Smaller changes are skipped to avoid rescheduling on each check. They are measured against
    // the last applied shift, so slow drift still counts: 40 s is ignored, but 70 s in total is
    // applied.
    if (std::abs(wholeSeconds((newShift - reminder->shift).count())) >= 60) {
        QCoro::Task<> applying = _apply(reminder->shiftedTo(newShift));
        co_await std::move(applying);
    }
}

void LeaveReminderStore::setPaused(bool paused) {
    // Only a change from paused to running triggers an immediate check; repeating the same state
    // does nothing more.
    const bool resumed = m_paused && !paused;
    m_paused = paused;
    if (resumed) (void)checkDelay();
}

// The flag also stops a check that is waiting for its board, which tests it on return. The stored
// reminder and its scheduled notifications are left in place.
void LeaveReminderStore::dispose() {
    m_disposed = true;
    if (m_timer) m_timer->stop();
}
