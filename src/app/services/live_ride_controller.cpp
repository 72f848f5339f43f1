/*
 * Shares journey trackers among their holders by count and keeps at most one of them followed,
 * even when nobody holds it any more. While a ride is followed, each change of its tracker runs
 * _sync(), which builds a payload with rideState(), saves the ride's identity and passes the
 * payload to the bridge when something of substance differs. Following ends in _detach(), reached
 * by stop(), by arrival or by another ride taking over. The followed tracker, its key and the last
 * payload, saved text and alert belong together, so they are cleared only there.
 */
#include "services/live_ride_controller.h"

#include <algorithm>

#include "l10n/l10n.h"
#include "models/line.h"
#include "services/journey_tracker.h"
#include "services/location_service.h"
#include "services/preference_store.h"
#include "services/settings_store.h"
#include "utils/format.h"
#include "utils/ordered_json.h"
#include "utils/time_source.h"

namespace {

const QString kDot = QStringLiteral(" · ");

// A null, not 0, marks a missing time; _sync() relies on it when it reads back "alertAt".
QVariant msOrNull(const QDateTime& t) { return t.isValid() ? QVariant(t.toMSecsSinceEpoch()) : QVariant(); }

QVariant textOrNull(const std::optional<QString>& text) { return text ? QVariant(*text) : QVariant(); }

}  // namespace

// For instance "U1|123|1700000000000". `towards` is not part of it, so two keys that differ only
// there share an id.
QString RideKey::id() const {
    return line + QLatin1Char('|') + QString::number(boardDiva) + QLatin1Char('|') +
           QString::number(planned.toMSecsSinceEpoch());
}

// Positional, so the order must follow the members of RideKey; swapping the two texts would still
// compile.
RideKey rideKeyOf(const JourneyTracker::Ride& ride) {
    return {ride.boardDiva, ride.line, ride.planned, ride.towards};
}

LiveRideController::LiveRideController(TrackerFactory factory, LocationService* location,
                                       PreferenceStore* preferences, SettingsStore* settings, QObject* parent)
    : QObject(parent), m_factory(std::move(factory)), m_location(location), m_preferences(preferences),
      m_settings(settings) {
    // Settings are optional; without them only the ride itself, a replacement or a call to stop()
    // ends the following.
    if (m_settings) connect(m_settings, &SettingsStore::changed, this, &LiveRideController::_onSettings);
}

LiveRideController::~LiveRideController() = default;

// The key is looked up only against the followed ride; any other request goes to `create`. Returns
// null when neither gives a tracker. Each tracker returned must be given back once through
// release().
JourneyTracker* LiveRideController::acquire(const RideKey& key, const Create& create) {
    JourneyTracker* tracker = nullptr;
    if (m_followedTracker && m_followedKey == key) tracker = m_followedTracker;
    else if (create) tracker = create();
    if (!tracker) return nullptr;
    Held& held = m_refs[tracker];
    held.tracker = tracker;
    ++held.count;
    // setPaused() reached only the trackers held at that time, so one acquired during a pause has
    // to be told here.
    if (m_paused) tracker->setPaused(true);
    return tracker;
}

void LiveRideController::release(JourneyTracker* tracker) {
    if (!tracker) return;
    // A disposed tracker needs no further clean-up, so its entry goes at once, whatever its count.
    if (tracker->isDisposed()) {
        m_refs.remove(tracker);
        return;
    }
    const auto it = m_refs.find(tracker);
    // A tracker without an entry is treated as having one last holder and is disposed below,
    // unless it is followed.
    const int left = (it == m_refs.end() ? 1 : it->count) - 1;
    if (left > 0) {
        it->count = left;
        return;
    }
    if (it != m_refs.end()) m_refs.erase(it);
    // The followed ride goes on without holders; _detach() disposes of its tracker later.
    if (tracker == m_followedTracker) return;
    tracker->dispose();
    tracker->deleteLater();
}

// An entry whose tracker pointer has become null counts as 0.
int LiveRideController::holders(const JourneyTracker* tracker) const {
    const auto it = m_refs.constFind(tracker);
    return it == m_refs.constEnd() || !it->tracker ? 0 : it->count;
}

bool LiveRideController::isFollowing(const JourneyTracker* tracker) const {
    return tracker && m_followedTracker == tracker;
}

// Does nothing and emits nothing when no ride is followed. The signal comes after _detach(), so
// its receivers already see no followed ride.
void LiveRideController::stop() {
    if (!m_followedTracker) return;
    _detach(true);
    emit changed();
}

