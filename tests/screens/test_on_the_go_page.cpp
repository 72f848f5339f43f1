// The on-the-go page as a user sees it: opened from the favourites tab's quick action,
// first without a fix (the amber banner, "Retry"), then with one: the cards of the fake
// server's departures, the hurry switch, a favourite station as destination, and a press
// on a card held over a tick and the feed's next load, which opens its ride when released.
// Screenshots light and dark, German and English.
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtTest>

#include "app.h"
#include "app_driver.h"
#include "app_scope.h"
#include "fake_position_source.h"
#include "screenshot.h"
#include "services/favorites_store.h"
#include "services/leave_reminder_store.h"
#include "services/location_service.h"
#include "services/monitor_feed.h"
#include "services/planner_controller.h"
#include "services/shell_controller.h"
#include "task_outcome.h"
#include "monitor_answers.h"
#include "virtual_clock.h"
#include "widgets/snack_host.h"

namespace {
constexpr double kFixLat = 48.2081, kFixLon = 16.3716;  // Stephansplatz
constexpr int kKarlsplatz = 60200657;
// The 13A's first stop towards its last, Hauptbahnhof, 3.5 km away.
constexpr double kSkodaLat = 48.2150838, kSkodaLon = 16.3491046;
constexpr int kHauptbahnhof = 60201349;

// A 20-minute walk leaving at `start`.
Trip onFoot(const QDateTime& start) {
    TripLeg walk;
    walk.kind = LineKind::walk;
    walk.origin.name = QStringLiteral("Zuhause");
    walk.origin.planned = start;
    walk.destination.name = QStringLiteral("Büro");
    walk.destination.planned = start.addSecs(1200);
    walk.minutes = 20;
    return Trip{{walk}, 0};
}
}  // namespace

class TestOnTheGoPage : public QObject {
    Q_OBJECT
    AppDriver m_driver;
    int m_loads = 0;
    // How the position sources made from now on answer: each start of the location service
    // makes a new one.
    std::optional<QGeoPositionInfoSource::Error> m_refuse;
    std::optional<QGeoPositionInfo> m_answer;

    QQuickItem* item(const QString& name) const { return m_driver.item(name); }
    bool click(const QString& name) const { return m_driver.click(name); }

private slots:
    void initTestCase() { QQuickStyle::setStyle(QStringLiteral("Material")); }
    void cleanup() {
        m_driver.stop();
        m_driver.setHandler({});
    }

