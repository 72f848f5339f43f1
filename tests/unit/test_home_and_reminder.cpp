// Home and work: the picker's results as saved places, the trip there on the route tab
// (against the fake operator server), and the leave-reminder banner on the virtual clock.
#include <QQuickItem>
#include <QSignalSpy>
#include <QtTest>

#include "api/efa_api.h"
#include "api/http.h"
#include "api/realtime_api.h"
#include "fake_position_source.h"
#include "fake_server.h"
#include "l10n/l10n.h"
#include "live_services.h"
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
// A full hour, so the offsets in seconds below read straight off as clock times: kNow + 360 s is
// the 08:06 and kNow + 600 s the 08:10 in the expected banner texts.
const QDateTime kNow(QDate(2026, 12, 15), QTime(8, 0));
const QString kTrip = QStringLiteral("/ogd_routing/XML_TRIP_REQUEST2");
}  // namespace

// QtTest runs all test functions and data rows on one object, so whatever a test leaves in these
// members or in the singletons (SnackHost, the language) would reach the next one; init() and
// cleanup() put both back.
class TestHomeAndReminder : public QObject {
    Q_OBJECT
    std::unique_ptr<LiveServices> m_live;
    std::unique_ptr<PlannerController> m_planner;
    std::unique_ptr<ShellController> m_shell;
    QStringList m_titles;  // what the picker was opened with
    // What the fake picker answers; empty stands for a picker dismissed without a choice.
    std::optional<Place> m_answer;
    int m_pops = 0;

    // The services handed to goHome(), pickWork() and the like: the real stores and controllers,
    // with only the picker and the popping of pages replaced. The picker answers at once with
    // m_answer and notes its title, with " +saved" added when saved places were on offer, so a
    // test can check both that it opened and how.
    HomeServices services() {
        HomeServices s{m_live->favorites(), m_live->location(), m_planner.get(), m_shell.get(), [this] { ++m_pops; }, {}};
        s.picker = [this](QQuickItem*, const QString& title, bool allowSaved) -> QCoro::Task<std::optional<Place>> {
            m_titles << title + (allowSaved ? " +saved" : "");
            co_return m_answer;
        };
        return s;
    }
    // Counts trip searches only, so other requests to the fake server do not disturb the checks.
    int tripRequests() const {
        int n = 0;
        for (const FakeRequest& r : m_live->server().requests())
            if (r.path == kTrip) ++n;
        return n;
    }
    void liveFix() {
        m_live->fix(48.21, 16.36);
        QVERIFY(m_live->location()->hasFix());
    }

private slots:
    // English is set first because the tests compare whole sentences. The planner gets a null
    // regional router, and the shell starts on Favorites, so that a switch to Route shows as a
    // change of index.
    void init() {
        useLanguage(QStringLiteral("en"));
        m_live = std::make_unique<LiveServices>(kNow);
        QVERIFY(m_live->start());
        m_planner = std::make_unique<PlannerController>(m_live->efa(), std::shared_ptr<RegionalRouter>(), nullptr);
        m_shell = std::make_unique<ShellController>(ShellController::Favorites);
        m_titles.clear();
        m_answer.reset();
        m_pops = 0;
    }
    // The planner was built on m_live's API object, so it goes before m_live. The snack is
    // dismissed because SnackHost is shared by the whole process and aClosedPageEndsSilently()
    // expects none to be showing.
    void cleanup() {
        SnackHost::instance()->dismiss();
        m_shell.reset();
        m_planner.reset();
        m_live.reset();
        useLanguage(QStringLiteral("de"));
    }

    // A picked station is saved as it is; "My location" only from a live fix.
    void pickedPlacesBecomeHome() {
        m_answer = Place::station(60200657, QStringLiteral("Karlsplatz"), 48.2, 16.37);
        TaskTest::run(pickHome(nullptr, services()));
        QCOMPARE(m_titles, QStringList{"Home address or station"});  // saved places not offered
        QCOMPARE(m_live->favorites()->home()->diva(), std::optional<int>(60200657));
        QCOMPARE(SnackHost::instance()->text(), QStringLiteral("Home saved: Karlsplatz"));

        // The same answer is given twice: without a fix it is refused with a message and work
        // stays empty; after liveFix() it is saved.
        m_answer = Place(PlaceType::currentLocation, QStringLiteral("Mein Standort"));
        TaskTest::run(pickWork(nullptr, services()));
        QCOMPARE(SnackHost::instance()->text(), QStringLiteral("Location unavailable – please choose an address."));
        QVERIFY(!m_live->favorites()->work());

        liveFix();
        TaskTest::run(pickWork(nullptr, services()));
        QCOMPARE(SnackHost::instance()->text(), QStringLiteral("Work saved: Saved location"));
        // Not stored as currentLocation, which would move with the user, but as a fixed coordinate
        // taken from the fix (48.21), under the name "Work" instead of the picker's "Mein
        // Standort".
        QCOMPARE(m_live->favorites()->work()->type(), PlaceType::coord);
        QCOMPARE(*m_live->favorites()->work()->lat(), 48.21);
        QCOMPARE(m_live->favorites()->work()->name(), QStringLiteral("Work"));
    }

    // A page that went while the picker was open: nothing saved, nothing said.
    void aClosedPageEndsSilently() {
        auto page = std::make_unique<QQuickItem>();
        HomeServices s = services();
        QQuickItem* raw = page.get();
        // The item is destroyed while goHome() waits for the picker, so raw dangles from then on:
        // goHome() has to notice this before it uses the page again. It still gets a valid station
        // back, so only the lost page can be what stops the save and the trip.
        s.picker = [&page](QQuickItem*, const QString&, bool) -> QCoro::Task<std::optional<Place>> {
            page.reset();  // the user left while choosing
            co_return Place::station(1, QStringLiteral("Alpha"), 48.2, 16.37);
        };
        TaskTest::run(goHome(raw, s));
        QVERIFY(!m_live->favorites()->home());
        QVERIFY(!SnackHost::instance()->shown());
        QCOMPARE(tripRequests(), 0);
    }

