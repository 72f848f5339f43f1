#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "fake_server.h"
#include "virtual_clock.h"
#include "widgets/map/map_layers.h"
#include "widgets/map/map_view.h"
#include "widgets/map/tile_loader.h"

namespace {

enum class Action { Drag, Wheel, DoubleClick, DoubleTapDrag, MoveTo, Fit, Resize, Interaction };

QList<int> sources(const QSignalSpy& spy) {
    QList<int> out;
    for (const auto& args : spy) out.append(args.first().toInt());
    return out;
}

}  // namespace

class TestMapView : public QObject {
    Q_OBJECT
    std::unique_ptr<QQuickWindow> window;
    MapView* map = nullptr;

private slots:
    void init() {
        window = std::make_unique<QQuickWindow>();
        window->resize(400, 400);
        map = new MapView(window->contentItem());
        map->setSize({400, 400});
        map->moveTo(48.2082, 16.3738, 15);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void cleanup() { window.reset(); }

    void sourceTable_data() {
        QTest::addColumn<Action>("action");
        QTest::addColumn<int>("source");
        QTest::newRow("drag") << Action::Drag << int(MapView::Drag);
        QTest::newRow("wheel") << Action::Wheel << int(MapView::Wheel);
        QTest::newRow("double click") << Action::DoubleClick << int(MapView::DoubleTap);
        QTest::newRow("double tap drag") << Action::DoubleTapDrag << int(MapView::DoubleTap);
        QTest::newRow("moveTo") << Action::MoveTo << int(MapView::Controller);
        QTest::newRow("fit") << Action::Fit << int(MapView::Fit);
        QTest::newRow("resize") << Action::Resize << int(MapView::SizeChange);
        QTest::newRow("interaction") << Action::Interaction << int(MapView::InteractionChange);
    }
    void sourceTable() {
        QFETCH(Action, action);
        QFETCH(int, source);
        ScopedVirtualClock time;
        QSignalSpy moved(map, &MapView::cameraMoved);
        QSignalSpy ended(map, &MapView::moveEnded);
        const double zoom = map->zoom();
        switch (action) {
        case Action::Drag:
            QTest::mousePress(window.get(), Qt::LeftButton, {}, QPoint(200, 200));
            for (int i = 1; i <= 5; ++i) {
                time.clock.advance(200);  // slow: no fling
                QTest::mouseMove(window.get(), QPoint(200 + 10 * i, 200));
            }
            time.clock.advance(200);
            QTest::mouseRelease(window.get(), Qt::LeftButton, {}, QPoint(250, 200));
            QVERIFY(map->longitude() < 16.3738);
            break;
        case Action::Wheel: {
            const QPointF at(100, 300);
            const QVariantMap under = map->toCoordinate(at.x(), at.y());
            for (int i = 0; i < 2; ++i) {
                QWheelEvent wheel(at, window->mapToGlobal(at), {}, QPoint(0, 120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
                QCoreApplication::sendEvent(map, &wheel);
            }
            QCOMPARE(ended.size(), 0);  // ends once the wheel rests
            time.clock.advance(MapView::kWheelSettleMs);
            QCOMPARE(map->zoom(), zoom + 1);
            const QPointF again = map->toPoint(under.value("lat").toDouble(), under.value("lon").toDouble());
            QVERIFY((again - at).manhattanLength() < 1e-6);
            break;
        }
        case Action::DoubleClick:
            QTest::mouseDClick(window.get(), Qt::LeftButton, {}, QPoint(120, 80));
            QCOMPARE(map->zoom(), zoom + 1);
            break;
        case Action::DoubleTapDrag: {
            // Tap, then press again and drag down: zooms in around the tap, without panning.
            const QPoint at(120, 80);
            const QVariantMap under = map->toCoordinate(at.x(), at.y());
            QTest::mouseClick(window.get(), Qt::LeftButton, {}, at);
            QTest::lastMouseTimestamp -= QTest::mouseDoubleClickInterval - 50;  // the second press comes soon
            QTest::mousePress(window.get(), Qt::LeftButton, {}, at);
            for (int i = 1; i <= 6; ++i) QTest::mouseMove(window.get(), at + QPoint(0, 30 * i));
            QTest::mouseRelease(window.get(), Qt::LeftButton, {}, at + QPoint(0, 180));
            QCOMPARE(map->zoom(), zoom + 180 / MapView::kDoubleTapDragPxPerLevel);
            const QPointF again = map->toPoint(under.value("lat").toDouble(), under.value("lon").toDouble());
            QVERIFY((again - QPointF(at)).manhattanLength() < 1e-6);
            break;
        }
        case Action::MoveTo:
            map->moveTo(48.0, 16.0);
            QCOMPARE(map->zoom(), zoom);
            break;
        case Action::Fit:
            map->fitBounds(QVariantList{QVariantMap{{"lat", 48.1}, {"lon", 16.2}}, QVariantMap{{"lat", 48.3}, {"lon", 16.5}}}, 20);
            break;
        case Action::Resize:
            map->setSize({300, 500});
            break;
        case Action::Interaction:
            map->setInteractive(false);
            break;
        }
        QVERIFY(!moved.isEmpty());
        const QList<int> got = sources(moved);
        QVERIFY2(std::all_of(got.begin(), got.end(), [&](int s) { return s == source; }), qPrintable(QTest::toString(got)));
        QCOMPARE(sources(ended), QList<int>{source});  // one end per move
        QCOMPARE(MapView::isUserSource(source), source <= MapView::Wheel);
    }

    void flingEndsOnTheClock() {
        ScopedVirtualClock time;
        QSignalSpy moved(map, &MapView::cameraMoved);
        QSignalSpy ended(map, &MapView::moveEnded);
        QSignalSpy flingEnded(map, &MapView::flingEnded);
        QTest::mousePress(window.get(), Qt::LeftButton, {}, QPoint(100, 200));
        for (int i = 1; i <= 5; ++i) {
            time.clock.advance(10);
            QTest::mouseMove(window.get(), QPoint(100 + 20 * i, 200));
        }
        QTest::mouseRelease(window.get(), Qt::LeftButton, {}, QPoint(200, 200));
        QCOMPARE(sources(ended), QList<int>{MapView::Drag});
        QVERIFY(map->isFlinging());
        const double lonAtRelease = map->longitude();
        time.clock.advance(5000);
        QVERIFY(!map->isFlinging());
        QVERIFY(map->longitude() < lonAtRelease);  // kept moving west
        QCOMPARE(sources(ended), (QList<int>{MapView::Drag, MapView::Fling}));
        QCOMPARE(flingEnded.size(), 1);
        QVERIFY(sources(moved).contains(MapView::Fling));
        // A press stops a fling: it ends once, not twice.
        time.clock.advance(1000);
        QCOMPARE(flingEnded.size(), 1);
    }

    void fitWaitsForTheSize() {
        QQuickWindow w;
        MapView unsized(w.contentItem());
        QSignalSpy ended(&unsized, &MapView::moveEnded);
        unsized.fitBounds(QList<LatLon>{{48.1, 16.2}, {48.3, 16.5}}, 40);
        QCOMPARE(ended.size(), 0);
        unsized.setSize({430, 900});
        QCOMPARE(sources(ended), QList<int>{MapView::Fit});
        QVERIFY(std::isfinite(unsized.zoom()) && unsized.zoom() > 9);
    }

    // At a resting fractional zoom the software renderer blits pre-scaled tiles on whole
    // pixels: neighbours must still meet without a seam of background, and the picture
    // must stay the filtered one's.
    void restingZoomTilesMeet() {
        window->setColor(Qt::magenta);
        map->moveTo(48.2082, 16.3738, 16.37);
        auto* layer = new TileLayer;
        layer->setParentItem(map);
        int n = 0;
        for (const TilePlacement& p : map->camera().visibleTiles(16)) {
            QImage tile(256, 256, QImage::Format_RGB32);
            tile.fill(QColor(40 * (n % 5), 200 - 30 * (n % 4), 120));
            ++n;
            layer->insertTile(p.tile, tile);
        }
        const QImage filtered = window->grabWindow();  // the zoom is new: drawn filtered
        map->moveTo(map->latitude(), map->longitude() + 1e-6);
        const QImage blitted = window->grabWindow();
        QCOMPARE(blitted.size(), filtered.size());
        int differing = 0;
        for (int y = 0; y < blitted.height(); ++y) {
            for (int x = 0; x < blitted.width(); ++x) {
                QVERIFY2(blitted.pixelColor(x, y) != QColor(Qt::magenta), qPrintable(QStringLiteral("seam at %1,%2").arg(x).arg(y)));
                differing += blitted.pixel(x, y) != filtered.pixel(x, y);
            }
        }
        // Only the one-pixel edges between tiles may shift.
        QVERIFY2(differing < blitted.width() * blitted.height() / 50, qPrintable(QString::number(differing)));
    }

    // Panning at a resting zoom blits the lines drawn before, shifted: within the margin
    // and past it they must sit where a fresh drawing at the same camera puts them.
    void pannedLinesMatchFreshOnes() {
        const QVariantList lines{QVariantMap{
            {"points", QVariantList{QVariantMap{{"lat", 48.2050}, {"lon", 16.3650}},
                                    QVariantMap{{"lat", 48.2100}, {"lon", 16.3760}},
                                    QVariantMap{{"lat", 48.2070}, {"lon", 16.3830}}}},
            {"color", QColor(Qt::red)}, {"width", 6}, {"borderColor", QColor(Qt::white)}, {"borderWidth", 2}}};
        window->setColor(Qt::darkBlue);
        auto* layer = new PolylineLayer;
        layer->setParentItem(map);
        layer->setLines(lines);
        (void)window->grabWindow();  // a new zoom: drawn directly
        auto panBy = [&](double dx, double dy) {
            const LatLon c = map->camera().toCoordinate(QPointF(200 + dx, 200 + dy));
            map->moveTo(c.lat, c.lon);
        };
        auto fresh = [&] {
            QQuickWindow other;
            other.resize(400, 400);
            other.setColor(Qt::darkBlue);
            auto* view = new MapView(other.contentItem());
            view->setSize({400, 400});
            view->moveTo(map->latitude(), map->longitude(), map->zoom());
            auto* drawn = new PolylineLayer;
            drawn->setParentItem(view);
            drawn->setLines(lines);
            other.show();
            return other.grabWindow();
        };
        auto differing = [](const QImage& a, const QImage& b) {
            int n = 0;
            for (int y = 0; y < a.height(); ++y)
                for (int x = 0; x < a.width(); ++x) {
                    const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
                    n += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue()) > 60;
                }
            return n;
        };
        for (const QPointF step : {QPointF(0, 0), QPointF(37, -21), QPointF(-150, 90)}) {
            panBy(step.x(), step.y());
            const QImage panned = window->grabWindow();
            const QImage expected = fresh();
            QCOMPARE(panned.size(), expected.size());
            QVERIFY2(differing(panned, expected) < 40, qPrintable(QString::number(differing(panned, expected))));
        }
    }

    void tilesAndMarkers() {
        FakeOperatorServer server;
        QVERIFY(server.listen());
        FakeTiles tiles;
        tiles.install(server);
        QTemporaryDir cache;
        TileLoader loader(FakeTiles::urlTemplate(server), cache.path());
        map->moveTo(48.2082, 16.3738, 19.5);
        auto* layer = new TileLayer;
        layer->setLoader(&loader);
        layer->setParentItem(map);
        QTRY_VERIFY(layer->readyCount(19) > 0 && layer->wanted().isEmpty());
        QVERIFY(server.requestCount() > 0);
        for (const FakeRequest& r : server.requests()) QVERIFY2(r.path.startsWith("/tiles/19/"), qPrintable(r.path));

        // A theme switch filters again from memory.
        server.clearLog();
        layer->setMatrix(ColorMatrix::baseMapDark());
        QTRY_VERIFY(layer->wanted().isEmpty());
        QCOMPARE(server.requestCount(), 0);

        // Markers: centred on their points, hidden outside the view.
        auto* markers = new MarkerLayer;
        markers->setParentItem(map);
        QList<QQuickItem*> items;
        for (const LatLon p : {LatLon{48.2082, 16.3738}, LatLon{48.3, 16.3738}}) {
            auto* item = new QQuickItem;
            item->setSize({30, 30});
            auto* attached = MapMarker::of(item, true);
            attached->setLat(p.lat);
            attached->setLon(p.lon);
            item->setParentItem(markers);
            items.append(item);
        }
        QCOMPARE(items[0]->position(), QPointF(185, 185));
        QVERIFY(items[0]->isVisible());
        QVERIFY(!items[1]->isVisible());
        map->moveTo(48.3, 16.3738);
        QVERIFY(items[1]->isVisible() && !items[0]->isVisible());
        QCOMPARE(markers->shownCount(), 1);
        delete layer;  // results for a layer that is gone are dropped
        map->moveTo(48.25, 16.3738, 12);
        QTest::qWait(50);
    }
};

QTEST_MAIN(TestMapView)
#include "test_map_view.moc"
