#include "services/live_ride_controller.h"

#include "services/journey_tracker.h"
#include "services/location_service.h"
#include "services/settings_store.h"

QString RideKey::id() const {
    return line + QLatin1Char('|') + QString::number(boardDiva) + QLatin1Char('|') +
           QString::number(planned.toMSecsSinceEpoch());
}

RideKey rideKeyOf(const JourneyTracker::Ride& ride) {
    return {ride.boardDiva, ride.line, ride.planned, ride.towards};
}

LiveRideController::LiveRideController(TrackerFactory factory, LocationService* location,
                                       PreferenceStore* preferences, SettingsStore* settings, QObject* parent)
    : QObject(parent), m_factory(std::move(factory)), m_location(location), m_preferences(preferences),
      m_settings(settings) {
    if (m_settings) connect(m_settings, &SettingsStore::changed, this, &LiveRideController::_onSettings);
}

LiveRideController::~LiveRideController() = default;

JourneyTracker* LiveRideController::acquire(const RideKey& key, const Create& create) {
    JourneyTracker* tracker = nullptr;
    if (m_followedTracker && m_followedKey == key) tracker = m_followedTracker;
    else if (create) tracker = create();
    if (!tracker) return nullptr;
    Held& held = m_refs[tracker];
    held.tracker = tracker;
    ++held.count;
    if (m_paused) tracker->setPaused(true);
    return tracker;
}

void LiveRideController::release(JourneyTracker* tracker) {
    if (!tracker) return;
    if (tracker->isDisposed()) {
        m_refs.remove(tracker);
        return;
    }
    const auto it = m_refs.find(tracker);
    const int left = (it == m_refs.end() ? 1 : it->count) - 1;
    if (left > 0) {
        it->count = left;
        return;
    }
    if (it != m_refs.end()) m_refs.erase(it);
    if (tracker == m_followedTracker) return;
    tracker->dispose();
    tracker->deleteLater();
}

int LiveRideController::holders(const JourneyTracker* tracker) const {
    const auto it = m_refs.constFind(tracker);
    return it == m_refs.constEnd() || !it->tracker ? 0 : it->count;
}

bool LiveRideController::isFollowing(const JourneyTracker* tracker) const {
    return tracker && m_followedTracker == tracker;
}

void LiveRideController::stop() {
    if (!m_followedTracker) return;
    _detach(true);
    emit changed();
}

void LiveRideController::_onSettings() {
    if (m_settings && !m_settings->liveActivity()) stop();
}

void LiveRideController::_detach(bool end) {
    if (!m_followedTracker) return;
    JourneyTracker* tracker = m_followedTracker;
    disconnect(tracker, nullptr, this, nullptr);
    tracker->setKeepAlive(false);
    if (m_location) m_location->setBackground(false);
    m_followedTracker.clear();
    m_followedKey.reset();
    m_followedThen.reset();
    m_lastPayload.reset();
    m_lastSaved.reset();
    m_alertedIndex.reset();
    m_alertAt = QDateTime();
    if (!m_refs.contains(tracker)) {
        tracker->dispose();
        tracker->deleteLater();
    }
    if (end) (void)m_bridge.end();
}

void LiveRideController::setPaused(bool paused) {
    m_paused = paused;
    for (const Held& held : std::as_const(m_refs))
        if (held.tracker) held.tracker->setPaused(paused);
}

void LiveRideController::dispose() {
    if (m_settings) disconnect(m_settings, nullptr, this, nullptr);
}
