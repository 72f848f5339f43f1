#include "services/location_service.h"

#include <QDesktopServices>
#include <QGeoPositionInfoSource>
#include <QLocale>
#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>
#include <cmath>

#include "l10n/l10n.h"
#include "services/preference_store.h"
#include "utils/completion.h"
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

// The platform's source and every call to it, on the thread the source lives on. The
// service's stream tells it to open and to close; it reports back through its signals,
// which reach the service queued when the source lives on a thread of its own.
class PositionFeed : public QObject {
    Q_OBJECT
public:
    explicit PositionFeed(LocationService::SourceFactory factory) : m_factory(std::move(factory)) {}

    // Makes the source and asks it what it knows, then starts its stream: high accuracy,
    // every position reported.
    void open() {
        if (m_closed) return;
        QGeoPositionInfoSource* source = m_factory(this);
        if (source && source->parent() != this) source->setParent(this);
        // A source without any method counts as location switched off.
        if (source && source->supportedPositioningMethods() == QGeoPositionInfoSource::NoPositioningMethods) {
            source->deleteLater();
            source = nullptr;
        }
        if (!source) {
            emit opened(false, {});
            return;
        }
        m_source = source;
        const QGeoPositionInfo last = source->lastKnownPosition();
        connect(source, &QGeoPositionInfoSource::positionUpdated, this, &PositionFeed::position);
        connect(source, &QGeoPositionInfoSource::errorOccurred, this, &PositionFeed::failed);
        emit opened(true, last);
        // Whoever heard that on this thread may have let the feed go already.
        if (m_closed) return;
        m_updating = true;
        source->setPreferredPositioningMethods(QGeoPositionInfoSource::AllPositioningMethods);
        // Some sources answer from inside startUpdates() (the Windows one when access is refused).
        source->startUpdates();
    }

    // The stream stops, and the feed and its source go once back in the event loop (never
    // while one of the source's signals is being delivered); the source's answers still on
    // their way, the stop's among them, go with it unread.
    void close() {
        if (m_closed) return;
        m_closed = true;
        if (m_source) {
            disconnect(m_source, nullptr, this, nullptr);
            if (m_updating) m_source->stopUpdates();
        }
        deleteLater();
    }

signals:
    void opened(bool available, const QGeoPositionInfo& last);
    void position(const QGeoPositionInfo& info);
    void failed(QGeoPositionInfoSource::Error error);

private:
    LocationService::SourceFactory m_factory;
    QGeoPositionInfoSource* m_source = nullptr;
    bool m_updating = false;
    bool m_closed = false;
};

// Calls the feed where it lives: at once on this thread, else queued to its own.
void callFeed(PositionFeed* feed, void (PositionFeed::*call)()) {
    if (feed->thread() == QThread::currentThread()) {
        (feed->*call)();
    } else {
        QMetaObject::invokeMethod(feed, call, Qt::QueuedConnection);
    }
}

}  // namespace

// One stream on a source of its own, with the wait of the start that began it. Only the
// service's current stream is heard; the others are on their way out.
//
// The stream holds that wait, and a stream the service lets go stays until its waiting starts
// have resumed: one that went first would resume them inside its own destructor while it is
// still the service's child, and a start's caller may end the service. As the service goes
// its streams go with it, and the starts still waiting end there, once every guard of the
// service reads null.
class LocationStream : public QObject {
    Q_OBJECT
public:
    LocationStream(LocationService* service, bool awaited) : QObject(service), awaited(awaited) {}

    // Whether a start waits for the stream's first position.
    const bool awaited;
    // That wait: the first current position, or the stream's failure. Its waiters resume on
    // the stream's own turn after it ends (resumeWaiters).
    Completion<> ready;
    // Let go by the service: the stream goes once nobody waits on it.
    bool letGo = false;
    Timer* limit = nullptr;
    // Until the stream is let go; it lives where the source lives.
    PositionFeed* feed = nullptr;
    // The platform's last known position, which does not count as the start's fix.
    QGeoPositionInfo platformLast;
    // The running stream reported an error.
    bool failed = false;

    bool waiting() const { return awaited && !ready.done(); }
};

