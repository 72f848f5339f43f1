#include "app.h"

#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QQmlEngine>
#include <QQmlError>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickWindow>
#include <QSslConfiguration>
#include <QCoroFuture>
#include <QCoroTimer>
#include <QFutureWatcher>
#include <QtConcurrent>
#include <QTimer>

#include "api/api_exception.h"
#include "api/efa_api.h"
#include "api/http.h"
#include "api/realtime_api.h"
#include "app_entry.h"
#include "app_scope.h"
#include "render_backend.h"
#include "l10n/l10n.h"
#include "l10n/language_scope.h"
#include "screens/home/launch_link.h"
#include "screens/route/leave_reminder_ui.h"
#include "data/station_repository.h"
#include "services/app_lifecycle.h"
#include "services/clock.h"
#include "services/departure_service.h"
#include "services/disruption_store.h"
#include "services/favorites_store.h"
#include "services/journey_tracker.h"
#include "services/leave_reminder_store.h"
#include "services/live_ride_controller.h"
#include "services/location_service.h"
#include "services/planner_controller.h"
#include "services/preference_store.h"
#include "services/settings_store.h"
#include "services/shell_controller.h"
#include "services/widget_sync.h"
#include "theme.h"
#include "utils/licenses.h"
#include "widgets/map/tile_loader.h"
#include "widgets/snack_host.h"

namespace {
constexpr auto kFailureQml = "qrc:/qt/qml/Kolvane/StartupFailure.qml";
}

namespace {

QCoro::Task<std::shared_ptr<const StationRepository>> repositoryOf(StationLoader load) {
    QList<Station> stations = co_await load();
    co_return StationRepository::fromStations(std::move(stations));
}

}  // namespace

WidgetChoices gatherWidgetChoices(const FavoritesStore& favorites, const StationRepository& repository) {
    WidgetChoices choices;
    for (const WidgetPin& pin : favorites.pins()) choices.pins.append(pin.diva());
    for (int diva : favorites.favorites())
        if (const Station* station = repository.byDiva(diva)) choices.favorites.append(*station);
    for (const SearchEntry& entry : favorites.searchHistory()) {
        if (!entry.diva()) continue;
        if (const Station* station = repository.byDiva(*entry.diva())) choices.history.append(*station);
    }
    return choices;
}

std::optional<LatLon> homeFallback(const FavoritesStore& favorites, const StationRepository& repository) {
    const std::optional<Place> home = favorites.home();
    if (!home) return std::nullopt;
    if (home->lat() && home->lon()) return LatLon{*home->lat(), *home->lon()};
    if (home->type() == PlaceType::stop && home->diva())
        if (const Station* station = repository.byDiva(*home->diva())) return station->position();
    return std::nullopt;
}

const QStringList& Application::scopeOrder() {
    static const QStringList order = {
        QStringLiteral("StationRepository"), QStringLiteral("RealtimeApi"),
        QStringLiteral("EfaApi"),            QStringLiteral("DepartureService"),
        QStringLiteral("FavoritesStore"),    QStringLiteral("SettingsStore"),
        QStringLiteral("LiveRideController"), QStringLiteral("LeaveReminderStore"),
        QStringLiteral("Clock"),             QStringLiteral("ShellController"),
        QStringLiteral("LocationService"),   QStringLiteral("DisruptionStore"),
        QStringLiteral("PlannerController"),
    };
    return order;
}

Application::Application(AppOptions options, QObject* parent)
    : QObject(parent), m_options(std::move(options)) {
    if (!m_options.loadRepository) {
        if (m_options.loadStations)
            m_options.loadRepository = [load = m_options.loadStations] { return repositoryOf(load); };
        else
            m_options.loadRepository = [rail = m_options.railDataFolder] { return StationRepository::load({}, rail); };
    }
}

Application::~Application() {
    // A font warm-up waiting for the event loop ends now, and its start with it.
    m_closing = true;
    m_fontPass.reset();
    // The screens go first, so that none of them outlives a service it holds.
    m_frameCompile.reset();
    m_root.reset();
    m_engine.reset();
    // The maps are gone; their tile requests still open go with the loader.
    TileLoader::endShared();
    AppLifecycle::instance().watch(nullptr);
    if (m_scope) m_scope->dispose();
    m_scope.reset();
    m_departures.reset();
    m_rides.reset();
    if (m_location) m_location->dispose();
    m_location.reset();
    m_language.reset();
    m_settings.reset();
    m_favorites.reset();
    m_efa.reset();
    m_realtime.reset();
    m_json.reset();
    m_repository.reset();
    m_preferences.reset();
}

