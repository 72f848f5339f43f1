// The ride screen without QML: its rows, dots, status card and map values at a clock time,
// and the view-model on the virtual clock against the fake operator server: trackers held
// and given back, the feeds it starts, taps, the exit, the get-off-soon haptic.
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

#include "api/efa_api.h"
#include "api/efa_parse.h"
#include "api/http.h"
#include "api/realtime_api.h"
#include "data/station_repository.h"
#include "data/trip_index.h"
#include "fake_server.h"
#include "fixtures.h"
#include "l10n/l10n.h"
#include "monitor_answers.h"
#include "screens/journey/journey_screen.h"
#include "screens/journey/journey_view.h"
#include "services/app_lifecycle.h"
#include "services/clock.h"
#include "services/departure_service.h"
#include "services/live_ride_controller.h"
#include "services/monitor_feed.h"
#include "virtual_clock.h"
#include "wait.h"
#include "widgets/haptics.h"
#include "widgets/keyed_rows.h"
#include "widgets/navigator.h"
#include "widgets/snack_host.h"

using namespace JourneyView;

namespace {

const QDate kDay(2026, 12, 15);
QDateTime at(int h, int m, int s = 0) { return QDateTime(kDay, QTime(h, m, s)); }
constexpr double kMetresPerDegree = 6371000.0 * M_PI / 180.0;

// `count` stops of tram 5, two minutes apart from 08:00 (arrival = departure), boarded at
// `board`; stop i at 48.2 + i × 0.003 north.
Journey tram(int count = 8, int board = 3, const QString& line = QStringLiteral("5")) {
    Journey run;
    run.line = line;
    run.kind = LineKind::tram;
    run.towards = QStringLiteral("Praterstern");
    for (int i = 0; i < count; ++i) {
        JourneyStop s;
        s.diva = 60200101 + i;
        s.name = QStringLiteral("Stop %1").arg(i);
        s.arrival = s.departure = at(8, 2 * i);
        s.position = LatLon{48.2 + i * 0.003, 16.37};
        run.stops << s;
    }
    run.current = board;
    return run;
}

// A tracker of `run` alone: no planner, no realtime; `real` seeds the boarding delay.
std::unique_ptr<JourneyTracker> trackerOf(const Journey& run, std::optional<int> exit = {}, QDateTime real = {}) {
    JourneyTracker::Ride ride;
    ride.boardDiva = *run.stops[run.current].diva;
    ride.line = run.line;
    ride.planned = run.stops[run.current].departure;
    ride.towards = run.towards;
    ride.fallback = run;
    ride.initialReal = real;
    if (exit) ride.destinationDiva = run.stops[*exit].diva;
    auto tracker = std::make_unique<JourneyTracker>(ride, nullptr, nullptr, nullptr);
    waitFor([&] { return !tracker->loading(); });
    return tracker;
}

OtherVehicle other(int index, double fraction, std::optional<int> alignedStart = {}) {
    OtherVehicle o;
    o.index = index;
    o.fraction = fraction;
    if (alignedStart) {
        TripId id;
        id.line = QStringLiteral("5");
        id.start = *alignedStart;
        id.alignedStart = *alignedStart;
        o.tripId = id;
    }
    return o;
}

// Bus 13A over 100 → 101 → 102, whose runs the fixture's run index knows (the one from
// 08:00 leaves 100 at 08:00 and 101 at 08:05; the one from 08:10 is ridden from 100).
std::shared_ptr<const StationRepository> busStations() {
    const QByteArray json = R"({
      "generated": "test",
      "lines": {"13A": ["bus", "0A295D", "FFFFFF"]},
      "stations": [[100, "Hauptbahnhof", 48.185, 16.377, ["13A"]], [101, "Hauptstraße", 48.17, 16.3, ["13A"]],
                   [102, "Am Hauptplatz", 48.16, 16.29, ["13A"]]],
      "routes": {"13A": [["Am Hauptplatz", [100, 101, 102]]]}
    })";
    auto runs = std::make_shared<TripIndex>(
        TripIndex::parse(QJsonDocument::fromJson(Fixtures::read("data/trips.json")).object()));
    return StationRepository::assemble(QJsonDocument::fromJson(json).object(), std::nullopt, runs);
}

Journey bus13A() {
    Journey run;
    run.line = QStringLiteral("13A");
    run.kind = LineKind::bus;
    run.towards = QStringLiteral("Am Hauptplatz");
    const int divas[] = {100, 101, 102};
    for (int i = 0; i < 3; ++i) {
        JourneyStop s;
        s.diva = divas[i];
        s.name = QStringLiteral("Stop %1").arg(divas[i]);
        s.arrival = s.departure = at(8, 10 + 5 * i);
        s.position = LatLon{48.185 - i * 0.01, 16.377};
        run.stops << s;
    }
    run.current = 0;
    return run;
}

