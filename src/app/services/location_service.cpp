#include "services/location_service.h"

#include <QDesktopServices>
#include <QGeoPositionInfoSource>
#include <QLocale>
#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <cmath>

#include <coroutine>

#include "l10n/l10n.h"
#include "services/preference_store.h"
#include "utils/time_source.h"

Q_LOGGING_CATEGORY(lcLocation, "kolvane.location")

namespace {

const QString kLastLocationKey = QStringLiteral("last_location");
constexpr qint64 kRememberMs = 60'000;
constexpr double kRememberMetres = 150;

bool plausible(double lat, double lon) {
    return std::isfinite(lat) && std::isfinite(lon) && std::abs(lat) <= 90 && std::abs(lon) <= 180;
}

// Qt 6.4 has no permission interface: the source's errors stand for the platform's answers.
// AccessError: the platform refused us (denied; Qt's GeoClue2 plug-in reports a client the
// service refused so); ClosedError: location services are off (serviceDisabled); anything
// else, including the 12 s limit, is a plain failure.
LocationStatus statusForError(QGeoPositionInfoSource::Error error) {
    switch (error) {
    case QGeoPositionInfoSource::AccessError: return LocationStatus::denied;
    case QGeoPositionInfoSource::ClosedError: return LocationStatus::serviceDisabled;
    default: return LocationStatus::error;
    }
}

}  // namespace

LocationService::LocationService(Fallback fallback, PreferenceStore* preferences, QObject* parent,
                                 SourceFactory sourceFactory)
    : QObject(parent),
      m_fallback(std::move(fallback)),
      m_preferences(preferences),
      m_sourceFactory(std::move(sourceFactory)) {
    if (!m_sourceFactory) {
        m_sourceFactory = [](QObject* owner) { return QGeoPositionInfoSource::createDefaultSource(owner); };
    }
    if (m_preferences) {
        if (const auto text = m_preferences->getString(kLastLocationKey)) m_lastKnown = parseLastLocation(*text);
    }
}

// What the wait for a start's first position ended with.
class LocationFixWait : public QObject {
    Q_OBJECT
public:
    enum class Outcome { pending, fix, failed };
    Outcome outcome = Outcome::pending;
    QGeoPositionInfoSource::Error error = QGeoPositionInfoSource::NoError;
    // The platform's last known position, which does not count as the start's fix.
    QGeoPositionInfo platformLast;

    // The start waiting for the outcome. It resumes on the next turn of the event loop, never
    // inside the source's own signal; dispose() resumes it at once.
    std::coroutine_handle<> waiting;

    void finish(Outcome o, QGeoPositionInfoSource::Error e = QGeoPositionInfoSource::NoError) {
        if (outcome != Outcome::pending) return;
        outcome = o;
        error = e;
        QMetaObject::invokeMethod(this, [this] { resume(); }, Qt::QueuedConnection);
    }
    void resume() {
        if (const std::coroutine_handle<> handle = std::exchange(waiting, {})) handle.resume();
    }
};

namespace {

// Holds a plain pointer: the waiting frame owns the wait.
struct AwaitFix {
    LocationFixWait* wait;
    bool await_ready() const noexcept { return wait->outcome != LocationFixWait::Outcome::pending; }
    void await_suspend(std::coroutine_handle<> handle) const noexcept { wait->waiting = handle; }
    void await_resume() const noexcept {}
};

}  // namespace

LocationService::~LocationService() {
    dispose();
}

QGeoPositionInfoSource* LocationService::freshSource() {
    retireSource();
    QGeoPositionInfoSource* source = m_sourceFactory(this);
    if (!source) return nullptr;
    // A source without any method counts as location switched off.
    if (source->supportedPositioningMethods() == QGeoPositionInfoSource::NoPositioningMethods) {
        source->deleteLater();
        return nullptr;
    }
    m_source = source;
    connect(source, &QGeoPositionInfoSource::positionUpdated, this, &LocationService::onPosition);
    connect(source, &QGeoPositionInfoSource::errorOccurred, this, &LocationService::onError);
    return source;
}

void LocationService::follow() {
    if (!m_source || m_streaming) return;
    m_streaming = true;
    m_streamFailed = false;
    m_source->setPreferredPositioningMethods(QGeoPositionInfoSource::AllPositioningMethods);
    m_source->startUpdates();
}

void LocationService::retireSource() {
    QGeoPositionInfoSource* source = std::exchange(m_source, nullptr);
    const bool streaming = std::exchange(m_streaming, false);
    m_streamFailed = false;
    if (!source) return;
    disconnect(source, nullptr, this, nullptr);
    if (streaming) source->stopUpdates();
    // Its answers may still be on their way (the stop's among them); they go with it, unread.
    source->deleteLater();
}

