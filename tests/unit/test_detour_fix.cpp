// Detour correction: trips that ride away and back through the boarding stop are repaired
// from live boards served by the fake operator server.
#include <QtTest>

#include "api/http.h"
#include "api/realtime_api.h"
#include "fake_server.h"
#include "l10n/l10n.h"
#include "monitor_answers.h"
#include "services/detour_fix.h"
#include "task_outcome.h"
#include "utils/format.h"

namespace {

// Stations: A = 1 (Karlsplatz), T = 2 (Turn), B = 4 (Goal); the U3 runs T, 5, 6, A, B.
constexpr int kA = 1, kT = 2, kB = 4;

// Ten minutes from now, cut to the full minute, so trips lie 9 to 10 minutes ahead of the real
// clock. The value is computed once; otherwise a test running across a minute change would compare
// times from two different bases. Adding the seconds before cutting lets the date roll over
// correctly near midnight.
QDateTime base() {
    static const QDateTime t = [] {
        QDateTime now = QDateTime::currentDateTime().addSecs(600);
        now.setTime(QTime(now.time().hour(), now.time().minute()));
        return now;
    }();
    return t;
}

// The position is derived from the id, so stops with different ids lie apart and the same id
// always lands on the same point. Every stop gets one, which ride() relies on.
TripStop stop(const QString& name, std::optional<int> diva, int minutes) {
    TripStop s;
    s.name = name;
    s.diva = diva;
    s.planned = base().addSecs(minutes * 60);
    s.position = LatLon{48.2 + (diva ? *diva : 0) * 0.001, 16.37};
    return s;
}

// Stops include both ends, and the path has one point per stop. The duration follows from the
// planned times, so the stops must be given in travel order.
TripLeg ride(const QString& line, const TripStop& from, const QList<TripStop>& via, const TripStop& to,
             const QString& towards) {
    TripLeg l;
    l.kind = LineKind::metro;
    l.line = line;
    l.towards = towards;
    l.origin = from;
    l.destination = to;
    l.stops = QList<TripStop>{from} + via + QList<TripStop>{to};
    for (const TripStop& s : l.stops) l.path.append(*s.position);
    l.minutes = int(from.planned.secsTo(to.planned) / 60);
    return l;
}

// Has neither stops nor path, and takes its minutes as given instead of deriving them from the two
// ends.
TripLeg walk(const TripStop& from, const TripStop& to, int minutes) {
    TripLeg l;
    l.kind = LineKind::walk;
    l.origin = from;
    l.destination = to;
    l.minutes = minutes;
    return l;
}

// Rides U3 from A away to T (3 stops), walks 2 minutes, rides back from T through A to B.
Trip detourTrip() {
    // Leaves A at 0, turns at T after 3 minutes, departs T at 6, passes A again at 9 and reaches B
    // at 10. Boarding at A would spare the whole loop.
    Trip t;
    t.legs.append(ride("U3", stop("Karlsplatz", kA, 0), {stop("Six", 6, 1), stop("Five", 5, 2)},
                       stop("Turn", kT, 3), "Ottakring"));
    t.legs.append(walk(stop("Turn", kT, 3), stop("Turn", kT, 5), 2));
    t.legs.append(ride("U3", stop("Turn", kT, 6), {stop("Five", 5, 7), stop("Six", 6, 8), stop("Karlsplatz", kA, 9)},
                       stop("Goal", kB, 10), "Simmering"));
    t.interchanges = 1;
    return t;
}

// The two directions mirror each other. Only towards Simmering does A come before B, which is the
// direction a repaired ride must use.
const LineRoute kRoute{"U3", {LineDirection{"Simmering", {kT, 5, 6, kA, kB}}, LineDirection{"Ottakring", {kB, kA, 6, 5, kT}}}};

// One board: departures of `line` towards `towards` at the given minutes after base().
MonitorBoard monitor(int diva, const QString& line, const QString& towards, const QList<int>& minutes) {
    MonitorBoard board{QString::number(diva), {}};
    if (minutes.isEmpty()) return board;
    MonitorLine entry{line, towards, QStringLiteral("H"), QStringLiteral("ptMetro"), {}};
    for (int m : minutes) entry.departures.append({5, base().addSecs(m * 60), {}, std::nullopt});
    board.lines.append(entry);
    return board;
}

}  // namespace

class TestDetourFix : public QObject {
    Q_OBJECT
    std::unique_ptr<FakeOperatorServer> m_server;
    std::unique_ptr<JsonClient> m_client;
    std::unique_ptr<RealtimeApi> m_realtime;
    std::unique_ptr<DetourFix> m_fix;
    QList<MonitorBoard> m_boards;
    QByteArray m_traffic = R"({"data":{"trafficInfos":[]}})";