const QList<Station>& Application::stations() const {
    static const QList<Station> none;
    return m_repository ? m_repository->stations() : none;
}

void Application::registerLicenses(const QString& emojiLicensePath) {
    LicenseRegistry::addSource([emojiLicensePath] {
        return LicenseRegistry::fromFile(QStringLiteral("Noto Emoji"), emojiLicensePath);
    });
    LicenseRegistry::registerBundled();
}

QString Application::stationDataFailedText() {
    return pick(QStringLiteral("The station data could not be loaded, so Kolvane cannot start."),
                QStringLiteral("Die Haltestellendaten konnten nicht geladen werden, daher kann Kolvane nicht starten."));
}

QCoro::Task<bool> Application::start() {
    Q_ASSERT(!m_started);
    m_started = true;
    QPointer<Application> self(this);

    // Qt's UI binding and its locale data are ready with the application object.
    static bool licensesRegistered = false;
    if (!licensesRegistered) {
        registerLicenses();
        licensesRegistered = true;
    }

    // The station data decodes on workers, and meanwhile the frame's QML compiles on the
    // engine's loader thread; the frame itself starts only in the last step.
    QCoro::Task<std::shared_ptr<const StationRepository>> loading = m_options.loadRepository();
    prepareEngine();
    m_frameCompile = std::make_unique<QQmlComponent>(m_engine.get(), QUrl(QString::fromLatin1(kKolvaneMainQml)),
                                                     QQmlComponent::Asynchronous);

    // The icon font registers on a worker: the first use of fonts reads the whole font
    // configuration, and meanwhile this thread stays free for the engine's loader thread, which
    // waits for it at each QML plugin it loads. It is registered before the first text is laid
    // out: a font added later makes every window lay out all its texts once more.
    QFuture<QString> iconFont = QtConcurrent::run(&Theme::iconFamily);

    // The preferences open while the station data loads.
    m_preferences = std::make_unique<PreferenceStore>(m_options.preferencesPath);
    // From now on a change that cannot be written lives in memory only: the user hears it
    // once per run, in the frame's language, once the frame is up.
    connect(m_preferences.get(), &PreferenceStore::writeFailed, this, [this](const QString& reason) {
        if (m_unsavedDue || m_failed) return;
        m_unsavedDue = true;
        qWarning().noquote() << "Preferences: a change could not be saved (" + reason +
                                    "); this run's changes are lost when it ends";
        afterFirstFrame([this] { tellUnsaved(); });
    });
    m_preferences->load();
    step(QStringLiteral("preferences"));
    std::shared_ptr<const StationRepository> repository;
    try {
        repository = co_await std::move(loading);
    } catch (const std::exception& error) {
        qWarning("Station data: %s", error.what());
    }
    if (!self) co_return false;
    (void)co_await iconFont;
    if (!self) co_return false;
    Theme::useTextFamilyByDefault();
    if (!repository) {
        step(QStringLiteral("stations failed"));
        // The failure speaks the user's language, so the settings are read first.
        m_settings = std::make_unique<SettingsStore>(m_preferences.get());
        m_language = std::make_unique<LanguageScope>();
        m_language->apply(frameLocale());
        showFailure();
        co_return false;
    }
    m_repository = repository;
    step(QStringLiteral("stations"));

    co_await WidgetSync::init();
    if (!self) co_return false;
    step(QStringLiteral("widgets"));

    // One client for both operator interfaces: one cache, one set of in-flight requests,
    // one throttle per endpoint scope.
    m_json = std::make_unique<JsonClient>();
    m_realtime = std::make_unique<RealtimeApi>(m_json.get());
    m_efa = std::make_unique<EfaApi>(m_json.get());
    // An answer of the operator's interfaces means requests get through: map tiles that
    // failed are worth another try.
    connect(m_json.get(), &JsonClient::answered, this, [] { TileLoader::noteNetworkAnswer(); });
    step(QStringLiteral("network"));

    m_favorites = std::make_unique<FavoritesStore>(m_preferences.get());
    WidgetSync::pushPins();
    WidgetSync::refresh();
    syncWidgetChoices();
    connect(m_favorites.get(), &FavoritesStore::changed, this, &Application::syncWidgetChoices);
    step(QStringLiteral("favorites"));

    m_settings = std::make_unique<SettingsStore>(m_preferences.get());
    step(QStringLiteral("settings"));
    m_language = std::make_unique<LanguageScope>();
    m_language->apply(frameLocale());
    step(QStringLiteral("language"));

    // The fallback reads home anew each time, so a changed home counts at once.
    const FavoritesStore* favorites = m_favorites.get();
    const StationRepository* stations = m_repository.get();
    m_location = std::make_unique<LocationService>(
        [favorites, stations] { return homeFallback(*favorites, *stations); }, m_preferences.get(), nullptr,
        m_options.positionSource,
        m_options.positionSourceOwnThread ? LocationService::SourceThread::own : LocationService::SourceThread::ui);
    // The first fix is asked for once the frame is on screen: the positioning plug-in, its
    // system bus connection and their thread would otherwise load while the frame is built.
    afterFirstFrame([location = QPointer<LocationService>(m_location.get())] {
        if (location) (void)location->start();
    });
    connect(m_favorites.get(), &FavoritesStore::changed, m_location.get(), &LocationService::homeChanged);
    step(QStringLiteral("location"));

    EfaApi* efa = m_efa.get();
    RealtimeApi* realtime = m_realtime.get();
    m_rides = std::make_unique<LiveRideController>(
        [efa, realtime, stations](const RideKey& key, std::optional<int> exitDiva) {
            JourneyTracker::Ride ride;
            ride.boardDiva = key.boardDiva;
            ride.destinationDiva = exitDiva;
            ride.line = key.line;
            ride.planned = key.planned;
            ride.towards = key.towards;
            return new JourneyTracker(ride, efa, realtime, stations->timetable());
        },
        m_location.get(), m_preferences.get(), m_settings.get());
    m_rides->restore();
    step(QStringLiteral("rides"));

    assembleScope();
    step(QStringLiteral("scope"));

    applySettings();
    connect(m_settings.get(), &SettingsStore::changed, this, &Application::applySettings);
    QCoro::Task<> warming = warmFrameFonts();
    co_await std::move(warming);
    if (!self || m_closing) co_return false;
    if (!loadQml(QString::fromLatin1(kKolvaneMainQml))) {
        m_failed = true;
        emit finished(1);
        co_return false;
    }
    step(QStringLiteral("frame"));
    handleInitialLaunch();
    co_return true;
}

