// The nearby map as a user sees it: the whole application against the fake operator server,
// with base-map tiles from the fake tile server and a fresh tile cache. The nearby tab opens
// on it around a live fix; a long drag brings the stations around the new
// centre, the wheel zooms, a marker opens its sheet, "All departures" the station, and the
// badge the credits. A station's map with its board shows rows in the sheet; a row's tap
// closes the sheet before the ride opens. Screenshots light and dark, German and English.
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtTest>

#include "app.h"
#include "app_driver.h"
#include "app_scope.h"
#include "fake_position_source.h"
#include "fake_server.h"
#include "screen_tiles.h"
#include "screens/nearby/nearby_map.h"
#include "screenshot.h"
#include "services/location_service.h"
#include "utils/hosts.h"
#include "widgets/map/map_layers.h"
#include "widgets/map/map_view.h"
#include "widgets/map/tile_loader.h"

namespace {

constexpr double kFixLat = 48.2081, kFixLon = 16.3716;  // Stephansplatz

QSet<int> markerIds(QQuickItem* layer) {
    QSet<int> ids;
    if (!layer) return ids;
    for (QQuickItem* child : layer->childItems()) {
        const QString name = child->objectName();
        if (name.startsWith(QLatin1String("stationMarker-"))) ids.insert(name.mid(14).toInt());
    }
    return ids;
}

StationMonitorView boardAt(const QDateTime& now) {
    auto board = std::make_shared<StationMonitor>();
    auto add = [&](const char* line, const char* towards, LineKind kind, int minutes) {
        auto g = std::make_shared<LineDepartures>();
        g->line = QString::fromLatin1(line);
        g->towards = QString::fromUtf8(towards);
        g->kind = kind;
        Departure d;
        d.line = g->line;
        d.towards = g->towards;
        d.kind = kind;
        d.planned = now.addSecs(60 * minutes);
        d.real = d.planned.addSecs(30);
        d.realtime = true;
        d.fetchedAt = now;
        g->departures << d;
        d.planned = d.planned.addSecs(300);
        d.real = d.planned;
        g->departures << d;
        board->lines << g;
    };
    add("U1", "Leopoldau", LineKind::metro, 2);
    add("U3", "Ottakring", LineKind::metro, 4);
    add("U1", "Oberlaa", LineKind::metro, 6);
    add("1A", "Schottentor", LineKind::bus, 3);
    add("2A", "Graben", LineKind::bus, 9);
    board->fetchedAt = now;
    return StationMonitorView(board);
}

}  // namespace

class TestNearbyMapScreen : public QObject {
    Q_OBJECT
    AppDriver m_driver;
    ScreenTiles m_tiles;
    QQuickWindow* m_window = nullptr;
    FakePositionSource* m_source = nullptr;

    QQuickItem* item(const QString& name) { return m_driver.item(name); }
    bool click(QQuickItem* target) { return m_driver.click(target); }
    bool click(const QString& name) { return m_driver.click(name); }
    void save(const QString& name) { QVERIFY(!m_driver.save(name).isNull()); }
    void saveSizes(const QString& name) { QVERIFY(m_driver.saveSizes(name)); }

