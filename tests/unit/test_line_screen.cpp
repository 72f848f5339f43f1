// The line screen without QML: its rules (opening direction, status and live texts, lift
// marks, nodes, vehicle and map geometry, the compact bar), and the view-model against the
// fake operator server on the virtual clock: its feed over the line's stops, the texts
// before and after a first load, the wake-up, taps, and closing while a load runs.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "api/http.h"
#include "api/realtime_api.h"
#include "data/station_repository.h"
#include "data/trip_index.h"
#include "fake_server.h"
#include "fixtures.h"
#include "l10n/l10n.h"
#include "monitor_answers.h"
#include "screens/line/line_arrow_bar.h"
#include "screens/line/line_screen.h"
#include "services/app_lifecycle.h"
#include "services/clock.h"
#include "services/departure_service.h"
#include "services/disruption_store.h"
#include "services/favorites_store.h"
#include "services/monitor_feed.h"
#include "services/preference_store.h"
#include "virtual_clock.h"
#include "wait.h"
#include "widgets/line_badges.h"
#include "widgets/navigator.h"

namespace {

const QString kMonitor = QStringLiteral("/ogd_realtime/monitor");
const QString kTraffic = QStringLiteral("/ogd_realtime/trafficInfoList");
// The instant at which the virtual clock starts in each test. It lies on a full minute, so regular
// 15 s ticks fall on whole quarters of a minute, and the live text shows it as 08:54.
const QDateTime kNow(QDate(2026, 12, 15), QTime(8, 54));

// 13A runs 100 → 101 → 102 → 999 (999 unknown) and back; the fixture's run index knows
// its runs at 100, 101 and 102.
std::shared_ptr<const StationRepository> repository(bool withRuns = true) {
    // Several gaps are deliberate inputs: 999 stands in the routes but not among the stations, 1A
    // has a route entry without directions, and S1 has one direction with a single stop. Direction
    // 0 of the 13A heads for Am Hauptplatz, direction 1 for Hauptbahnhof.
    const QByteArray json = R"({
      "generated": "test",
      "lines": {"13A": ["bus", "0A295D", "FFFFFF"], "U1": ["metro", "E20A16", "FFFFFF"],
                "U2": ["metro", "A762A3", "FFFFFF"], "2": ["tram", "C00808", "FFFFFF"],
                "S1": ["sbahn", "1A8FD6", "FFFFFF"], "1A": ["bus", "0A295D", "FFFFFF"]},
      "stations": [[100, "Hauptbahnhof", 48.185, 16.377, ["13A", "U1"]],
                   [101, "Hauptstraße", 48.17, 16.3, ["13A", "2"]],
                   [102, "Am Hauptplatz", 48.16, 16.29, ["S1", "13A"]],
                   [200, "Seestadt", 48.22, 16.5, ["U2"]]],
      "routes": {"13A": [["Am Hauptplatz", [100, 101, 102, 999]], ["Hauptbahnhof", [999, 102, 101, 100]]],
                 "S1": [["Wien Meidling", [102]]],
                 "1A": []}
    })";
    // Stays null without runs, and vehicles then carry no run id. The tests about keys and the map
    // use that mode.
    std::shared_ptr<TripIndex> runs;
    if (withRuns)
        runs = std::make_shared<TripIndex>(
            TripIndex::parse(QJsonDocument::fromJson(Fixtures::read("data/trips.json")).object()));
    return StationRepository::assemble(QJsonDocument::fromJson(json).object(), std::nullopt, runs);
}

Station stationOf(int diva, const QString& name, QStringList lines) {
    Station s;
    s.diva = diva;
    s.name = name;
    s.lines = std::move(lines);
    return s;
}

// A station that was not given (nullopt) and one given as empty or blank text are different
// inputs, and elevatorOut_data covers both.
Disruption lift(const QString& line, std::optional<QString> station) {
    Disruption d;
    d.kind = DisruptionKind::elevator;
    d.lines = {line};
    d.station = std::move(station);
    return d;
}

// Without a separate real time the planned one fills both fields, and no vehicle is attached. Such
// a departure stands for plain timetable data.
MonitorDeparture at(const QDateTime& planned, const QDateTime& real = {}) {
    return {std::nullopt, planned, real.isValid() ? real : planned, std::nullopt};
}
// With a live vehicle behind its real time.
MonitorDeparture live(const QDateTime& planned, const QDateTime& real) {
    return {std::nullopt, planned, real, MonitorVehicle{}};
}

// Builds one entry of the traffic answer. The attributes object is left out when no station is
// given. In these tests category 1 marks a lift, 2 a major notice and 3 a minor one.
QJsonObject notice(const char* name, int category, QStringList lines, const char* station = nullptr) {
    QJsonObject json{{"name", name}, {"refTrafficInfoCategoryId", category}, {"title", name},
                     {"relatedLines", QJsonArray::fromStringList(lines)}};
    if (station) json.insert("attributes", QJsonObject{{"station", station}});
    return json;
}

}  // namespace