LocationService::LocationService(Fallback fallback, PreferenceStore* preferences, QObject* parent,
                                 SourceFactory sourceFactory, SourceThread sourceThread)
    : QObject(parent),
      m_fallback(std::move(fallback)),
      m_preferences(preferences),
      m_sourceFactory(std::move(sourceFactory)),
      m_sourceThread(sourceThread) {
    if (!m_sourceFactory) {
        m_sourceFactory = [](QObject* owner) { return QGeoPositionInfoSource::createDefaultSource(owner); };
        m_sourceThread = SourceThread::own;
    }
    if (m_preferences) {
        if (const auto text = m_preferences->getString(kLastLocationKey)) m_lastKnown = parseLastLocation(*text);
    }
}

LocationService::~LocationService() {
    // Nothing resumes here, where a guard of the service still reads it as alive: the starts
    // still waiting end as the streams go with the service.
    shutDown();
}

QThread* LocationService::sourceThread() {
    if (!m_thread) {
        m_thread = new QThread;
        m_thread->setObjectName(QStringLiteral("kolvane-location"));
        m_threadHost = new QObject;
        m_threadHost->moveToThread(m_thread);
        connect(m_thread, &QThread::finished, m_threadHost, &QObject::deleteLater);
        m_thread->start();
    }
    return m_thread;
}

void LocationService::endSourceThread() {
    QThread* thread = std::exchange(m_thread, nullptr);
    QObject* host = std::exchange(m_threadHost, nullptr);
    if (!thread) return;
    // Behind the streams' own stops, which the thread runs first.
    QMetaObject::invokeMethod(host, [] { QThread::currentThread()->quit(); }, Qt::QueuedConnection);
    if (thread->wait(QDeadlineTimer(kThreadEndMs))) {
        delete thread;
        return;
    }
    // The thread is inside a call to a daemon that does not answer. It is left behind and
    // goes by itself once the call returns (at the latest when D-Bus gives up on it), so
    // closing the window does not wait for the daemon.
    qCWarning(lcLocation) << "the location service does not answer; not waiting for it";
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    if (thread->isFinished()) thread->deleteLater();
}

LocationStream* LocationService::beginStream(bool awaited) {
    if (m_stream) retire(m_stream);
    auto* stream = new LocationStream(this, awaited);
    m_stream = stream;
    if (awaited) {
        // Counted from the start itself, however long the platform takes to answer.
        stream->limit = timeSource().createTimer(stream);
        connect(stream->limit, &Timer::timeout, stream,
                [this, stream] { endWait(stream, QGeoPositionInfoSource::UpdateTimeoutError); });
        stream->limit->start(kFixTimeoutMs);
    }
    auto* feed = new PositionFeed(m_sourceFactory);
    if (m_sourceThread == SourceThread::own) {
        feed->moveToThread(sourceThread());
    } else {
        feed->setParent(stream);
    }
    stream->feed = feed;
    connect(feed, &PositionFeed::opened, stream,
            [this, stream](bool available, const QGeoPositionInfo& last) { onOpened(stream, available, last); });
    connect(feed, &PositionFeed::position, stream,
            [this, stream](const QGeoPositionInfo& info) { onPosition(stream, info); });
    connect(feed, &PositionFeed::failed, stream,
            [this, stream](QGeoPositionInfoSource::Error error) { onError(stream, error); });
    callFeed(feed, &PositionFeed::open);
    return stream;
}

void LocationService::retire(LocationStream* stream) {
    if (m_stream == stream) m_stream = nullptr;
    if (stream->limit) stream->limit->stop();
    if (PositionFeed* feed = std::exchange(stream->feed, nullptr)) {
        disconnect(feed, nullptr, stream, nullptr);
        callFeed(feed, &PositionFeed::close);
    }
    stream->letGo = true;
    // One with starts still to resume goes after them (resumeWaiters).
    if (stream->ready.waiting() == 0) stream->deleteLater();
}

void LocationService::resumeWaiters(LocationStream* stream) {
    QMetaObject::invokeMethod(
        stream,
        [stream] {
            const QPointer<LocationStream> alive(stream);
            stream->ready.resume();
            // A resumed start's caller may have ended the service, and the stream with it.
            if (alive && alive->letGo) alive->deleteLater();
        },
        Qt::QueuedConnection);
}