    // Encodes m_boards at the moment of the call, so a test has to fill the list before it calls
    // run().
    void serveBoards() { m_server->serve("/ogd_realtime/monitor", FakeResponse::json(monitorAnswer(m_boards))); }

    QList<Trip> run(const QList<Trip>& trips) {
        serveBoards();
        auto out = TaskTest::run(m_fix->apply(trips));
        // QVERIFY contains a plain return, which does not compile in a function returning a list.
        // The lambda takes that return; a failure is recorded and the caller goes on with an empty
        // list.
        [&] { QVERIFY(out.ok()); }();
        return out.value.value_or(QList<Trip>());
    }

private slots:
    // Runs before each test and each data row. It serves no notices and no news, and English
    // notes, as a baseline; tests replace single answers by serving the same path again.
    void init() {
        useLanguage(QStringLiteral("en"));
        m_server = std::make_unique<FakeOperatorServer>();
        QVERIFY(m_server->listen());
        m_server->serve("/ogd_realtime/trafficInfoList", FakeResponse::json(m_traffic));
        m_server->serve("/ogd_realtime/newsList", FakeResponse::json(R"({"data":{"pois":[]}})"));
        m_client = std::make_unique<JsonClient>();
        m_realtime = std::make_unique<RealtimeApi>(m_client.get(), m_server->baseUrl());
        // Only the U3 has a known route; the lookup gives null for other lines. kRoute is static
        // and outlives the pointer handed out here.
        m_fix = std::make_unique<DetourFix>([](const QString& l) { return l == "U3" ? &kRoute : nullptr; }, m_realtime.get());
        m_boards.clear();
    }

    void findsOnlyRealDetours() {
        QVERIFY(m_fix->find(detourTrip()));
        const auto b = *m_fix->find(detourTrip());
        QCOMPARE(b.firstRide, 0);
        QCOMPARE(b.secondRide, 2);
        // The ride back needs three hops to reach A again: T to 5, 5 to 6, 6 to A. Those stops, A
        // included, form the skipped set.
        QCOMPARE(b.hops, 3);
        QCOMPARE(b.skipped, QSet<int>({kT, 5, 6, kA}));
        QCOMPARE(b.directionName, QStringLiteral("Simmering"));

        Trip twoWalks = detourTrip();
        // The rides may be separated by a single walk; a second one makes it a different trip.
        twoWalks.legs.insert(2, walk(stop("Turn", kT, 5), stop("Turn", kT, 6), 1));
        QVERIFY(!m_fix->find(twoWalks));
        Trip otherLine = detourTrip();
        // Both rides must be on the same line.
        otherLine.legs[2].line = "U4";
        QVERIFY(!m_fix->find(otherLine));
        Trip wrongOrder = detourTrip();
        wrongOrder.legs[2].destination.diva = 6;  // 6 lies before A in that direction
        QVERIFY(!m_fix->find(wrongOrder));
    }

    void noDetourReturnsTheSameList() {
        // Without the ride back there is nothing to repair.
        Trip plain = detourTrip();
        plain.legs.removeLast();
        const QList<Trip> trips{plain};
        auto out = TaskTest::run(m_fix->apply(trips));
        QVERIFY(out.ok());
        // Not merely equal: the result shares its data with the input, so an untouched list is
        // neither copied nor detached.
        QVERIFY(out.value->isSharedWith(trips));
        // Boards are only fetched once a detour has been found.
        QCOMPARE(m_server->requestCount(), 0);
        QCOMPARE(monitorRequestsAsked(*m_server, *m_realtime), 0);
    }

    void liveDepartureAtBoardingStop() {
        // T's U3 at +6, A's U3 towards Simmering at +11 (5 min later, window 14 min).
        m_boards = {monitor(kA, "U3", "Simmering", {11}), monitor(kT, "U3", "Simmering", {6})};
        const QList<Trip> out = run({detourTrip()});
        QCOMPARE(out.size(), 1);
        const Trip& t = out[0];
        QCOMPARE(t.legs.size(), 1);
        // The interchange at T disappears together with the first ride and the walk.
        QCOMPARE(t.interchanges, 0);
        const TripLeg& leg = t.legs[0];
        QCOMPARE(leg.origin.diva, std::optional<int>(kA));
        QCOMPARE(leg.origin.planned, base().addSecs(11 * 60));
        QCOMPARE(leg.stops.size(), 2);  // A, then B: every stop from T up to A is left out
        QCOMPARE(leg.stops[1].diva, std::optional<int>(kB));
        QCOMPARE(leg.notes.last(), DetourFix::liveNote("Karlsplatz", "U3", "Turn"));
        QCOMPARE(leg.notes.last(), QStringLiteral("Board directly at Karlsplatz: according to live data, the U3 stops "
                                                  "here. The journey planner currently routes via Turn by mistake."));
    }

