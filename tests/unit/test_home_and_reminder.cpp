// Home and work: the picker's results as saved places, the trip there on the route tab
// (against the fake operator server), and the leave-reminder banner on the virtual clock.
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "api/efa_api.h"
#include "api/http.h"
#include "api/realtime_api.h"
#include "fake_position_source.h"
#include "fake_server.h"
#include "l10n/l10n.h"
#include "screens/route/home_place.h"
#include "screens/route/leave_reminder_ui.h"
#include "services/clock.h"
#include "services/favorites_store.h"
#include "services/leave_reminder_store.h"
#include "services/location_service.h"
#include "services/planner_controller.h"
#include "services/preference_store.h"
#include "services/shell_controller.h"
#include "task_outcome.h"
#include "virtual_clock.h"
#include "wait.h"
#include "widgets/navigator.h"
#include "widgets/snack_host.h"

namespace {
const QDateTime kNow(QDate(2026, 12, 15), QTime(8, 0));
const QString kTrip = QStringLiteral("/ogd_routing/XML_TRIP_REQUEST2");
}  // namespace

class TestHomeAndReminder : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    std::unique_ptr<ScopedVirtualClock> m_time;
    std::unique_ptr<FakeOperatorServer> m_server;
    std::unique_ptr<JsonClient> m_client;
    std::unique_ptr<EfaApi> m_efa;
    std::unique_ptr<RealtimeApi> m_realtime;
    std::unique_ptr<PreferenceStore> m_prefs;
    std::unique_ptr<FavoritesStore> m_store;
    std::unique_ptr<LocationService> m_location;
    std::unique_ptr<PlannerController> m_planner;
    std::unique_ptr<ShellController> m_shell;
    FakePositionSource* m_source = nullptr;
    QStringList m_titles;  // what the picker was opened with
    std::optional<Place> m_answer;
    int m_pops = 0;

    HomeServices services() {
        HomeServices s{m_store.get(), m_location.get(), m_planner.get(), m_shell.get(), [this] { ++m_pops; }, {}};
        s.picker = [this](QQuickItem*, const QString& title, bool allowSaved) -> QCoro::Task<std::optional<Place>> {
            m_titles << title + (allowSaved ? " +saved" : "");
            co_return m_answer;
        };
        return s;
    }
    int tripRequests() const {
        int n = 0;
        for (const FakeRequest& r : m_server->requests())
            if (r.path == kTrip) ++n;
        return n;
    }
    void liveFix() {
        auto run = TaskTest::start(m_location->start());
        m_source->deliver(48.21, 16.36);
        m_time->clock.advance(0);
        QVERIFY(m_location->hasFix());
    }