void LocationService::onOpened(LocationStream* stream, bool available, const QGeoPositionInfo& last) {
    if (stream != m_stream) return;
    if (!available) {
        if (stream->waiting()) {
            endWait(stream, QGeoPositionInfoSource::ClosedError);
        } else {
            retire(stream);
        }
        return;
    }
    stream->platformLast = last;
    if (stream->waiting() && last.isValid() && plausible(last.coordinate().latitude(), last.coordinate().longitude()))
        takeFix(last);
}

void LocationService::onPosition(LocationStream* stream, const QGeoPositionInfo& info) {
    if (stream != m_stream) return;
    if (!info.isValid() || !plausible(info.coordinate().latitude(), info.coordinate().longitude())) return;
    if (stream->waiting()) {
        // Qt's GeoClue2 plug-in repeats its last known position (kept from the run before)
        // as the stream starts: that is no current position.
        if (stream->platformLast.isValid() && info == stream->platformLast) return;
        // The start's fix, wherever it lies.
        takeFix(info);
        endWait(stream, QGeoPositionInfoSource::NoError);
        return;
    }
    // The stream only reports moves of 40 m or more.
    const LatLon at{info.coordinate().latitude(), info.coordinate().longitude()};
    if (m_position && haversine(*m_position, at) < kStreamDistanceMetres) return;
    takeFix(info);
}

void LocationService::onError(LocationStream* stream, QGeoPositionInfoSource::Error error) {
    if (stream != m_stream) return;
    if (stream->waiting()) {
        endWait(stream, error);
        return;
    }
    // Errors of the stream change nothing shown; the next start, or the background switch,
    // begins a new one.
    qCDebug(lcLocation) << "position stream error" << error;
    stream->failed = true;
}

void LocationService::endWait(LocationStream* stream, QGeoPositionInfoSource::Error error) {
    if (stream != m_stream || !stream->waiting()) return;
    const QPointer<LocationStream> alive(stream);
    stream->limit->stop();
    if (error != QGeoPositionInfoSource::NoError) {
        // No stream after a failure, until the next start.
        retire(stream);
        const LocationStatus refused = statusForError(error);
        if (refused == LocationStatus::denied || refused == LocationStatus::serviceDisabled) {
            setStatus(refused);
        } else {
            setStatus(m_position ? LocationStatus::ok : LocationStatus::error);
        }
    }
    // Never inside the source's own signal, and after the status it ended with.
    if (!alive) return;
    alive->ready.complete(Resume::byOwner);
    resumeWaiters(alive);
}

QCoro::Task<> LocationService::start() {
    if (m_disposed) co_return;
    const auto joinable = [this] { return m_stream && m_stream->waiting(); };
    if (!joinable()) setStatus(LocationStatus::loading);
    if (m_disposed) co_return;
    // A start while one waits joins it: one stream, one wait, one status. Otherwise a new
    // stream on a new source: the running one stops and goes.
    const QPointer<LocationStream> stream = joinable() ? m_stream.data() : beginStream(true);
    // Whoever heard the status of a start the platform refused at once may have ended the service.
    if (!stream) co_return;
    try {
        co_await stream->ready;
    } catch (const CompletionAbandoned&) {
        // The service went while the start waited.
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
    if (m_disposed) return;
    // A start under way subscribes by itself; after a refusal, or without a live fix, there
    // is nothing to follow (a new stream would be a new client of the platform, which may
    // ask the user again).
    if ((m_stream && m_stream->waiting()) || m_status != LocationStatus::ok || !m_position) return;
    // A running stream goes on; one that failed is begun anew.
    if (m_stream && !m_stream->failed) return;
    beginStream(false);
}

void LocationService::homeChanged() {
    const LocationSource s = source();
    if (s == LocationSource::home || s == LocationSource::center) emit changed();
}

QList<QPointer<LocationStream>> LocationService::shutDown() {
    if (m_disposed) return {};
    m_disposed = true;
    if (m_stream) retire(m_stream);
    endSourceThread();
    QList<QPointer<LocationStream>> streams;
    for (LocationStream* stream : findChildren<LocationStream*>(Qt::FindDirectChildrenOnly)) streams << stream;
    return streams;
}

void LocationService::dispose() {
    // Last, as a resumed start's caller may end the service: the starts still waiting, and
    // those whose turn has not come, end now, as no event loop may run again.
    for (const QPointer<LocationStream>& stream : shutDown()) {
        if (stream) stream->ready.fail(std::make_exception_ptr(CompletionAbandoned()), Resume::now);
        if (stream) stream->ready.resume();
    }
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
