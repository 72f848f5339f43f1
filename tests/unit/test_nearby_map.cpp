// The nearby map's rules against a real map view: the 400 m reload, program moves that
// never count as the user's, the first fix, the repository's fallback, the station
// markers' colours and the station sheet.
#include <QJsonDocument>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

#include "data/station_repository.h"
#include "screens/nearby/nearby_map.h"
#include "virtual_clock.h"
#include "widgets/map/map_view.h"
#include "widgets/navigator.h"

namespace {

// Centre of the test stations. It serves as the fallback position while there is no fix and as the
// point distances are measured from.
const LatLon kHome{48.2082, 16.3738};

// Stations around the centre, a cluster 3 km east of it, and four far out in the west.
std::shared_ptr<const StationRepository> repository() {
    // Each station row holds id, name, latitude, longitude and lines. The lines are partly out of
    // display order, such as 13A before U1 for station 1, so the sheet test can see them being
    // sorted.
    const QByteArray json = R"({
      "generated": "test",
      "lines": {"U1": ["metro", "E20A16", "FFFFFF"], "2": ["tram", "C00808", "FFFFFF"],
                "13A": ["bus", "0A295D", "FFFFFF"]},
      "stations": [[1, "Stephansplatz", 48.2085, 16.3725, ["13A", "U1"]],
                   [2, "Schwedenplatz", 48.2116, 16.3779, ["2", "U1"]],
                   [3, "Karlsplatz", 48.2003, 16.3699, ["U1", "2", "13A"]],
                   [4, "Herrengasse", 48.2092, 16.3660, ["13A"]],
                   [11, "Ost 1", 48.2082, 16.4140, ["2"]],
                   [12, "Ost 2", 48.2090, 16.4150, ["2"]],
                   [13, "Ost 3", 48.2074, 16.4130, ["13A"]],
                   [21, "West 1", 48.2000, 16.2000, ["13A"]],
                   [22, "West 2", 48.2010, 16.1990, ["13A"]],
                   [23, "West 3", 48.2020, 16.1980, ["13A"]],
                   [24, "West 4", 48.2030, 16.1970, ["13A"]]]
    })";
    return StationRepository::assemble(QJsonDocument::fromJson(json).object(), std::nullopt, nullptr);
}

// Sorted, so that comparisons check which stations were loaded and not their order by distance.
QList<int> ids(const QList<NearbyStation>& stations) {
    QList<int> out;
    for (const NearbyStation& n : stations) out << n.station.diva;
    std::sort(out.begin(), out.end());
    return out;
}

// The point due north of `from` whose geodesic distance is `metres`.
LatLon northBy(const LatLon& from, double metres) {
    // Halves a latitude range of 0.1 degrees, about 11 km, so `metres` has to lie below that. The
    // low end stays short of the distance and the high end at or beyond it; a hundred rounds
    // shrink the gap to the limits of a double.
    double lo = 0, hi = 0.1;
    for (int i = 0; i < 100; ++i) {
        const double mid = (lo + hi) / 2;
        (vincenty(from, {from.lat + mid, from.lon}) < metres ? lo : hi) = mid;
    }
    return {from.lat + (lo + hi) / 2, from.lon};
}

// Converting between map pixels and coordinates costs some precision, so camera positions are
// compared to within half a metre.
bool near(const LatLon& a, const LatLon& b) { return vincenty(a, b) < 0.5; }

// A board group with a single planned departure, enough to give the group a time to be ordered by.
LineDeparturesPtr group(const QString& line, const QString& towards, const QDateTime& at) {
    auto g = std::make_shared<LineDepartures>();
    g->line = line;
    g->towards = towards;
    g->kind = Lines::guessKind(line);
    Departure d;
    d.line = line;
    d.towards = towards;
    d.kind = g->kind;
    d.planned = at;
    g->departures << d;
    return g;
}

}  // namespace

// The tests run the model against a real MapView in a shown window. Two positions have to be kept
// apart: the camera's centre, and model->center(), the point the current stations were loaded for.
// The second follows the first only after a far enough move.
class TestNearbyMap : public QObject {
    Q_OBJECT
    std::unique_ptr<ScopedVirtualClock> time;
    std::unique_ptr<QQuickWindow> window;
    // Belongs to the window's content item and goes with the window. The model also holds this
    // pointer, so it has to be destroyed first.
    MapView* map = nullptr;
    std::unique_ptr<NearbyMapModel> model;