    // The station sheet is a popup, not an item.
    bool sheetOpen() {
        QQuickItem* map = m_driver.anyItem(QStringLiteral("nearbyMap"));
        QObject* sheet = map ? map->findChild<QObject*>(QStringLiteral("nearbyMapSheet")) : nullptr;
        return sheet && sheet->property("visible").toBool();
    }
    MapView* mapView() { return qobject_cast<MapView*>(item(QStringLiteral("nearbyMapView"))); }
    NearbyMapModel* model() {
        QQuickItem* map = item(QStringLiteral("nearbyMap"));
        return map ? qobject_cast<NearbyMapModel*>(map->property("model").value<QObject*>()) : nullptr;
    }
    // Until the tiles that cover the view have arrived and faded in.
    bool tilesSettle() {
        auto* tiles = qobject_cast<TileLayer*>(item(QStringLiteral("baseMapTiles")));
        const bool ok = tiles && AppDriver::waitFor([&] { return tiles->readyCount() >= 6 && tiles->wanted().isEmpty(); }, 15000);
        m_driver.advance(TileLayer::kFadeMs + 20);
        return ok;
    }
    // A slow drag from `at` in `on` (its middle when not given): the clock stands still, so
    // nothing flings. The point pressed, or nothing when the press missed `on`.
    std::optional<QPoint> drag(QQuickItem* on, const QPoint& by, std::optional<QPointF> at = {}) {
        return m_driver.drag(on, by, {}, at);
    }
    // A visible station marker clear of its neighbours, the user's dot and the buttons.
    QQuickItem* lonelyMarker() {
        QQuickItem* layer = item(QStringLiteral("nearbyMarkers"));
        MapView* map = mapView();
        if (!layer || !map) return nullptr;
        QList<QQuickItem*> shown;
        for (QQuickItem* child : layer->childItems())
            if (child->isVisible() && (child->objectName().startsWith(QLatin1String("stationMarker-")) ||
                                       child->objectName() == QLatin1String("userMarker")))
                shown << child;
        const QRectF inner = QRectF(0, 0, map->width(), map->height()).adjusted(40, 40, -80, -110);
        for (QQuickItem* m : shown) {
            if (m->objectName() == QLatin1String("userMarker")) continue;
            const QPointF c = m->position() + QPointF(m->width() / 2, m->height() / 2);
            if (!inner.contains(c)) continue;
            const bool alone = std::none_of(shown.begin(), shown.end(), [&](QQuickItem* other) {
                const QPointF o = other->position() + QPointF(other->width() / 2, other->height() / 2);
                return other != m && QLineF(c, o).length() < 40;
            });
            if (alone) return m;
        }
        return nullptr;
    }
    QPoint centreOf(QQuickItem* marker) { return m_driver.aim(marker).value_or(QPoint(-1, -1)); }
    // The nearby tab on its map around a live fix at Stephansplatz, its tiles in.
    bool openAtStephansplatz() {
        m_driver.app()->scope()->location()->startNow();
        if (!m_source) return false;
        m_source->deliver(kFixLat, kFixLon);
        if (!AppDriver::waitFor([&] { return m_driver.app()->scope()->location()->hasFix(); })) return false;
        if (!click(QStringLiteral("navTab0")) || !m_driver.waitForItem(QStringLiteral("nearbyMap"))) return false;
        return m_driver.waitSettled() && mapView() && model() && tilesSettle();
    }
    bool startWith(const QString& mode, const QString& language) {
        AppOptions options;
        options.systemLanguages = QStringList{"de-AT"};
        options.positionSource = [this](QObject* parent) {
            m_source = new FakePositionSource(parent);
            return m_source;
        };
        if (!m_driver.start(mode, language, options)) return false;
        m_window = m_driver.window();
        return true;
    }

private slots:
    void initTestCase() {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        QVERIFY(m_tiles.start());
    }
    void init() {
        // A fresh cache for every look: each run fetches its tiles, from a server that is up.
        m_tiles.tiles().setAll(std::nullopt);
        QVERIFY(m_tiles.begin());
    }
    void cleanup() {
        m_driver.stop();
        m_tiles.end();
        m_window = nullptr;
        m_source = nullptr;
    }