private slots:
    void init() {
        useLanguage(QStringLiteral("en"));
        m_time = std::make_unique<ScopedVirtualClock>(kNow);
        m_server = std::make_unique<FakeOperatorServer>();
        QVERIFY(m_server->listen());
        m_client = std::make_unique<JsonClient>();
        m_efa = std::make_unique<EfaApi>(m_client.get(), m_server->baseUrl());
        m_realtime = std::make_unique<RealtimeApi>(m_client.get(), m_server->baseUrl());
        QFile::remove(m_dir.filePath("p.json"));
        m_prefs = std::make_unique<PreferenceStore>(m_dir.filePath("p.json"));
        m_prefs->load();
        m_store = std::make_unique<FavoritesStore>(m_prefs.get());
        m_location = std::make_unique<LocationService>([] { return std::nullopt; }, m_prefs.get(), nullptr,
                                                       [this](QObject* parent) {
                                                           m_source = new FakePositionSource(parent);
                                                           return m_source;
                                                       });
        m_planner = std::make_unique<PlannerController>(m_efa.get(), std::shared_ptr<RegionalRouter>(), nullptr);
        m_shell = std::make_unique<ShellController>(ShellController::Favorites);
        m_titles.clear();
        m_answer.reset();
        m_pops = 0;
    }
    void cleanup() {
        SnackHost::instance()->dismiss();
        m_shell.reset();
        m_planner.reset();
        m_location.reset();
        m_store.reset();
        m_prefs.reset();
        m_realtime.reset();
        m_efa.reset();
        m_client.reset();
        m_server.reset();
        m_time.reset();
        useLanguage(QStringLiteral("de"));
    }

    // A picked station is saved as it is; "My location" only from a live fix.
    void pickedPlacesBecomeHome() {
        m_answer = Place::station(60200657, QStringLiteral("Karlsplatz"), 48.2, 16.37);
        TaskTest::run(pickHome(nullptr, services()));
        QCOMPARE(m_titles, QStringList{"Home address or station"});  // saved places not offered
        QCOMPARE(m_store->home()->diva(), std::optional<int>(60200657));
        QCOMPARE(SnackHost::instance()->text(), QStringLiteral("Home saved: Karlsplatz"));

        m_answer = Place(PlaceType::currentLocation, QStringLiteral("Mein Standort"));
        TaskTest::run(pickWork(nullptr, services()));
        QCOMPARE(SnackHost::instance()->text(), QStringLiteral("Location unavailable – please choose an address."));
        QVERIFY(!m_store->work());

        liveFix();
        TaskTest::run(pickWork(nullptr, services()));
        QCOMPARE(SnackHost::instance()->text(), QStringLiteral("Work saved: Saved location"));
        QCOMPARE(m_store->work()->type(), PlaceType::coord);
        QCOMPARE(*m_store->work()->lat(), 48.21);
        QCOMPARE(m_store->work()->name(), QStringLiteral("Work"));
    }

    // A page that went while the picker was open: nothing saved, nothing said.
    void aClosedPageEndsSilently() {
        auto page = std::make_unique<QQuickItem>();
        HomeServices s = services();
        QQuickItem* raw = page.get();
        s.picker = [&page](QQuickItem*, const QString&, bool) -> QCoro::Task<std::optional<Place>> {
            page.reset();  // the user left while choosing
            co_return Place::station(1, QStringLiteral("Alpha"), 48.2, 16.37);
        };
        TaskTest::run(goHome(raw, s));
        QVERIFY(!m_store->home());
        QVERIFY(!SnackHost::instance()->shown());
        QCOMPARE(tripRequests(), 0);
    }

    // Without a home: picker, save, then the trip to "Home"; a dismissed picker plans nothing.
    void goHomeAsksFirst() {
        liveFix();
        TaskTest::run(goHome(nullptr, services()));  // dismissed
        QCOMPARE(m_titles.size(), 1);
        QVERIFY(!m_planner->to());
        QCOMPARE(m_shell->index(), int(ShellController::Favorites));

        m_answer = Place::station(60200657, QStringLiteral("Karlsplatz"), 48.2, 16.37);
        TaskTest::run(goHome(nullptr, services()));
        QCOMPARE(m_planner->to()->name(), QStringLiteral("Home"));
        QCOMPARE(m_planner->from()->type(), PlaceType::currentLocation);
        QCOMPARE(m_shell->index(), int(ShellController::Route));
        QCOMPARE(m_pops, 1);
        QVERIFY(m_planner->loading());
        m_time->clock.advance(0);
        QVERIFY(waitFor([this] { return tripRequests() >= 1; }));  // the search reached the server
    }

    // From a pushed page: the pages close and the search runs on what was taken before.
    void goToWorkFromAPushedPage() {
        liveFix();
        m_store->setWork(Place::station(60201234, QStringLiteral("Stephansplatz"), 48.208, 16.372));
        auto page = std::make_unique<QQuickItem>();
        HomeServices s = services();
        s.popToFirst = [&] {
            ++m_pops;
            page.reset();  // popping destroys the calling page
        };
        TaskTest::run(goToWork(page.get(), s));
        QVERIFY(!page);
        QCOMPARE(m_titles.size(), 0);
        QCOMPARE(m_planner->to()->name(), QStringLiteral("Work"));
        QCOMPARE(m_shell->index(), int(ShellController::Route));
        QVERIFY(m_planner->loading());
    }

    // The banner goes 300 s after the ride's expected departure, at the next tick.
    void bannerEndsAfterTheDeparture() {
        LeaveReminder r;
        r.leave = kNow.addSecs(120);
        r.from = QStringLiteral("Home");
        r.to = QStringLiteral("Office");
        r.arr = kNow.addSecs(3600);
        r.line = QStringLiteral("U1");
        r.diva = 60200657;
        r.planned = kNow.addSecs(600);
        r.time = r.planned;
        m_prefs->setString(LeaveReminderStore::kKey, QString::fromUtf8(r.toJson()));
        LeaveReminderStore store(m_prefs.get(), m_realtime.get());
        Clock clock;
        LeaveReminderBannerModel banner;
        banner.start(&store, [&clock] { return &clock; }, m_shell.get());
        m_time->clock.advance(600'000 + 285'000);  // a tick before the end
        QVERIFY(banner.shown());
        m_time->clock.advance(2 * Clock::kTickMs);
        QVERIFY(!banner.shown());
    }

    void banner_data() {
        QTest::addColumn<int>("secondsToLeave");
        QTest::addColumn<bool>("withRide");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<bool>("pulse");
        QTest::newRow("6 min") << 360 << true << "Leave by 08:06 → Office" << "in 6 min · U1 at 08:10 from Karlsplatz"
                               << "alarm" << false;
        QTest::newRow("5 min 59 s") << 359 << true << "Leave by 08:05 → Office"
                                    << "in 5 min · U1 at 08:10 from Karlsplatz" << "alarm" << true;
        QTest::newRow("after the leave time") << -60 << true << "Leave now → Office" << "U1 at 08:10 from Karlsplatz"
                                              << "directions_walk" << true;
        QTest::newRow("on foot") << 1200 << false << "Leave by 08:20 → Office" << "in 20 min · on foot" << "alarm" << false;
    }
    void banner() {
        QFETCH(int, secondsToLeave);
        QFETCH(bool, withRide);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QFETCH(QString, icon);
        QFETCH(bool, pulse);
        LeaveReminder r;
        r.leave = kNow.addSecs(secondsToLeave);
        r.from = QStringLiteral("Home");
        r.to = QStringLiteral("Office");
        r.arr = kNow.addSecs(3600);
        if (withRide) {
            r.line = QStringLiteral("U1");
            r.kind = LineKind::metro;
            r.board = QStringLiteral("Karlsplatz");
            r.diva = 60200657;
            r.planned = kNow.addSecs(600);
            r.time = r.planned;
            r.dest = 60201234;
            r.then = QStringLiteral("Walk 3 min");
        }
        m_prefs->setString(LeaveReminderStore::kKey, QString::fromUtf8(r.toJson()));
        LeaveReminderStore store(m_prefs.get(), m_realtime.get());
        QVERIFY(store.current());
        Clock clock;
        LeaveReminderBannerModel banner;
        banner.start(&store, [&clock] { return &clock; }, m_shell.get());
        QVERIFY(banner.shown());
        QCOMPARE(banner.title(), title);
        QCOMPARE(banner.subtitle(), subtitle);
        QCOMPARE(banner.icon(), icon);
        QCOMPARE(banner.pulse(), pulse);

        // A tap opens the ride with all the reminder knows of it, or the route tab.
        QSignalSpy journeys(Navigator::instance(), &Navigator::journeyRequested);
        QVariantMap extras;
        const auto c = connect(Navigator::instance(), &Navigator::journeyRequested, this,
                               [&extras] { extras = Navigator::instance()->journeyExtras(); });
        banner.open();
        disconnect(c);
        if (withRide) {
            QCOMPARE(journeys.size(), 1);
            QCOMPARE(journeys.at(0).at(0).toInt(), 60200657);
            QCOMPARE(extras.value("destinationDiva").toInt(), 60201234);
            QCOMPARE(extras.value("then").toString(), QStringLiteral("Walk 3 min"));
            QCOMPARE(m_shell->index(), int(ShellController::Favorites));
        } else {
            QCOMPARE(journeys.size(), 0);
            QCOMPARE(m_shell->index(), int(ShellController::Route));
        }

        // Closing: gone at once from every banner, and said.
        LeaveReminderBannerModel other;
        other.start(&store, [&clock] { return &clock; }, m_shell.get());
        QVERIFY(other.shown());
        banner.close();
        QVERIFY(!banner.shown());
        QVERIFY(!other.shown());
        QCOMPARE(SnackHost::instance()->text(), QStringLiteral("Reminder removed"));
    }
};

QTEST_MAIN(TestHomeAndReminder)
#include "test_home_and_reminder.moc"