    // Sets the properties first and calls componentComplete last, in the order the QML engine
    // would. With `located` false, the position counts as a fallback, and a first fix can still
    // follow.
    void create(const LatLon& at, bool located = false) {
        model = std::make_unique<NearbyMapModel>();
        model->setRepository(repository());
        model->setLat(at.lat);
        model->setLon(at.lon);
        model->setLocated(located);
        model->setMap(map);
        model->componentComplete();
    }
    // A slow drag by `by` pixels: no fling.
    void drag(QPoint by) {
        const QPoint from(215, 450);
        QTest::mousePress(window.get(), Qt::LeftButton, {}, from);
        // Five even steps, 200 ms of virtual time apart; a drag by -300 moves 60 pixels each time.
        // The pause before the release leaves the pointer at rest, so no speed is left for a
        // fling.
        for (int i = 1; i <= 5; ++i) {
            time->clock.advance(200);
            QTest::mouseMove(window.get(), from + by * i / 5);
        }
        time->clock.advance(200);
        QTest::mouseRelease(window.get(), Qt::LeftButton, {}, from + by);
    }

private slots:
    void init() {
        time = std::make_unique<ScopedVirtualClock>();
        window = std::make_unique<QQuickWindow>();
        // Window and map share one size, which puts the starting point of drag(), 215/450, at the
        // centre of the map.
        window->resize(430, 900);
        map = new MapView(window->contentItem());
        map->setSize({430, 900});
        window->show();
        // The window has to be on screen before the tests send it mouse events.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void cleanup() {
        // The model points to the map, which goes with the window, and the clock stays until both
        // are gone.
        model.reset();
        window.reset();
        time.reset();
    }

    void creation() {
        create(kHome);
        QVERIFY(near(map->camera().center(), kHome));
        QCOMPARE(map->zoom(), NearbyMap::kInitialZoom);
        QCOMPARE(map->minZoom(), NearbyMap::kMinZoom);
        QCOMPARE(map->maxZoom(), NearbyMap::kMaxZoom);
        // Only the four stations around the centre are in reach; the clusters in the east and west
        // are left out.
        QCOMPARE(ids(model->stations()), (QList<int>{1, 2, 3, 4}));
        QVERIFY(!model->userMoved());
    }

    void reloadRule_data() {
        QTest::addColumn<double>("metres");
        QTest::addColumn<bool>("reloads");
        // The two rows enclose the limit: exactly 400 m keeps the stations, one metre more reloads
        // them. The negative value in the last row is a marker for the fixed target in the east
        // cluster.
        QTest::newRow("400 m keeps") << 400.0 << false;
        QTest::newRow("401 m reloads") << 401.0 << true;
        QTest::newRow("3 km east") << -1.0 << true;
    }
    void reloadRule() {
        QFETCH(double, metres);
        QFETCH(bool, reloads);
        create(kHome);
        QSignalSpy loads(model.get(), &NearbyMapModel::stationsChanged);
        const LatLon to = metres > 0 ? northBy(kHome, metres) : LatLon{48.2082, 16.4140};
        // Makes sure the computed point really measures the whole number of metres the rule sees,
        // so that rounding cannot move a row across the limit.
        if (metres > 0) QCOMPARE(NearbyMap::metresBetween(to, kHome), int(metres));
        map->moveTo(to.lat, to.lon);
        QCOMPARE(loads.size(), reloads ? 1 : 0);
        // Without a reload the model keeps its old centre, although the camera has moved.
        // Distances therefore add up from the last load and not from the last move.
        QCOMPARE(model->center(), reloads ? map->camera().center() : kHome);
        if (metres < 0) QCOMPARE(ids(model->stations()), (QList<int>{11, 12, 13}));
        QVERIFY(!model->userMoved());
    }