QCoro::Task<> Application::warmFrameFonts() {
    for (const Theme::FontUse& use : Theme::firstFrameFonts()) {
        if (m_closing || !m_frameCompile || !m_frameCompile->isLoading()) co_return;
        Theme::warmFont(use);
        // One pass of the event loop between two fonts: the pass resumes the warm-up.
        m_fontPass = std::make_unique<Completion<>>();
        QMetaObject::invokeMethod(
            this, [this] { if (m_fontPass) m_fontPass->complete(Resume::now); }, Qt::QueuedConnection);
        try {
            co_await *m_fontPass;
        } catch (const CompletionAbandoned&) {
            co_return;  // the application went
        }
    }
}

void Application::tellUnsaved() {
    if (m_unsavedTold) return;
    // Told means seen: a window the user cannot see (minimised, hidden) tells it on its return.
    if (AppLifecycle::instance().paused()) {
        connect(&AppLifecycle::instance(), &AppLifecycle::resumed, this, &Application::tellUnsaved,
                Qt::SingleShotConnection);
        return;
    }
    m_unsavedTold = true;
    // An alert: the action whose write failed may show its own message in the same call, which
    // then follows this one instead of replacing it.
    SnackHost::instance()->showAlert(
        pick(QStringLiteral("Settings could not be saved – changes last only until Kolvane closes."),
             QStringLiteral("Einstellungen konnten nicht gespeichert werden – Änderungen gelten nur bis zum Beenden.")));
}