void LocationService::onPosition(const QGeoPositionInfo& info) {
    if (!info.isValid() || !plausible(info.coordinate().latitude(), info.coordinate().longitude())) return;
    if (m_waiting && m_waiting->outcome == LocationFixWait::Outcome::pending) {
        // Qt's GeoClue2 plug-in repeats its last known position (kept from the run before)
        // as the stream starts: that is no current position.
        if (m_waiting->platformLast.isValid() && info == m_waiting->platformLast) return;
        // The start's fix, wherever it lies.
        takeFix(info);
        if (m_waiting) m_waiting->finish(LocationFixWait::Outcome::fix);
        return;
    }
    // The stream only reports moves of 40 m or more.
    const LatLon at{info.coordinate().latitude(), info.coordinate().longitude()};
    if (m_position && haversine(*m_position, at) < kStreamDistanceMetres) return;
    takeFix(info);
}

void LocationService::onError(QGeoPositionInfoSource::Error error) {
    if (m_waiting && m_waiting->outcome == LocationFixWait::Outcome::pending) {
        m_waiting->finish(LocationFixWait::Outcome::failed, error);
        return;
    }
    // Errors of the stream change nothing shown; the next start, or the background switch,
    // begins a new one.
    qCDebug(lcLocation) << "position stream error" << error;
    m_streamFailed = true;
}

QCoro::Task<> LocationService::start() {
    if (m_status == LocationStatus::loading || m_disposed) co_return;
    setStatus(LocationStatus::loading);

    // A new stream on a new source: the running one stops and goes.
    QGeoPositionInfoSource* source = freshSource();
    if (!source) {
        setStatus(LocationStatus::serviceDisabled);
        co_return;
    }

    const QGeoPositionInfo last = source->lastKnownPosition();
    if (last.isValid() && plausible(last.coordinate().latitude(), last.coordinate().longitude())) takeFix(last);

    // The stream's first position is the fix: no stop lies between the fix and the stream.
    QPointer<LocationService> self(this);
    auto wait = std::make_unique<LocationFixWait>();
    LocationFixWait* w = wait.get();
    w->platformLast = last;
    m_waiting = w;
    Timer* limit = timeSource().createTimer(w);
    connect(limit, &Timer::timeout, w, [w] {
        w->finish(LocationFixWait::Outcome::failed, QGeoPositionInfoSource::UpdateTimeoutError);
    });
    limit->start(kFixTimeoutMs);
    follow();
    // Some sources answer from inside startUpdates() (the Windows one when access is refused).
    co_await AwaitFix{w};
    if (!self || m_disposed) co_return;
    m_waiting = nullptr;
    if (w->outcome == LocationFixWait::Outcome::fix) co_return;

    // No stream after a failure, until the next start.
    retireSource();
    const LocationStatus refused = statusForError(w->error);
    if (refused == LocationStatus::denied || refused == LocationStatus::serviceDisabled) {
        setStatus(refused);
    } else {
        setStatus(m_position ? LocationStatus::ok : LocationStatus::error);
    }
}

void LocationService::takeFix(const QGeoPositionInfo& info) {
    const double lat = info.coordinate().latitude();
    const double lon = info.coordinate().longitude();
    if (!plausible(lat, lon)) return;
    m_position = LatLon{lat, lon};
    m_status = LocationStatus::ok;
    remember(*m_position);
    emit changed();
}

void LocationService::remember(const LatLon& fix) {
    const qint64 now = timeSource().nowMs();
    if (m_lastKnown && now - m_lastKnown->atMs < kRememberMs &&
        haversine(m_lastKnown->lat, m_lastKnown->lon, fix.lat, fix.lon) < kRememberMetres) {
        return;
    }
    m_lastKnown = LastKnown{now, fix.lat, fix.lon};
    if (m_preferences) m_preferences->setString(kLastLocationKey, formatLastLocation(*m_lastKnown));
}

void LocationService::setStatus(LocationStatus status) {
    m_status = status;
    emit changed();
}

LocationSource LocationService::source() const {
    if (m_position) return LocationSource::live;
    if (m_lastKnown) return LocationSource::lastKnown;
    if (m_fallback && m_fallback()) return LocationSource::home;
    return LocationSource::center;
}

LatLon LocationService::fallbackPosition() const {
    if (m_lastKnown) return LatLon{m_lastKnown->lat, m_lastKnown->lon};
    if (m_fallback) {
        if (const auto home = m_fallback()) return *home;
    }
    return LatLon{kCenterLat, kCenterLon};
}

LatLon LocationService::current() const {
    return m_position ? *m_position : fallbackPosition();
}

std::optional<QDateTime> LocationService::lastKnownTime() const {
    if (!m_lastKnown) return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(m_lastKnown->atMs);
}