    void looks_data() { Screens::addLooks(); }
    void looks() {
        QFETCH(QString, mode);
        QFETCH(QString, language);
        const bool english = language == QLatin1String("en");
        const QString prefix = QStringLiteral("on_the_go_%1_%2_").arg(mode, language);
        // Every station: a 13A in 18 minutes, each board a little later than the one before.
        m_loads = 0;
        m_driver.setHandler([this](const FakeRequest& r) -> std::optional<FakeResponse> {
            if (r.path != QLatin1String("/ogd_realtime/monitor")) return std::nullopt;
            const QDateTime planned = AppDriver::kStart.addSecs(18 * 60);
            const MonitorDeparture next{std::nullopt, planned, planned.addSecs(20 * ++m_loads), std::nullopt};
            QList<MonitorBoard> boards;
            for (const QString& id : r.values(QStringLiteral("diva")))
                boards.append({id, {{QStringLiteral("13A"), QStringLiteral("Hauptbahnhof"), QStringLiteral("H"),
                                     QStringLiteral("ptBusCity"), {next}}}});
            return FakeResponse::json(monitorAnswer(boards));
        });
        AppOptions options;
        options.systemLanguages = QStringList{"de-AT"};
        m_refuse = QGeoPositionInfoSource::AccessError;
        m_answer.reset();
        options.positionSource = [this](QObject* parent) {
            auto* source = new FakePositionSource(parent);
            source->failWhenRequested = m_refuse;
            source->fixWhenRequested = m_answer;
            return source;
        };
        QVERIFY(m_driver.start(mode, language, options));
        m_driver.app()->scope()->favorites()->addFavorite(kKarlsplatz);

        QVERIFY(click(QStringLiteral("navTab3")));
        QTRY_VERIFY(item(QStringLiteral("quickAction2")));
        QVERIFY(click(QStringLiteral("quickAction2")));
        QTRY_VERIFY(item(QStringLiteral("onTheGoPage")) && m_driver.settled());
        QTRY_VERIFY(item(QStringLiteral("locationBanner")));
        QVERIFY(!item(QStringLiteral("optionCard")));
        m_driver.save(prefix + QStringLiteral("no_fix"));

        // "Retry" asks again, and this time there is a fix.
        m_refuse.reset();
        m_answer = FakePositionSource::at(kFixLat, kFixLon);
        QVERIFY(click(QStringLiteral("retryLocation")));
        QVERIFY(m_driver.advanceUntil([this] { return item(QStringLiteral("optionCard")) != nullptr; }, 5000));
        QVERIFY(!item(QStringLiteral("locationBanner")));
        QVERIFY(item(QStringLiteral("footnote"))->property("text").toString().contains(QStringLiteral("80 m/min")));
        QVERIFY(m_driver.saveSizes(prefix + QStringLiteral("options")));

        QVERIFY(click(QStringLiteral("hurryPill")));
        QTRY_VERIFY(item(QStringLiteral("footnote"))->property("text").toString().contains(QStringLiteral("100 m/min")));

        // A favourite station as the destination.
        QVERIFY(click(QStringLiteral("goalChip_station_%1").arg(kKarlsplatz)));
        QTRY_COMPARE(item(QStringLiteral("goalName"))->property("text").toString(), QStringLiteral("Karlsplatz"));
        QVERIFY(m_driver.advanceUntil([] { return true; }, 500));
        m_driver.save(prefix + QStringLiteral("destination"));
        QVERIFY(item(QStringLiteral("goSection")));
        QCOMPARE(item(QStringLiteral("goSection"))->property("title").toString(),
                 english ? QStringLiteral("Gets you to your destination faster") : QStringLiteral("Bringt dich schneller ans Ziel"));

        // Back to all options. A press on a card held over a tick and the feed's next load:
        // no card is built again, the pressed one stays pressed, and the release opens its ride.
        QVERIFY(click(QStringLiteral("clearGoal")));
        QTRY_VERIFY(item(QStringLiteral("optionCard")));
        QObject* vm = item(QStringLiteral("onTheGoPage"))->property("model").value<QObject*>();
        auto* feed = vm->property("feed").value<MonitorFeed*>();
        QVERIFY(feed);
        QPointer<QQuickItem> card = item(QStringLiteral("optionCard"));
        const std::optional<QPoint> aimed = m_driver.aim(card);
        QVERIFY(aimed);
        const QPoint at = *aimed;
        const QDateTime loaded = feed->updatedAt();
        const qint64 pressedAt = m_driver.clock().nowMs();
        const int depth = m_driver.depth();
        const int built = m_driver.itemsBuiltDuring(QStringLiteral("optionCard"), [&] {
            QVERIFY(m_driver.press(card) == at);
            QVERIFY(m_driver.advanceUntil([&] {
                return feed->updatedAt() > loaded && m_driver.clock().nowMs() >= pressedAt + 16'000;
            }, 30'000, 1000));
        });
        QCOMPARE(built, 0);
        QVERIFY(card && card->property("pressed").toBool());
        QCOMPARE(m_driver.depth(), depth);
        QTest::mouseRelease(m_driver.window(), Qt::LeftButton, {}, at);
        QTRY_COMPARE(m_driver.depth(), depth + 1);
        QTRY_VERIFY(item(QStringLiteral("journeyScreen")));
    }

    // The leave reminder's banner before and after the leave time; "Home" picked on the
    // favourites tab and "Go home" searching on the route tab; on the go, the "Home" chip's
    // helpful cards and a card's ride with its exit.
    void homeAndReminder_data() { Screens::addLooks(); }
    void homeAndReminder() {
        QFETCH(QString, mode);
        QFETCH(QString, language);
        const bool english = language == QLatin1String("en");
        const QString prefix = QStringLiteral("home_%1_%2_").arg(mode, language);
        AppOptions options;
        options.systemLanguages = QStringList{"de-AT"};
        options.positionSource = [](QObject* parent) {
            auto* source = new FakePositionSource(parent);
            source->fixWhenRequested = FakePositionSource::at(kSkodaLat, kSkodaLon);
            return source;
        };
        QVERIFY(m_driver.start(mode, language, options));
        AppScope* scope = m_driver.app()->scope();

        // The banner on the route tab, first counting down, then "now".
        QVERIFY(TaskTest::run(scope->reminders()->remind(onFoot(AppDriver::kStart.addSecs(25 * 60)))).ok());
        QTRY_VERIFY(item(QStringLiteral("leaveReminderInfo")));
        m_driver.save(prefix + QStringLiteral("banner_before"));
        m_driver.advance(26 * 60 * 1000);
        QTRY_VERIFY(item(QStringLiteral("leaveReminderInfo"))->property("title").toString().startsWith(
            english ? QStringLiteral("Leave now → ") : QStringLiteral("Jetzt losgehen → ")));
        m_driver.save(prefix + QStringLiteral("banner_after"));
        QVERIFY(click(QStringLiteral("leaveReminderClose")));
        QTRY_VERIFY(!item(QStringLiteral("leaveReminderInfo")));
        QVERIFY(!scope->reminders()->current());

        // "Home" on the favourites tab opens the place picker; the station is saved.
        scope->favorites()->addFavorite(kKarlsplatz);
        QVERIFY(click(QStringLiteral("navTab3")));
        QTRY_VERIFY(item(QStringLiteral("quickAction0")));
        QVERIFY(click(QStringLiteral("quickAction0")));
        QTRY_VERIFY(item(QStringLiteral("placeSearchField")) && m_driver.settled());
        QVERIFY(m_driver.typeInto(QStringLiteral("placeSearchField"), QStringLiteral("Hauptbahnhof")));
        const QString row = QStringLiteral("placeRow_station-%1").arg(kHauptbahnhof);
        QTRY_VERIFY(item(row));
        QVERIFY(Screens::waitForFrame(m_driver.window()));
        QVERIFY(click(row));
        QTRY_COMPARE(m_driver.depth(), 1);
        QTRY_VERIFY(scope->favorites()->home());
        QCOMPARE(scope->favorites()->home()->diva(), std::optional<int>(kHauptbahnhof));
        QVERIFY(SnackHost::instance()->text().startsWith(english ? QStringLiteral("Home saved: ") : QStringLiteral("Zuhause gespeichert: ")));

        // "Go home" searches on the route tab.
        QVERIFY(m_driver.waitSettled());
        QVERIFY(click(QStringLiteral("quickAction0")));
        QTRY_COMPARE(scope->shell()->index(), int(ShellController::Route));
        QCOMPARE(scope->planner()->to()->name(), english ? QStringLiteral("Home") : QStringLiteral("Zuhause"));
        QCOMPARE(scope->planner()->from()->type(), PlaceType::currentLocation);

        // On the go at the 13A's first stop: "Home" gives the helpful cards.
        QVERIFY(click(QStringLiteral("navTab3")));
        QTRY_VERIFY(item(QStringLiteral("quickAction2")));
        QVERIFY(click(QStringLiteral("quickAction2")));
        QTRY_VERIFY(item(QStringLiteral("onTheGoPage")) && m_driver.settled());
        QVERIFY(m_driver.advanceUntil([this] { return item(QStringLiteral("optionCard")) != nullptr; }, 5000));
        QVERIFY(click(QStringLiteral("goalChip_home")));
        QVERIFY(m_driver.advanceUntil([this] {
            QQuickItem* card = item(QStringLiteral("optionCard"));
            return card && card->property("hasHelp").toBool();
        }, 5000));
        QVERIFY(m_driver.advanceUntil([] { return true; }, 300));
        m_driver.save(prefix + QStringLiteral("on_the_go_help"));

        // A helpful card opens its ride with the exit set.
        const int depth = m_driver.depth();
        QVERIFY(click(QStringLiteral("optionCard")));
        QTRY_COMPARE(m_driver.depth(), depth + 1);
        QTRY_VERIFY(item(QStringLiteral("journeyScreen")));
        QCOMPARE(item(QStringLiteral("journeyScreen"))->property("line").toString(), QStringLiteral("13A"));
        QVERIFY(item(QStringLiteral("journeyScreen"))->property("options").toMap().value("destinationDiva").toInt() > 0);
    }
};

QTEST_MAIN(TestOnTheGoPage)
#include "test_on_the_go_page.moc"