void Application::syncWidgetChoices() {
    ++m_widgetSyncs;
    // The desktop has no home-screen widgets to hand the choices to; only the gathering is left.
    (void)gatherWidgetChoices(*m_favorites, *m_repository);
    WidgetSync::refresh();
}

void Application::followPause(bool paused) {
    if (m_rides) m_rides->setPaused(paused);
    if (m_scope && m_scope->isCreated(QStringLiteral("LeaveReminderStore")))
        m_scope->get<LeaveReminderStore>()->setPaused(paused);
}

QCoro::Task<> Application::handleInitialLaunch() {
    QPointer<Application> self(this);
    const std::optional<QUrl> link = co_await WidgetSync::initialLaunch();
    if (!self) co_return;
    handleLaunch(link);
}

void Application::assembleScope() {
    m_scope = std::make_unique<AppScope>(nullptr);
    // The entries in scopeOrder().
    m_scope->provideRepository(m_repository);
    m_scope->provide(m_realtime.get());
    m_scope->provideEfa(m_efa.get());
    // The timetable lives as long as the repository that owns it.
    std::shared_ptr<const TrainTimetable> timetable(m_repository, m_repository->timetable());
    if (!timetable.get()) timetable.reset();
    m_departures = std::make_unique<DepartureService>(m_realtime.get(), timetable);
    m_scope->provide(m_departures.get());
    m_scope->provide(m_favorites.get());
    m_scope->provide(m_settings.get());
    m_scope->provide(m_rides.get());
    PreferenceStore* preferences = m_preferences.get();
    RealtimeApi* realtime = m_realtime.get();
    m_scope->provideLazy<LeaveReminderStore>([preferences, realtime] {
        auto store = std::make_unique<LeaveReminderStore>(preferences, realtime);
        store->setPaused(AppLifecycle::instance().paused());
        return store;
    });
    m_scope->provideLazy<Clock>([] { return std::make_unique<Clock>(); });
    m_scope->provideLazy<ShellController>([] { return std::make_unique<ShellController>(ShellController::Route); });
    m_scope->provide(m_location.get());
    m_scope->provideLazy<DisruptionStore>([this, realtime] {
        auto store = std::make_unique<DisruptionStore>(realtime);
        // The feed's first request would load the TLS library (some megabytes) while the frame
        // is still being built; it goes out as soon as the frame is on screen.
        afterFirstFrame([store = QPointer<DisruptionStore>(store.get())] {
            if (store) store->start();
        });
        return store;
    });
    EfaApi* efa = m_efa.get();
    const std::shared_ptr<const StationRepository> repository = m_repository;
    m_scope->provideLazy<PlannerController>([efa, repository, realtime] {
        return std::make_unique<PlannerController>(efa, repository, realtime);
    });
    m_scope->makeCurrent();
    connect(&AppLifecycle::instance(), &AppLifecycle::pausedChanged, this, &Application::followPause);
    followPause(AppLifecycle::instance().paused());
}

QLocale Application::frameLocale() const {
    const std::optional<QString> chosen = m_settings ? m_settings->locale() : std::nullopt;
    const QStringList system = m_options.systemLanguages.value_or(QLocale::system().uiLanguages());
    return resolveAppLocale(chosen, system);
}

void Application::applySettings() {
    Theme::instance()->setMode(SettingsStore::themeModeName(m_settings->themeMode()));
    m_language->apply(frameLocale());
}

void Application::prepareEngine() {
    if (m_engine) return;
    m_engine = std::make_unique<QQmlEngine>();
    // Qt.quit() and Qt.exit() end the application, as with the application engine.
    connect(m_engine.get(), &QQmlEngine::quit, QCoreApplication::instance(), &QCoreApplication::quit,
            Qt::QueuedConnection);
    connect(m_engine.get(), &QQmlEngine::exit, QCoreApplication::instance(), &QCoreApplication::exit,
            Qt::QueuedConnection);
    kolvanePrepareEngine(m_engine.get());
    // The renderer is chosen before the first window.
    RenderBackend::choose();
}