    void nearbyMap_data() { Screens::addLooks(); }
    void nearbyMap() {
        QFETCH(QString, mode);
        QFETCH(QString, language);
        QVERIFY(startWith(mode, language));
        const bool english = language == QLatin1String("en");
        const QString prefix = QStringLiteral("nearby_map_%1_%2_").arg(mode, language);

        // A live fix, then the nearby tab, which opens on its map.
        m_driver.app()->scope()->location()->startNow();
        QVERIFY(m_source);
        m_source->deliver(kFixLat, kFixLon);
        QTRY_VERIFY(m_driver.app()->scope()->location()->hasFix());
        QVERIFY(click(QStringLiteral("navTab0")));
        QTRY_VERIFY(item(QStringLiteral("nearbyMap")));
        QVERIFY(m_driver.waitSettled());
        MapView* map = mapView();
        NearbyMapModel* nearby = model();
        QVERIFY(map && nearby);
        QCOMPARE(map->zoom(), NearbyMap::kInitialZoom);
        QVERIFY(item(QStringLiteral("userMarker")));
        QVERIFY(tilesSettle());
        const QSet<int> first = markerIds(item(QStringLiteral("nearbyMarkers")));
        QVERIFY(first.contains(60201320));  // Stephansplatz
        QVERIFY(first.size() > 10);
        saveSizes(prefix + QStringLiteral("markers"));

        // A drag of about 680 m brings the stations around the new centre.
        QVERIFY(!nearby->userMoved());
        QVERIFY(drag(map, QPoint(-300, 0), QPointF(map->width() / 2 + 150, map->height() / 2)));
        QVERIFY(nearby->userMoved());
        QVERIFY(NearbyMap::metresBetween(nearby->center(), {kFixLat, kFixLon}) > 400);
        QTRY_VERIFY(!(markerIds(item(QStringLiteral("nearbyMarkers"))) - first).isEmpty());

        // The wheel zooms at the cursor, half a level a notch.
        const double zoom = map->zoom();
        const QPointF at = map->mapToScene(QPointF(map->width() / 2, map->height() / 2));
        QWheelEvent wheel(at, m_window->mapToGlobal(at), {}, QPoint(0, 120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(m_window, &wheel);
        QCOMPARE(map->zoom(), zoom + 0.5);
        m_driver.advance(MapView::kWheelSettleMs);
        QVERIFY(tilesSettle());

        // A marker's sheet, then "All departures": the sheet closes, the station opens.
        QQuickItem* marker = lonelyMarker();
        QVERIFY(marker);
        const int diva = marker->objectName().mid(14).toInt();
        QVERIFY(click(marker));
        QTRY_VERIFY(item(QStringLiteral("sheetAllDepartures")));
        QVERIFY(sheetOpen());
        QQuickItem* sheetName = item(QStringLiteral("sheetStationName"));
        QVERIFY(sheetName);
        const QString name = sheetName->property("text").toString();
        QVERIFY(!name.isEmpty());
        QVERIFY(!item(QStringLiteral("sheetRow0")));  // no board for it
        QTest::qWait(350);  // the sheet's entry
        save(prefix + QStringLiteral("sheet"));
        QCOMPARE(item(QStringLiteral("sheetAllDepartures"))->property("text").toString(),
                 english ? QStringLiteral("All departures") : QStringLiteral("Alle Abfahrten"));
        // Rounded as the other filled buttons are, with its label in the middle.
        QQuickItem* all = item(QStringLiteral("sheetAllDepartures"));
        QVERIFY(item(QStringLiteral("sheetAllDeparturesBackground"))->property("radius").toReal() >= 12);
        QQuickItem* allRow = all->property("contentItem").value<QQuickItem*>()->childItems().value(0);
        QVERIFY(allRow);
        QVERIFY(qAbs(AppDriver::centre(allRow).x() - AppDriver::centre(all).x()) <= 1);
        QVERIFY(click(QStringLiteral("sheetAllDepartures")));
        QTRY_COMPARE(m_driver.depth(), 2);
        QTRY_VERIFY(item(QStringLiteral("stationScreen")));
        QCOMPARE(item(QStringLiteral("stationScreen"))->property("station").value<Station>().diva, diva);
        QTRY_VERIFY(!sheetOpen());
        QVERIFY(m_driver.waitSettled());
        QQuickItem* back = AppDriver::find(item(QStringLiteral("stationScreen")), QStringLiteral("backButton"), true);
        QVERIFY(back);
        QVERIFY(click(back));
        QTRY_COMPARE(m_driver.depth(), 1);
        QVERIFY(m_driver.waitSettled());

        // The credits behind the badge.
        QVERIFY(!item(QStringLiteral("mapAttributionPanel")));
        QVERIFY(click(QStringLiteral("mapAttributionBadge")));
        QTRY_VERIFY(item(QStringLiteral("mapAttributionPanel")));
        QCOMPARE(AppDriver::find(item(QStringLiteral("mapAttributionPanel")), QStringLiteral("mapAttributionText"))
                     ->property("text").toString(),
                 (english ? QStringLiteral("Base map: ") : QStringLiteral("Grundkarte: ")) +
                     QLatin1String(Hosts::kTileServiceName) + QStringLiteral(" (CC BY 4.0)"));
        save(prefix + QStringLiteral("attribution"));

        // Every tile came from the tile server with the map's User-Agent.
        QVERIFY(m_tiles.server().requestCount() > 0);
        for (const FakeRequest& r : m_tiles.server().requests()) {
            QVERIFY(r.path.startsWith(QLatin1String("/tiles/")));
            QCOMPARE(r.headers.value("user-agent"), Hosts::tileUserAgent());
        }
    }

    // Gestures that start on a station marker are the map's, by mouse and by touch: a drag
    // pans (the marker's sheet stays shut), the wheel zooms; a press let go in place opens
    // the sheet at once, and a double click opens it once and zooms nothing. A drag that
    // starts on the credits' badge pans too. A tap belongs to what is drawn on top: on the
    // open credits over a marker it opens nothing.
    void gesturesOnMarkers() {
        QVERIFY(startWith(QStringLiteral("light"), QStringLiteral("en")));
        QVERIFY(openAtStephansplatz());
        MapView* map = mapView();
        // The point under a press, where the map now draws it.
        auto underPress = [map](const QPoint& scene) {
            const QPointF p = map->mapFromScene(scene);
            const QVariantMap c = map->toCoordinate(p.x(), p.y());
            return std::function<QPointF()>(
                [map, c] { return map->mapToScene(map->toPoint(c.value("lat").toDouble(), c.value("lon").toDouble())); });
        };
        auto closeSheet = [this] {
            QVERIFY(m_driver.pressKey(Qt::Key_Escape));
            QTRY_VERIFY(!sheetOpen());
            QVERIFY(tilesSettle());
        };
        QQuickItem* marker = lonelyMarker();
        QVERIFY(marker);
        QPoint from = centreOf(marker);
        auto pressed = underPress(from);
        QVERIFY(drag(marker, QPoint(-90, 60)) == from);
        QVERIFY(model()->userMoved());
        QVERIFY(QLineF(pressed(), from + QPoint(-90, 60)).length() < 1.5);  // it follows the pointer
        QVERIFY(!sheetOpen());
        QVERIFY(tilesSettle());

        // A finger's drag from a marker pans the same way.
        marker = lonelyMarker();
        QVERIFY(marker);
        from = centreOf(marker);
        pressed = underPress(from);
        QVERIFY(m_driver.touchDrag(marker, QPoint(70, -50)) == from);
        QVERIFY2(QLineF(pressed(), from + QPoint(70, -50)).length() < 1.5, qPrintable(QTest::toString(pressed())));
        QVERIFY(!sheetOpen());
        QVERIFY(tilesSettle());

        // Fast: it flings on past where it was let go.
        marker = lonelyMarker();
        QVERIFY(marker);
        from = centreOf(marker);
        pressed = underPress(from);
        QVERIFY(m_driver.press(marker) == from);
        for (int i = 1; i <= 6; ++i) {
            m_driver.advance(10);
            QTest::mouseMove(m_window, from + QPoint(12 * i, 0));
        }
        QTest::mouseRelease(m_window, Qt::LeftButton, {}, from + QPoint(72, 0));
        QVERIFY(map->isFlinging());
        m_driver.advance(3000);
        QVERIFY(!map->isFlinging());
        QVERIFY(pressed().x() > from.x() + 100);
        QVERIFY(!sheetOpen());
        QVERIFY(tilesSettle());

        marker = lonelyMarker();
        QVERIFY(marker);
        const double before = map->zoom();
        const QPointF at = centreOf(marker);
        QWheelEvent wheel(at, m_window->mapToGlobal(at), {}, QPoint(0, -120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(m_window, &wheel);
        QCOMPARE(map->zoom(), before - 0.5);
        m_driver.advance(MapView::kWheelSettleMs);
        QVERIFY(!sheetOpen());
        QVERIFY(tilesSettle());

        // A plain click opens the sheet at once, as does a finger's tap.
        marker = lonelyMarker();
        QVERIFY(marker);
        QVERIFY(click(marker));
        QVERIFY(sheetOpen());
        QCOMPARE(item(QStringLiteral("sheetStationName"))->property("text").toString(),
                 marker->property("row").toMap().value("station").value<Station>().name);
        closeSheet();
        marker = lonelyMarker();
        QVERIFY(marker);
        QVERIFY(m_driver.touchTap(marker));
        QVERIFY(sheetOpen());
        closeSheet();

        // A double click on a marker: its sheet, and the map as it was.
        marker = lonelyMarker();
        QVERIFY(marker);
        const double zoom = map->zoom();
        const LatLon centre = map->camera().center();
        QTest::mouseDClick(m_window, Qt::LeftButton, {}, centreOf(marker));
        QVERIFY(sheetOpen());
        QTest::qWait(400);  // past the sheet's entry: the second press did not close it
        QVERIFY(sheetOpen());
        QCOMPARE(map->zoom(), zoom);
        QCOMPARE(map->camera().center().lat, centre.lat);
        closeSheet();

        // The credits open over a marker: a click or a tap on their text opens nothing.
        QVERIFY(click(QStringLiteral("mapAttributionBadge")));
        QTRY_VERIFY(item(QStringLiteral("mapAttributionText")));
        const QPoint onText = centreOf(item(QStringLiteral("mapAttributionText")));
        marker = lonelyMarker();
        QVERIFY(marker);
        const QString name = marker->objectName();
        QVERIFY(drag(marker, onText - centreOf(marker)));
        QVERIFY(tilesSettle());
        marker = item(name);
        QVERIFY(marker);
        QVERIFY2(QLineF(centreOf(marker), onText).length() <= 1.5, qPrintable(QTest::toString(centreOf(marker))));
        QVERIFY(item(QStringLiteral("mapAttributionPanel")));
        QVERIFY(click(item(QStringLiteral("mapAttributionText"))));
        QVERIFY(m_driver.touchTap(item(QStringLiteral("mapAttributionText"))));
        m_driver.advance(1000);
        QVERIFY(!sheetOpen());
        QVERIFY(item(QStringLiteral("mapAttributionPanel")));
        save(QStringLiteral("nearby_map_light_en_credits_over_a_marker"));

        // A finger's drag from the badge pans, and the credits stay as they were.
        QQuickItem* badge = item(QStringLiteral("mapAttributionBadge"));
        QVERIFY(badge);
        from = centreOf(badge);
        pressed = underPress(from);
        QVERIFY(m_driver.touchDrag(badge, QPoint(-120, -150)) == from);
        QVERIFY2(QLineF(pressed(), from + QPoint(-120, -150)).length() < 1.5, qPrintable(QTest::toString(pressed())));
        QVERIFY(item(QStringLiteral("mapAttributionPanel")));
        // Its tap still works.
        QVERIFY(m_driver.touchTap(badge));
        QTRY_VERIFY(!item(QStringLiteral("mapAttributionPanel")));
    }

    // The markers are kept by station: a tick and a feed load build none anew, and a reload
    // after a long pan builds only those of the stations that came into range.
    void markersKeepTheirItems() {
        QVERIFY(startWith(QStringLiteral("dark"), QStringLiteral("de")));
        QVERIFY(openAtStephansplatz());
        const QString markers = QStringLiteral("stationMarker-*");
        const int shown = int(m_driver.allItems(markers).size());
        QVERIFY(shown > 10);
        const int loads = m_driver.server().requestCount(QStringLiteral("/ogd_realtime/monitor"));
        QCOMPARE(m_driver.itemsBuiltDuring(markers, [&] {
            // A tick, and the feed's next load (every 15 s) with its answer in.
            QVERIFY(m_driver.advanceUntil(
                [&] { return m_driver.server().requestCount(QStringLiteral("/ogd_realtime/monitor")) > loads; }, 16'000));
            (void)m_driver.advanceUntil([] { return false; }, 1000);
        }), 0);

        const QSet<int> before = markerIds(item(QStringLiteral("nearbyMarkers")));
        int built = -1;
        built = m_driver.itemsBuiltDuring(markers, [&] {
            QVERIFY(drag(mapView(), QPoint(-250, 0), QPointF(mapView()->width() / 2 + 120, mapView()->height() / 2)));  // some 550 m
            QTRY_VERIFY(markerIds(item(QStringLiteral("nearbyMarkers"))) != before);
        });
        const QSet<int> after = markerIds(item(QStringLiteral("nearbyMarkers")));
        QVERIFY(before.intersects(after));
        QCOMPARE(built, int((after - before).size()));
    }

    // Tiles that failed while the server was down come back by themselves once requests get
    // through again: no gesture, only time passing, the nearby feed polling on.
    void tilesComeBack() {
        QVERIFY(startWith(QStringLiteral("light"), QStringLiteral("de")));
        FakeResponse down;
        down.mode = FakeResponse::Mode::Reset;
        m_tiles.tiles().setAll(down);
        m_driver.app()->scope()->location()->startNow();
        QVERIFY(m_source);
        m_source->deliver(kFixLat, kFixLon);
        QTRY_VERIFY(m_driver.app()->scope()->location()->hasFix());
        QVERIFY(click(QStringLiteral("navTab0")));
        QVERIFY(m_driver.waitForItem(QStringLiteral("nearbyMap")));
        QVERIFY(m_driver.waitSettled());
        auto* tiles = qobject_cast<TileLayer*>(item(QStringLiteral("baseMapTiles")));
        QVERIFY(tiles);
        // The tiles in view give up (one of them is tried again now and then).
        QVERIFY(m_driver.advanceUntil([&] { return tiles->failedCount() >= 4; }, 60'000, 500));
        QCOMPARE(tiles->readyCount(), 0);
        QTest::qWait(300);
        save(QStringLiteral("nearby_map_light_de_tiles_down"));

        m_tiles.tiles().setAll(std::nullopt);
        const LatLon camera = mapView()->camera().center();
        const double zoom = mapView()->zoom();
        const int polls = m_driver.server().requestCount(QStringLiteral("/ogd_realtime/monitor"));
        // Within a few of the feed's polls (15 s apart), a try that hangs timing out after 15 s.
        const bool back = m_driver.advanceUntil([&] { return tiles->readyCount() >= 6 && tiles->wanted().isEmpty(); }, 45'000, 500);
        QVERIFY2(back, qPrintable(QStringLiteral("ready %1, failed %2, wanted %3, in flight %4, polls %5")
                                      .arg(tiles->readyCount()).arg(tiles->failedCount()).arg(tiles->wanted().size())
                                      .arg(m_tiles.loader()->inFlight())
                                      .arg(m_driver.server().requestCount(QStringLiteral("/ogd_realtime/monitor")) - polls)));
        QCOMPARE(tiles->failedCount(), 0);
        QCOMPARE(mapView()->camera().center().lat, camera.lat);  // nothing moved the map
        QCOMPARE(mapView()->zoom(), zoom);
        m_driver.advance(TileLayer::kFadeMs + 20);
        QTest::qWait(300);
        save(QStringLiteral("nearby_map_light_de_tiles_back"));
    }

    // A station's own map: its board in the sheet; a row's tap closes the sheet first.
    void stationMap_data() { Screens::addLooks(); }
    void stationMap() {
        QFETCH(QString, mode);
        QFETCH(QString, language);
        QVERIFY(startWith(mode, language));
        const QString prefix = QStringLiteral("nearby_map_%1_%2_").arg(mode, language);
        const QVariantMap monitors{{QStringLiteral("60201320"), QVariant::fromValue(boardAt(AppDriver::kStart))}};
        QVariant page;
        QVERIFY(QMetaObject::invokeMethod(m_window, "openNearbyMap", Q_RETURN_ARG(QVariant, page),
                                          Q_ARG(QVariant, QStringLiteral("Stephansplatz")), Q_ARG(QVariant, 48.2081338),
                                          Q_ARG(QVariant, 16.3716344), Q_ARG(QVariant, false), Q_ARG(QVariant, monitors)));
        QTRY_VERIFY(item(QStringLiteral("nearbyMapPage")));
        QVERIFY(m_driver.waitSettled());
        QVERIFY(!item(QStringLiteral("userMarker")));
        QVERIFY(tilesSettle());

        // The locate button brings the camera back to the station.
        QVERIFY(drag(mapView(), QPoint(120, 80)));
        QVERIFY(click(QStringLiteral("locateButton")));
        QVERIFY(NearbyMap::metresBetween(mapView()->camera().center(), {48.2081338, 16.3716344}) == 0);
        QCOMPARE(mapView()->zoom(), NearbyMap::kLocateZoom);
        QVERIFY(tilesSettle());

        QQuickItem* marker = item(QStringLiteral("stationMarker-60201320"));
        QVERIFY(marker);
        QVERIFY(click(marker));
        QTRY_VERIFY(item(QStringLiteral("sheetRow3")));
        QVERIFY(!item(QStringLiteral("sheetRow4")));  // the first four groups
        QTest::qWait(350);
        saveSizes(prefix + QStringLiteral("station_sheet"));

        QVERIFY(click(QStringLiteral("sheetRow0")));
        QTRY_COMPARE(m_driver.depth(), 3);
        QTRY_VERIFY(!sheetOpen());
    }

    // A polyline over the base map, as the line and ride maps draw theirs.
    void polyline_data() { Screens::addLooks(); }
    void polyline() {
        QFETCH(QString, mode);
        QFETCH(QString, language);
        QVERIFY(startWith(mode, language));
        QQmlComponent component(qmlEngine(m_window));
        component.loadUrl(QUrl::fromLocalFile(QStringLiteral(KOLVANE_SOURCE_DIR "/tests/screens/qml/PolylineMap.qml")));
        std::unique_ptr<QQuickItem> overlay(qobject_cast<QQuickItem*>(component.create()));
        QVERIFY2(overlay, qPrintable(component.errorString()));
        overlay->setParentItem(m_window->contentItem());
        overlay->setSize(m_window->contentItem()->size());
        overlay->setZ(100);
        QVERIFY(tilesSettle());
        save(QStringLiteral("nearby_map_%1_%2_polyline").arg(mode, language));
    }
};

QTEST_MAIN(TestNearbyMapScreen)
#include "test_nearby_map_screen.moc"
