#pragma once
// Start-up, the frame and shutdown of the application. Start-up opens the preferences and
// loads the station data together, builds the long-lived services once, chooses the
// language, assembles the dependency scope and starts the frame. Destruction tears down
// in reverse: the QML engine first, then the scope's lazy entries, then the long-lived
// services.

#include <QList>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QCoroTask>

#include "app_export.h"
#include "app_qml.h"
#include "models/station.h"
#include "utils/completion.h"

class AppScope;
class DepartureService;
class EfaApi;
class FavoritesStore;
class JsonClient;
class LanguageScope;
class LiveRideController;
class LocationService;
class PreferenceStore;
class QGeoPositionInfoSource;
class QQmlEngine;
class QQmlComponent;
class QQuickWindow;
class RealtimeApi;
class SettingsStore;
class StationRepository;

// Loads a list of stations only (tests and tools); throws when it cannot.
using StationLoader = std::function<QCoro::Task<QList<Station>>()>;
// Loads the station data; throws when it cannot.
using RepositoryLoader = std::function<QCoro::Task<std::shared_ptr<const StationRepository>>()>;

struct KOLVANE_APP_EXPORT AppOptions {
    QString preferencesPath;                     // empty: the per-user default file
    StationLoader loadStations;                  // set: a repository of just these stations
    std::optional<QStringList> systemLanguages;  // none: the desktop's preferred languages
    RepositoryLoader loadRepository;             // empty (and no loadStations): the shipped files
    // Empty: the platform's position source, made and driven on a thread of the location
    // service's own. A given one lives on the UI thread, unless positionSourceOwnThread.
    std::function<QGeoPositionInfoSource*(QObject* parent)> positionSource;
    bool positionSourceOwnThread = false;
    // Where the default loader reads trains.json and trips.json; empty: the resources, which
    // hold them only when they were built from the operators' timetables.
    QString railDataFolder;
    // True: the window stays hidden until whoever embeds the module shows it.
    bool hostReveals = false;
};

// What a home-screen widget offers to show: the pins' stations, the favourite stations and
// the stations of the search history, each without unknown ids.
struct KOLVANE_APP_EXPORT WidgetChoices {
    QList<int> pins;
    QList<Station> favorites;
    QList<Station> history;
};
KOLVANE_APP_EXPORT WidgetChoices gatherWidgetChoices(const FavoritesStore& favorites,
                                                     const StationRepository& repository);

// Where the location service stands without a fix: home's coordinates, else home's station,
// else nothing.
KOLVANE_APP_EXPORT std::optional<LatLon> homeFallback(const FavoritesStore& favorites,
                                                      const StationRepository& repository);

class KOLVANE_APP_EXPORT Application : public QObject {
    Q_OBJECT
public:
    // The dependency scope's entries in their fixed order. Entries whose services are not
    // part of the application yet are simply not provided.
    static const QStringList& scopeOrder();

    explicit Application(AppOptions options = {}, QObject* parent = nullptr);
    ~Application() override;

    // Runs start-up. True once the frame is shown; false when the station data could not
    // be loaded: a small window says so, and closing it emits finished(1).
    QCoro::Task<bool> start();

    // Start-up steps done so far, in order.
    QStringList steps() const { return m_steps; }
    bool failed() const { return m_failed; }
    // The first frame is on screen and the work held back for it (the disruption feed, the
    // location source) has started.
    bool frameReady() const { return m_frameReady; }

    AppScope* scope() const { return m_scope.get(); }
    QQmlEngine* engine() const { return m_engine.get(); }
    // The main window, or the failure window.
    QQuickWindow* window() const;
    PreferenceStore* preferences() const { return m_preferences.get(); }
    SettingsStore* settings() const { return m_settings.get(); }
    JsonClient* json() const { return m_json.get(); }
    LanguageScope* languageScope() const { return m_language.get(); }
    const QList<Station>& stations() const;
    const std::shared_ptr<const StationRepository>& repository() const { return m_repository; }
    RealtimeApi* realtime() const { return m_realtime.get(); }
    EfaApi* efa() const { return m_efa.get(); }
    FavoritesStore* favorites() const { return m_favorites.get(); }
    LocationService* location() const { return m_location.get(); }
    LiveRideController* rides() const { return m_rides.get(); }
    // Times syncWidgetChoices ran.
    int widgetSyncs() const { return m_widgetSyncs; }

    // The frame's language from the settings and the system's languages.
    QLocale frameLocale() const;

    // Acts on a launch link (no source delivers one on the desktop).
    void handleLaunch(const std::optional<QUrl>& link);

    // The licence of the emoji images, from `path`.
    static void registerLicenses(const QString& emojiLicensePath = QStringLiteral(":/assets/emoji/LICENSE"));

    // The text of the failure window.
    static QString stationDataFailedText();

signals:
    // The application wants the process to end with `exitCode`.
    void finished(int exitCode);

private:
    void step(const QString& name) { m_steps.append(name); }
    void applySettings();
    void assembleScope();
    void prepareEngine();
    bool loadQml(const QString& url);
    void showFailure();
    void watchWindow();
    void syncWidgetChoices();
    // Shows the one message of a run whose changes could not be saved.
    void tellUnsaved();
    void followPause(bool paused);
    QCoro::Task<> handleInitialLaunch();
    // The first frame's font engines, loaded one per pass of the event loop while its QML
    // still compiles: the loader thread waits for this thread now and then, never for long.
    QCoro::Task<> warmFrameFonts();
    // Runs `work` once the main window's first frame is on screen and the TLS library has
    // loaded on a worker; at once when that has happened.
    void afterFirstFrame(std::function<void()> work);
    void firstFrameShown();

    AppOptions m_options;
    QStringList m_steps;
    bool m_failed = false;
    bool m_started = false;
    int m_widgetSyncs = 0;
    bool m_frameReady = false;
    bool m_frameSwapSeen = false;
    // A change could not be saved: the user is to hear it, and has.
    bool m_unsavedDue = false;
    bool m_unsavedTold = false;
    // Set as the application goes: a start resumed then ends without building anything.
    bool m_closing = false;
    // The font warm-up's wait for its next pass of the event loop.
    std::unique_ptr<Completion<>> m_fontPass;
    std::vector<std::function<void()>> m_afterFrame;
    // Long-lived services, in construction order (destroyed in reverse).
    std::unique_ptr<PreferenceStore> m_preferences;
    std::shared_ptr<const StationRepository> m_repository;
    std::unique_ptr<JsonClient> m_json;
    std::unique_ptr<RealtimeApi> m_realtime;
    std::unique_ptr<EfaApi> m_efa;
    std::unique_ptr<FavoritesStore> m_favorites;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<LanguageScope> m_language;
    std::unique_ptr<LocationService> m_location;
    std::unique_ptr<LiveRideController> m_rides;
    std::unique_ptr<DepartureService> m_departures;
    std::unique_ptr<AppScope> m_scope;
    // A plain engine: the application engine's file selector would look for "+selector"
    // variants of every file the frame compiles, and the module has none.
    std::unique_ptr<QQmlEngine> m_engine;
    // The window the engine created (the frame or the failure page).
    std::unique_ptr<QObject> m_root;
    // The frame's QML compiling on the engine's loader thread while the data loads.
    std::unique_ptr<QQmlComponent> m_frameCompile;
};