// Runs on any settings change, but acts only while live activity is switched off.
void LiveRideController::_onSettings() {
    if (m_settings && !m_settings->liveActivity()) stop();
}

void LiveRideController::_detach(bool end) {
    if (!m_followedTracker) return;
    // Kept in a local because the member is cleared before the tracker is disposed of.
    JourneyTracker* tracker = m_followedTracker;
    // Comes first, so that a change raised by the calls below cannot lead back into _sync().
    disconnect(tracker, nullptr, this, nullptr);
    tracker->setKeepAlive(false);
    if (m_location) m_location->setBackground(false);
    // Read before the reset below; the stored ride is removed only if _sync() has saved one for
    // this following.
    const bool saved = m_lastSaved.has_value();
    m_followedTracker.clear();
    m_followedKey.reset();
    m_followedThen.reset();
    m_lastPayload.reset();
    m_lastSaved.reset();
    m_alertedIndex.reset();
    m_alertAt = QDateTime();
    if (saved && m_preferences) m_preferences->remove(kKey);
    // The counterpart of release(): nobody holds the tracker, so following was the last thing that
    // kept it. Deletion is deferred because this can run inside the tracker's own changed()
    // signal, by way of _sync().
    if (!m_refs.contains(tracker)) {
        tracker->dispose();
        tracker->deleteLater();
    }
    // Not wanted when another ride takes over or when arrival has already ended the display with
    // its last payload.
    if (end) (void)m_bridge.end();
}

// The flag is kept for trackers acquired later. Only held trackers are told; a followed one
// without holders is not in m_refs.
void LiveRideController::setPaused(bool paused) {
    m_paused = paused;
    for (const Held& held : std::as_const(m_refs))
        if (held.tracker) held.tracker->setPaused(paused);
}

// Later settings changes no longer end the ride; the followed tracker and the saved ride stay as
// they are.
void LiveRideController::dispose() {
    if (m_settings) disconnect(m_settings, nullptr, this, nullptr);
}

// Attaching the tracker already followed only replaces key and follow-up text, without a second
// connection. A different one first pushes out the old ride, leaving the bridge open for the new
// payload. The closing _sync() shows the ride without waiting for a change, and may end it at once
// if the tracker has no usable journey.
void LiveRideController::_attach(JourneyTracker* tracker, const RideKey& key, const std::optional<QString>& then) {
    if (!tracker || tracker->isDisposed()) return;
    if (m_followedTracker && m_followedTracker != tracker) _detach(false);
    if (!m_followedTracker) {
        m_followedTracker = tracker;
        tracker->setKeepAlive(true);
        if (m_location) m_location->setBackground(true);
        connect(tracker, &JourneyTracker::changed, this, &LiveRideController::_sync);
    }
    m_followedKey = key;
    m_followedThen = then;
    _sync();
}

void LiveRideController::_sync() {
    if (!m_followedTracker || !m_followedKey) return;
    const JourneyTracker& tracker = *m_followedTracker;
    if (!tracker.journey()) {
        // No journey is normal while loading; afterwards it means there is nothing to follow.
        if (!tracker.loading()) stop();
        return;
    }
    const std::optional<int> exit = tracker.destinationIndex();
    if (!exit) {
        stop();
        return;
    }

    const QDateTime now = timeSource().now();
    // Tests the alert time from the previous pass, so it must run before m_alertAt is replaced
    // below. Once that time is reached, the exit is marked and gets no second alert, even if a
    // delay moves its arrival back; choosing another exit allows one again.
    if (m_alertAt.isValid() && now >= m_alertAt) m_alertedIndex = *exit;
    const bool alertEnabled = m_alertedIndex != exit;
    const std::optional<RidePayload> payload = rideState(tracker, *m_followedKey, now, alertEnabled, m_followedThen);
    if (!payload) {
        stop();
        return;
    }
    const QVariant alertAt = payload->value(QStringLiteral("alertAt"));
    m_alertAt = alertAt.isNull() ? QDateTime() : QDateTime::fromMSecsSinceEpoch(alertAt.toLongLong());

    // The index is in range, since rideState() gives nothing for an exit beyond the last stop.
    // Comparing the text avoids a write on each tracker change.
    const QString saved = savedText(*m_followedKey, tracker.journey()->stops[*exit].diva, m_followedThen);
    if (saved != m_lastSaved) {
        m_lastSaved = saved;
        if (m_preferences) m_preferences->setString(kKey, saved);
    }

    if (payload->value(QStringLiteral("phase")).toString() == QLatin1String("arrived")) {
        (void)m_bridge.end(*payload);
        // Without ending the bridge again, which would follow the final payload just sent. It also
        // removes the ride saved above, so an arrived ride does not stay stored.
        _detach(false);
        emit changed();
        return;
    }
    // These two change with time alone; counting them would call the bridge on nearly every
    // update.
    static const QStringList kVolatile{QStringLiteral("progress"), QStringLiteral("updatedAt")};
    if (!m_lastPayload || !payload->sameApartFrom(*m_lastPayload, kVolatile)) {
        m_lastPayload = payload;
        (void)m_bridge.show(*payload);
    }
}

