#pragma once
// The user's position: one quick fix, then the platform's position stream, remembered across
// runs; without a live fix it falls back to the last known position, home, or the centre.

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

class LocationFixWait;
class PreferenceStore;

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
    // for a new one for every new stream.
    using SourceFactory = std::function<QGeoPositionInfoSource*(QObject* parent)>;

    static constexpr double kCenterLat = 48.208543;
    static constexpr double kCenterLon = 16.372119;
    static constexpr qint64 kFixTimeoutMs = 12'000;
    static constexpr double kStreamDistanceMetres = 40;

    LocationService(Fallback fallback, PreferenceStore* preferences, QObject* parent = nullptr,
                    SourceFactory sourceFactory = {});
    ~LocationService() override;

    // The permission flow and the first fix: a new stream on a new source, whose first
    // position within kFixTimeoutMs is the fix; the stream then goes on.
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
    // The stream's settings are the same either way: a running stream goes on as it is.
    void setBackground(bool on);
    bool background() const { return m_background; }
    // Follows a changed home place while the fallback is in use.
    void homeChanged();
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
    void onPosition(const QGeoPositionInfo& info);
    void onError(QGeoPositionInfoSource::Error error);
    // A new source from the factory, which becomes the current one; none on machines without
    // one or when it offers no positioning method (then nothing is kept).
    QGeoPositionInfoSource* freshSource();
    // Starts the stream on the current source: high accuracy, every position reported.
    void follow();
    // Lets the current source go: its stream stops, and the object goes once back in the
    // event loop (never while one of its signals is being delivered).
    void retireSource();

    Fallback m_fallback;
    QPointer<PreferenceStore> m_preferences;
    SourceFactory m_sourceFactory;
    // The source of the running stream, or one just made for a start; a source is never
    // started again once stopped (Qt's GeoClue2 plug-in crashes when it is started while
    // its stop is still on its way), so every new stream gets a source of its own.
    QGeoPositionInfoSource* m_source = nullptr;
    bool m_streaming = false;
    // The running stream reported an error: the background switch begins a new one.
    bool m_streamFailed = false;
    // The first position of the stream that a start is waiting for.
    QPointer<LocationFixWait> m_waiting;
    bool m_disposed = false;
    bool m_background = false;
    QStringList m_settingsSearchPath;
    mutable std::optional<std::optional<SettingsPage>> m_settingsPage;  // once looked up
    LocationStatus m_status = LocationStatus::unknown;
    std::optional<LatLon> m_position;
    std::optional<LastKnown> m_lastKnown;
};