// init() builds a full chain of server, client and services for each test, and cleanup() takes it
// down. The members are declared in the order in which they depend on each other, so destruction
// in reverse order fits too.
class TestLineScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<ScopedVirtualClock> m_clock;
    std::unique_ptr<FakeOperatorServer> m_server;
    std::unique_ptr<JsonClient> m_client;
    std::unique_ptr<RealtimeApi> m_realtime;
    std::unique_ptr<DepartureService> m_departures;
    std::unique_ptr<Clock> m_ticks;
    QTemporaryDir m_dir;
    std::unique_ptr<PreferenceStore> m_prefs;
    std::unique_ptr<FavoritesStore> m_favorites;
    std::unique_ptr<DisruptionStore> m_disruptions;
    // The boards the fake server answers, by station.
    QHash<int, QList<MonitorLine>> m_boards;
    // Read by the server's handler at each monitor request, so a test can change it in the middle
    // and affect the next poll. The handler checks m_holding first, so holding wins over failing.
    bool m_failing = false;
    bool m_holding = false;

    // Hands out raw pointers to the fixture's services and a newly assembled repository. A model
    // must be destroyed before cleanup() resets those services; the tests keep it in a local for
    // that reason.
    LineScreenModel::Services services(bool withRuns = true) {
        return {m_departures.get(), m_favorites.get(), m_disruptions.get(), m_ticks.get(), repository(withRuns)};
    }
    int monitorRequests() const { return m_server->requestCount(kMonitor); }
    // Received by the server or waiting in the client's queue.
    int asked() const { return monitorRequestsAsked(*m_server, *m_realtime); }
    // Moves virtual time in steps, letting replies arrive, until `pred` holds.
    bool drive(const std::function<bool()>& pred, qint64 maxMs, qint64 stepMs = 1000) {
        // The condition is tested before time moves at all. The limit is rounded up to whole
        // steps: with 20'500 ms and 1000 ms steps the clock can move 21 times, to 21 s.
        for (qint64 moved = 0;; moved += stepMs) {
            // Until the client has nothing in flight: a load the step started has been answered.
            waitFor([&] { return pred() || !m_realtime->loading(); }, 2000);
            // An idle client does not yet mean that the result has reached the model, so the
            // condition gets a short further wait in real time.
            waitFor([&] { return pred(); }, 10);
            if (pred()) return true;
            if (moved >= maxMs) return false;
            m_clock->clock.advance(stepMs);
        }
    }
    bool loaded(LineScreenModel& m) {
        // One recompute belongs to the start, so more than one means that an answer has been
        // worked in. On a model that has loaded before, this part already holds, and the call then
        // just waits for the feed to go idle.
        return waitFor([&] { return m.feed() && !m.feed()->loading() && m.recomputes() > 1; });
    }