    void laterDepartureGivesAnEstimate() {
        // Only a departure 20 minutes after the ride from T: the ride time comes from the
        // pair T +6 / A +9.
        m_boards = {monitor(kA, "U3", "Simmering", {9 + 26}), monitor(kT, "U3", "Simmering", {6 + 26})};
        const QList<Trip> out = run({detourTrip()});
        const TripLeg& leg = out[0].legs[0];
        QCOMPARE(leg.origin.planned, base().addSecs(9 * 60));
        // An estimated time is worded as approximate, unlike the note for a live departure.
        QVERIFY(leg.notes.last().startsWith("Board directly at Karlsplatz, departure approx. " + hm(base().addSecs(540))));
    }

    void departureAtTurnaroundOnlyKeepsTrip() {
        // T shows U3 trains while A shows none, which speaks against the line stopping at A, so
        // all three legs stay. With both boards empty the notices decide instead, as the next test
        // shows.
        m_boards = {monitor(kA, "U3", "Simmering", {}), monitor(kT, "U3", "Simmering", {20})};
        const QList<Trip> out = run({detourTrip()});
        QCOMPARE(out[0].legs.size(), 3);
    }

    void eveningTripUsesNotices_data() {
        QTest::addColumn<QByteArray>("traffic");
        QTest::addColumn<bool>("repaired");
        QTest::newRow("no notices") << QByteArray(R"({"data":{"trafficInfos":[]}})") << true;
        // Both notices below concern the U3 and name Karlsplatz. Only the closure keeps the trip
        // as it is; a broken lift does not stop trains from calling there.
        QTest::newRow("closure naming A") << QByteArray(R"({"data":{"trafficInfos":[{"name":"x","title":"U3: Sperre",
            "description":"Kein Halt in Karlsplatz","relatedLines":["U3"],"refTrafficInfoCategoryId":2}]}})") << false;
        QTest::newRow("lift outage naming A") << QByteArray(R"({"data":{"trafficInfos":[{"name":"x","title":"U3 Aufzug",
            "description":"Karlsplatz","relatedLines":["U3"],"refTrafficInfoCategoryId":1}]}})") << true;
    }
    void eveningTripUsesNotices() {
        QFETCH(QByteArray, traffic);
        QFETCH(bool, repaired);
        m_server->serve("/ogd_realtime/trafficInfoList", FakeResponse::json(traffic));
        // No departures at either station means the boards prove nothing, so the line route and
        // the notices have to decide.
        m_boards = {monitor(kA, "U3", "Simmering", {}), monitor(kT, "U3", "Simmering", {})};
        // Two identical detours in one call, to show that they share a single request for notices.
        const QList<Trip> out = run({detourTrip(), detourTrip()});
        QCOMPARE(out[0].legs.size(), repaired ? 1 : 3);
        QCOMPARE(m_server->requestCount("/ogd_realtime/trafficInfoList"), 1);  // once per call
        // This note names the line route as its source, since no live departure backs the repair.
        if (repaired) QVERIFY(out[0].legs[0].notes.last().contains("according to the line route"));
    }

    void failedBoardsReturnTheGivenList() {
        // Served directly and without run(), which would replace the error with a normal board
        // answer.
        m_server->serve("/ogd_realtime/monitor", FakeResponse::text(500));
        const QList<Trip> trips{detourTrip()};
        auto out = TaskTest::run(m_fix->apply(trips));
        // A failed board request is no failure of the correction: the task succeeds and gives back
        // the very list it received.
        QVERIFY(out.ok());
        QVERIFY(out.value->isSharedWith(trips));
    }

    void germanNotes() {
        // Note texts follow the language at the time of the call. init() returns to English before
        // the next test, so nothing is restored here.
        useLanguage(QStringLiteral("de"));
        QCOMPARE(DetourFix::liveNote("A", "U3", "T"),
                 QStringLiteral("Direkt ab A: Laut Echtzeit hält die U3 hier. Die Fahrplanauskunft führt derzeit "
                                "fälschlich über T."));
    }
};

QTEST_GUILESS_MAIN(TestDetourFix)
#include "test_detour_fix.moc"