    // Without a home: picker, save, then the trip to "Home"; a dismissed picker plans nothing.
    void goHomeAsksFirst() {
        // The trip starts at the current location, so a fix is there before either attempt.
        liveFix();
        TaskTest::run(goHome(nullptr, services()));  // dismissed
        QCOMPARE(m_titles.size(), 1);
        QVERIFY(!m_planner->to());
        QCOMPARE(m_shell->index(), int(ShellController::Favorites));

        m_answer = Place::station(60200657, QStringLiteral("Karlsplatz"), 48.2, 16.37);
        TaskTest::run(goHome(nullptr, services()));
        // The destination carries the name "Home", not the picked station's "Karlsplatz".
        QCOMPARE(m_planner->to()->name(), QStringLiteral("Home"));
        QCOMPARE(m_planner->from()->type(), PlaceType::currentLocation);
        QCOMPARE(m_shell->index(), int(ShellController::Route));
        // One pop over both calls: the dismissed attempt closed no pages.
        QCOMPARE(m_pops, 1);
        QVERIFY(m_planner->loading());
        // The virtual clock moves by zero, so the search must go out without any virtual delay;
        // waitFor() then gives the request time to arrive. At least one is asked for, not exactly
        // one, as a search may send several.
        m_live->clock().advance(0);
        QVERIFY(waitFor([this] { return tripRequests() >= 1; }));  // the search reached the server
    }

    // From a pushed page: the pages close and the search runs on what was taken before.
    void goToWorkFromAPushedPage() {
        liveFix();
        // With work already saved the picker must stay closed, which the empty m_titles confirms
        // below.
        m_live->favorites()->setWork(Place::station(60201234, QStringLiteral("Stephansplatz"), 48.208, 16.372));
        auto page = std::make_unique<QQuickItem>();
        HomeServices s = services();
        // Replaces the plain counter with a pop that deletes the caller's page in the middle of
        // goToWork(). Whatever runs after the pop can no longer rely on that page, yet the tab
        // must still change and the search start.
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
        // The departure is at 600 s, so the banner's end is at 600 + 300 = 900 s. The first
        // advance, 885 s, stops 15 s short of it, long after the leave time at 120 s, which
        // therefore does not end the banner.
        r.planned = kNow.addSecs(600);
        r.time = r.planned;
        // Written to the preferences before the store is built, so the store finds it there as it
        // would after a restart.
        m_live->preferences()->setString(LeaveReminderStore::kKey, QString::fromUtf8(r.toJson()));
        LeaveReminderStore store(m_live->preferences(), m_live->realtime());
        Clock clock;
        LeaveReminderBannerModel banner;
        banner.start(&store, [&clock] { return &clock; }, m_shell.get());
        m_live->clock().advance(600'000 + 285'000);  // a tick before the end
        QVERIFY(banner.shown());
        m_live->clock().advance(2 * Clock::kTickMs);
        QVERIFY(!banner.shown());
    }

    // Rows differ in the seconds left and in whether a ride follows the walk. Minutes are rounded
    // down: 360 s gives "in 6 min", 359 s gives "in 5 min" and 08:05, the leave time being
    // 08:05:59. These two rows also pin where the pulse begins: not yet at 360 s, but at 359 s.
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
        // A minute past the leave time the countdown is dropped and the icon changes to walking,
        // but the banner stays, as the ride at 08:10 has not left.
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
        // Without these fields the reminder is a walk only: the subtitle says "on foot", and
        // open() has no journey to show, so it goes to the route tab.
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
        m_live->preferences()->setString(LeaveReminderStore::kKey, QString::fromUtf8(r.toJson()));
        LeaveReminderStore store(m_live->preferences(), m_live->realtime());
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
        // The extras are read while the signal is being delivered, and copied for the checks after
        // open().
        const auto c = connect(Navigator::instance(), &Navigator::journeyRequested, this,
                               [&extras] { extras = Navigator::instance()->journeyExtras(); });
        banner.open();
        // The connection's context is the test object, which outlives this row, while the lambda
        // writes to the local extras: left connected, a later row's signal would write to a dead
        // variable.
        disconnect(c);
        if (withRide) {
            QCOMPARE(journeys.size(), 1);
            QCOMPARE(journeys.at(0).at(0).toInt(), 60200657);
            QCOMPARE(extras.value("destinationDiva").toInt(), 60201234);
            QCOMPARE(extras.value("then").toString(), QStringLiteral("Walk 3 min"));
            // The journey opens without a change of tab.
            QCOMPARE(m_shell->index(), int(ShellController::Favorites));
        } else {
            QCOMPARE(journeys.size(), 0);
            QCOMPARE(m_shell->index(), int(ShellController::Route));
        }

        // Closing: gone at once from every banner, and said.
        LeaveReminderBannerModel other;
        // A second banner on the same store: it still shows the reminder, so opening the ride did
        // not remove it. Closing the first must then hide both without the clock advancing, which
        // shows that close() acts through the shared store and not only on its own banner.
        other.start(&store, [&clock] { return &clock; }, m_shell.get());
        QVERIFY(other.shown());
        banner.close();
        QVERIFY(!banner.shown());
        QVERIFY(!other.shown());
        QCOMPARE(SnackHost::instance()->text(), QStringLiteral("Reminder removed"));
    }
};

// The tests create QQuickItems, hence the main with a GUI application.
QTEST_MAIN(TestHomeAndReminder)
#include "test_home_and_reminder.moc"
