#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QtTest>

#include "app_qml.h"
#include "fake_server.h"
#include "touch_screen.h"
#include "virtual_clock.h"
#include "widgets/map/map_layers.h"
#include "widgets/map/map_view.h"
#include "widgets/map/tile_loader.h"

namespace {

enum class Action { Drag, TouchDrag, Wheel, DoubleClick, DoubleTap, DoubleTapDrag, Pinch, MoveTo, Fit, Resize, Interaction };
enum class OnMarker { Tap, Jitter, Drag, Fling, DoubleClick, Wheel };
enum class Pointer { Mouse, Touch };
// What lies over a marker's tap area, and where the press goes.
enum class Over { Nothing, Panel, PanelText, HiddenPanel, Marker, BesideMarker, HaloOfMarker, AreaOfMarker };

// Presses as the mouse or as a finger makes them.
class Hand {
public:
    Hand(QQuickWindow* window, Pointer pointer) : m_window(window), m_pointer(pointer), m_touch(window) {}
    void press(QPoint at) {
        if (m_pointer == Pointer::Mouse) QTest::mousePress(m_window, Qt::LeftButton, {}, at);
        else m_touch.press(at);
    }
    void move(QPoint to) {
        if (m_pointer == Pointer::Mouse) QTest::mouseMove(m_window, to);
        else m_touch.move(to);
    }
    void release(QPoint at) {
        if (m_pointer == Pointer::Mouse) QTest::mouseRelease(m_window, Qt::LeftButton, {}, at);
        else m_touch.release(at);
    }
    void tap(QPoint at) {
        press(at);
        release(at);
    }
    // Two taps in a row, the second within the double-click interval (the clock stands still).
    void doubleTap(QPoint at) {
        if (m_pointer == Pointer::Mouse) {
            QTest::mouseDClick(m_window, Qt::LeftButton, {}, at);
            return;
        }
        tap(at);
        tap(at);
    }

private:
    QQuickWindow* m_window;
    Pointer m_pointer;
    TouchScreen m_touch;
};

const char* nameOf(Pointer pointer) { return pointer == Pointer::Mouse ? "mouse" : "touch"; }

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

    // A 30 px marker at `at` with a tap area 4 px wider on each side, as the maps' markers.
    MarkerLayer* markerLayer() {
        for (QQuickItem* child : map->childItems())
            if (auto* layer = qobject_cast<MarkerLayer*>(child)) return layer;
        auto* layer = new MarkerLayer;
        layer->setParentItem(map);
        return layer;
    }
    MapTapArea* addMarker(const LatLon& at) {
        MarkerLayer* markers = markerLayer();
        auto* marker = new QQuickItem;
        marker->setSize({30, 30});
        auto* attached = MapMarker::of(marker, true);
        attached->setLat(at.lat);
        attached->setLon(at.lon);
        marker->setParentItem(markers);
        auto* area = new MapTapArea(marker);
        area->setPosition({-4, -4});
        area->setSize({38, 38});
        return area;
    }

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
        QTest::newRow("touch drag") << Action::TouchDrag << int(MapView::Drag);
        QTest::newRow("wheel") << Action::Wheel << int(MapView::Wheel);
        QTest::newRow("double click") << Action::DoubleClick << int(MapView::DoubleTap);
        QTest::newRow("double tap (touch)") << Action::DoubleTap << int(MapView::DoubleTap);
        QTest::newRow("double tap drag") << Action::DoubleTapDrag << int(MapView::DoubleTap);
        QTest::newRow("pinch") << Action::Pinch << int(MapView::Pinch);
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
        case Action::TouchDrag: {
            TouchScreen touch(window.get());
            const QVariantMap under = map->toCoordinate(200, 200);
            touch.press(QPoint(200, 200));
            for (int i = 1; i <= 5; ++i) {
                time.clock.advance(200);
                touch.move(QPoint(200 + 10 * i, 200 - 4 * i));
            }
            time.clock.advance(200);
            touch.release(QPoint(250, 180));
            // The point under the finger followed it.
            const QPointF again = map->toPoint(under.value("lat").toDouble(), under.value("lon").toDouble());
            QVERIFY2(QLineF(again, QPointF(250, 180)).length() < 1e-6, qPrintable(QTest::toString(again)));
            QVERIFY(!map->isFlinging());
            break;
        }
        case Action::Pinch: {
            // Fingers twice as far apart around a point: one level in, around it.
            TouchScreen touch(window.get());
            const QVariantMap under = map->toCoordinate(200, 150);
            touch.pressTwo(QPoint(180, 150), QPoint(220, 150));
            for (int i = 1; i <= 4; ++i) touch.moveTwo(QPoint(180 - 5 * i, 150), QPoint(220 + 5 * i, 150));
            touch.releaseTwo(QPoint(160, 150), QPoint(240, 150));
            QVERIFY(std::abs(map->zoom() - (zoom + 1)) < 1e-9);
            const QPointF again = map->toPoint(under.value("lat").toDouble(), under.value("lon").toDouble());
            QVERIFY2(QLineF(again, QPointF(200, 150)).length() < 1e-6, qPrintable(QTest::toString(again)));
            break;
        }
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
        case Action::DoubleTap: {
            const QVariantMap under = map->toCoordinate(120, 80);
            Hand(window.get(), action == Action::DoubleClick ? Pointer::Mouse : Pointer::Touch).doubleTap(QPoint(120, 80));
            QCOMPARE(map->zoom(), zoom + 1);
            const QPointF again = map->toPoint(under.value("lat").toDouble(), under.value("lon").toDouble());
            QVERIFY((again - QPointF(120, 80)).manhattanLength() < 1e-6);
            break;
        }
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