// A planned U1 leg from Praterstern to Taubstummengasse as the planner gives it (the shape of
// the recorded trip answers): its stop sequence names stations only, the times stand at the
// leg's ends, so the four stations between have none.
TripLeg plannedU1() {
    const QList<Trip> trips = EfaParse::trips(QJsonDocument::fromJson(Fixtures::read("efa/trip-untimed-stops.json")).object());
    return trips.value(0).legs.value(0);
}

LineDeparturesPtr group(const QString& line, const QString& towards, int inMinutes) {
    auto g = std::make_shared<LineDepartures>();
    g->line = line;
    g->towards = towards;
    Departure d;
    d.line = line;
    d.towards = towards;
    d.planned = at(8, 0).addSecs(inMinutes * 60);
    g->departures = {d};
    return g;
}

}  // namespace

class TestJourneyScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<ScopedVirtualClock> m_clock;
    std::unique_ptr<FakeOperatorServer> m_server;
    std::unique_ptr<JsonClient> m_client;
    std::unique_ptr<RealtimeApi> m_realtime;
    std::unique_ptr<DepartureService> m_departures;
    std::unique_ptr<Clock> m_shared;
    std::unique_ptr<LiveRideController> m_rides;

    JourneyScreenModel::Services services() {
        return {m_rides.get(), nullptr, m_realtime.get(), m_departures.get(), m_shared.get(), nullptr, nullptr};
    }
    static JourneyScreenModel::Inputs inputs(const Journey& run, std::optional<int> exitDiva = {}) {
        JourneyScreenModel::Inputs in;
        in.boardDiva = *run.stops[run.current].diva;
        in.line = run.line;
        in.planned = run.stops[run.current].departure;
        in.towards = run.towards;
        in.destinationDiva = exitDiva;
        in.fallback = run;
        return in;
    }
    std::unique_ptr<JourneyScreenModel> open(const Journey& run, std::optional<int> exitDiva = {}) {
        auto model = std::make_unique<JourneyScreenModel>();
        model->start(inputs(run, exitDiva), services());
        waitFor([&] { return model->state() == QLatin1String("shown"); });
        return model;
    }
    void setNow(const QDateTime& t) {
        m_clock->clock.setNow(t);
        m_shared = std::make_unique<Clock>();
    }

