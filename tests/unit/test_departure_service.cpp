// The departure service: live boards from the fake operator server with the scheduled rail
// departures of the timetable fixture appended, and when a live failure is swallowed.
#include <QJsonDocument>
#include <QtTest>
#include <memory>

#include "api/http.h"
#include "api/realtime_api.h"
#include "data/train_timetable.h"
#include "fake_server.h"
#include "fixtures.h"
#include "l10n/l10n.h"
#include "monitor_answers.h"
#include "services/departure_service.h"
#include "task_outcome.h"
#include "virtual_clock.h"

namespace {

const QString kMonitor = QStringLiteral("/ogd_realtime/monitor");
const int kRail = 901;  // a rail station of the timetable fixture
const int kBus = 4939;  // no rail service
const QDateTime kMorning(QDate(2026, 6, 10), QTime(8, 0));

// Flattens a board to "line direction" texts in board order, so one comparison checks content and
// order. A null board gives an empty list, which looks the same as a board without lines.
QStringList lineNames(const StationMonitorPtr& board) {
    QStringList out;
    if (board)
        for (const LineDeparturesPtr& line : board->lines) out << line->line + u' ' + line->towards;
    return out;
}

// Parses the fixture anew on each call and hands out an immutable timetable that the service can
// share.
std::shared_ptr<const TrainTimetable> timetable() {
    return std::make_shared<const TrainTimetable>(
        TrainTimetable::parse(QJsonDocument::fromJson(Fixtures::read("data/trains.json")).object()));
}

}  // namespace

class TestDepartureService : public QObject {
    Q_OBJECT

    std::unique_ptr<ScopedVirtualClock> m_clock;
    std::unique_ptr<FakeOperatorServer> m_server;
    std::unique_ptr<JsonClient> m_client;
    std::unique_ptr<RealtimeApi> m_api;
    // Read by the server handler on each request, so a test can switch the live boards to failing
    // after init() has run.
    bool m_fail = false;

private slots:
    // Runs before each test function and each data row. The virtual clock comes first so that
    // fetch times are stamped with kMorning, and the server must listen before its base URL goes
    // to the API client.
    void init() {
        useLanguage(QStringLiteral("de"));
        m_clock = std::make_unique<ScopedVirtualClock>(kMorning);
        m_server = std::make_unique<FakeOperatorServer>();
        QVERIFY(m_server->listen());
        m_fail = false;
        m_server->setHandler([this](const FakeRequest& r) -> std::optional<FakeResponse> {
            if (r.path != kMonitor) return std::nullopt;
            return m_fail ? FakeResponse::text(500) : FakeResponse::json(busBoardsFor(r));
        });
        m_client = std::make_unique<JsonClient>();
        m_api = std::make_unique<RealtimeApi>(m_client.get(), m_server->baseUrl());
    }
    // Tears down in reverse: the API holds a plain pointer to the JSON client, so it has to go
    // first.
    void cleanup() {
        m_api.reset();
        m_client.reset();
        m_server.reset();
        m_clock.reset();
    }

    void scheduledRailDeparturesFollowTheLiveLines() {
        DepartureService service(m_api.get(), timetable());
        // The rail station is asked for twice, but the result is keyed by id and holds two boards.
        const auto out = TaskTest::run(service.monitors({kRail, kBus, kRail}));
        QVERIFY(out.ok());
        QCOMPARE(out.value->size(), 2);
        const StationMonitorPtr rail = out.value->value(kRail);
        // The live bus line stays in front; the scheduled trains follow, ordered by line and then
        // direction.
        QCOMPARE(lineNames(rail), (QStringList{"13A Hauptbahnhof", "S1 Mödling", "S1 Wiener Neustadt", "S2 Wien Praterstern"}));
        QCOMPARE(lineNames(out.value->value(kBus)), QStringList{"13A Hauptbahnhof"});
        // The live part is the realtime client's own board, shared, not copied.
        QCOMPARE(rail->lines.first(), m_api->cachedBoard(kRail)->lines.first());
        // Appending scheduled trains must not make the board look newer or older than its live
        // data.
        QCOMPARE(rail->fetchedAt, m_api->cachedBoard(kRail)->fetchedAt);

        // A null timetable is allowed and leaves just the live lines.
        DepartureService withoutRail(m_api.get(), nullptr);
        const auto live = TaskTest::run(withoutRail.monitors({kRail}));
        QVERIFY(live.ok());
        QCOMPARE(lineNames(live.value->value(kRail)), QStringList{"13A Hauptbahnhof"});
    }

    void aLiveFailureIsSwallowedOnlyWhenRailDeparturesStandIn_data() {
        QTest::addColumn<QList<int>>("ids");
        QTest::addColumn<bool>("withTimetable");
        QTest::addColumn<bool>("fails");
        // One station with rail departures is enough to rescue the whole request, including the
        // bus stop that has nothing to show.
        QTest::newRow("rail station among them") << QList<int>{kBus, kRail} << true << false;
        QTest::newRow("no rail station") << QList<int>{kBus} << true << true;
        QTest::newRow("no timetable") << QList<int>{kBus, kRail} << false << true;
    }
    void aLiveFailureIsSwallowedOnlyWhenRailDeparturesStandIn() {
        QFETCH(QList<int>, ids);
        QFETCH(bool, withTimetable);
        QFETCH(bool, fails);
        m_fail = true;
        DepartureService service(m_api.get(), withTimetable ? timetable() : nullptr);
        const auto out = TaskTest::run(service.monitors(ids));
        // Checked before the error, since a task that never finished would have no meaningful
        // outcome to compare.
        QVERIFY(out.done);
        if (fails) {
            // The live error reaches the caller as it is; there is no value, so the board checks
            // below must be skipped.
            QCOMPARE(out.error, ApiMessages::serverError(500));
            return;
        }
        QVERIFY(out.ok());
        // Every requested station gets an entry, even though no live board arrived.
        QCOMPARE(out.value->size(), ids.size());
        QCOMPARE(lineNames(out.value->value(kRail)), (QStringList{"S1 Mödling", "S1 Wiener Neustadt", "S2 Wien Praterstern"}));
        const StationMonitorPtr bus = out.value->value(kBus);
        // The bus stop needs a real but empty board. lineNames would hide a null one, so the
        // pointer is checked directly.
        QVERIFY(bus && bus->lines.isEmpty());
        // With no live fetch time to take over, the board is stamped with the current virtual
        // time.
        QCOMPARE(bus->fetchedAt, kMorning);
    }
};

QTEST_GUILESS_MAIN(TestDepartureService)
#include "test_departure_service.moc"
