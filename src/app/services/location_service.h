#pragma once
// The user's position: one quick fix, then the platform's position stream, remembered across
// runs; without a live fix it falls back to the last known position, home, or the centre.
// The platform's source is made, asked and driven on a thread of the service's own: Qt's
// GeoClue2 plug-in asks its daemon with blocking calls, and a daemon that hangs must cost
// the position, never the window's input.

#include <QDateTime>
#include <QGeoPositionInfo>
#include <QGeoPositionInfoSource>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <optional>

#include <QCoroTask>

#include "app_export.h"
#include "utils/geo.h"

class LocationStream;
class PreferenceStore;
class QThread;

namespace LocationStatuses {
Q_NAMESPACE_EXPORT(KOLVANE_APP_EXPORT)
enum class LocationStatus { unknown, loading, ok, denied, deniedForever, serviceDisabled, error };
Q_ENUM_NS(LocationStatus)
enum class LocationSource { live, lastKnown, home, center };
Q_ENUM_NS(LocationSource)
}  // namespace LocationStatuses
using LocationStatus = LocationStatuses::LocationStatus;
using LocationSource = LocationStatuses::LocationSource;

class KOLVANE_APP_EXPORT LocationService : public QObject {
    Q_OBJECT
    Q_PROPERTY(LocationStatuses::LocationStatus status READ status NOTIFY changed)
    Q_PROPERTY(LocationStatuses::LocationSource source READ source NOTIFY changed)
    Q_PROPERTY(double lat READ lat NOTIFY changed)
    Q_PROPERTY(double lon READ lon NOTIFY changed)
    Q_PROPERTY(bool hasFix READ hasFix NOTIFY changed)
public:
    using Fallback = std::function<std::optional<LatLon>()>;
    // Creates the platform's default position source (none on machines without one); asked
    // for a new one for every new stream, on the thread the source is to live on.
    using SourceFactory = std::function<QGeoPositionInfoSource*(QObject* parent)>;
    // Where a factory's sources live: on a thread of the service's own (sources whose calls
    // may block), or on the UI thread with the service (sources that answer at once). The
    // platform's default source, without a factory, always lives on the service's own.
    enum class SourceThread { own, ui };

    static constexpr double kCenterLat = 48.208543;
    static constexpr double kCenterLon = 16.372119;
    static constexpr qint64 kFixTimeoutMs = 12'000;
    static constexpr double kStreamDistanceMetres = 40;
    // How long going waits for the sources' thread to end; one stuck in a call to a hung
    // daemon is left behind, so closing the window never waits on it.
    static constexpr int kThreadEndMs = 1000;

    LocationService(Fallback fallback, PreferenceStore* preferences, QObject* parent = nullptr,
                    SourceFactory sourceFactory = {}, SourceThread sourceThread = SourceThread::ui);
    ~LocationService() override;

    // The permission flow and the first fix: a new stream on a new source, whose first
    // position within kFixTimeoutMs of the start is the fix; the stream then goes on. A start
    // while one waits for its fix joins it and ends with it.
    QCoro::Task<> start();
    Q_INVOKABLE void startNow() { (void)start(); }

    LocationStatus status() const { return m_status; }
    bool hasFix() const { return m_position.has_value(); }
    std::optional<LatLon> position() const { return m_position; }
    double lat() const { return current().lat; }
    double lon() const { return current().lon; }
    LocationSource source() const;
    Q_INVOKABLE QString fallbackLabel(const QDateTime& now) const;

    // Where a fallback position would stand when there is no live fix.
    LatLon fallbackPosition() const;
    std::optional<QDateTime> lastKnownTime() const;

    // Opens the desktop's location settings where it has a page for them (see hasSettings).
    void openSettings();
    // Whether this desktop has location settings to open: always on Windows; elsewhere when a
    // known settings program is installed. Looked up once.
    bool hasSettings() const;
    // A settings program and the arguments that open its location page.
    struct SettingsPage {
        QString program;
        QStringList arguments;
    };
    // The location settings of a Linux desktop: the first known settings program found in
    // `searchPath` (the PATH when empty).
    static std::optional<SettingsPage> findLocationSettings(const QStringList& searchPath = {});
    // Where hasSettings() and openSettings() look for the program instead of the PATH.
    void setSettingsSearchPath(const QStringList& searchPath);
    // The stream's settings are the same either way: a running stream goes on as it is. With
    // a live fix and status ok but no working stream it begins one; after a refusal it asks
    // the platform nothing.
    void setBackground(bool on);
    bool background() const { return m_background; }
    // Follows a changed home place while the fallback is in use.
    void homeChanged();
    // Stops the stream; the starts still waiting end at once, as no event loop may run again.
    void dispose();

    // "last_location" text: latitude, longitude and epoch milliseconds; nothing when unreadable.
    struct LastKnown {
        qint64 atMs;
        double lat;
        double lon;
    };
    static std::optional<LastKnown> parseLastLocation(const QString& text);
    static QString formatLastLocation(const LastKnown& last);

signals:
    void changed();

private:
    LatLon current() const;
    void takeFix(const QGeoPositionInfo& info);
    void remember(const LatLon& fix);
    void setStatus(LocationStatus status);
    // A new stream on a new source, which becomes the current one; the one before goes.
    // `awaited`: a start waits for its first position, within kFixTimeoutMs from now.
    LocationStream* beginStream(bool awaited);
    // Lets the stream go: its source stops and goes on its own thread, and nothing it still
    // reports reaches the service. The stream itself goes once no start waits on it.
    void retire(LocationStream* stream);
    // The stream's waiting starts resume on its next turn, and a stream let go goes after them.
    static void resumeWaiters(LocationStream* stream);
    // What the current stream reports; a stream that is no longer current is not heard.
    void onOpened(LocationStream* stream, bool available, const QGeoPositionInfo& last);
    void onPosition(LocationStream* stream, const QGeoPositionInfo& info);
    void onError(LocationStream* stream, QGeoPositionInfoSource::Error error);
    // Ends the start's wait: the status first, then the waiting starts resume.
    void endWait(LocationStream* stream, QGeoPositionInfoSource::Error error);
    // The thread the sources live on, started when first asked for.
    QThread* sourceThread();
    void endSourceThread();
    // Stops the streams and the sources' thread, resuming nothing; the streams still there.
    QList<QPointer<LocationStream>> shutDown();

    Fallback m_fallback;
    QPointer<PreferenceStore> m_preferences;
    SourceFactory m_sourceFactory;
    SourceThread m_sourceThread;
    // The current stream: the one a start waits on, or the one running since; at most one.
    // Each has a source of its own, never started again once stopped (Qt's GeoClue2 plug-in
    // crashes when a source is started while its stop is still on its way).
    QPointer<LocationStream> m_stream;
    QThread* m_thread = nullptr;
    QObject* m_threadHost = nullptr;  // lives on m_thread
    bool m_disposed = false;
    bool m_background = false;
    QStringList m_settingsSearchPath;
    mutable std::optional<std::optional<SettingsPage>> m_settingsPage;  // once looked up
    LocationStatus m_status = LocationStatus::unknown;
    std::optional<LatLon> m_position;
    std::optional<LastKnown> m_lastKnown;
};
