#include "app.h"

#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QTimer>

#include "api/api_exception.h"
#include "api/http.h"
#include "app_entry.h"
#include "app_scope.h"
#include "l10n/l10n.h"
#include "l10n/language_scope.h"
#include "screens/home/launch_link.h"
#include "services/clock.h"
#include "services/preference_store.h"
#include "services/settings_store.h"
#include "services/shell_controller.h"
#include "services/widget_sync.h"
#include "theme.h"
#include "utils/licenses.h"

namespace {
constexpr auto kFailureQml = "qrc:/qt/qml/Kolvane/StartupFailure.qml";
}

QCoro::Task<QList<Station>> loadShippedStations(QString path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw ApiException(ApiMessages::unexpectedResponse());
    const QJsonObject root = co_await JsonClient::decodeJson(file.readAll());
    const QJsonValue stations = root.value(QLatin1String("stations"));
    if (!stations.isArray() || !root.value(QLatin1String("lines")).isObject())
        throw ApiException(ApiMessages::unexpectedResponse());
    QList<Station> list;
    for (const QJsonValue& entry : stations.toArray()) list.append(Station::fromCompact(entry.toArray()));
    co_return list;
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
    if (!m_options.loadStations) m_options.loadStations = [] { return loadShippedStations(); };
}

Application::~Application() {
    // The screens go first, so that none of them outlives a service it holds.
    m_engine.reset();
    if (m_scope) m_scope->dispose();
    m_scope.reset();
    m_language.reset();
    m_settings.reset();
    m_json.reset();
    m_preferences.reset();
}

void Application::registerLicenses(const QString& emojiLicensePath) {
    LicenseRegistry::addSource([emojiLicensePath] {
        return LicenseRegistry::fromFile(QStringLiteral("Noto Emoji"), emojiLicensePath);
    });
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

    // The preferences open while the station data loads.
    QCoro::Task<QList<Station>> stations = m_options.loadStations();
    m_preferences = std::make_unique<PreferenceStore>(m_options.preferencesPath);
    m_preferences->load();
    step(QStringLiteral("preferences"));
    bool loaded = true;
    QList<Station> list;
    try {
        list = co_await std::move(stations);
    } catch (const std::exception& error) {
        qWarning("Station data: %s", error.what());
        loaded = false;
    }
    if (!self) co_return false;
    if (!loaded) {
        step(QStringLiteral("stations failed"));
        // The failure speaks the user's language, so the settings are read first.
        m_settings = std::make_unique<SettingsStore>(m_preferences.get());
        m_language = std::make_unique<LanguageScope>();
        m_language->apply(frameLocale());
        showFailure();
        co_return false;
    }
    m_stations = list;
    step(QStringLiteral("stations"));

    co_await WidgetSync::init();
    if (!self) co_return false;
    step(QStringLiteral("widgets"));

    // One client for both operator interfaces: one cache, one set of in-flight requests,
    // one throttle per endpoint scope.
    m_json = std::make_unique<JsonClient>();
    step(QStringLiteral("network"));

    m_settings = std::make_unique<SettingsStore>(m_preferences.get());
    step(QStringLiteral("settings"));
    m_language = std::make_unique<LanguageScope>();
    m_language->apply(frameLocale());
    step(QStringLiteral("language"));

    assembleScope();
    step(QStringLiteral("scope"));

    applySettings();
    connect(m_settings.get(), &SettingsStore::changed, this, &Application::applySettings);
    if (!loadQml(QString::fromLatin1(kKolvaneMainQml))) {
        m_failed = true;
        emit finished(1);
        co_return false;
    }
    step(QStringLiteral("frame"));
    handleInitialLaunch();
    co_return true;
}

QCoro::Task<> Application::handleInitialLaunch() {
    QPointer<Application> self(this);
    const std::optional<QUrl> link = co_await WidgetSync::initialLaunch();
    if (!self) co_return;
    handleLaunch(link);
}

void Application::assembleScope() {
    m_scope = std::make_unique<AppScope>(nullptr);
    // The entries in scopeOrder(). Services still to come take their place in this list:
    // StationRepository, RealtimeApi and EfaApi (both over m_json), DepartureService and
    // FavoritesStore before the settings; LiveRideController after them; LeaveReminderStore
    // before the clock; LocationService, DisruptionStore (started when created) and
    // PlannerController after the shell controller.
    m_scope->provide(m_settings.get());
    m_scope->provideLazy<Clock>([] { return std::make_unique<Clock>(); });
    m_scope->provideLazy<ShellController>([] { return std::make_unique<ShellController>(ShellController::Route); });
    m_scope->setStations(m_stations);
    m_scope->makeCurrent();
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

bool Application::loadQml(const QString& url) {
    m_engine = std::make_unique<QQmlApplicationEngine>();
    kolvanePrepareEngine(m_engine.get());
    m_language->setEngine(m_engine.get());
    m_engine->load(QUrl(url));
    if (!window()) return false;
    watchWindow();
    return true;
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

QQuickWindow* Application::window() const {
    if (!m_engine || m_engine->rootObjects().isEmpty()) return nullptr;
    return qobject_cast<QQuickWindow*>(m_engine->rootObjects().constFirst());
}

void Application::handleLaunch(const std::optional<QUrl>& link) {
    QQuickWindow* frame = m_failed ? nullptr : window();
    LaunchContext context;
    context.mounted = frame != nullptr;
    context.hasNavigator = frame && frame->findChild<QObject*>(QStringLiteral("navigator"));
    // No leave reminders and no followed rides exist yet on this build.
    context.hasReminder = false;
    context.hasRide = false;
    context.stationKnown = [this](int diva) {
        return std::any_of(m_stations.cbegin(), m_stations.cend(), [diva](const Station& s) { return s.diva == diva; });
    };
    const LaunchDecision decision = decideLaunch(link, context);
    if (decision.action != LaunchDecision::OpenStation) return;
    for (const Station& station : std::as_const(m_stations)) {
        if (station.diva != decision.diva) continue;
        QMetaObject::invokeMethod(frame, "openStation", Q_ARG(QVariant, QVariant::fromValue(station)));
        return;
    }
}