    void programMovesAreNotTheUsers() {
        create(kHome);
        model->locate();
        QCOMPARE(map->zoom(), NearbyMap::kLocateZoom);
        // Fitting, resizing and switching interaction all touch the camera or its input without a
        // user's hand, so none may set userMoved.
        map->fitBounds(QList<LatLon>{{48.20, 16.36}, {48.22, 16.38}}, 20);
        map->setSize({400, 700});
        map->setInteractive(false);
        map->setInteractive(true);
        QVERIFY(!model->userMoved());
        map->moveTo(kHome.lat, kHome.lon, 14);

        // A far pan brings the stations along; locate brings camera and stations home.
        drag({-300, 0});
        QVERIFY(model->userMoved());
        // Dragging to the left shows what lies to the east, so the centre's longitude grows and
        // station 4, the westernmost of the central four, drops out.
        QVERIFY(model->center().lon > kHome.lon + 0.005);
        QVERIFY(!ids(model->stations()).contains(4));
        model->locate();
        QVERIFY(near(map->camera().center(), kHome));
        QVERIFY(near(model->center(), kHome));
        QCOMPARE(ids(model->stations()), (QList<int>{1, 2, 3, 4}));
    }

    void firstFix_data() {
        QTest::addColumn<bool>("moved");
        QTest::newRow("untouched map recentres") << false;
        QTest::newRow("moved map stays") << true;
    }
    void firstFix() {
        QFETCH(bool, moved);
        create(kHome);  // the fallback position, no fix
        // A pan of 40 pixels marks the map as the user's but is too short to reload, so the centre
        // of the stations is still home.
        if (moved) drag({40, 0});
        const LatLon before = map->camera().center();
        const double zoom = map->zoom();
        const LatLon fix{48.2082, 16.4140};
        model->setLat(fix.lat);
        model->setLon(fix.lon);
        // This call makes the new position the first fix. On an untouched map the stations are
        // reloaded around it within the call.
        model->setLocated(true);
        QCOMPARE(model->center(), moved ? kHome : fix);
        QCOMPARE(ids(model->stations()), moved ? (QList<int>{1, 2, 3, 4}) : (QList<int>{11, 12, 13}));
        QCOMPARE(map->camera().center(), before);  // the camera follows after this turn
        // Gives the postponed camera move a chance to run. For a map the user has moved, it also
        // shows that no such move was waiting.
        QTest::qWait(0);
        QCoreApplication::processEvents();
        QVERIFY(near(map->camera().center(), moved ? before : fix));
        QCOMPARE(map->zoom(), zoom);
        QVERIFY(model->userMoved() == moved);

        // Later fixes move only the user's marker.
        QSignalSpy loads(model.get(), &NearbyMapModel::stationsChanged);
        // This position is near home and far from the east cluster, so a recentring or a reload
        // would be plain to see.
        model->setLat(48.2100);
        model->setLon(16.3700);
        QCoreApplication::processEvents();
        QVERIFY(near(map->camera().center(), moved ? before : fix));
        QCOMPARE(loads.size(), 0);
    }

    void firstFixAfterTheModelIsGone() {
        create(kHome);
        model->setLat(48.2082);
        model->setLon(16.4140);
        model->setLocated(true);
        // The model goes while its camera move is still waiting. Handling events afterwards must
        // neither touch the deleted model nor move the map.
        model.reset();
        QCoreApplication::processEvents();
        QVERIFY(near(map->camera().center(), kHome));
    }

    void fallbackToTheNearestFive() {
        // No station is within the usual reach from here, so the nearest five are taken at
        // whatever distance: the four of the west cluster and one from the centre, which the test
        // leaves open.
        create({48.19, 16.10});  // 7 km beyond the west cluster
        const QList<int> got = ids(model->stations());
        QCOMPARE(got.size(), 5);
        for (int diva : {21, 22, 23, 24}) QVERIFY(got.contains(diva));
    }