private slots:
    // QtTest calls this before every test function and every data row, so no test sees the boards,
    // pins or flags of another.
    void init() {
        useLanguage(QStringLiteral("en"));
        // AppLifecycle is a singleton that outlives the tests. A test that stopped while the
        // window was minimised would otherwise leave polling off for the next one.
        AppLifecycle::instance().setWindowVisibility(QWindow::Windowed);
        AppLifecycle::instance().setApplicationState(Qt::ApplicationActive);
        // The virtual clock comes first, so that everything built after it starts at kNow.
        m_clock = std::make_unique<ScopedVirtualClock>(kNow);
        m_server = std::make_unique<FakeOperatorServer>();
        QVERIFY(m_server->listen());
        m_boards.clear();
        m_failing = false;
        m_holding = false;
        // Monitor requests are answered from m_boards as it stands at that moment. Other paths
        // return nullopt here; tests that need them register an answer with serve().
        m_server->setHandler([this](const FakeRequest& r) -> std::optional<FakeResponse> {
            if (r.path != kMonitor) return std::nullopt;
            if (m_holding) return FakeResponse::hold();
            if (m_failing) return FakeResponse::text(500);
            QList<MonitorBoard> boards;
            // Each requested station gets a board, with an empty line list where the test set
            // none. A stop without data therefore still counts as answered.
            for (const QString& id : r.values(QStringLiteral("diva"))) boards.append({id, m_boards.value(id.toInt())});
            return FakeResponse::json(monitorAnswer(boards));
        });
        m_client = std::make_unique<JsonClient>();
        m_realtime = std::make_unique<RealtimeApi>(m_client.get(), m_server->baseUrl());
        m_departures = std::make_unique<DepartureService>(m_realtime.get(), nullptr);
        m_ticks = std::make_unique<Clock>();
        // The temporary directory lives as long as the test object, so a line pinned in one test
        // would be loaded again in the next.
        QFile::remove(m_dir.filePath("p.json"));
        m_prefs = std::make_unique<PreferenceStore>(m_dir.filePath("p.json"));
        m_prefs->load();
        m_favorites = std::make_unique<FavoritesStore>(m_prefs.get());
        m_disruptions = std::make_unique<DisruptionStore>(m_realtime.get());
    }
    // Tears down in the reverse order of init(), because the later objects hold raw pointers to
    // the earlier ones: the favourites to the preferences, the departure service to the realtime
    // client, that one to the JSON client.
    void cleanup() {
        m_disruptions.reset();
        m_favorites.reset();
        m_prefs.reset();
        m_ticks.reset();
        m_departures.reset();
        m_realtime.reset();
        m_client.reset();
        m_server.reset();
        m_clock.reset();
        // The language is global state, too; init() switches it to English again for the next
        // test.
        useLanguage(QStringLiteral("de"));
    }

    // ---- rules

    void openDirection() {
        const auto repo = repository(false);
        // The pointer leads into the repository, so the local repo has to stay alive as long as it
        // is used.
        const LineRoute* route = repo->route(QStringLiteral("13A"));
        QCOMPARE(LineScreen::openDirection(route, QString()), 0);
        // The destination text picks the direction. An empty or unknown one falls back to the
        // first, while -1 is kept for a route with nothing to open.
        QCOMPARE(LineScreen::openDirection(route, QStringLiteral("Hauptbahnhof")), 1);
        QCOMPARE(LineScreen::openDirection(route, QStringLiteral("Nirgendwo")), 0);
        QCOMPARE(LineScreen::openDirection(nullptr, QString()), -1);
        // A route without directions opens nothing, like no route.
        QCOMPARE(LineScreen::openDirection(repo->route(QStringLiteral("1A")), QString()), -1);
        // The 13A has directions 0 and 1, so 7 is pulled down to 1 and -3 up to 0.
        QCOMPARE(LineScreen::clampDirection(*route, 7), 1);
        QCOMPARE(LineScreen::clampDirection(*route, -3), 0);
        // Every stop once, in first-seen order.
        QCOMPARE(LineScreen::feedStations(*route), (QList<int>{100, 101, 102, 999}));
    }

    // Any major disruption takes precedence over the rail text, as the row with one major and rail
    // set shows. A single disruption is named without a number, three are counted.
    void texts_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("majors");
        QTest::addColumn<bool>("rail");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QRgb>("color");
        QTest::newRow("tram en") << "en" << 0 << false << "Normal service" << QRgb(0xFF0B7F52);
        QTest::newRow("tram de") << "de" << 0 << false << "Normalbetrieb" << QRgb(0xFF0B7F52);
        QTest::newRow("S-Bahn en") << "en" << 0 << true << "ÖBB timetable · no real-time data" << QRgb(0xFF0B8576);
        QTest::newRow("S-Bahn de") << "de" << 0 << true << "ÖBB-Fahrplan · keine Echtzeit" << QRgb(0xFF0B8576);
        QTest::newRow("one major en") << "en" << 1 << true << "Disruption" << QRgb(0xFFC62828);
        QTest::newRow("one major de") << "de" << 1 << false << "Störung" << QRgb(0xFFC62828);
        QTest::newRow("three en") << "en" << 3 << false << "3 disruptions" << QRgb(0xFFC62828);
        QTest::newRow("three de") << "de" << 3 << false << "3 Störungen" << QRgb(0xFFC62828);
    }
    void texts() {
        QFETCH(QString, language);
        QFETCH(int, majors);
        QFETCH(bool, rail);
        QFETCH(QString, status);
        QFETCH(QRgb, color);
        // Must come before status(), which builds the text in the language set at the time of the
        // call.
        useLanguage(language);
        const LineScreen::Status s = LineScreen::status(majors, rail);
        QCOMPARE(s.text, status);
        QCOMPARE(s.color.rgba(), color);
        // The pulse depends on the number of majors alone, so the S-Bahn's standing note about its
        // timetable does not pulse.
        QCOMPARE(s.pulse, majors > 0);
    }

    void liveText() {
        const QDateTime at(QDate(2026, 12, 15), QTime(14, 5));
        // No valid time means nothing has been loaded, and that outweighs the count: three
        // vehicles are passed in, yet the loading text comes out.
        QCOMPARE(LineScreen::liveText({}, false, 3), QStringLiteral("Loading live positions …"));
        QCOMPARE(LineScreen::liveText(at, false, 0), QStringLiteral("No vehicles running · 14:05"));
        QCOMPARE(LineScreen::liveText(at, false, 1), QStringLiteral("1 vehicle running · 14:05"));
        // For rail the time of the last load is left out, as the positions come from the
        // timetable.
        QCOMPARE(LineScreen::liveText(at, true, 2), QStringLiteral("2 trains running per timetable · no real-time data"));
        QCOMPARE(LineScreen::noticesLabel(2), QStringLiteral("2 notices"));
        useLanguage(QStringLiteral("de"));
        QCOMPARE(LineScreen::liveText(at, false, 0), QStringLiteral("Kein Fahrzeug unterwegs · 14:05"));
        QCOMPARE(LineScreen::liveText(at, true, 0), QStringLiteral("Kein Zug unterwegs laut Fahrplan · keine Echtzeit"));
        // The loading text takes precedence over the rail wording as well.
        QCOMPARE(LineScreen::liveText({}, true, 0), QStringLiteral("Lade Live-Positionen …"));
        QCOMPARE(LineScreen::noticesLabel(1), QStringLiteral("1 Hinweis"));
    }

    void elevatorOut_data() {
        QTest::addColumn<QList<Disruption>>("elevators");
        QTest::addColumn<int>("stop");
        QTest::addColumn<bool>("out");
        // The lift's station text is compared with the beginning of the stop's name, and the
        // notice must also concern the line shown. "Hauptstraße" in the next row shares the first
        // letters with "Hauptbahnhof" but is no beginning of it.
        QTest::newRow("name begins with the station") << QList<Disruption>{lift("13A", "Hauptbahnhof")} << 100 << true;
        QTest::newRow("another station") << QList<Disruption>{lift("13A", "Hauptstraße")} << 100 << false;
        QTest::newRow("another line") << QList<Disruption>{lift("U1", "Hauptbahnhof")} << 100 << false;
        QTest::newRow("no station text") << QList<Disruption>{lift("13A", std::nullopt)} << 100 << false;
        // Every name begins with an empty text, so without a check of its own this notice would
        // mark each stop of the line. The blank text in the next row has to be treated alike after
        // trimming.
        QTest::newRow("empty station text") << QList<Disruption>{lift("13A", QString())} << 100 << false;
        QTest::newRow("blank station text") << QList<Disruption>{lift("13A", QStringLiteral("  "))} << 101 << false;
        // 999 has no station and so no name to compare with, even for a text as short as "H".
        QTest::newRow("unknown stop") << QList<Disruption>{lift("13A", QStringLiteral("H"))} << 999 << false;
    }
    void elevatorOut() {
        QFETCH(QList<Disruption>, elevators);
        QFETCH(int, stop);
        QFETCH(bool, out);
        const auto repo = repository(false);
        QCOMPARE(LineScreen::elevatorOut(repo.get(), QStringLiteral("13A"), stop, elevators), out);
    }

    void nodesAndHubs() {
        const Station u2 = stationOf(1, "A", {"13A", "U2"});
        const Station tram = stationOf(2, "B", {"13A", "2", "5"});
        const Station sbahn = stationOf(3, "C", {"13A", "S1"});
        const Station self = stationOf(4, "D", {"U2"});
        // The last two arguments are the stop's index and the number of stops. Index 3 of 9 is in
        // the middle, so the lines at the station alone decide here.
        QVERIFY(LineScreen::majorNode(&u2, "13A", 3, 9));
        QVERIFY(!LineScreen::majorNode(&tram, "13A", 3, 9));
        QVERIFY(!LineScreen::majorNode(&sbahn, "13A", 3, 9));  // only the metro makes a major node
        // The two ends are major whatever runs there: index 0 without any station, and index 8 of
        // 9 with trams alone.
        QVERIFY(LineScreen::majorNode(nullptr, "13A", 0, 9));
        QVERIFY(LineScreen::majorNode(&tram, "13A", 8, 9));
        QVERIFY(!LineScreen::majorNode(&self, "U2", 3, 9));  // the line itself is no interchange
        // A hub is the wider notion: the S-Bahn counts as well as the metro. The tram station is
        // none, although it has two other lines.
        QVERIFY(LineScreen::hub(&sbahn, "13A"));
        QVERIFY(LineScreen::hub(&u2, "13A"));
        QVERIFY(!LineScreen::hub(&tram, "13A"));
        QVERIFY(!LineScreen::hub(nullptr, "13A"));
        QCOMPARE(LineScreen::otherLines(&tram, "13A"), (QStringList{"2", "5"}));
    }

    // Rows are 64 px high with the node 32 px down. vehicleTop gives the upper edge relative to
    // the row the vehicle heads for, so half its size is added to get the centre.
    void vehicleGeometry() {
        // At fraction 0.5 in row 5: centred 32 px above row 5's node, halfway to row 4's.
        const double size = LineScreen::vehicleSize(false);
        // The row's offset of 320 px stays in the sum. At fraction 0.5 the centre lies on the
        // row's upper edge, which alone would be 0, and QCOMPARE's relative comparison of doubles
        // gives no tolerance there.
        const double centre = 5 * 64 + LineScreen::vehicleTop(0.5, size) + size / 2;
        QCOMPARE(centre, 5 * 64 + 32.0 - 32.0);
        QCOMPARE(LineScreen::vehicleTop(1.0, 35) + 17.5, 32.0);         // on its own node
        // A negative centre is intended: the vehicle is drawn above its own row, over the node of
        // the stop it has left.
        QCOMPARE(LineScreen::vehicleTop(0.0, 35) + 17.5, 32.0 - 64.0);  // on the previous node
        QCOMPARE(LineScreen::vehicleSize(true), 35.0);
        QCOMPARE(LineScreen::mapVehicleSize(true), 37.5);
        QCOMPARE(LineScreen::mapVehicleSize(false), 30.0);
    }

    // The bar fades in over the last 48 px: the value is 1 - below / 48, held between 0 and 1. At
    // 36 px this gives 0.25; beyond 48 px it stays 0, and past the bar it stays 1.
    void compactVisibility_data() {
        QTest::addColumn<double>("below");
        QTest::addColumn<double>("v");
        QTest::newRow("top of the list") << 400.0 << 0.0;
        QTest::newRow("48 px below") << 48.0 << 0.0;
        QTest::newRow("36 px below: a quarter") << 36.0 << 0.25;
        QTest::newRow("24 px below: half") << 24.0 << 0.5;
        QTest::newRow("at the bar") << 0.0 << 1.0;
        QTest::newRow("passed under it") << -120.0 << 1.0;
    }
    void compactVisibility() {
        QFETCH(double, below);
        QFETCH(double, v);
        QCOMPARE(LineScreen::compactVisibility(below), v);
    }

    void mapPoint() {
        const QList<std::optional<LatLon>> stops{LatLon{48.0, 16.0}, LatLon{48.4, 16.8}, std::nullopt, LatLon{49.0, 17.0}};
        // The index names the stop the vehicle heads for, and the fraction says how far it has
        // come from the stop before.
        auto place = [&](int index, double fraction) {
            VehiclePosition v;
            v.index = index;
            v.fraction = fraction;
            return LineScreen::mapPoint(stops, v);
        };
        const auto quarter = place(1, 0.25);
        QVERIFY(quarter);
        // A quarter of the way from stop 0 to stop 1: 48.0 + 0.25 * 0.4 = 48.1, and 16.0 + 0.25 *
        // 0.8 = 16.2.
        QCOMPARE(quarter->lat, 48.1);
        QCOMPARE(quarter->lon, 16.2);
        // The first stop has none before it to interpolate from, so its own position is used.
        QCOMPARE(place(0, 1.0)->lat, 48.0);       // at the first stop
        QCOMPARE(place(3, 0.5)->lat, 49.0);       // previous stop unknown: at its next stop
        QVERIFY(!place(2, 0.5));                  // heading for an unknown stop: not drawn
        // An index past the list gives no point instead of reading beyond its end.
        QVERIFY(!place(7, 1.0));
    }

    void arrowBar() {
        // A bar of 100 by 8 has its centre at (50, 4). The three chevrons sit 17 px apart around
        // it, each 2.5 px wide and 5 px high; point 1 is the tip on the right, points 0 and 2 are
        // the ends on the left.
        const QList<QPolygonF> c = LineArrowBarPainter::chevrons(100, 8);
        QCOMPARE(c.size(), 3);
        QCOMPARE(c.at(0).at(1), QPointF(50 - 17 + 1.25, 4));
        QCOMPARE(c.at(1).at(0), QPointF(50 - 1.25, 4 - 2.5));
        QCOMPARE(c.at(2).at(2), QPointF(50 + 17 - 1.25, 4 + 2.5));
    }

    // ---- the view-model

    void refusesRoutesWithoutDirections() {
        // 1A is known but has no directions, 99X is not in the repository at all. Both make
        // start() return false before a feed exists, so no request goes out.
        LineScreenModel model;
        QVERIFY(!model.start(QStringLiteral("1A"), 0, std::nullopt, services()));
        QVERIFY(!model.start(QStringLiteral("99X"), 0, std::nullopt, services()));
        QVERIFY(!model.feed());
        QCOMPARE(monitorRequests(), 0);
    }

    void feedPollsTheLineStopsWhileShown() {
        auto model = std::make_unique<LineScreenModel>();
        QVERIFY(model->start(QStringLiteral("13A"), 5, std::nullopt, services()));
        QCOMPARE(model->dir(), 1);  // beyond range: the last direction
        QCOMPARE(model->towardsText(), QStringLiteral("Hauptbahnhof"));
        QVERIFY(loaded(*model));
        QCOMPARE(monitorRequests(), 1);
        // One request carries all stops of the line as repeated "diva" values. They are sorted
        // before the comparison, so their order in the request is left open.
        QStringList divas = m_server->requests().last().values(QStringLiteral("diva"));
        std::sort(divas.begin(), divas.end());
        // The unknown 999 is asked for like the others, since the stops come from the route and
        // not from the station list.
        QCOMPARE(divas, (QStringList{"100", "101", "102", "999"}));
        QCOMPARE(model->feed()->stations(), (QList<int>{100, 101, 102, 999}));

        // A swap keeps the feed as it is.
        model->swap();
        // Both directions serve the same stations, so the feed already has the boards for the way
        // back and a swap needs no new request.
        QCOMPARE(model->dir(), 0);
        QCOMPARE(model->turns(), 1);
        QCOMPARE(model->feed()->stations(), (QList<int>{100, 101, 102, 999}));
        QCOMPARE(model->fromText(), QStringLiteral("Hauptbahnhof"));
        model->swap();
        QCOMPARE(model->dir(), 1);
        QCOMPARE(model->turns(), 2);
        // The first stop is unknown: the other direction's name.
        QCOMPARE(model->fromText(), QStringLiteral("Am Hauptplatz"));

        // The first load plus two polls ten seconds apart make three requests. The next line
        // confirms that exactly 20 s have passed, so neither poll came early nor late.
        QVERIFY(drive([&] { return monitorRequests() == 3; }, 20'500));
        QCOMPARE(timeSource().now(), kNow.addSecs(20));

        // Covered by another page: no polls.
        QTRY_VERIFY(!model->feed()->loading());
        model->setShown(false);
        m_clock->clock.advance(60'000);
        // Waits 100 ms in real time for nothing in particular, so that a request sent by mistake
        // would have arrived before the count is checked.
        waitFor([] { return false; }, 100);
        QCOMPARE(asked(), 3);
        model->setShown(true);
        // The clock does not move here, so the request comes from showing the model and not from a
        // poll timer.
        QVERIFY(waitFor([&] { return asked() == 4; }, 2000));  // stale boards are asked for at once

        // Minimised: none either.
        QVERIFY(loaded(*model));
        AppLifecycle::instance().setWindowVisibility(QWindow::Minimized);
        m_clock->clock.advance(60'000);
        waitFor([] { return false; }, 100);
        QCOMPARE(asked(), 4);
        AppLifecycle::instance().setWindowVisibility(QWindow::Windowed);
        // Unlike setShown(true), this check allows up to a full polling interval, so it holds
        // whether the request comes at once or with the next poll.
        QVERIFY(drive([&] { return asked() == 5; }, 11'000));

        // Closed: none ever again.
        QVERIFY(loaded(*model));
        // Destroying the model must take its feed and timer along; another minute of virtual time
        // would otherwise bring further requests.
        model.reset();
        m_clock->clock.advance(60'000);
        waitFor([] { return false; }, 100);
        QCOMPARE(asked(), 5);
    }

    void textsBeforeAndAfterTheFirstLoad() {
        // Set before start(), because the first request goes out from there.
        m_failing = true;
        LineScreenModel model;
        QVERIFY(model.start(QStringLiteral("13A"), 0, std::nullopt, services()));
        // Loading: spinner, "–" and the loading text.
        QVERIFY(model.liveSpinner());
        QCOMPARE(model.stats().at(0).toMap().value("value").toString(), QStringLiteral("–"));
        QCOMPARE(model.liveText(), QStringLiteral("Loading live positions …"));
        // The first load fails: the dot instead of the spinner, the cloud icon, still "–".
        QVERIFY(waitFor([&] { return model.liveError(); }));
        QVERIFY(!model.liveSpinner());
        QCOMPARE(model.stats().at(0).toMap().value("value").toString(), QStringLiteral("–"));
        QCOMPARE(model.liveText(), QStringLiteral("Loading live positions …"));

        // Then a board: a bus between 100 and 101.
        m_boards[101] = {{"13A", "Am Hauptplatz", "H", "ptBusCity", {at(kNow.addSecs(60))}}};
        m_failing = false;
        model.refresh();
        // Both conditions are needed: the error has to be gone, and a load has to have succeeded,
        // which is what gives updatedAt a valid time.
        QVERIFY(waitFor([&] { return !model.liveError() && model.feed()->updatedAt().isValid(); }));
        QCOMPARE(model.stats().at(0).toMap().value("value").toString(), QStringLiteral("1"));
        QCOMPARE(model.stats().at(1).toMap().value("value").toString(), QStringLiteral("4"));
        // 999 is unknown; 100 has the U1, 102 the S1.
        QCOMPARE(model.stats().at(2).toMap().value("value").toString(), QStringLiteral("2"));
        QCOMPARE(model.liveText(), QStringLiteral("1 vehicle running · 08:54"));
        QCOMPARE(model.vehicles()->count(), 1);

        // A failed poll, once the boards are too old to stand in, keeps them and shows the cloud.
        model.setShown(false);
        m_clock->clock.advance(601'000);
        m_failing = true;
        model.setShown(true);
        QVERIFY(drive([&] { return model.liveError(); }, 11'000));
        QVERIFY(model.feed()->monitor(101));
        // A "0" and not the "–" from before the first load: the old boards are still there, but
        // the bus due 60 s after kNow left long ago.
        QCOMPARE(model.stats().at(0).toMap().value("value").toString(), QStringLiteral("0"));
    }

    // A stop's next arrival counts as soon (drawn green) up to 1 minute 59 seconds away;
    // from 2 minutes on it is not (drawn in the primary colour).
    void countdownSoonUpToTwoMinutes_data() {
        // The countdown rounds down to whole minutes, so 119 s still reads "1 min". The change of
        // colour thus falls together with the change of the text to "2 min".
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("soon");
        QTest::newRow("1 min") << 60 << "1 min" << true;
        QTest::newRow("1 min 59 s") << 119 << "1 min" << true;
        QTest::newRow("2 min") << 120 << "2 min" << false;
    }
    void countdownSoonUpToTwoMinutes() {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        QFETCH(bool, soon);
        m_boards[102] = {{"13A", "Am Hauptplatz", "H", "ptBusCity", {at(kNow.addSecs(seconds))}}};
        LineScreenModel model;
        QVERIFY(model.start(QStringLiteral("13A"), 0, std::nullopt, services()));
        QVERIFY(loaded(model));
        // The board was set for station 102, which is the third stop in direction 0 and so row 2.
        const QVariantMap live = model.stops()->rows().at(2).live;
        QCOMPARE(live.value("countdown").toString(), text);
        QCOMPARE(live.value("soon").toBool(), soon);
    }

    void rowsNoticesAndPin() {
        // The answers have to be registered before refresh() asks for them. Of the two major
        // notices, "elsewhere" concerns the U1 and must not appear on this line.
        m_server->serve(kTraffic,
                        FakeResponse::json(QJsonDocument(QJsonObject{{"data", QJsonObject{{"trafficInfos", QJsonArray{
                            notice("big", 2, {"13A"}), notice("small", 3, {"13A", "2"}), notice("elsewhere", 2, {"U1"}),
                            notice("lift", 1, {"13A"}, "Hauptstraße"), notice("blank lift", 1, {"13A"}, " ")}}}}})
                                               .toJson(QJsonDocument::Compact)));
        m_server->serve(QStringLiteral("/ogd_realtime/newsList"), FakeResponse::json(R"({"data":{"pois":[]}})"));
        (void)m_disruptions->refresh();
        // Checking loading alone could pass before anything has arrived; the non-empty list shows
        // that the answer has been taken in.
        QVERIFY(waitFor([&] { return !m_disruptions->loading() && !m_disruptions->traffic().isEmpty(); }));

        LineScreenModel model;
        // 101 is passed as the station to mark, which the check of "highlighted" on row 1 relies
        // on.
        QVERIFY(model.start(QStringLiteral("13A"), 0, std::optional<int>(101), services()));
        QCOMPARE(model.majors().size(), 1);
        QCOMPARE(model.statusText(), QStringLiteral("Disruption"));
        QVERIFY(model.statusPulse());
        QCOMPARE(model.notices().size(), 3);  // the minor one, then both lifts
        QCOMPARE(model.noticesLabel(), QStringLiteral("3 notices"));
        QVERIFY(!model.noticesOpen());
        model.toggleNotices();
        QVERIFY(model.noticesOpen());

        // Rows keep two groups of values: at() is read for the stop itself, such as its name and
        // lines, and live for what changes with boards and notices.
        const auto row = [&](int i) { return model.stops()->at(i); };
        const auto live = [&](int i) { return model.stops()->rows().at(i).live; };
        QCOMPARE(model.stops()->count(), 4);
        QCOMPARE(row(0).value("name").toString(), QStringLiteral("Hauptbahnhof"));
        QVERIFY(row(0).value("major").toBool());  // first stop, and the U1
        // 101 lies between the ends and has just a tram as its other line, so neither rule for a
        // major node applies.
        QVERIFY(!row(1).value("major").toBool());
        QVERIFY(live(1).value("liftOut").toBool());
        QVERIFY(row(1).value("highlighted").toBool());
        QVERIFY(!live(0).value("liftOut").toBool());  // the blank lift text marks none
        QVERIFY(!live(2).value("liftOut").toBool());
        // The unknown 999 still gets a row with a dash, so row numbers remain the same as the
        // route's stop indexes.
        QCOMPARE(row(3).value("name").toString(), QStringLiteral("–"));
        QVERIFY(!row(3).value("hasStation").toBool());
        QVERIFY(row(3).value("major").toBool());  // last stop
        QCOMPARE(row(1).value("otherLines").toStringList(), QStringList{"2"});

        QVERIFY(!model.pinned());
        const int before = model.recomputes();
        model.togglePin();
        QVERIFY(model.pinned());
        // Pinning goes to the store, and its change signal brings the model up to date. If
        // togglePin() also recomputed by itself, the count would rise by two.
        QCOMPARE(model.recomputes(), before + 1);  // the store's change, once
        QVERIFY(m_favorites->isLinePinned(QStringLiteral("13A")));
    }

    // Which notices are major is decided at the screen's time (the clock's, never before the
    // boards shown), which the countdowns follow, not at the system's time: with the system
    // ten minutes past the clock's last tick, a notice that starts in five minutes is not yet
    // major here; the tick that brings the clock past its start makes it one.
    void majorsAtTheScreensTime() {
        m_boards[101] = {{"13A", "Am Hauptplatz", "H", "ptBusCity", {at(kNow.addSecs(60))}}};
        LineScreenModel model;
        QVERIFY(model.start(QStringLiteral("13A"), 0, std::nullopt, services()));
        QVERIFY(loaded(model));
        // The board answered at kNow fixes the screen's time before the system clock is moved away
        // from it.
        QCOMPARE(model.now(), kNow);

        QJsonObject soon = notice("soon", 2, {"13A"});
        // Starts five minutes after kNow, between the screen's time and the system's later one, so
        // the two clocks give opposite answers. +0100 is Vienna's winter offset, in keeping with
        // the December date.
        soon.insert("time", QJsonObject{{"start", kNow.addSecs(300).toString("yyyy-MM-ddTHH:mm:ss.zzz+0100")}});
        m_server->serve(kTraffic, FakeResponse::json(QJsonDocument(QJsonObject{{"data", QJsonObject{{"trafficInfos",
                                                                                   QJsonArray{soon}}}}})
                                                         .toJson(QJsonDocument::Compact)));
        m_server->serve(QStringLiteral("/ogd_realtime/newsList"), FakeResponse::json(R"({"data":{"pois":[]}})"));
        // setNow changes the time without running timers, whereas advance() further down lets the
        // tick fire.
        m_clock->clock.setNow(kNow.addSecs(600));  // the system moves on; the clock has not ticked
        (void)m_disruptions->refresh();
        QVERIFY(waitFor([&] { return !m_disruptions->loading() && !m_disruptions->traffic().isEmpty(); }));
        QCOMPARE(m_disruptions->major().size(), 1);  // at the system's time
        QCOMPARE(model.now(), kNow);
        QVERIFY(model.majors().isEmpty());
        QCOMPARE(model.statusText(), QStringLiteral("Normal service"));

        m_clock->clock.advance(15'000);  // the next tick
        // After the tick the screen's time is about ten minutes past kNow. No new notice was
        // loaded, so the list of majors changes through the time alone.
        QVERIFY(model.now() > kNow.addSecs(300));
        QCOMPARE(model.majors().size(), 1);
    }

    void wakesAtTheEarliestArrival() {
        // A metro line with live times: it counts as arriving a little before its real time.
        LineRoute route;
        // The real time at 100 is six seconds before the one at 101, so stop 100 must set the
        // wake-up. Neither lies on a multiple of 15 s.
        m_boards[100] = {{"U1", "Leopoldau", "H", "ptMetro", {live(kNow.addSecs(40), kNow.addSecs(47))}}};
        m_boards[101] = {{"U1", "Leopoldau", "H", "ptMetro", {live(kNow.addSecs(50), kNow.addSecs(53))}}};
        const QByteArray json = R"({"generated": "t", "lines": {"U1": ["metro", "E20A16", "FFFFFF"]},
          "stations": [[100, "A", 48.1, 16.1, ["U1"]], [101, "B", 48.2, 16.2, ["U1"]]],
          "routes": {"U1": [["Leopoldau", [100, 101]]]}})";
        LineScreenModel model;
        LineScreenModel::Services s = services();
        // The shared repository has no route for the U1, so the test replaces it with a small one
        // of two stops. It has no run index, as arrivals do not need one.
        s.repository = StationRepository::assemble(QJsonDocument::fromJson(json).object(), std::nullopt, nullptr);
        QVERIFY(model.start(QStringLiteral("U1"), 0, std::nullopt, s));
        QVERIFY(loaded(model));
        const QDateTime expected = model.live().stops.at(0).departure->hereFrom(model.now());
        QVERIFY(expected.isValid());
        // Guards the test itself: on a regular tick the clock would fire anyway, and the extra
        // wake-up would go unproven.
        QVERIFY(expected.toSecsSinceEpoch() % 15 != 0);  // not one of the regular ticks
        QCOMPARE(LineScreen::nextArrival(model.live(), model.now()), std::optional<QDateTime>(expected));
        QSignalSpy ticks(m_ticks.get(), &Clock::ticked);
        // Stops one millisecond short, so that the regular ticks up to there can be counted. The
        // last millisecond must then add exactly one.
        m_clock->clock.advance(kNow.msecsTo(expected) - 1);
        const int regular = int(ticks.count());
        m_clock->clock.advance(1);
        QCOMPARE(ticks.count(), regular + 1);
        QCOMPARE(m_ticks->now(), expected);
    }

    void tapsOpenStationsAndRides() {
        // Runs of the fixture's index at 101: 08:55 and 08:57 (a follower), and 100 has a later one.
        m_boards[100] = {{"13A", "Am Hauptplatz", "H", "ptBusCity", {at(QDateTime(kNow.date(), QTime(9, 10)))}}};
        m_boards[101] = {{"13A", "Am Hauptplatz", "H", "ptBusCity",
                          {at(QDateTime(kNow.date(), QTime(8, 55)), QDateTime(kNow.date(), QTime(8, 56))),
                           at(QDateTime(kNow.date(), QTime(8, 57)))}}};
        LineScreenModel model;
        QVERIFY(model.start(QStringLiteral("13A"), 0, std::nullopt, services()));
        QVERIFY(loaded(model));

        QSignalSpy stations(Navigator::instance(), &Navigator::stationRequested);
        QSignalSpy rides(Navigator::instance(), &Navigator::journeyRequested);
        model.openStop(1);
        QCOMPARE(stations.count(), 1);
        QCOMPARE(stations.last().at(0).value<Station>().diva, 101);
        model.openStop(3);  // no station: nothing
        // Row 3 is the unknown 999 and has no departure either, so both taps must do nothing
        // instead of asking for an empty station.
        model.openArrival(3);
        QCOMPARE(stations.count(), 1);
        QCOMPARE(rides.count(), 0);

        model.openArrival(1);
        QCOMPARE(rides.count(), 1);
        QCOMPARE(rides.last().at(0).toInt(), 101);
        QCOMPARE(rides.last().at(1).toString(), QStringLiteral("13A"));
        // The ride is identified by its planned time, 08:55; the real time, 08:56, travels along
        // as a separate argument.
        QCOMPARE(rides.last().at(2).toDateTime(), QDateTime(kNow.date(), QTime(8, 55)));
        QCOMPARE(rides.last().at(3).toString(), QStringLiteral("Am Hauptplatz"));
        QCOMPARE(rides.last().at(4).toDateTime(), QDateTime(kNow.date(), QTime(8, 56)));

        // Each vehicle opens its own ride; the follower is not the row's first departure.
        const QList<VehiclePosition>& vehicles = model.live().vehicles;
        QCOMPARE(vehicles.size(), 2);
        // Both optionals must be set before the loop reads them. The run ids come from the
        // fixture's index, so this also shows that the index matched the two planned times.
        QVERIFY(vehicles.at(0).tripId && vehicles.at(1).tripId);
        for (const VehiclePosition& v : vehicles) {
            // The run's text form is the key for a tap, not the row. That is how the follower,
            // which no stop row shows as its next arrival, can be opened.
            model.openVehicle(v.tripId->toString());
            QCOMPARE(rides.last().at(0).toInt(), 101);
            QCOMPARE(rides.last().at(2).toDateTime(), v.departure.planned);
        }
        // The list puts the leader before its follower, so the last ride requested is the one
        // planned at 08:57.
        QCOMPARE(rides.last().at(2).toDateTime(), QDateTime(kNow.date(), QTime(8, 57)));

        // One run, one emoji: in the list and on the map.
        QCOMPARE(model.vehicles()->count(), 2);
        for (int i = 0; i < 2; ++i) {
            // Compares by position, which relies on the list, the map and live().vehicles keeping
            // the same order.
            const QVariantMap listed = model.vehicles()->at(i);
            const QVariantMap mapped = model.mapVehicles()->rows().at(i).values;
            QCOMPARE(mapped.value("key"), listed.value("key"));
            // The emoji is derived from the run's aligned start, so it stays with a run as the
            // vehicle moves from stop to stop.
            QCOMPARE(listed.value("emoji").toString(), VehicleMarker::emojiFor(vehicles.at(i).tripId->alignedStart));
            QCOMPARE(mapped.value("emoji"), listed.value("emoji"));
            QCOMPARE(listed.value("size").toDouble(), 35.0);
            QCOMPARE(mapped.value("size").toDouble(), 37.5);
        }
        // A row's other line opens that line, with the row's station marked.
        QSignalSpy lines(Navigator::instance(), &Navigator::lineRequested);
        model.openOtherLine(1, QStringLiteral("2"));
        QCOMPARE(lines.count(), 1);
        QCOMPARE(lines.last().at(2).toInt(), 101);
    }

    // Without a run index no vehicle has a run: each keeps its key from load to load by its
    // place among the others, so when the one behind is no longer seen the one ahead keeps
    // its own row (and its glide) instead of taking the other's.
    void vehiclesWithoutARunKeepTheirKeys() {
        // Along the route the next departures come sooner and sooner, 300 s, 60 s and 40 s. So one
        // vehicle is between 100 and 101 and another between 101 and 102.
        m_boards[100] = {{"13A", "Am Hauptplatz", "H", "ptBusCity", {at(kNow.addSecs(300))}}};
        m_boards[101] = {{"13A", "Am Hauptplatz", "H", "ptBusCity", {at(kNow.addSecs(60))}}};
        m_boards[102] = {{"13A", "Am Hauptplatz", "H", "ptBusCity", {at(kNow.addSecs(40))}}};
        LineScreenModel model;
        QVERIFY(model.start(QStringLiteral("13A"), 0, std::nullopt, services(false)));
        QVERIFY(loaded(model));
        QCOMPARE(model.vehicles()->count(), 2);
        // Vehicles are ordered by the stop they head for, so row 0 is the one behind and row 1 the
        // one ahead.
        const QString behind = model.vehicles()->rows().at(0).key;
        const QString ahead = model.vehicles()->rows().at(1).key;
        QVERIFY(behind != ahead);
        QCOMPARE(model.mapVehicles()->keys(), (QStringList{behind, ahead}));

        // The one heading for 101 is no longer seen; the other reaches 102.
        m_boards[101] = {{"13A", "Am Hauptplatz", "H", "ptBusCity", {at(kNow.addSecs(360))}}};
        m_boards[102] = {{"13A", "Am Hauptplatz", "H", "ptBusCity", {at(kNow.addSecs(20))}}};
        // The count is taken before refresh(), because the wait below needs proof of a new
        // recompute and not just an idle feed.
        const int loads = model.recomputes();
        model.refresh();
        QVERIFY(waitFor([&] { return model.recomputes() > loads && !model.feed()->loading(); }));
        QCOMPARE(model.vehicles()->count(), 1);
        // Keys given by row number would hand the remaining vehicle the key of the one behind, and
        // the view would move the wrong marker.
        QCOMPARE(model.vehicles()->rows().at(0).key, ahead);
        QCOMPARE(model.mapVehicles()->keys(), QStringList{ahead});
    }

    void mapData() {
        LineScreenModel model;
        QVERIFY(model.start(QStringLiteral("13A"), 0, std::nullopt, services(false)));
        // 999 is skipped by the line and the markers.
        QCOMPARE(model.mapPoints().size(), 3);
        QCOMPARE(model.mapStops().size(), 3);
        // Each marker keeps its index among the stops of the direction, which a tap needs to find
        // the right row; it is not its place among the drawn markers.
        QCOMPARE(model.mapStops().last().toMap().value("index").toInt(), 2);
        QVERIFY(model.hasMapData());
        QCOMPARE(model.mapLines().size(), 1);
        // A direction with one known stop has no map.
        LineScreenModel one;
        QVERIFY(one.start(QStringLiteral("S1"), 0, std::nullopt, services(false)));
        // A line needs at least two known points, and the S1 route has one stop. It also has one
        // direction, so there is nothing to swap to.
        QVERIFY(!one.hasMapData());
        QVERIFY(one.mapLines().isEmpty());
        QVERIFY(!one.canSwap());
        // Without an opposite direction to borrow a name from, the text comes from the first stop
        // itself, which is known here.
        QCOMPARE(one.fromText(), QStringLiteral("Am Hauptplatz"));
        QCOMPARE(one.statusText(), QStringLiteral("ÖBB timetable · no real-time data"));
    }

    void closingDuringALoadTouchesNothing() {
        // During the first load.
        m_holding = true;
        // Held by pointer so that the test can destroy the model at a chosen moment, here while
        // its request is still open at the server.
        auto model = std::make_unique<LineScreenModel>();
        QVERIFY(model->start(QStringLiteral("13A"), 0, std::nullopt, services()));
        // Waits until the server really holds the request. Closing any earlier would test a model
        // whose request had not gone out.
        QTRY_COMPARE(m_server->heldCount(), 1);
        model.reset();
        m_server->releaseHeld(FakeResponse::json(monitorAnswer({})));
        // Runs the event loop so that the late answer is delivered. There is nothing to compare
        // afterwards: the test passes if handling the answer does not reach into the destroyed
        // model.
        waitFor([] { return false; }, 200);

        // During a pull to refresh.
        m_holding = false;
        model = std::make_unique<LineScreenModel>();
        QVERIFY(model->start(QStringLiteral("13A"), 0, std::nullopt, services()));
        QVERIFY(loaded(*model));
        // Set after the first load has finished, so that just the refresh is held and the model
        // already has boards when it closes.
        m_holding = true;
        m_clock->clock.advance(11'000);  // past the realtime client's reuse of young boards
        model->refresh();
        QTRY_COMPARE(m_server->heldCount(), 1);
        model.reset();
        m_server->releaseHeld(FakeResponse::json(monitorAnswer({})));
        waitFor([] { return false; }, 200);
    }
};

// QTEST_MAIN creates an application object with more than the guiless core, which suits the window
// states and painter types used here. The moc file below is needed because the Q_OBJECT class is
// defined in this source file.
QTEST_MAIN(TestLineScreen)
#include "test_line_screen.moc"