QString LocationService::fallbackLabel(const QDateTime& now) const {
    switch (source()) {
    case LocationSource::live: return {};
    case LocationSource::home: return pick(QStringLiteral("the area around home"), QStringLiteral("Umgebung von Zuhause"));
    case LocationSource::center:
        return pick(QStringLiteral("the area around Stephansplatz"), QStringLiteral("Umgebung Stephansplatz"));
    case LocationSource::lastKnown: break;
    }
    const qint64 ageMs = now.toMSecsSinceEpoch() - m_lastKnown->atMs;
    const qint64 minutes = ageMs / 60'000;
    const qint64 hours = ageMs / 3'600'000;
    const qint64 days = ageMs / 86'400'000;
    QString age;
    if (minutes < 1) {
        age = pick(QStringLiteral("just now"), QStringLiteral("gerade eben"));
    } else if (minutes < 60) {
        age = pick(QStringLiteral("%1 min ago"), QStringLiteral("vor %1 min")).arg(minutes);
    } else if (hours < 24) {
        age = pick(QStringLiteral("%1 h ago"), QStringLiteral("vor %1 h")).arg(hours);
    } else if (days == 1) {
        age = pick(QStringLiteral("yesterday"), QStringLiteral("gestern"));
    } else {
        age = pick(QStringLiteral("%1 days ago"), QStringLiteral("vor %1 Tagen")).arg(days);
    }
    return pick(QStringLiteral("your last known location (%1)"), QStringLiteral("letzten bekannten Standort (%1)"))
        .arg(age);
}

void LocationService::openSettings() {
#ifdef Q_OS_WIN
    QDesktopServices::openUrl(QUrl(m_status == LocationStatus::serviceDisabled
                                       ? QStringLiteral("ms-settings:privacy-location")
                                       : QStringLiteral("ms-settings:appsfeatures")));
#else
    if (!hasSettings()) {
        qCDebug(lcLocation) << "no location settings to open on this desktop";
        return;
    }
    // The same page serves both cases: it switches location on and lists the applications
    // allowed to use it.
    const SettingsPage& page = **m_settingsPage;
    if (!QProcess::startDetached(page.program, page.arguments))
        qCDebug(lcLocation) << "the location settings did not open:" << page.program;
#endif
}

bool LocationService::hasSettings() const {
#ifdef Q_OS_WIN
    return true;
#else
    if (!m_settingsPage) m_settingsPage = findLocationSettings(m_settingsSearchPath);
    return m_settingsPage->has_value();
#endif
}

std::optional<LocationService::SettingsPage> LocationService::findLocationSettings(const QStringList& searchPath) {
    // Linux desktops share no page for location settings; these programs each have one.
    static const struct {
        const char* program;
        const char* panel;
    } kKnown[] = {{"gnome-control-center", "location"}, {"budgie-control-center", "location"}};
    for (const auto& known : kKnown) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(known.program), searchPath);
        if (!path.isEmpty()) return SettingsPage{path, {QString::fromLatin1(known.panel)}};
    }
    return std::nullopt;
}

void LocationService::setSettingsSearchPath(const QStringList& searchPath) {
    m_settingsSearchPath = searchPath;
    m_settingsPage.reset();
    emit changed();
}

void LocationService::setBackground(bool on) {
    if (m_background == on) return;
    m_background = on;
    // A start under way subscribes by itself; without a live fix there is nothing to follow.
    if (!m_position || m_status == LocationStatus::loading || m_disposed) return;
    if (m_streaming && !m_streamFailed) return;
    if (freshSource()) follow();
}

void LocationService::homeChanged() {
    const LocationSource s = source();
    if (s == LocationSource::home || s == LocationSource::center) emit changed();
}

void LocationService::dispose() {
    if (m_disposed) return;
    m_disposed = true;
    // A start still waiting for its first position ends now: no event loop may run again.
    if (LocationFixWait* wait = std::exchange(m_waiting, nullptr)) {
        wait->finish(LocationFixWait::Outcome::failed);
        wait->resume();
    }
    retireSource();
}

std::optional<LocationService::LastKnown> LocationService::parseLastLocation(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 3) return std::nullopt;
    bool okLat = false, okLon = false, okAt = false;
    const double lat = parts[0].toDouble(&okLat);
    const double lon = parts[1].toDouble(&okLon);
    const qint64 at = parts[2].toLongLong(&okAt);
    if (!okLat || !okLon || !okAt || !plausible(lat, lon)) return std::nullopt;
    if (!QDateTime::fromMSecsSinceEpoch(at).isValid()) return std::nullopt;
    return LastKnown{at, lat, lon};
}

QString LocationService::formatLastLocation(const LastKnown& last) {
    return QString::number(last.lat, 'g', QLocale::FloatingPointShortest) + QLatin1Char(',') +
           QString::number(last.lon, 'g', QLocale::FloatingPointShortest) + QLatin1Char(',') +
           QString::number(last.atMs);
}

#include "location_service.moc"