// The keys keep their order of insertion, so equal rides give equal text, which _sync() needs for
// its comparison. A missing exit station or follow-up is written as JSON null, not left out.
QString LiveRideController::savedText(const RideKey& key, std::optional<int> exitDiva,
                                      const std::optional<QString>& then) {
    OrderedJsonObject json;
    json.insert(u"line", key.line);
    json.insert(u"towards", key.towards);
    json.insert(u"board", key.boardDiva);
    json.insert(u"planned", qint64(key.planned.toMSecsSinceEpoch()));
    json.insert(u"dest", exitDiva ? QJsonValue(*exitDiva) : QJsonValue(QJsonValue::Null));
    json.insert(u"then", then ? QJsonValue(*then) : QJsonValue(QJsonValue::Null));
    return QString::fromUtf8(json.toJson());
}

// Works from the tracker and the given moment without changing the controller. Gives nothing
// without a journey or exit, or when the exit is not after the boarding stop.
std::optional<RidePayload> LiveRideController::rideState(const JourneyTracker& tracker, const RideKey& key,
                                                         const QDateTime& now, bool alertEnabled,
                                                         const std::optional<QString>& then) {
    const std::optional<Journey>& run = tracker.journey();
    const std::optional<int> exitIndex = tracker.destinationIndex();
    if (!run || !exitIndex) return std::nullopt;
    const int b = tracker.boardIndex();
    const int e = *exitIndex;
    if (e <= b || e >= run->stops.size()) return std::nullopt;

    const JourneyPhase phase = tracker.phaseAt(now);
    const JourneyPosition pos = tracker.positionAt(now);
    const QDateTime departAt = tracker.timeAt(b);
    const QDateTime exitAt = tracker.arrivalAt(e);
    const bool riding = phase == JourneyPhase::riding;
    const bool approaching = phase == JourneyPhase::approaching;

    // Boarding at 2, exit at 6 and position 4 give next stop 5 and 2 stops left. The clamps keep
    // the next stop between boarding and exit and at least one stop left while riding. In the
    // other phases the boarding stop and the whole distance are used.
    const int next = riding ? std::clamp(pos.index + 1, b + 1, e) : b;
    const int left = riding ? std::clamp(e - pos.index, 1, e) : e - b;
    // Before boarding, the delay at the boarding stop matters, later the one at the exit. Only
    // full minutes count.
    const int delay = int((approaching ? tracker.delayAt(b) : tracker.delayAt(e)).count() / 60'000);

    const QString& platformNo = run->stops[b].platform;
    const bool scheduleOnly = run->scheduleOnly();
    std::optional<QString> platform;
    if (!platformNo.isEmpty())
        platform = pick(QStringLiteral("Platform "), scheduleOnly ? QStringLiteral("Gleis ") : QStringLiteral("Steig ")) +
                   platformNo;

    const QString head = run->line + QStringLiteral(" → ") + run->towards;
    const QString& board = run->stops[b].name;
    const QString& exit = run->stops[e].name;

    // The later of two minutes before arrival and the time at the stop before the exit, so that
    // the text "next stop" holds when it sounds. Arrival 10:10 with the previous stop at 10:06
    // gives 10:08; with 10:09 it gives 10:09. A moment already past is left out.
    QDateTime alertAt;
    if (alertEnabled && e - 1 >= b) {
        const QDateTime later = std::max(exitAt.addSecs(-120), tracker.timeAt(e - 1));
        if (later > now) alertAt = later;
    }

    int progress = 0;
    if (riding) {
        const qint64 span = (exitAt.toMSecsSinceEpoch() - departAt.toMSecsSinceEpoch()) / 1000;
        const qint64 gone = (now.toMSecsSinceEpoch() - departAt.toMSecsSinceEpoch()) / 1000;
        // 150 s into a ride of 600 s gives 25. A span of zero or less would break the division and
        // counts as complete.
        progress = span <= 0 ? 100 : int(std::clamp<qint64>(gone * 100 / span, 0, 100));
    } else if (phase == JourneyPhase::arrived) {
        progress = 100;
    }

    QString title, text;
    switch (phase) {
    case JourneyPhase::approaching:
        // Both values go into one arg() call; chained calls would take a "%2" inside a stop name
        // for a placeholder.
        title = pick(QStringLiteral("Departs %1 from %2"), QStringLiteral("Abfahrt %1 ab %2")).arg(hm(departAt), board);
        if (platform) title += kDot + *platform;
        text = pick(QStringLiteral("Get off: %1 at %2"), QStringLiteral("Aussteigen: %1 um %2")).arg(exit, hm(exitAt));
        break;
    case JourneyPhase::riding:
        title = pick(QStringLiteral("Get off: %1 · %2"), QStringLiteral("Aussteigen: %1 · %2")).arg(exit, hm(exitAt));
        text = left > 1 ? pick(QStringLiteral("Next stop %1 · %2 stops to go"), QStringLiteral("Nächster Halt %1 · noch %2 Halte"))
                              .arg(run->stops[next].name, QString::number(left))
                        : pick(QStringLiteral("Get off at the next stop!"), QStringLiteral("Nächster Halt aussteigen!"));
        break;
    case JourneyPhase::arrived:
        title = pick(QStringLiteral("Arrived at %1"), QStringLiteral("Angekommen in %1")).arg(exit);
        text = then.value_or(head);
        break;
    }

    QStringList sub{head};
    // An early run or one less than a minute late adds nothing.
    if (delay >= 1) sub << QStringLiteral("+%1 min").arg(delay);
    if (then) sub << *then;
    QString alertBody = head + kDot + pick(QStringLiteral("arr. "), QStringLiteral("an ")) + hm(exitAt);
    if (then) alertBody += kDot + *then;

    const LineStyle style = Lines::style(run->line, run->kind);
    // Indexed by the enum's value, so the order must stay that of JourneyPhase; _sync() compares
    // with "arrived".
    static const char* const kPhases[] = {"approaching", "riding", "arrived"};

    RidePayload p;
    p.insert(QStringLiteral("id"), key.id());
    p.insert(QStringLiteral("line"), run->line);
    p.insert(QStringLiteral("towards"), run->towards);
    // The mask drops the alpha byte and leaves plain RGB.
    p.insert(QStringLiteral("color"), int(style.background() & 0xFFFFFF));
    p.insert(QStringLiteral("textColor"), int(style.foreground() & 0xFFFFFF));
    p.insert(QStringLiteral("board"), board);
    p.insert(QStringLiteral("platform"), textOrNull(platform));
    p.insert(QStringLiteral("scheduleOnly"), scheduleOnly);
    p.insert(QStringLiteral("phase"), QString::fromLatin1(kPhases[int(phase)]));
    p.insert(QStringLiteral("exit"), exit);
    p.insert(QStringLiteral("departAt"), msOrNull(departAt));
    p.insert(QStringLiteral("exitAt"), msOrNull(exitAt));
    // Counts down to departure before boarding and to the exit from then on.
    p.insert(QStringLiteral("countdownAt"), msOrNull(approaching ? departAt : exitAt));
    p.insert(QStringLiteral("next"), run->stops[next].name);
    p.insert(QStringLiteral("stopsLeft"), left);
    p.insert(QStringLiteral("delay"), delay);
    p.insert(QStringLiteral("then"), textOrNull(then));
    p.insert(QStringLiteral("title"), title);
    p.insert(QStringLiteral("text"), text);
    p.insert(QStringLiteral("sub"), sub.join(kDot));
    p.insert(QStringLiteral("alertAt"), msOrNull(alertAt));
    p.insert(QStringLiteral("alertTitle"), pick(QStringLiteral("Next stop: %1 – get off!"),
                                                QStringLiteral("Nächster Halt: %1 – aussteigen!")).arg(exit));
    p.insert(QStringLiteral("alertBody"), alertBody);
    // This and the time stamp are the keys _sync() ignores; another value that changes with each
    // tick would have to join that list.
    p.insert(QStringLiteral("progress"), progress);
    p.insert(QStringLiteral("updatedAt"), now.toMSecsSinceEpoch());
    return p;
}