    // Whatever starts on a marker is the map's gesture, by mouse or by touch; a press let go
    // in place (within the drag threshold) is the marker's tap, at once. A double click on a
    // marker taps it once and zooms nothing.
    void gesturesOnAMarker_data() {
        QTest::addColumn<Pointer>("pointer");
        QTest::addColumn<OnMarker>("gesture");
        QTest::addColumn<int>("taps");
        QTest::addColumn<bool>("pans");
        QTest::addColumn<double>("zoomBy");
        for (const Pointer p : {Pointer::Mouse, Pointer::Touch}) {
            auto row = [p](const char* name) { return &QTest::addRow("%s (%s)", name, nameOf(p)); };
            *row("tap") << p << OnMarker::Tap << 1 << false << 0.0;
            *row("jitter within the threshold") << p << OnMarker::Jitter << 1 << false << 0.0;
            *row("drag") << p << OnMarker::Drag << 0 << true << 0.0;
            *row("fling") << p << OnMarker::Fling << 0 << true << 0.0;
            *row("double click") << p << OnMarker::DoubleClick << 1 << false << 0.0;
        }
        QTest::newRow("wheel") << Pointer::Mouse << OnMarker::Wheel << 0 << false << 0.5;
    }
    void gesturesOnAMarker() {
        QFETCH(Pointer, pointer);
        QFETCH(OnMarker, gesture);
        QFETCH(int, taps);
        QFETCH(bool, pans);
        QFETCH(double, zoomBy);
        ScopedVirtualClock time;
        MapTapArea* area = addMarker({48.2082, 16.3738});
        const QPoint on(200, 200);  // the marker's middle
        QCOMPARE(MapTapArea::at(map, map->mapToScene(on)), area);
        QSignalSpy tapped(area, &MapTapArea::tapped);
        QSignalSpy ended(map, &MapView::moveEnded);
        const double zoom = map->zoom();
        const int threshold = QGuiApplication::styleHints()->startDragDistance();
        Hand hand(window.get(), pointer);
        switch (gesture) {
        case OnMarker::Tap:
            hand.tap(on);
            break;
        case OnMarker::Jitter:
            hand.press(on);
            hand.move(on + QPoint(threshold / 2, 0));
            hand.release(on + QPoint(threshold / 2, threshold / 2));
            break;
        case OnMarker::Drag:
        case OnMarker::Fling: {
            const bool fast = gesture == OnMarker::Fling;
            hand.press(on);
            for (int i = 1; i <= 6; ++i) {
                time.clock.advance(fast ? 10 : 200);
                hand.move(on + QPoint(20 * i, 0));
            }
            if (!fast) time.clock.advance(200);
            hand.release(on + QPoint(120, 0));
            // The point under the press follows the pointer.
            QVERIFY(QLineF(map->toPoint(48.2082, 16.3738), QPointF(320, 200)).length() < 1e-6);
            QCOMPARE(map->isFlinging(), fast);
            break;
        }
        case OnMarker::DoubleClick:
            hand.doubleTap(on);
            break;
        case OnMarker::Wheel: {
            QWheelEvent wheel(on, window->mapToGlobal(on), {}, QPoint(0, 120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(window.get(), &wheel);
            break;
        }
        }
        // At once: no wait for a second press.
        QCOMPARE(tapped.size(), taps);
        time.clock.advance(5000);
        QCOMPARE(tapped.size(), taps);
        QCOMPARE(map->zoom(), zoom + zoomBy);
        const QPointF marker = map->toPoint(48.2082, 16.3738);
        if (pans) {
            // A drag stays where it was let go; a fling carries on.
            QVERIFY(marker.x() > 319.5);
            QCOMPARE(marker.x() > 321, gesture == OnMarker::Fling);
            QCOMPARE(sources(ended).first(), int(MapView::Drag));
        } else if (zoomBy == 0) {
            QCOMPARE(marker, QPointF(200, 200));
            QVERIFY(ended.isEmpty());
        }
    }

    // A tap belongs to what is drawn on top: a panel, its text or a marker without a tap area
    // over a marker's area take it from that marker; a halo or ring of the marker on top
    // does not, nor does what lies beside the point.
    void tapsGoToWhatIsOnTop_data() {
        QTest::addColumn<Pointer>("pointer");
        QTest::addColumn<Over>("over");
        QTest::addColumn<int>("lowerTaps");
        QTest::addColumn<int>("upperTaps");
        for (const Pointer p : {Pointer::Mouse, Pointer::Touch}) {
            auto row = [p](const char* name) { return &QTest::addRow("%s (%s)", name, nameOf(p)); };
            *row("nothing over it") << p << Over::Nothing << 1 << 0;
            *row("a panel over it") << p << Over::Panel << 0 << 0;
            *row("the panel's text") << p << Over::PanelText << 0 << 0;
            *row("a hidden panel") << p << Over::HiddenPanel << 1 << 0;
            *row("a marker without an area over it") << p << Over::Marker << 0 << 0;
            *row("beside the marker over it") << p << Over::BesideMarker << 1 << 0;
            *row("the halo of the marker over it") << p << Over::HaloOfMarker << 1 << 0;
            *row("a marker with an area over it") << p << Over::AreaOfMarker << 0 << 1;
        }
    }
    void tapsGoToWhatIsOnTop() {
        QFETCH(Pointer, pointer);
        QFETCH(Over, over);
        QFETCH(int, lowerTaps);
        QFETCH(int, upperTaps);
        ScopedVirtualClock time;
        MapTapArea* lower = addMarker({48.2082, 16.3738});  // a 38 px area round (200, 200)
        QSignalSpy lowerTapped(lower, &MapTapArea::tapped);
        QQmlEngine engine;
        auto make = [&](const QByteArray& qml, QQuickItem* parent) {
            QQmlComponent component(&engine);
            component.setData("import QtQuick\n" + qml, QUrl());
            auto* item = qobject_cast<QQuickItem*>(component.create());
            if (item) item->setParentItem(parent);
            return item;
        };
        QPoint at(200, 200);
        std::unique_ptr<QSignalSpy> upperTapped;
        switch (over) {
        case Over::Nothing:
            break;
        case Over::Panel:
        case Over::PanelText:
        case Over::HiddenPanel: {
            // As the credits' panel: a layer over the markers with a filled box and its text.
            QQuickItem* layer = make("Item { Rectangle { objectName: 'panel'; x: 150; y: 185; width: 120; height: 30;"
                                     " Text { objectName: 'text'; x: 40; y: 8; text: 'Grundkarte' } } }",
                                     map);
            QVERIFY(layer);
            auto* panel = layer->findChild<QQuickItem*>("panel");
            panel->setVisible(over != Over::HiddenPanel);
            if (over == Over::PanelText) {
                auto* text = layer->findChild<QQuickItem*>("text");
                at = text->mapToScene(QPointF(4, text->height() / 2)).toPoint();
                QVERIFY(lower->contains(lower->mapFromScene(at)));
            }
            break;
        }
        case Over::Marker:
        case Over::BesideMarker:
        case Over::HaloOfMarker:
        case Over::AreaOfMarker: {
            // As a vehicle over a stop: a 30 px marker 12 px to the right, later in the layer,
            // with a halo that reaches 10 px past its box.
            QQuickItem* vehicle = make("Item { width: 30; height: 30;"
                                       " Rectangle { x: -10; y: -10; width: 50; height: 50; radius: 25; opacity: 0.3 }"
                                       " Rectangle { anchors.fill: parent; radius: 15 } }",
                                       markerLayer());
            QVERIFY(vehicle);
            auto* attached = MapMarker::of(vehicle, true);
            const LatLon right = map->camera().toCoordinate(QPointF(212, 200));
            attached->setLat(right.lat);
            attached->setLon(right.lon);
            QCOMPARE(vehicle->position(), QPointF(197, 185));
            if (over == Over::AreaOfMarker) {
                auto* area = new MapTapArea(vehicle);
                area->setPosition({-4, -4});
                area->setSize({38, 38});
                upperTapped = std::make_unique<QSignalSpy>(area, &MapTapArea::tapped);
            }
            if (over == Over::BesideMarker) at = QPoint(186, 200);  // in the lower area only
            if (over == Over::HaloOfMarker) at = QPoint(192, 200);  // in the halo, not the box
            break;
        }
        }
        Hand(window.get(), pointer).tap(at);
        time.clock.advance(1000);  // nothing comes later either
        QCOMPARE(lowerTapped.size(), lowerTaps);
        QCOMPARE(upperTapped ? int(upperTapped->size()) : 0, upperTaps);
    }

    // What a marker's tap opens (a sheet's dimmed overlay, a page) lies where the second
    // press of a double click comes: that press goes nowhere. A later press, or one
    // elsewhere, is the opened thing's.
    void secondPressOfADoubleClickOnAMarker_data() {
        QTest::addColumn<Pointer>("pointer");
        QTest::newRow("mouse") << Pointer::Mouse;
        QTest::newRow("touch") << Pointer::Touch;
    }
    void secondPressOfADoubleClickOnAMarker() {
        QFETCH(Pointer, pointer);
        ScopedVirtualClock time;
        MapTapArea* area = addMarker({48.2082, 16.3738});
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport QtQuick.Controls\nButton { width: 400; height: 400; visible: false }", QUrl());
        std::unique_ptr<QQuickItem> opened(qobject_cast<QQuickItem*>(component.create()));
        QVERIFY2(opened, qPrintable(component.errorString()));
        opened->setParentItem(window->contentItem());
        opened->setZ(10);
        connect(area, &MapTapArea::tapped, opened.get(), [&opened] { opened->setVisible(true); });
        QSignalSpy tapped(area, &MapTapArea::tapped);
        QSignalSpy clicked(opened.get(), SIGNAL(clicked()));
        Hand hand(window.get(), pointer);
        const QPoint on(200, 200);
        hand.doubleTap(on);
        QCOMPARE(tapped.size(), 1);
        QCOMPARE(clicked.size(), 0);
        hand.tap(on);  // no double click of the same two presses again
        QCOMPARE(clicked.size(), 1);

        opened->setVisible(false);
        time.clock.advance(5000);
        hand.tap(on);
        QCOMPARE(tapped.size(), 2);
        hand.tap(on + QPoint(60, 0));  // too far for a double click
        QCOMPARE(clicked.size(), 2);
        opened->setVisible(false);
        time.clock.advance(5000);
        hand.tap(on);
        time.clock.advance(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 1);
        hand.tap(on);  // too late for one
        QCOMPARE(tapped.size(), 3);
        QCOMPARE(clicked.size(), 3);
    }

    // What a marker's tap opens may take the map away there and then, by mouse and by touch:
    // the tap still comes with the press let go, and the window takes the next presses where
    // the map was.
    void aTapMayDeleteTheMap_data() {
        QTest::addColumn<Pointer>("pointer");
        QTest::newRow("mouse") << Pointer::Mouse;
        QTest::newRow("touch") << Pointer::Touch;
    }
    void aTapMayDeleteTheMap() {
        QFETCH(Pointer, pointer);
        ScopedVirtualClock time;
        MapTapArea* area = addMarker({48.2082, 16.3738});
        QPointer<MapView> shown(map);
        int taps = 0;
        connect(area, &MapTapArea::tapped, this, [&] {
            ++taps;
            delete map;
            map = nullptr;
        });
        Hand hand(window.get(), pointer);
        const QPoint on(200, 200);
        hand.tap(on);
        QCOMPARE(taps, 1);
        QVERIFY(!shown);
        time.clock.advance(5000);
        hand.tap(on);
        hand.doubleTap(on);
        QCOMPARE(taps, 1);
    }

    // A child that takes presses and touches itself (a button on the map) keeps its clicks
    // and taps, but a drag that starts on it is the map's, by mouse and by touch, and so is
    // a double click.
    void gesturesOnAButton_data() {
        QTest::addColumn<Pointer>("pointer");
        QTest::newRow("mouse") << Pointer::Mouse;
        QTest::newRow("touch") << Pointer::Touch;
    }
    void gesturesOnAButton() {
        QFETCH(Pointer, pointer);
        ScopedVirtualClock time;
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport QtQuick.Controls\nButton { x: 180; y: 180; width: 40; height: 40 }", QUrl());
        auto* button = qobject_cast<QQuickItem*>(component.create());
        QVERIFY2(button, qPrintable(component.errorString()));
        QVERIFY(button->acceptTouchEvents());
        button->setParentItem(map);
        QSignalSpy clicked(button, SIGNAL(clicked()));
        QSignalSpy canceled(button, SIGNAL(canceled()));
        Hand hand(window.get(), pointer);
        const QPoint on(200, 200);
        hand.tap(on);
        QCOMPARE(clicked.size(), 1);
        const LatLon before = map->camera().center();

        hand.press(on);
        for (int i = 1; i <= 5; ++i) {
            time.clock.advance(200);
            hand.move(on + QPoint(0, 20 * i));
        }
        time.clock.advance(200);
        hand.release(on + QPoint(0, 100));
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(canceled.size(), 1);
        QVERIFY(map->latitude() > before.lat);
        QVERIFY(QLineF(map->toPoint(before.lat, before.lon), QPointF(200, 300)).length() < 1e-6);
        QVERIFY(!map->isFlinging());

        if (pointer == Pointer::Mouse) {
            const double zoom = map->zoom();
            QTest::mouseDClick(window.get(), Qt::LeftButton, {}, on);
            QCOMPARE(map->zoom(), std::floor(zoom + 1e-9) + 1);
        }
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

    // The level of the camera is drawn, on top of the one before and alone once it covers the
    // view, also in a frame that comes before the layer has asked for tiles since the move.
    void theCameraLevelIsDrawnOnTop() {
        window->setColor(Qt::magenta);
        auto* layer = new TileLayer;
        layer->setParentItem(map);
        QCoreApplication::processEvents();  // the layer's first refresh, at zoom 15
        map->moveTo(48.2082, 16.3738, 16.2);
        auto fill = [&](int z, const QColor& color, int skip) {
            int n = 0;
            for (const TilePlacement& p : map->camera().visibleTiles(z)) {
                if (n++ == skip) continue;
                QImage tile(256, 256, QImage::Format_RGB32);
                tile.fill(color);
                layer->insertTile(p.tile, tile);
            }
        };
        fill(15, Qt::red, -1);
        fill(16, Qt::green, 0);  // all but one
        auto count = [](const QImage& image, const QColor& color) {
            int n = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) n += image.pixelColor(x, y) == color;
            return n;
        };
        // Not covered yet: the old level shows only where the new one lacks a tile.
        QImage frame = window->grabWindow();
        const int area = frame.width() * frame.height();
        QVERIFY(count(frame, Qt::green) > area / 2);
        QVERIFY(count(frame, Qt::red) > 0);
        QCOMPARE(count(frame, Qt::magenta), 0);
        fill(16, Qt::green, -1);
        frame = window->grabWindow();
        QCOMPARE(count(frame, Qt::green), area);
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

    // The tile server down, then back: the tiles that failed in view come back once another
    // request gets through, without a gesture; a camera change a short while after a failure
    // asks again too, but not at once.
    void failedTilesComeBack() {
        ScopedVirtualClock time;
        FakeOperatorServer server;
        QVERIFY(server.listen());
        FakeTiles tiles;
        tiles.install(server);
        FakeResponse down;
        down.mode = FakeResponse::Mode::Reset;
        tiles.setAll(down);
        QTemporaryDir cache;
        TileLoader loader(FakeTiles::urlTemplate(server), cache.path());
        auto* layer = new TileLayer;
        layer->setLoader(&loader);
        layer->setParentItem(map);
        auto inView = [&] { return int(map->camera().visibleTiles(15).size()); };
        QVERIFY(inView() >= 4);
        auto allFailed = [&] {
            return QTest::qWaitFor([&] { return loader.inFlight() == 0; }, 2000) && layer->failedCount() == inView();
        };
        // Every try fails; time runs on until the last one has.
        for (int s = 0; s < 40 && !allFailed(); ++s) time.clock.advance(1000);
        QVERIFY(allFailed());
        QCOMPARE(layer->readyCount(), 0);

        tiles.setAll(std::nullopt);
        server.clearLog();
        // Too soon after the failure, a camera change asks nothing.
        map->moveTo(map->latitude() + 1e-7, map->longitude());
        QTest::qWait(50);
        QCOMPARE(server.requestCount(), 0);
        // The operator's interface answers: one tile is tried, gets through, and the rest follow.
        loader.networkAnswered();
        QTRY_COMPARE(layer->readyCount(15), inView());
        QCOMPARE(layer->failedCount(), 0);
        QCOMPARE(server.requestCount(), inView());

        // Down again, at another place: a camera change after the short wait asks again.
        tiles.setAll(down);
        map->moveTo(48.25, 16.30);
        for (int s = 0; s < 40 && !allFailed(); ++s) time.clock.advance(1000);
        QVERIFY(allFailed());
        tiles.setAll(std::nullopt);
        time.clock.advance(TileLoader::kRetryWaitMs);
        map->moveTo(map->latitude() + 1e-7, map->longitude());
        QTRY_COMPARE(layer->readyCount(15), inView());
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

    // A map made in QML asks only for the tiles of where it is put as it completes, not of
    // the camera it starts with, also under a themed tile layer (whose theme is bound while
    // the map is being made).
    void tilesOnlyWhereAMapIsPut() {
        FakeOperatorServer server;
        QVERIFY(server.listen());
        FakeTiles tiles;
        tiles.install(server);
        QTemporaryDir cache;
        TileLoader loader(FakeTiles::urlTemplate(server), cache.path());
        TileLoader::setShared(&loader);
        const auto unshare = qScopeGuard([] { TileLoader::setShared(nullptr); });
        QQmlEngine engine;
        kolvanePrepareEngine(&engine);
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Kolvane\nMapView { width: 400; height: 400\n"
                          "  TileLayer { colorMatrix: [0.5,0,0,0,0, 0,0.5,0,0,0, 0,0,0.5,0,0, 0,0,0,1,0] }\n"
                          "  Component.onCompleted: moveTo(48.25, 16.30, 13)\n"
                          "}",
                          QUrl());
        std::unique_ptr<QQuickItem> made(qobject_cast<QQuickItem*>(component.create()));
        QVERIFY2(made, qPrintable(component.errorString()));
        made->setParentItem(window->contentItem());
        auto* layer = made->findChild<TileLayer*>();
        QVERIFY(layer);
        QTRY_VERIFY(layer->readyCount(13) > 0 && layer->wanted().isEmpty());
        for (const FakeRequest& r : server.requests()) QVERIFY2(r.path.startsWith("/tiles/13/"), qPrintable(r.path));
    }
};

QTEST_MAIN(TestMapView)
#include "test_map_view.moc"