private slots:
    void init() {
        useLanguage(QStringLiteral("en"));
        AppLifecycle::instance().setWindowVisibility(QWindow::Windowed);
        AppLifecycle::instance().setApplicationState(Qt::ApplicationActive);
        m_clock = std::make_unique<ScopedVirtualClock>(at(7, 50));
        m_server = std::make_unique<FakeOperatorServer>();
        QVERIFY(m_server->listen());
        m_server->setHandler([](const FakeRequest& r) { return FakeResponse::json(busBoardsFor(r)); });
        m_client = std::make_unique<JsonClient>();
        m_realtime = std::make_unique<RealtimeApi>(m_client.get(), m_server->baseUrl());
        m_departures = std::make_unique<DepartureService>(m_realtime.get(), nullptr);
        m_shared = std::make_unique<Clock>();
        m_rides = std::make_unique<LiveRideController>(LiveRideController::TrackerFactory{}, nullptr, nullptr, nullptr);
        Haptics::instance()->clearRecorded();
    }
    void cleanup() {
        m_rides.reset();
        m_shared.reset();
        m_departures.reset();
        m_realtime.reset();
        m_client.reset();
        m_server.reset();
        m_clock.reset();
    }

    // ---- rows

    void rowValues_data() {
        QTest::addColumn<int>("lateSecs");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("delay");
        QTest::addColumn<bool>("countdown");
        // Boarded at stop 3 (08:06), stops 2 min apart.
        QTest::newRow("one minute late: normal, no +1") << 60 << at(7, 50) << 4 << "08:09" << "normal" << "" << true;
        QTest::newRow("two minutes late: amber +2") << 120 << at(7, 50) << 4 << "08:10" << "late" << "+2" << true;
        QTest::newRow("stop 0 shows its departure") << 0 << at(7, 50) << 0 << "08:00" << "normal" << "" << true;
        QTest::newRow("passed boarding row: no countdown") << 120 << at(8, 9) << 3 << "08:08" << "passed" << "" << false;
    }
    void rowValues() {
        QFETCH(int, lateSecs);
        QFETCH(QDateTime, now);
        QFETCH(int, index);
        QFETCH(QString, time);
        QFETCH(QString, role);
        QFETCH(QString, delay);
        QFETCH(bool, countdown);
        Journey run = tram();
        run.stops[3].departure = at(8, 6, 30);  // the boarding row shows the departure
        run.stops[3].arrival = at(8, 6);
        run.stops[4].arrival = at(8, 8);
        run.stops[4].departure = at(8, 8, 30);  // the others their arrival
        const auto tracker = trackerOf(run, 5, run.stops[3].departure.addSecs(lateSecs));
        const JourneyPosition pos = tracker->positionAt(now);
        const Rows shown = rows(*tracker, pos, now, nullptr, std::nullopt, true, {});
        const Row& r = shown.rows.at(index);
        QCOMPARE(r.timeText, time);
        QCOMPARE(r.timeRole, role);
        QCOMPARE(r.delayText, delay);
        QCOMPARE(r.showCountdown, countdown);
        // Heights, spans and offsets: the boarding and exit rows are tall.
        QCOMPARE(shown.rows.at(3).height, kTallRowHeight);
        QCOMPARE(shown.rows.at(4).span, (kTallRowHeight + kRowHeight) / 2);
        QCOMPARE(shown.rows.at(5).top, 3 * kRowHeight + kTallRowHeight + kRowHeight);
        QCOMPARE(shown.rows.at(5).role, QStringLiteral("EXIT"));
        QCOMPARE(shown.rows.at(3).role, QStringLiteral("BOARD"));
    }

    // Where the dots sit over the rows at 0, 0.05, 0.5 and 1 of the way into stop 5.
    void dotOffsets() {
        QCOMPARE(otherDotOffset(0, 62), 62 - 19.0);
        QCOMPARE(otherDotOffset(0.5, 62), 0.5 * 24 + 19);
        QCOMPARE(otherDotOffset(1, 62), 0.0);
        const auto tracker = trackerOf(tram());
        const QList<std::pair<double, double>> cases = {{0.0, 0.0}, {0.05, 0.95}, {0.5, 0.5}};
        const Rows base = rows(*tracker, {4, 0.0}, at(7, 50), nullptr, {}, true, {});
        for (const auto& [fraction, above] : cases) {
            const Rows r = rows(*tracker, {4, fraction}, at(7, 50), nullptr, {}, true, {other(5, fraction)});
            const Row& row5 = r.rows.at(5);
            if (fraction == 0.0) {
                // Standing at stop 4: on row 4's centre.
                QCOMPARE(*r.riddenY, r.rows.at(4).centre());
            } else {
                QVERIFY(qAbs(*r.riddenY - (row5.centre() - above * row5.span)) < 1e-9);
            }
            QVERIFY(qAbs(r.others.at(0).y - (row5.centre() - otherDotOffset(fraction, row5.span))) < 1e-9);
        }
        // The vehicle reaches stop 5: its dot sits on row 5's centre.
        QCOMPARE(*rows(*tracker, {5, 0.0}, at(7, 50), nullptr, {}, true, {}).riddenY, base.rows.at(5).centre());
        // Keys: a run's identity, else one of their own; each dot has its own.
        const Rows keyed = rows(*tracker, {4, 0}, at(7, 50), nullptr, {}, true,
                                {other(6, 0.3), other(6, 1.0), other(7, 0.2, 485)});
        QVERIFY(keyed.others.at(2).key.startsWith(QStringLiteral("5/")));
        QCOMPARE(QSet<QString>({keyed.others.at(0).key, keyed.others.at(1).key, keyed.others.at(2).key}).size(), 3);
        QCOMPARE(keyed.others.at(2).size, 27.5);
        QVERIFY(!keyed.others.at(2).emoji.isEmpty());
        QCOMPARE(keyed.others.at(0).size, 22.0);
        QVERIFY(keyed.others.at(0).emoji.isEmpty());
    }

    // A dot keeps its key from frame to frame: a vehicle without a run by its place behind
    // the others (not its place in the list), so when the one ahead leaves the line, or a new
    // one comes in behind, the others keep gliding as themselves; a run listed twice gets two
    // keys, so its second dot is a row of its own.
    void dotsKeepTheirKeys() {
        RunlessKeys runless;
        QList<OtherVehicle> before{other(7, 0.9), other(6, 0.3), other(5, 0.5, 485), other(3, 0.5), other(5, 0.5, 485)};
        keyOthers(before, &runless);
        QStringList keys;
        for (const OtherVehicle& o : before) keys << o.key;
        QCOMPARE(QSet<QString>(keys.cbegin(), keys.cend()).size(), 5);
        QCOMPARE(keys.at(4), KeyedRows::repeatKey(keys.at(2), 2));
        // The first has left; the others moved on, one fell back a little; one came in.
        QList<OtherVehicle> after{other(6, 0.7), other(5, 0.8, 485), other(3, 0.4), other(1, 0.2)};
        keyOthers(after, &runless);
        QCOMPARE(after.at(0).key, keys.at(1));
        QCOMPARE(after.at(1).key, keys.at(2));
        QCOMPARE(after.at(2).key, keys.at(3));
        QVERIFY(!keys.contains(after.at(3).key));
        // The same frame again changes nothing.
        QList<OtherVehicle> again = after;
        keyOthers(again, &runless);
        for (qsizetype i = 0; i < after.size(); ++i) QCOMPARE(again.at(i).key, after.at(i).key);
    }

    // Boards that list one run twice (a board of 100 that still has the 08:00 bus, late,
    // while 101 already reports it there) give the ride two dots of that run, each a row of
    // its own; once the run is listed once, one dot is left, with no row of the other
    // standing still behind.
    void aRunListedTwiceIsTwoDots() {
        setNow(at(8, 5));
        QHash<int, QList<MonitorLine>> boards;
        const MonitorVehicle seen{};
        boards[100] = {{"13A", "Am Hauptplatz", "H", "ptBusCity",
                        {{std::nullopt, at(8, 0), at(8, 6), seen}, {std::nullopt, at(8, 10), at(8, 10), seen}}}};
        boards[101] = {{"13A", "Am Hauptplatz", "H", "ptBusCity", {{std::nullopt, at(8, 5), at(8, 5), seen}}}};
        m_server->setHandler([&boards](const FakeRequest& r) -> std::optional<FakeResponse> {
            QList<MonitorBoard> out;
            for (const QString& id : r.values(QStringLiteral("diva"))) out.append({id, boards.value(id.toInt())});
            return FakeResponse::json(monitorAnswer(out));
        });
        JourneyScreenModel::Services with = services();
        with.repository = busStations();
        auto model = std::make_unique<JourneyScreenModel>();
        model->start(inputs(bus13A()), with);
        QVERIFY(waitFor([&] { return model->lineFeed()->updatedAt().isValid() && model->dotList()->count() > 0; }));
        QCOMPARE(model->others().size(), 2);
        QVERIFY(model->others().at(0).tripId && model->others().at(1).tripId);
        QCOMPARE(*model->others().at(0).tripId, *model->others().at(1).tripId);
        const QStringList keys = model->dotList()->keys();
        QCOMPARE(keys.size(), 2);
        QVERIFY(keys.at(0) != keys.at(1));

        // The late board is gone: the run is at 101 alone.
        boards[100] = {{"13A", "Am Hauptplatz", "H", "ptBusCity", {{std::nullopt, at(8, 10), at(8, 10), seen}}}};
        m_clock->clock.advance(11'000);  // past the realtime client's reuse of young boards
        const QDateTime loaded = model->lineFeed()->updatedAt();
        (void)model->lineFeed()->refresh();
        QVERIFY(waitFor([&] { return model->lineFeed()->updatedAt() > loaded; }));
        QCOMPARE(model->others().size(), 1);
        QCOMPARE(model->dotList()->count(), 1);
        QCOMPARE(model->dotList()->rows().at(0).values.value(QStringLiteral("index")).toInt(), 1);
    }

    // The vehicle five stops before boarding: rows start at its stop; the first row keeps
    // only dots nearly there; unfolded, every stop stays.
    void foldFollowsTheVehicle() {
        const auto tracker = trackerOf(tram(12, 7));
        const Rows r = rows(*tracker, {2, 0.3}, at(7, 50), nullptr, {}, false, {other(2, 0.5), other(2, 0.7)});
        QCOMPARE(r.first, 2);
        QCOMPARE(r.rows.first().top, kFoldHeight);
        QCOMPARE(r.others.size(), 1);
        QCOMPARE(foldTitle(2), QStringLiteral("Show 2 earlier stops"));
        QCOMPARE(foldTitle(1), QStringLiteral("Show 1 earlier stop"));
        QCOMPARE(foldSubtitle(*tracker), QStringLiteral("from Stop 0 · 08:00"));
        QCOMPARE(rows(*tracker, {6, 0}, at(7, 50), nullptr, {}, false, {}).first, 4);  // three before boarding
        QCOMPARE(rows(*tracker, {9, 0}, at(7, 50), nullptr, {}, true, {}).first, 0);
        useLanguage(QStringLiteral("de"));
        QCOMPARE(foldTitle(3), QStringLiteral("3 frühere Halte anzeigen"));
        QCOMPARE(foldTitle(1), QStringLiteral("1 früheren Halt anzeigen"));
    }

    // "Change destination" with folded stops: the exit lands two rows below the top, from
    // its real offset after the fold tile.
    void scrollTargetCountsTheFold() {
        const auto tracker = trackerOf(tram(20, 8), 15);
        const Rows r = rows(*tracker, {8, 0}, at(7, 50), nullptr, {}, false, {});
        QCOMPARE(r.first, 5);
        const double exitTop = kFoldHeight + 3 * kRowHeight + kTallRowHeight + 6 * kRowHeight;
        QCOMPARE(*r.topOf(15), exitTop);
        QCOMPARE(*r.scrollTo(15), exitTop - 2 * kRowHeight);
        QVERIFY(!r.scrollTo(2));
    }

    void userStopBelow250Metres() {
        const Journey run = tram();
        const LatLon stop3 = *run.stops[3].position;
        const LatLon near{stop3.lat, stop3.lon + 249 / (kMetresPerDegree * std::cos(qDegreesToRadians(stop3.lat)))};
        const LatLon far{stop3.lat, stop3.lon - 250.001 / (kMetresPerDegree * std::cos(qDegreesToRadians(stop3.lat)))};
        QVERIFY(haversine(near, stop3) < 250);
        QVERIFY(haversine(far, stop3) >= 250);
        QCOMPARE(nearestStop(run, near), std::optional<int>(3));
        QCOMPARE(nearestStop(run, far), std::nullopt);
        QCOMPARE(nearestStop(run, std::nullopt), std::nullopt);
        // Equally near two stops: the earlier one.
        QCOMPARE(nearestStop(run, LatLon{48.2 + 3.5 * 0.003, 16.37}), std::optional<int>(3));
    }

    // ---- card

    void cardHeadlines_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<int>("exit");  // -1: none
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("big");
        QTest::addColumn<bool>("min");
        // Boarding at stop 3 at 08:06, stop i at 08:(2i).
        QTest::newRow("approaching, vehicle two back") << at(8, 1) << 6 << "DEPARTS IN" << "Stop 3"
                                                       << "Vehicle at Stop 1 · 2 stations away" << "5" << true;
        QTest::newRow("at the boarding stop, last minute") << at(8, 5, 30) << 6 << "DEPARTS IN" << "Stop 3"
                                                           << "arriving now" << "now" << false;
        QTest::newRow("75 minutes ahead") << at(6, 51) << 6 << "DEPARTS IN" << "Stop 3"
                                          << "Vehicle at Stop 0 · 3 stations away" << "08:06" << false;
        QTest::newRow("riding without exit") << at(8, 7) << -1 << "NEXT STOP" << "Stop 4" << "Tap your exit below"
                                             << "1" << true;
        QTest::newRow("riding with exit") << at(8, 7) << 6 << "GET OFF IN" << "Stop 6" << "arrives 08:12 · 3 stops left"
                                          << "5" << true;
        QTest::newRow("get off soon") << at(8, 10, 30) << 6 << "GET OFF SOON" << "Stop 6"
                                      << "Next station · arrives 08:12" << "1" << true;
        QTest::newRow("arrived") << at(8, 13) << 6 << "ARRIVED" << "Stop 6" << "Arrival 08:12" << "" << false;
    }
    void cardHeadlines() {
        QFETCH(QDateTime, now);
        QFETCH(int, exit);
        QFETCH(QString, label);
        QFETCH(QString, name);
        QFETCH(QString, detail);
        QFETCH(QString, big);
        QFETCH(bool, min);
        Journey run = tram();
        run.stops[3].arrival = at(8, 5);  // it stands a minute at the boarding stop
        const auto tracker = trackerOf(run, exit < 0 ? std::nullopt : std::optional(exit));
        const JourneyPosition pos = tracker->positionAt(now);
        const JourneyPhase phase = tracker->phaseAt(now);
        const Card c = card(*tracker, now, pos, phase, getOffSoon(*tracker, now, pos, phase));
        QCOMPARE(c.label, label);
        QCOMPARE(c.name, name);
        QCOMPARE(c.detail, detail);
        QCOMPARE(c.big, big);
        QCOMPARE(c.showMin, min);
        QCOMPARE(c.flag, label == QLatin1String("ARRIVED"));
        QCOMPARE(c.exitFlag, exit >= 0);
        QCOMPARE(c.segments.size(), exit < 0 ? 4 : 3);
        if (label == QLatin1String("ARRIVED")) QVERIFY(std::all_of(c.segments.begin(), c.segments.end(), [](double f) { return f == 1; }));
        if (label == QLatin1String("GET OFF IN")) QCOMPARE(c.nextStop, QStringLiteral("Stop 4"));
        else QVERIFY(c.nextStop.isEmpty());
        QCOMPARE(c.status, QStringLiteral("Timetable times"));
    }

    // At the departure instant the vehicle already rides; 41 hops give 40 bars; the live
    // status texts; a run boarded at its last stop names that stop.
    void cardEdges() {
        const auto tracker = trackerOf(tram());
        QCOMPARE(tracker->phaseAt(at(8, 6)), JourneyPhase::riding);

        const auto longRide = trackerOf(tram(45, 2), 43);
        const Card many = card(*longRide, at(7, 50), longRide->positionAt(at(7, 50)), JourneyPhase::approaching, false);
        QCOMPARE(many.segments.size(), 40);

        const auto late = trackerOf(tram(), 6, at(8, 9));
        const Card lateCard = card(*late, at(7, 50), late->positionAt(at(7, 50)), late->phaseAt(at(7, 50)), false);
        QCOMPARE(lateCard.status, QStringLiteral("Real-time · +3 min"));
        QCOMPARE(lateCard.statusRole, QStringLiteral("late"));
        const auto onTime = trackerOf(tram(), 6, at(8, 6));
        QCOMPARE(card(*onTime, at(7, 50), {0, 0}, JourneyPhase::approaching, false).status,
                 QStringLiteral("Real-time · on time"));
        useLanguage(QStringLiteral("de"));
        QCOMPARE(card(*onTime, at(7, 50), {0, 0}, JourneyPhase::approaching, false).status,
                 QStringLiteral("Echtzeit · pünktlich"));
        Journey rail = tram();
        rail.kind = LineKind::sbahn;
        const auto railTracker = trackerOf(rail);
        QCOMPARE(card(*railTracker, at(7, 50), {0, 0}, JourneyPhase::approaching, false).status,
                 QStringLiteral("ÖBB-Fahrplan · keine Echtzeit"));
        useLanguage(QStringLiteral("en"));

        const auto atEnd = trackerOf(tram(5, 4));
        const Card end = card(*atEnd, at(8, 7), atEnd->positionAt(at(8, 7)), JourneyPhase::riding, false);
        QCOMPARE(end.name, QStringLiteral("Stop 4"));
        QCOMPARE(end.segments.size(), 1);
    }

    void getOffSoonBelow100Seconds() {
        const auto tracker = trackerOf(tram(), 6);  // arrives at stop 6 at 08:12
        const QDateTime at99 = at(8, 12).addSecs(-99), at100 = at(8, 12).addSecs(-100);
        QVERIFY(getOffSoon(*tracker, at99, tracker->positionAt(at99), JourneyPhase::riding));
        QVERIFY(!getOffSoon(*tracker, at100, tracker->positionAt(at100), JourneyPhase::riding));
        // Only with the exit as the next stop.
        QVERIFY(!getOffSoon(*tracker, at99, {4, 0.5}, JourneyPhase::riding));
    }

    // ---- map

    void mapPictures() {
        Journey run = tram(5, 1);
        QVERIFY(mapPicture(run, {}, {0, 0}, {}).noData == false);
        Journey bare = run;
        for (JourneyStop& s : bare.stops) s.position.reset();
        bare.stops[2].position = LatLon{48.2, 16.37};
        QVERIFY(mapPicture(bare, {}, {0, 0}, {}).noData);

        // Before leaving stop 0: nothing covered, everything ahead, the vehicle on stop 0.
        const MapPicture start = mapPicture(run, 3, {0, 0}, {});
        QCOMPARE(start.covered.size(), 1);
        QCOMPARE(start.ahead.size(), 5);
        QCOMPARE(*start.ridden, *run.stops[0].position);
        QCOMPARE(start.stops.size(), 4);  // the exit has only its flag
        QCOMPARE(*start.exit, *run.stops[3].position);
        QVERIFY(start.stops.at(1).board);

        const MapPicture half = mapPicture(run, {}, {1, 0.5}, {});
        QCOMPARE(half.ridden->lat, 48.2 + 1.5 * 0.003);
        QCOMPARE(half.covered.size(), 2);
        QCOMPARE(*mapPicture(run, {}, {1, 0.04}, {}).ridden, *run.stops[1].position);

        // Others between their previous stop and their stop; at the first stop, on it.
        const MapPicture others = mapPicture(run, {}, {1, 0}, {other(3, 0.5), other(0, 0.3)});
        QCOMPARE(others.vehicles.at(0).at.lat, 48.2 + 2.5 * 0.003);
        QCOMPARE(others.vehicles.at(1).at, *run.stops[0].position);

        // All stops at one place still give a (centred) fit.
        Journey same = run;
        for (JourneyStop& s : same.stops) s.position = LatLon{48.2, 16.37};
        const MapPicture one = mapPicture(same, {}, {0, 0}, {});
        QVERIFY(!one.noData);
        QCOMPARE(one.known.size(), 5);
        // A run that names its stations without their positions: the ride's frame places them
        // from the station list, and its map has data.
        static const auto repository = Fixtures::loadRepository();
        QVERIFY(repository);
        Journey unplaced = tram(4, 1);
        const QList<int> ids{60201040, 60200916, 60201198, 60201320};
        for (int i = 0; i < 4; ++i) {
            unplaced.stops[i].diva = ids[i];
            unplaced.stops[i].position.reset();
        }
        const auto tracker = trackerOf(unplaced);
        QVERIFY(frame(*tracker, at(8, 1), {}, run.towards, nullptr, std::nullopt, false, true).map.noData);
        const Frame placed = frame(*tracker, at(8, 1), {}, run.towards, repository.get(), std::nullopt, false, true);
        QVERIFY(!placed.map.noData);
        QCOMPARE(placed.map.known.size(), 4);
        QCOMPARE(placed.map.known.at(1), *repository->positionOf(60200916));
    }

    // ---- connections

    void connectionsLeaveOutTheRiddenLine() {
        auto board = std::make_shared<StationMonitor>();
        board->lines = {group("5", "Praterstern", 1), group("5", "Westbahnhof", 2)};
        QVERIFY(connections(board, QStringLiteral("5")).isEmpty());
        for (int i = 0; i < 7; ++i) board->lines.append(group(QStringLiteral("%1A").arg(i + 10), "Ende", 10 - i));
        const QList<LineDeparturesPtr> shown = connections(board, QStringLiteral("5"));
        QCOMPARE(shown.size(), 6);
        QCOMPARE(shown.first()->line, QStringLiteral("16A"));  // the earliest first
        QVERIFY(connections(nullptr, QStringLiteral("5")).isEmpty());
        QCOMPARE(legendText(std::nullopt), QStringLiteral("other vehicles …"));
        QCOMPARE(legendText(1), QStringLiteral("1 other running"));
        QCOMPARE(legendText(4), QStringLiteral("4 others running"));
        useLanguage(QStringLiteral("de"));
        QCOMPARE(legendText(0), QStringLiteral("keine weiteren unterwegs"));
        QCOMPARE(platformLabel(tram(), "2"), QStringLiteral("Steig 2"));
        Journey rail = tram();
        rail.tripName = QStringLiteral("S 2323");
        QCOMPARE(platformLabel(rail, "2"), QStringLiteral("Gleis 2"));
    }

    // ---- view-model

    void twoScreensHoldTwoTrackers() {
        const Journey run = tram();
        auto a = open(run);
        auto b = open(run);
        QVERIFY(a->tracker() != b->tracker());
        QPointer<JourneyTracker> first = a->tracker();
        QPointer<JourneyTracker> second = b->tracker();
        QCOMPARE(m_rides->holders(first), 1);
        a.reset();
        QVERIFY(!first || first->isDisposed());
        QVERIFY(second && !second->isDisposed());
        QCOMPARE(m_rides->holders(second), 1);
        b.reset();
        QVERIFY(!second || second->isDisposed());
    }

    // A city run watches its stops for other vehicles; a rail run gets no line feed, no
    // legend and no others.
    void feedsFollowTheRun() {
        auto city = open(tram(6, 2));
        QCOMPARE(city->lineFeed()->stations().size(), 6);
        QCOMPARE(city->lineFeed()->interval(), std::chrono::milliseconds(10'000));
        QCOMPARE(city->exitFeed()->interval(), std::chrono::milliseconds(15'000));
        QVERIFY(city->legendVisible());
        QCOMPARE(city->legendText(), QStringLiteral("other vehicles …"));
        QVERIFY(waitFor([&] { return city->lineFeed()->updatedAt().isValid(); }));
        QCOMPARE(city->legendText(), QStringLiteral("no others running"));
        city->setShown(false);
        QVERIFY(!city->lineFeed()->visible() && !city->exitFeed()->visible());

        Journey rail = tram(6, 2);
        rail.kind = LineKind::train;
        rail.tripName = QStringLiteral("REX 2301");
        auto timetable = open(rail);
        QVERIFY(timetable->lineFeed()->stations().isEmpty());
        QVERIFY(!timetable->legendVisible());
        QVERIFY(timetable->others().isEmpty());
        QCOMPARE(timetable->card().status, QStringLiteral("ÖBB timetable · no real-time data"));
    }

    // A ride opened from a planned leg lists every stop of the leg, also the four between its
    // ends that the planner gives no time: those show no time and no countdown, and the
    // stops left are counted with them.
    void aPlannedLegListsItsStopsWithoutTimes() {
        useLanguage(QStringLiteral("de"));
        const TripLeg leg = plannedU1();
        QCOMPARE(leg.stops.size(), 6);
        const std::optional<Journey> run = leg.asJourney();
        QVERIFY(run);
        QDateTime board(QDate(2024, 3, 1), QTime(8, 28));
        m_clock->clock.setNow(board.addSecs(-120));
        m_shared = std::make_unique<Clock>();
        JourneyScreenModel::Inputs in = JourneyScreenModel::inputsOf(
            60201040, QStringLiteral("U1"), board, QStringLiteral("Oberlaa"),
            {{QStringLiteral("destinationDiva"), 60201295}, {QStringLiteral("fallback"), QVariant::fromValue(*run)}});
        auto model = std::make_unique<JourneyScreenModel>();
        model->start(in, services());
        QVERIFY(waitFor([&] { return model->state() == QLatin1String("shown"); }));

        QStringList names, times;
        for (const KeyedRow& r : model->rowList()->rows()) {
            names << r.values.value(QStringLiteral("name")).toString();
            times << r.values.value(QStringLiteral("timeText")).toString();
            if (r.values.value(QStringLiteral("timeText")).toString().isEmpty())
                QVERIFY(!r.values.value(QStringLiteral("showCountdown")).toBool());
        }
        QCOMPARE(names, (QStringList{"Praterstern", "Nestroyplatz", "Schwedenplatz", "Stephansplatz", "Karlsplatz",
                                     "Taubstummengasse"}));
        QCOMPARE(times, (QStringList{"08:28", "", "", "", "", "08:38"}));
        QCOMPARE(model->tracker()->destinationIndex(), 5);
        QCOMPARE(model->card().label, QStringLiteral("ABFAHRT IN"));

        // Riding, half way to Nestroyplatz: five stops to go, the exit's time as planned.
        m_clock->clock.setNow(board.addSecs(60));
        m_shared = std::make_unique<Clock>();
        model.reset();
        model = std::make_unique<JourneyScreenModel>();
        model->start(in, services());
        QVERIFY(waitFor([&] { return model->state() == QLatin1String("shown"); }));
        QCOMPARE(model->card().label, QStringLiteral("AUSSTEIGEN IN"));
        QCOMPARE(model->card().detail, QStringLiteral("an 08:38 · noch 5 Halte"));
        QCOMPARE(model->position().index, 0);
        // Further on, between two stops without times: the count goes on by the stops.
        m_clock->clock.setNow(board.addSecs(4 * 60 + 30));
        m_shared = std::make_unique<Clock>();
        model.reset();
        model = std::make_unique<JourneyScreenModel>();
        model->start(in, services());
        QVERIFY(waitFor([&] { return model->state() == QLatin1String("shown"); }));
        QCOMPARE(model->position().index, 2);
        QCOMPARE(model->card().detail, QStringLiteral("an 08:38 · noch 3 Halte"));
        // An exit without a time says so without one.
        model->tapRow(4);
        QCOMPARE(SnackHost::instance()->text(), QStringLiteral("Ausstieg: Karlsplatz"));
        QCOMPARE(model->card().detail, QStringLiteral("noch 2 Halte"));
        QVERIFY(model->card().big.isEmpty());
        QVERIFY(!model->card().flag);
        useLanguage(QStringLiteral("en"));
    }

    // The caller's exit at the boarding stop is no exit; taps up to boarding open the
    // station, later ones set the exit, again removes it; the exit feed watches the exit.
    void exitByTaps() {
        const Journey run = tram();
        setNow(at(8, 7));
        auto model = open(run, *run.stops[3].diva);
        QVERIFY(!model->hasExit());
        QVERIFY(!model->showActions());
        QCOMPARE(model->card().label, QStringLiteral("NEXT STOP"));
        QCOMPARE(model->card().detail, QStringLiteral("Tap your exit below"));
        QVERIFY(model->exitFeed()->stations().isEmpty());

        QSignalSpy stations(Navigator::instance(), &Navigator::stationRequested);
        model->tapRow(3);  // no station in the repository: nothing opens, nothing is set
        QVERIFY(!model->hasExit());
        QCOMPARE(stations.count(), 0);

        model->tapRow(6);
        QVERIFY(model->hasExit());
        QVERIFY(model->showActions());
        QCOMPARE(SnackHost::instance()->text(), QStringLiteral("Exit: Stop 6 · 08:12"));
        QCOMPARE(model->exitFeed()->stations(), QList<int>{*run.stops[6].diva});
        model->tapRow(5);
        QCOMPARE(model->exitFeed()->stations(), QList<int>{*run.stops[5].diva});
        model->tapRow(5);
        QVERIFY(!model->hasExit());
        QCOMPARE(SnackHost::instance()->text(), QStringLiteral("Exit removed"));
        QVERIFY(model->exitFeed()->stations().isEmpty());

        // "End ride" clears the exit and asks to close.
        model->tapRow(6);
        QSignalSpy close(model.get(), &JourneyScreenModel::closeRequested);
        model->endRide();
        QCOMPARE(close.count(), 1);
        QVERIFY(!model->tracker()->destinationIndex());
    }

    // The caller's exit is where the ride starts: a pull keeps an exit the user tapped, and
    // one the user removed stays removed, with no bottom bar and no connections.
    void aPullKeepsTheExitTheUserChose() {
        const Journey run = tram();
        setNow(at(8, 7));
        auto model = open(run, *run.stops[6].diva);
        QCOMPARE(model->tracker()->destinationIndex(), 6);
        const auto pull = [&] {
            model->refresh();
            QVERIFY(waitFor([&] { return !model->refreshing() && !model->tracker()->loading(); }));
        };
        model->tapRow(5);
        QCOMPARE(model->tracker()->destinationIndex(), 5);
        pull();
        QCOMPARE(model->tracker()->destinationIndex(), 5);
        QCOMPARE(model->exitFeed()->stations(), QList<int>{*run.stops[5].diva});

        model->tapRow(5);
        QVERIFY(!model->hasExit());
        pull();
        QVERIFY(!model->hasExit());
        QVERIFY(!model->showActions());
        QVERIFY(model->exitFeed()->stations().isEmpty());
        QCOMPARE(model->connectionRows()->count(), 0);
    }

    // The heavy haptic fires once per exit as the rider nears it, again after the exit moved.
    void getOffSoonHapticOncePerExit() {
        const Journey run = tram();
        setNow(at(8, 10));
        auto model = open(run, *run.stops[6].diva);
        QVERIFY(!model->getOffSoon());
        QCOMPARE(Haptics::instance()->recorded().size(), 0);
        m_clock->clock.advance(30'000);  // 08:10:30, 90 s to go
        QVERIFY(waitFor([&] { return model->getOffSoon(); }));
        QCOMPARE(Haptics::instance()->recorded(), QList<Haptics::Kind>{Haptics::Kind::HeavyImpact});
        m_clock->clock.advance(15'000);
        waitFor([&] { return model->now() >= at(8, 10, 45); });
        QCOMPARE(Haptics::instance()->recorded().size(), 1);
        // The exit moves on: stop 7 at 08:14; at 08:12:30 it is next and near.
        model->tapRow(7);
        QVERIFY(!model->getOffSoon());
        m_clock->clock.advance(105'000);
        QVERIFY(waitFor([&] { return model->getOffSoon(); }));
        QCOMPARE(Haptics::instance()->recorded().size(), 2);
    }
};

QTEST_MAIN(TestJourneyScreen)
#include "test_journey_screen.moc"