    void markers_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("filled");
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<QColor>("border");
        QTest::addColumn<QColor>("icon");
        const QColor white(Qt::white);
        const QColor other = QColor::fromRgba(Lines::fallbackBackground(LineKind::other));
        const QColor u1 = QColor::fromRgba(*Lines::metroColour("U1"));
        // The columns after the kind are filled, fill, border and icon. A metro marker is a disc
        // in the line's colour with white border and icon; the others are white with border and
        // icon in their colour.
        QTest::newRow("no lines: a ring") << QStringList() << int(LineKind::other) << false << white << other << other;
        QTest::newRow("metro: filled") << QStringList{"U1"} << int(LineKind::metro) << true << u1
                                       << white << white;
        QTest::newRow("tram: ringed") << QStringList{"2"} << int(LineKind::tram) << false << white
                                      << QColor(0xC0, 0x08, 0x08) << QColor(0xC0, 0x08, 0x08);
        // The metro line comes last in the list but decides the marker, because the lines are
        // ranked before the first is taken.
        QTest::newRow("first in line order") << QStringList{"13A", "2", "U1"} << int(LineKind::metro) << true
                                             << u1 << white << white;
    }
    void markers() {
        QFETCH(QStringList, lines);
        QFETCH(int, kind);
        QFETCH(bool, filled);
        QFETCH(QColor, fill);
        QFETCH(QColor, border);
        QFETCH(QColor, icon);
        (void)repository();  // registers the line styles
        const NearbyMap::Marker m = NearbyMap::marker(lines);
        QCOMPARE(int(m.kind), kind);
        QCOMPARE(m.filled, filled);
        QCOMPARE(m.fill, fill);
        QCOMPARE(m.border, border);
        QCOMPARE(m.icon, icon);
    }

    void sheet() {
        create(kHome);
        const QDateTime now = QDateTime(QDate(2026, 12, 15), QTime(8, 0));
        auto board = std::make_shared<StationMonitor>();
        // The odd entries belong to U1 and leave after 3, 1 and 5 minutes, the even ones to 13A
        // after 9, 12 and 7. The sheet keeps four groups, those at 1, 3, 5 and 7 minutes, which
        // gives Ziel 3, 1, 5 and 4; those at 9 and 12 drop out.
        int minutes[] = {9, 3, 12, 1, 7, 5};
        for (int i = 0; i < 6; ++i)
            board->lines << group(i % 2 ? "U1" : "13A", QStringLiteral("Ziel %1").arg(i), now.addSecs(60 * minutes[i]));
        // The boards are keyed by station id as text, so only station 1 has one.
        model->setMonitors({{"1", QVariant::fromValue(StationMonitorView(board))}});
        // Copied, because the repository created in this expression is released at its end.
        const Station withBoard = *repository()->byDiva(1);
        const Station without = *repository()->byDiva(3);

        QVariantMap s = model->sheet(withBoard);
        QCOMPARE(s.value("name").toString(), QStringLiteral("Stephansplatz"));
        QCOMPARE(s.value("lines").toStringList(), (QStringList{"U1", "13A"}));
        QVERIFY(s.value("hasBoard").toBool());
        QStringList towards;
        for (const QVariant& row : s.value("groups").toList())
            towards << row.toMap().value("group").value<LineDeparturesView>().towards();
        QCOMPARE(towards, (QStringList{"Ziel 3", "Ziel 1", "Ziel 5", "Ziel 4"}));

        // A station without a board still shows its sorted lines; only the groups stay empty.
        s = model->sheet(without);
        QVERIFY(!s.value("hasBoard").toBool());
        QVERIFY(s.value("groups").toList().isEmpty());
        QCOMPARE(s.value("lines").toStringList(), (QStringList{"U1", "2", "13A"}));

        // The sheet closes on `opening`, before the page is asked for.
        QStringList order;
        auto* navigator = Navigator::instance();
        // Both handlers write into one list, so it records the order of the signals and not just
        // that they came.
        auto a = connect(navigator, &Navigator::opening, this, [&] { order << "opening"; });
        auto b = connect(navigator, &Navigator::stationRequested, this,
                         [&](const Station& st) { order << QString::number(st.diva); });
        model->openStation(without);
        // The navigator outlives this function, and the handlers refer to its local list, so they
        // have to be removed before it ends.
        disconnect(a);
        disconnect(b);
        QCOMPARE(order, (QStringList{"opening", "3"}));
    }
};

// Unlike the feed's test, this one opens a real window and so needs a GUI application.
QTEST_MAIN(TestNearbyMap)
#include "test_nearby_map.moc"