bool Application::loadQml(const QString& url) {
    prepareEngine();
    m_language->setEngine(m_engine.get());
    // Shares the types compiled early, and waits for them if they are not done yet.
    QQmlComponent component(m_engine.get(), QUrl(url));
    std::unique_ptr<QObject> root(component.isReady() ? component.create() : nullptr);
    if (!root)
        for (const QQmlError& error : component.errors()) qWarning().noquote() << error.toString();
    m_root = std::move(root);
    m_frameCompile.reset();
    if (!window()) return false;
    RenderBackend::adaptWindow(window());
    if (!m_options.hostReveals) window()->show();
    if (!m_failed)
        connect(window(), &QQuickWindow::frameSwapped, this, &Application::firstFrameShown, Qt::SingleShotConnection);
    watchWindow();
    if (!m_failed) AppLifecycle::instance().watch(window());
    return true;
}

void Application::firstFrameShown() {
    if (m_frameSwapSeen) return;
    m_frameSwapSeen = true;
    // From the next pass of the event loop: whoever else waits for this frame goes first.
    QMetaObject::invokeMethod(this, [this] {
        if (QQuickWindow* frame = window()) frame->setProperty("frameShown", true);
        // The TLS library loads on a worker, so that no request loads it on the UI thread. A
        // watcher owned by the application, not a continuation: an application that goes
        // before the load ends must hear nothing (Qt 6.4 would run the continuation on the
        // worker with its context gone).
        auto* tls = new QFutureWatcher<void>(this);
        connect(tls, &QFutureWatcherBase::finished, this, [this, tls] {
            tls->deleteLater();
            m_frameReady = true;
            const std::vector<std::function<void()>> work = std::exchange(m_afterFrame, {});
            for (const std::function<void()>& run : work) run();
        });
        tls->setFuture(QtConcurrent::run([] { (void)QSslConfiguration::defaultConfiguration(); }));
    }, Qt::QueuedConnection);
}

void Application::afterFirstFrame(std::function<void()> work) {
    if (m_frameReady) {
        work();
        return;
    }
    m_afterFrame.push_back(std::move(work));
}

void Application::watchWindow() {
    QQuickWindow* shown = window();
    connect(shown, &QWindow::visibilityChanged, this, [this](QWindow::Visibility visibility) {
        if (visibility != QWindow::Hidden) return;
        if (m_failed) {
            emit finished(1);
            return;
        }
        // Hidden: a chance to bring the home-screen widgets up to date.
        WidgetSync::refresh();
    });
}

void Application::showFailure() {
    m_failed = true;
    if (!loadQml(QString::fromLatin1(kFailureQml))) {
        emit finished(1);
        return;
    }
    window()->setProperty("message", stationDataFailedText());
}

QQuickWindow* Application::window() const { return qobject_cast<QQuickWindow*>(m_root.get()); }

void Application::handleLaunch(const std::optional<QUrl>& link) {
    QQuickWindow* frame = m_failed ? nullptr : window();
    LaunchContext context;
    context.mounted = frame != nullptr;
    context.hasNavigator = frame && frame->findChild<QObject*>(QStringLiteral("navigator"));
    LeaveReminderStore* reminders = m_scope && !m_failed ? m_scope->get<LeaveReminderStore>() : nullptr;
    context.hasReminder = reminders && reminders->current().has_value();
    context.hasRide = m_rides && m_rides->followedKey().has_value();
    context.stationKnown = [this](int diva) { return m_repository && m_repository->byDiva(diva); };
    const LaunchDecision decision = decideLaunch(link, context);
    if (decision.action == LaunchDecision::OpenRide) {
        // The followed ride's screen (nothing is followed on this build).
        const RideKey key = *m_rides->followedKey();
        QMetaObject::invokeMethod(frame, "openJourney", Q_ARG(QVariant, key.boardDiva), Q_ARG(QVariant, key.line),
                                  Q_ARG(QVariant, key.planned), Q_ARG(QVariant, key.towards),
                                  Q_ARG(QVariant, QVariantMap()));
        return;
    }
    if (decision.action == LaunchDecision::OpenReminder) {
        openReminder(*reminders->current(), m_scope->shell());
        return;
    }
    if (decision.action != LaunchDecision::OpenStation) return;
    if (const Station* station = m_repository->byDiva(decision.diva))
        QMetaObject::invokeMethod(frame, "openStation", Q_ARG(QVariant, QVariant::fromValue(*station)));
}
