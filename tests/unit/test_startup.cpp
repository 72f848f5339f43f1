// Start-up in its order, the language it chooses, the failure window when the station
// data cannot be loaded, the message when the preferences cannot be saved, and the order of
// shutdown.
#include <QDir>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include "api/api_exception.h"
#include "api/http.h"
#include "app.h"
#include "app_scope.h"
#include "l10n/l10n.h"
#include "data/station_repository.h"
#include "services/app_lifecycle.h"
#include "services/clock.h"
#include "services/departure_service.h"
#include "services/disruption_store.h"
#include "services/favorites_store.h"
#include "services/leave_reminder_store.h"
#include "services/live_ride_controller.h"
#include "services/location_service.h"
#include "services/preference_store.h"
#include "services/settings_store.h"
#include "services/shell_controller.h"
#include "fake_server.h"
#include "fixtures.h"
#include "monitor_answers.h"
#include "screenshot.h"
#include "task_outcome.h"
#include "virtual_clock.h"
#include "widgets/map/tile_loader.h"
#include "widgets/snack_host.h"

namespace {

QCoro::Task<QList<Station>> someStations() {
    Station a;
    a.diva = 60201234;
    a.name = QStringLiteral("Stephansplatz");
    a.lines = {QStringLiteral("U1"), QStringLiteral("U3")};
    co_return QList<Station>{a};
}

QCoro::Task<QList<Station>> brokenStations() {
    throw ApiException(QStringLiteral("broken"));
    co_return {};
}

// Stores `language` (empty: follow the system) in a fresh preference file.
QString preferencesWith(const QTemporaryDir& dir, const QString& language) {
    const QString path = dir.filePath(QStringLiteral("prefs.json"));
    PreferenceStore store(path);
    store.load();
    SettingsStore settings(&store);
    settings.setLanguageCode(language);
    return path;
}

bool startApp(Application& app) {
    auto out = TaskTest::start(app.start());
    TaskTest::settle(out);
    return out->done && out->value.value_or(false);
}

// Options of a test start: its preferences file, its stations and the desktop's languages.
AppOptions options(const QString& preferences, StationLoader stations, std::optional<QStringList> languages) {
    AppOptions o;
    o.preferencesPath = preferences;
    o.loadStations = std::move(stations);
    o.systemLanguages = std::move(languages);
    return o;
}

}  // namespace

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QQuickStyle::setStyle(QStringLiteral("Material")); }
    void cleanup() { useLanguage(QStringLiteral("de")); }

    void runsInOrderAndCreatesLazyEntriesOnDemand() {
        QTemporaryDir dir;
        Application app(options(preferencesWith(dir, {}), [] { return someStations(); }, QStringList{"de-AT"}));
        QVERIFY(startApp(app));
        QCOMPARE(app.steps(), (QStringList{"preferences", "stations", "widgets", "network", "favorites", "settings",
                                           "language", "location", "rides", "scope", "frame"}));
        QCOMPARE(app.stations().size(), 1);

        // The entries keep the scope's fixed order.
        AppScope* scope = app.scope();
        const QStringList entries = scope->entries();
        QCOMPARE(entries, Application::scopeOrder());
        qsizetype last = -1;
        for (const QString& entry : entries) {
            const qsizetype at = Application::scopeOrder().indexOf(entry);
            QVERIFY2(at > last, qPrintable(entry));
            last = at;
        }
        QVERIFY(!scope->isLazy(QStringLiteral("SettingsStore")));
        QCOMPARE(scope->get<SettingsStore>(), app.settings());

        // The home shell watches the shell controller from the first frame, on tab 1; no
        // countdown has asked for the clock yet.
        QVERIFY(scope->isCreated(QStringLiteral("ShellController")));
        QCOMPARE(scope->get<ShellController>()->index(), 1);
        QVERIFY(!scope->isCreated(QStringLiteral("Clock")));
        Clock* clock = scope->get<Clock>();
        QVERIFY(clock);
        QCOMPARE(scope->get<Clock>(), clock);
        QCOMPARE(AppScope::current(), scope);
    }

    void language_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("system");
        QTest::addColumn<bool>("english");
        QTest::newRow("system starts with English") << "" << QStringList{"en-GB", "de-AT"} << true;
        QTest::newRow("system starts with German") << "" << QStringList{"de-AT", "en-US"} << false;
        QTest::newRow("English second only") << "" << QStringList{"fr-FR", "en-US"} << false;
        QTest::newRow("no system languages") << "" << QStringList{} << false;
        QTest::newRow("stored English beats the system") << "en" << QStringList{"de-AT"} << true;
        QTest::newRow("stored German beats the system") << "de" << QStringList{"en-US"} << false;
    }
    void language() {
        QFETCH(QString, stored);
        QFETCH(QStringList, system);
        QFETCH(bool, english);
        useLanguage(english ? QStringLiteral("de") : QStringLiteral("en"));  // the opposite first
        QTemporaryDir dir;
        Application app(options(preferencesWith(dir, stored), [] { return someStations(); }, system));
        QVERIFY(startApp(app));
        QCOMPARE(isEnglish(), english);
        QQuickItem* label = Screens::findItem(app.window()->contentItem(), QStringLiteral("navTab0"));
        QVERIFY(label);
        QCOMPARE(label->property("text").toString(), english ? QStringLiteral("Map") : QStringLiteral("Karte"));
    }

    void unloadableStationDataEndsTheProcess_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("button");
        QTest::newRow("de") << "de"
                            << "Die Haltestellendaten konnten nicht geladen werden, daher kann Kolvane nicht starten."
                            << "Schließen";
        QTest::newRow("en") << "en" << "The station data could not be loaded, so Kolvane cannot start." << "Close";
    }
    void unloadableStationDataEndsTheProcess() {
        QFETCH(QString, stored);
        QFETCH(QString, message);
        QFETCH(QString, button);
        QTemporaryDir dir;
        Application app(options(preferencesWith(dir, stored), [] { return brokenStations(); }, QStringList{"en"}));
        QSignalSpy finished(&app, &Application::finished);
        QVERIFY(!startApp(app));
        QVERIFY(app.failed());
        QVERIFY(!app.scope());  // no frame, no services
        QQuickWindow* window = app.window();
        QVERIFY(window);
        QCOMPARE(window->objectName(), QStringLiteral("failureWindow"));
        QCOMPARE(Screens::findItem(window->contentItem(), QStringLiteral("failureMessage"))->property("text").toString(), message);
        // Qt's own button text speaks the language too.
        QQuickItem* buttons = Screens::findItem(window->contentItem(), QStringLiteral("failureButtons"));
        QVERIFY(buttons);
        QStringList texts;
        for (QQuickItem* child : buttons->findChildren<QQuickItem*>())
            if (child->inherits("QQuickAbstractButton")) texts.append(child->property("text").toString());
        QVERIFY2(texts.contains(button), qPrintable(texts.join(',')));
        QVERIFY(finished.isEmpty());
        window->close();
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), 1);
    }

    void homeFallback_data() {
        QTest::addColumn<QVariant>("home");
        QTest::addColumn<QVariant>("expected");  // a QPointF (lat, lon) or nothing
        const auto place = [](const Place& p) { return QVariant::fromValue(p); };
        QTest::newRow("home with coordinates")
            << place(Place(PlaceType::address, "Gasse 1", std::nullopt, std::nullopt, 48.1, 16.2))
            << QVariant(QPointF(48.1, 16.2));
        QTest::newRow("home stop without coordinates")
            << place(Place(PlaceType::stop, "Stephansplatz", std::nullopt, QStringLiteral("60201234")))
            << QVariant(QPointF(48.2085, 16.3721));
        QTest::newRow("home stop the data does not know")
            << place(Place(PlaceType::stop, "Nirgendwo", std::nullopt, QStringLiteral("60209999"))) << QVariant();
        QTest::newRow("address without coordinates") << place(Place(PlaceType::address, "Gasse 2")) << QVariant();
        QTest::newRow("no home") << QVariant() << QVariant();
    }
    void homeFallback() {
        QFETCH(QVariant, home);
        QFETCH(QVariant, expected);
        QTemporaryDir dir;
        PreferenceStore store(dir.filePath(QStringLiteral("prefs.json")));
        store.load();
        FavoritesStore favorites(&store);
        if (home.isValid()) favorites.setHome(home.value<Place>());
        Station station;
        station.diva = 60201234;
        station.name = QStringLiteral("Stephansplatz");
        station.lat = 48.2085;
        station.lon = 16.3721;
        const auto repository = StationRepository::fromStations({station});
        const std::optional<LatLon> got = ::homeFallback(favorites, *repository);
        QCOMPARE(got.has_value(), expected.isValid());
        if (got) {
            QCOMPARE(got->lat, expected.toPointF().x());
            QCOMPARE(got->lon, expected.toPointF().y());
        }
    }

    // The application's own loader, with or without the two rail files: without them there is
    // no timetable and no run index, and a rail station's board is the operator's board alone,
    // with no scheduled train added.
    void startsWithOrWithoutRailData_data() {
        QTest::addColumn<bool>("rail");
        QTest::newRow("without trains.json and trips.json") << false;
        QTest::newRow("with the test rail data") << true;
    }
    void startsWithOrWithoutRailData() {
        QFETCH(bool, rail);
        const int praterstern = 60201040;
        ScopedVirtualClock clock(QDateTime(QDate(2026, 12, 16), QTime(8, 0)));  // a weekday of the test data
        FakeOperatorServer server;
        QVERIFY(server.listen());
        server.setHandler([](const FakeRequest& r) -> std::optional<FakeResponse> {
            if (r.path != QLatin1String("/ogd_realtime/monitor")) return std::nullopt;
            return FakeResponse::json(busBoardsFor(r));
        });
        const QByteArray realtimeUrl = qgetenv("KOLVANE_REALTIME_URL");
        qputenv("KOLVANE_REALTIME_URL", server.baseUrl().toUtf8());
        const auto restoreUrl = qScopeGuard([&] { qputenv("KOLVANE_REALTIME_URL", realtimeUrl); });

        QTemporaryDir dir;
        const QTemporaryDir noRail;
        AppOptions o;
        o.preferencesPath = preferencesWith(dir, {});
        o.systemLanguages = QStringList{"de"};
        o.railDataFolder = rail ? Fixtures::railData() : noRail.path();
        Application app(std::move(o));
        QVERIFY(startApp(app));
        QVERIFY(app.repository()->byDiva(praterstern));  // the application's own stations
        QCOMPARE(bool(app.repository()->timetable()), rail);
        QCOMPARE(bool(app.repository()->tripIndex()), rail);
        QCOMPARE(bool(app.scope()->departures()->timetable()), rail);

        const auto boards = TaskTest::run(app.scope()->departures()->monitors({praterstern}));
        QVERIFY2(boards.ok(), qPrintable(boards.error));
        const StationMonitorPtr board = boards.value->value(praterstern);
        QVERIFY(board);
        QStringList trains;
        for (const LineDeparturesPtr& line : board->lines)
            if (line->line != QLatin1String("13A")) trains << line->line;
        if (rail)
            QVERIFY(trains.contains(QStringLiteral("S1")));
        else
            QCOMPARE(trains, QStringList());
    }

    void servicesAreWiredAtStart() {
        QTemporaryDir dir;
        AppOptions o = options(preferencesWith(dir, {}), [] { return someStations(); }, QStringList{"de"});
        // The first fix is asked for once the frame is on screen, not while it is built.
        Application* started = nullptr;
        int fixAsked = 0;
        bool frameWasShown = false;
        o.positionSource = [&](QObject*) -> QGeoPositionInfoSource* {
            ++fixAsked;
            frameWasShown = started && started->window() && started->window()->property("frameShown").toBool();
            return nullptr;
        };
        Application app(std::move(o));
        started = &app;
        QVERIFY(startApp(app));
        AppScope* scope = app.scope();
        QCOMPARE(scope->repository(), app.repository());
        QCOMPARE(scope->efa(), app.efa());
        QCOMPARE(scope->realtime(), app.realtime());
        QCOMPARE(scope->departures()->realtime(), app.realtime());
        QVERIFY(!scope->departures()->timetable());  // these stations come without rail data
        // The home shell reads the reminders and watches the disruptions from the first frame.
        QVERIFY(scope->isCreated(QStringLiteral("LeaveReminderStore")));
        QVERIFY(scope->isCreated(QStringLiteral("DisruptionStore")));
        // The feed itself starts once that frame is on screen, and the (hidden) message bar is
        // built by then, so that the first message fades in.
        QTRY_VERIFY(scope->get<DisruptionStore>()->started());
        QTRY_COMPARE(fixAsked, 1);
        QVERIFY(frameWasShown);
        QCOMPARE(scope->location()->status(), LocationStatus::serviceDisabled);
        QVERIFY(Screens::findItem(app.window()->contentItem(), QStringLiteral("snackBar")));
        // The route tab, where the application opens, reads the planner.
        QVERIFY(scope->isCreated(QStringLiteral("PlannerController")));

        // Every change of the favourites gathers the widget choices once more.
        const int syncs = app.widgetSyncs();
        QCOMPARE(syncs, 1);
        app.favorites()->addFavorite(60201234);
        QCOMPARE(app.widgetSyncs(), syncs + 1);
        app.favorites()->removeFavorite(60201234);
        QCOMPARE(app.widgetSyncs(), syncs + 2);

        // A minimised window pauses the rides and the reminder check, and restoring resumes them.
        AppLifecycle::instance().setWindowVisibility(QWindow::Minimized);
        QVERIFY(app.rides()->isPaused());
        QVERIFY(scope->reminders()->isPaused());
        AppLifecycle::instance().setWindowVisibility(QWindow::Windowed);
        QVERIFY(!app.rides()->isPaused());
        QVERIFY(!scope->reminders()->isPaused());

        const WidgetChoices choices = gatherWidgetChoices(*app.favorites(), *app.repository());
        QVERIFY(choices.favorites.isEmpty());
        app.favorites()->addFavorite(60201234);
        app.favorites()->addFavorite(60209999);  // unknown: skipped
        app.favorites()->addSearch(SearchEntry::ofLine(QStringLiteral("U1")));
        app.favorites()->addSearch(SearchEntry::station(60201234));
        const WidgetChoices after = gatherWidgetChoices(*app.favorites(), *app.repository());
        QCOMPARE(after.favorites.size(), 1);
        QCOMPARE(after.history.size(), 1);
        QCOMPARE(after.history.constFirst().diva, 60201234);
    }

    // A preferences file that did not load and cannot be moved aside is held: every change
    // of this run lives in memory only. The user is told once, in the frame's language, and
    // the file stays as it was.
    void unsavedChangesAreToldOnce_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("minimised");
        QTest::addColumn<QString>("told");
        QTest::newRow("de") << "de" << false << "Einstellungen konnten nicht gespeichert werden – Änderungen gelten nur bis zum Beenden.";
        QTest::newRow("en") << "en" << false << "Settings could not be saved – changes last only until Kolvane closes.";
        // A failure while nobody sees the window is told when it comes back.
        QTest::newRow("minimised") << "en" << true << "Settings could not be saved – changes last only until Kolvane closes.";
    }
    void unsavedChangesAreToldOnce() {
        QFETCH(QString, language);
        QFETCH(bool, minimised);
        QFETCH(QString, told);
        ScopedVirtualClock clock(QDateTime(QDate(2026, 12, 15), QTime(7, 0), Qt::UTC));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("prefs.json"));
        const QByteArray old = "{\"favorites\": [1, 2";
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(old);
        }
        // Something already holds the name the file would be moved to.
        QVERIFY(QDir().mkpath(path + QStringLiteral(".unreadable-20261215070000/inside")));
        SnackHost::instance()->reset();
        QSignalSpy snacks(SnackHost::instance(), &SnackHost::changed);
        Application app(options(path, [] { return someStations(); }, QStringList{language}));
        QVERIFY(startApp(app));
        QVERIFY(app.preferences()->held());
        if (minimised) AppLifecycle::instance().setWindowVisibility(QWindow::Minimized);
        app.settings()->setThemeMode(SettingsStore::ThemeMode::Dark);
        if (minimised) {
            QTest::qWait(50);
            QVERIFY(!SnackHost::instance()->shown());
            AppLifecycle::instance().setWindowVisibility(QWindow::Windowed);
        }
        QTRY_VERIFY(SnackHost::instance()->alerting());
        QCOMPARE(SnackHost::instance()->text(), told);
        const int shown = snacks.count();

        // Later failures of the same run stay quiet; the change itself holds in memory.
        SnackHost::instance()->reset();
        app.favorites()->addFavorite(60201234);
        app.settings()->setLanguageCode(QStringLiteral("en"));
        QTest::qWait(50);
        QCOMPARE(snacks.count(), shown + 1);  // the reset alone
        QVERIFY(!SnackHost::instance()->shown());
        QVERIFY(app.favorites()->isFavorite(60201234));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), old);
    }

    void shutsDownEngineThenLazyEntriesThenServices() {
        QTemporaryDir dir;
        QStringList order;
        {
            Application app(options(preferencesWith(dir, {}), [] { return someStations(); }, QStringList{"de"}));
            QVERIFY(startApp(app));
            auto record = [&order](QObject* object, const QString& name) {
                QObject::connect(object, &QObject::destroyed, [&order, name] { order.append(name); });
            };
            record(app.engine(), QStringLiteral("engine"));
            record(app.scope()->get<ShellController>(), QStringLiteral("ShellController"));
            record(app.scope()->get<Clock>(), QStringLiteral("Clock"));
            record(app.settings(), QStringLiteral("SettingsStore"));
            record(app.json(), QStringLiteral("JsonClient"));
            record(app.preferences(), QStringLiteral("PreferenceStore"));
        }
        // Lazy entries go latest created first: the clock was looked up after the shell.
        QCOMPARE(order, (QStringList{"engine", "Clock", "ShellController", "SettingsStore", "JsonClient",
                                     "PreferenceStore"}));
    }

    // Quitting with the maps' tile requests open: the shared tile loader goes with the
    // application, its requests aborted, not with the Qt application after it, when no
    // event loop is left to end them (the leak-detection run checks that nothing is left).
    void quitsWithTileRequestsOpen() {
        // The tile server outlives the application, as a real one does, and still holds its
        // connections when the process ends: kept, never freed.
        static FakeOperatorServer* const kept = new FakeOperatorServer;
        static const bool listening = kept->listen();
        QVERIFY(listening);
        FakeOperatorServer& server = *kept;
        FakeTiles tiles;
        tiles.install(server);
        tiles.setAll(FakeResponse::hold());
        const QByteArray tileUrl = qgetenv("KOLVANE_TILE_URL");
        qputenv("KOLVANE_TILE_URL", FakeTiles::urlTemplate(server).toUtf8());
        const auto restore = qScopeGuard([tileUrl] { qputenv("KOLVANE_TILE_URL", tileUrl); });
        QTemporaryDir dir;
        QPointer<TileLoader> loader;
        {
            Application app(options(preferencesWith(dir, {}), [] { return someStations(); }, QStringList{"de"}));
            QVERIFY(startApp(app));
            QObject map;
            loader = TileLoader::shared();
            for (int x = 0; x < TileLoader::kMaxInFlight; ++x)
                loader->request(&map, {12, 2234 + x, 1420}, {}, [](const TileId&, const QImage&, bool) {});
            QTRY_COMPARE(server.heldCount(), TileLoader::kMaxInFlight);
        }
        QVERIFY(!loader);
        QTRY_COMPARE(server.heldCount(), 0);
    }
};

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
