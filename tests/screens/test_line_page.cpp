// The line screen as a user sees it, the whole application against the fake operator
// server and a fake tile server: opened from a station's line badge (loading, then the
// vehicles), two swaps, the compact bar while scrolling, notices, the map and back, pin
// and Undo, and an S-Bahn line. Screenshots light and dark, German and English.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QWheelEvent>
#include <QtTest>

#include "app.h"
#include "app_driver.h"
#include "app_scope.h"
#include "data/station_repository.h"
#include "fake_server.h"
#include "screen_tiles.h"
#include "monitor_answers.h"
#include "screens/line/line_screen.h"
#include "screenshot.h"
#include "services/favorites_store.h"
#include "services/monitor_feed.h"
#include "theme.h"
#include "widgets/map/map_layers.h"
#include "widgets/map/map_view.h"
#include "widgets/navigator.h"

namespace {

constexpr int kStephansplatz = 60201234;
const QString kMonitor = QStringLiteral("/ogd_realtime/monitor");
const QString kTraffic = QStringLiteral("/ogd_realtime/trafficInfoList");

QCoro::Task<std::shared_ptr<const StationRepository>> lineStations() {
    const QByteArray json = R"({
      "generated": "test",
      "lines": {"U1": ["metro", "E20A16", "FFFFFF"], "U2": ["metro", "A762A3", "FFFFFF"],
                "U3": ["metro", "EE7D00", "FFFFFF"], "U4": ["metro", "319F49", "FFFFFF"],
                "1": ["tram", "C00808", "FFFFFF"], "2": ["tram", "C00808", "FFFFFF"],
                "1A": ["bus", "0A295D", "FFFFFF"], "2A": ["bus", "0A295D", "FFFFFF"],
                "3A": ["bus", "0A295D", "FFFFFF"], "5A": ["bus", "0A295D", "FFFFFF"],
                "74A": ["bus", "0A295D", "FFFFFF"], "75A": ["bus", "0A295D", "FFFFFF"],
                "N25": ["night", "0A295D", "FFFFFF"], "N29": ["night", "0A295D", "FFFFFF"],
                "S45": ["sbahn", "1A8FD6", "FFFFFF"]},
      "stations": [[60200657, "Karlsplatz", 48.2003, 16.3699, ["U1", "U2", "U4", "2"]],
                   [60201234, "Stephansplatz", 48.2085, 16.3725, ["U1", "U3", "1A"]],
                   [60201095, "Schwedenplatz", 48.2116, 16.3779, ["U1", "U4", "1", "2", "2A", "3A", "5A", "74A", "75A", "N25", "N29"]],
                   [60201040, "Nestroyplatz", 48.2154, 16.3850, ["U1"]],
                   [60200905, "Praterstern", 48.2188, 16.3921, ["U1", "U2", "S45"]],
                   [60200820, "Vorgartenstraße", 48.2245, 16.4000, ["U1"]],
                   [60201501, "Handelskai", 48.2420, 16.3850, ["S45"]],
                   [60201502, "Ottakring", 48.2113, 16.3113, ["S45", "U3"]]],
      "routes": {"U1": [["Leopoldau", [60200657, 60201234, 60201095, 60201040, 60200905, 60200820]],
                        ["Oberlaa", [60200820, 60200905, 60201040, 60201095, 60201234, 60200657]]],
                 "S45": [["Handelskai", [60201502, 60201501]]]}
    })";
    co_return StationRepository::assemble(QJsonDocument::fromJson(json).object(), std::nullopt, nullptr);
}

MonitorDeparture in(int minutes) { return {minutes, {}, {}, std::nullopt}; }

// U1 towards Leopoldau at every stop: trains between the stops behind the ones that leave
// soonest; the other way a single train. `later` puts every train that many minutes back.
QByteArray lineBoards(const QStringList& divas, int later = 0) {
    const QHash<int, QList<MonitorDeparture>> leopoldau{
        {60200657, {in(3 + later), in(8 + later)}}, {60201234, {in(1 + later), in(5 + later)}},
        {60201095, {in(3 + later), in(7 + later)}}, {60201040, {in(0 + later), in(5 + later)}},
        {60200905, {in(2 + later), in(6 + later)}}, {60200820, {in(4 + later), in(9 + later)}}};
    QList<MonitorBoard> boards;
    for (const QString& id : divas) {
        QList<MonitorLine> lines;
        if (leopoldau.contains(id.toInt())) {
            lines.append({"U1", "Leopoldau", "H", "ptMetro", leopoldau.value(id.toInt())});
            lines.append({"U1", "Oberlaa", "R", "ptMetro", {in(id.toInt() == 60201095 ? 1 : 6)}});
        }
        boards.append({id, lines});
    }
    return monitorAnswer(boards);
}

// With `later`, a second notice comes before the first minor one.
QByteArray traffic(bool later) {
    auto notice = [](const char* name, int category, const char* title, QJsonObject attributes = {}) {
        // Long enough that a compact card leaves some of it out and opens on a tap.
        QJsonObject o{{"name", name}, {"refTrafficInfoCategoryId", category}, {"title", title},
                      {"description", "Wegen einer Betriebsstörung kommt es zu Verzögerungen. Die Züge fahren in "
                                      "unregelmäßigen Abständen; zwischen Karlsplatz und Praterstern ist mit "
                                      "längeren Wartezeiten zu rechnen. Bitte planen Sie mehr Zeit ein."},
                      {"relatedLines", QJsonArray{"U1"}}};
        if (!attributes.isEmpty()) o.insert("attributes", attributes);
        return o;
    };
    QJsonArray infos{notice("u1_major", 2, "U1: Verspätungen"),
                     notice("u1_minor", 3, "U1: Umleitung am Abend"),
                     notice("u1_lift", 1, "Aufzug Schwedenplatz", QJsonObject{{"station", "Schwedenplatz"}})};
    if (later) infos.insert(1, notice("u1_night", 3, "U1: Nachtbetrieb"));
    return QJsonDocument(QJsonObject{{"data", QJsonObject{{"trafficInfos", infos}}}}).toJson(QJsonDocument::Compact);
}

}  // namespace

class TestLinePage : public QObject {
    Q_OBJECT
    AppDriver m_driver;
    ScreenTiles m_tiles;
    QQuickWindow* m_window = nullptr;
    bool m_holdLine = false;
    int m_later = 0;
    bool m_laterNotice = false;

    QQuickItem* item(const QString& name) { return m_driver.item(name); }
    bool click(const QString& name) { return m_driver.click(name); }
    void save(const QString& name) { QVERIFY(!m_driver.save(name).isNull()); }
    void saveSizes(const QString& name) { QVERIFY(m_driver.saveSizes(name)); }
    QQuickItem* screen() { return item(QStringLiteral("lineScreen")); }
    LineScreenModel* model() {
        QQuickItem* s = screen();
        return s ? qobject_cast<LineScreenModel*>(s->property("model").value<QObject*>()) : nullptr;
    }
    QQuickItem* list() { return item(QStringLiteral("lineList")); }
    // Scrolls so that the direction card's bottom edge lies `below` px under the app bar.
    void cardBelowBar(double below) {
        const double now = screen()->property("cardBelowBar").toDouble();
        list()->setProperty("contentY", list()->property("contentY").toDouble() + now - below);
        QTRY_COMPARE(screen()->property("cardBelowBar").toDouble(), below);
    }
    bool tilesSettle() {
        auto* tiles = qobject_cast<TileLayer*>(item(QStringLiteral("baseMapTiles")));
        const bool ok = tiles && AppDriver::waitFor([&] { return tiles->readyCount() >= 4 && tiles->wanted().isEmpty(); }, 15000);
        m_driver.advance(TileLayer::kFadeMs + 20);
        return ok;
    }

private slots:
    void initTestCase() {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        QVERIFY(m_tiles.start());
        m_driver.setHandler([this](const FakeRequest& r) -> std::optional<FakeResponse> {
            if (r.path == kTraffic) return FakeResponse::json(traffic(m_laterNotice));
            if (r.path != kMonitor) return std::nullopt;
            const QStringList divas = r.values(QStringLiteral("diva"));
            // The line's feed asks for all its stops at once.
            if (m_holdLine && divas.size() > 1) return FakeResponse::hold();
            return FakeResponse::json(lineBoards(divas, m_later));
        });
    }
    void init() {
        m_laterNotice = false;
        QVERIFY(m_tiles.begin());
        m_later = 0;
    }
    void cleanup() {
        m_driver.stop();
        m_tiles.end();
        m_window = nullptr;
    }

    // On the map: a drag that starts on a stop pans and opens nothing, a tap opens the stop;
    // a tick and a feed load keep every marker, and a vehicle that moves glides there.
    void mapMarkers() {
        AppOptions options;
        options.systemLanguages = QStringList{"de-AT"};
        options.loadRepository = [] { return lineStations(); };
        QVERIFY(m_driver.start(QStringLiteral("dark"), QStringLiteral("en"), options));
        m_window = m_driver.window();
        QVERIFY(QMetaObject::invokeMethod(m_window, "openLine", Q_ARG(QVariant, QStringLiteral("U1")),
                                          Q_ARG(QVariant, QString()), Q_ARG(QVariant, 0)));
        QVERIFY(m_driver.waitForItem(QStringLiteral("lineScreen")));
        QVERIFY(m_driver.waitSettled());
        LineScreenModel* vm = model();
        QVERIFY(vm);
        QTRY_VERIFY(vm->mapVehicles()->count() > 0);
        QVERIFY(click(QStringLiteral("mapToggle")));
        QVERIFY(m_driver.waitForItem(QStringLiteral("lineMapView")));
        QVERIFY(tilesSettle());
        auto* map = qobject_cast<MapView*>(item(QStringLiteral("lineMapView")));
        const int depth = m_driver.depth();
        // Back from the opened stop to the map, once the page has settled either way.
        const auto backToMap = [&] {
            return m_driver.waitSettled() && m_driver.pressKey(Qt::Key_Escape) &&
                   QTest::qWaitFor([&] { return m_driver.depth() == depth; }) && m_driver.waitSettled();
        };

        QQuickItem* stop = item(QStringLiteral("lineMapStop-2"));
        QVERIFY(stop);
        const double lat = map->latitude();
        const std::optional<QPoint> on = m_driver.drag(stop, QPoint(0, 80), {10});
        QVERIFY(on);
        QVERIFY(map->latitude() > lat);
        QVERIFY(QLineF(AppDriver::centre(stop), *on + QPoint(0, 80)).length() <= 1.5);  // it followed the pointer
        m_driver.advance(1000);
        QCOMPARE(m_driver.depth(), depth);
        QVERIFY(tilesSettle());
        // A finger's drag from a stop pans the same way.
        const std::optional<QPoint> from = m_driver.touchDrag(stop, QPoint(40, -60));
        QVERIFY(from);
        QVERIFY(QLineF(AppDriver::centre(stop), *from + QPoint(40, -60)).length() <= 1.5);
        m_driver.advance(1000);
        QCOMPARE(m_driver.depth(), depth);
        QVERIFY(tilesSettle());

        // A train comes into Nestroyplatz, drawn over its stop: a click or a tap on it is the
        // train's, which opens nothing, not the stop's underneath.
        QQuickItem* atStop = item(QStringLiteral("lineMapStop-3"));
        QVERIFY(atStop);
        const QPoint stopCentre = AppDriver::centre(atStop);
        QQuickItem* train = nullptr;
        for (QQuickItem* v : m_driver.allItems(QStringLiteral("lineMapVehicle-*")))
            if (v->isVisible() && v->contains(v->mapFromScene(stopCentre))) train = v;
        QVERIFY(train);
        // Its middle lies on the stop's tap area too.
        QQuickItem* stopArea = atStop->childItems().constLast();
        QVERIFY(stopArea->inherits("MapTapArea") && stopArea->contains(stopArea->mapFromScene(AppDriver::centre(train))));
        QTest::mouseClick(m_window, Qt::LeftButton, {}, stopCentre);
        QVERIFY(m_driver.touchTap(train));
        m_driver.advance(1000);
        QCOMPARE(m_driver.depth(), depth);

        const QString stops = QStringLiteral("lineMapStop-*"), vehicles = QStringLiteral("lineMapVehicle-*");
        auto tickAndLoad = [&] {
            const int loads = m_driver.server().requestCount(kMonitor);
            QVERIFY(m_driver.advanceUntil([&] { return m_driver.server().requestCount(kMonitor) > loads; }, 30'000));
            (void)m_driver.advanceUntil([] { return false; }, 15'000);  // its answer, and past a 15 s tick
        };
        const int stopCount = int(m_driver.allItems(stops).size());
        QCOMPARE(stopCount, 6);
        QCOMPARE(m_driver.itemsBuiltDuring(stops, tickAndLoad), 0);
        // The trains leave a minute later: each one's marker moves, and glides.
        m_later = 1;
        const KeyedRow first = vm->mapVehicles()->rows().first();
        QQuickItem* glider = nullptr;
        QCOMPARE(m_driver.itemsBuiltDuring(vehicles, [&] {
            QVERIFY(m_driver.advanceUntil([&] {
                const KeyedRow* now = vm->mapVehicles()->find(first.key);
                return now && now->values.value("lat") != first.values.value("lat");
            }, 30'000));
            glider = m_driver.anyItem(QStringLiteral("lineMapVehicle-") + first.key);
            QVERIFY(glider);
            // On its way: not where the model now has it.
            QVERIFY(glider->property("lat").toDouble() != vm->mapVehicles()->find(first.key)->values.value("lat").toDouble());
        }), 0);
        QVERIFY(glider);
        QTRY_COMPARE(glider->property("lat").toDouble(), vm->mapVehicles()->find(first.key)->values.value("lat").toDouble());
        QCOMPARE(m_driver.allItems(stops).size(), stopCount);

        // A press let go on a stop opens it.
        stop = item(QStringLiteral("lineMapStop-3"));
        QVERIFY(stop);
        QVERIFY(m_driver.click(stop));
        QCOMPARE(m_driver.depth(), depth + 1);  // at once
        QVERIFY(m_driver.waitForItem(QStringLiteral("stationScreen")));
        QCOMPARE(item(QStringLiteral("stationScreen"))->property("station").value<Station>().diva, 60201040);
        // Back on the map, a finger's tap on a stop opens it as well.
        QVERIFY(backToMap());
        stop = item(QStringLiteral("lineMapStop-2"));
        QVERIFY(stop);
        QVERIFY(m_driver.touchTap(stop));
        QCOMPARE(m_driver.depth(), depth + 1);
        QVERIFY(m_driver.waitForItem(QStringLiteral("stationScreen")));
        QCOMPARE(item(QStringLiteral("stationScreen"))->property("station").value<Station>().diva, 60201095);
        // A double click opens it once; its second press goes to nothing on the new page.
        QVERIFY(backToMap());
        stop = item(QStringLiteral("lineMapStop-2"));
        QVERIFY(stop);
        const std::optional<QPoint> onStop = m_driver.aim(stop);
        QVERIFY(onStop);
        QTest::mouseDClick(m_window, Qt::LeftButton, {}, *onStop);
        QCOMPARE(m_driver.depth(), depth + 1);
        QVERIFY(m_driver.waitSettled());
        m_driver.advance(1000);
        QCOMPARE(m_driver.depth(), depth + 1);
        QCOMPARE(item(QStringLiteral("stationScreen"))->property("station").value<Station>().diva, 60201095);
    }

    void line_data() { Screens::addLooks(); }
    void line() {
        QFETCH(QString, mode);
        QFETCH(QString, language);
        AppOptions options;
        options.systemLanguages = QStringList{"de-AT"};
        options.loadRepository = [] { return lineStations(); };
        QVERIFY(m_driver.start(mode, language, options));
        m_window = m_driver.window();
        const bool english = language == QLatin1String("en");
        const QString prefix = QStringLiteral("line_%1_%2_").arg(mode, language);
        FavoritesStore* store = m_driver.app()->favorites();

        // From the station's U1 badge: the loading state first.
        m_holdLine = true;
        const Station* stephansplatz = m_driver.app()->scope()->repository()->byDiva(kStephansplatz);
        QVERIFY(stephansplatz);
        Navigator::instance()->openStation(*stephansplatz);
        QVERIFY(m_driver.waitForItem(QStringLiteral("headerBadge_U1")));
        QVERIFY(m_driver.waitSettled());
        const int depth = m_driver.depth();
        QVERIFY(click(QStringLiteral("headerBadge_U1")));
        QVERIFY(m_driver.waitForItem(QStringLiteral("lineScreen")));
        QVERIFY(m_driver.waitSettled());
        QTest::mouseMove(m_window, QPoint(5, m_window->height() - 5));  // no tooltip left over
        QCOMPARE(m_driver.depth(), depth + 1);
        LineScreenModel* vm = model();
        QVERIFY(vm);
        QCOMPARE(vm->dir(), 0);
        QCOMPARE(vm->highlightDiva(), kStephansplatz);
        QTRY_COMPARE(m_driver.server().heldCount(), 1);
        QVERIFY(item(QStringLiteral("lineLiveSpinner")));
        QCOMPARE(item(QStringLiteral("lineLiveText"))->property("text").toString(),
                 english ? QStringLiteral("Loading live positions …") : QStringLiteral("Lade Live-Positionen …"));
        QTest::qWait(300);
        save(prefix + QStringLiteral("loading"));

        // The boards arrive: vehicles over the rows, the marked station tinted.
        m_holdLine = false;
        m_driver.server().releaseHeld(FakeResponse::json(lineBoards(
            {"60200657", "60201234", "60201095", "60201040", "60200905", "60200820"})));
        QTRY_VERIFY(vm->vehicles()->count() > 0);
        QTRY_VERIFY(item(QStringLiteral("lineLiveDot")));
        QVERIFY(item(QStringLiteral("stopRow1"))->property("row").toMap().value("highlighted").toBool());
        QVERIFY(item(QStringLiteral("majorCard0")));
        QVERIFY(item(QStringLiteral("noticesButton")));
        // Right after the load: the next train in 1 minute counts green, in 2 the primary blue.
        const auto countdown = [this](const char* row) { return AppDriver::find(item(row), QStringLiteral("countdown")); };
        QCOMPARE(countdown("stopRow1")->property("text").toString(), QStringLiteral("1 min"));
        QCOMPARE(countdown("stopRow1")->property("color").value<QColor>(), QColor(0xFF0B7F52u));
        QCOMPARE(countdown("stopRow4")->property("text").toString(), QStringLiteral("2 min"));
        QCOMPARE(countdown("stopRow4")->property("color").value<QColor>(), Theme::instance()->scheme().primary);
        QTest::qWait(1000);  // the vehicles' moves end
        saveSizes(prefix + QStringLiteral("list"));

        // Schwedenplatz's other lines do not fit: the strip ends before the next arrival and
        // fades out where it is cut. A drag moves it without opening the station, a sideways
        // wheel turn too.
        {
            QQuickItem* strip = AppDriver::find(item(QStringLiteral("stopRow2")), QStringLiteral("otherLines"), true);
            QVERIFY(strip);
            auto* flick = AppDriver::find(strip, QStringLiteral("badgeStripFlick"));
            QQuickItem* cell = AppDriver::find(item(QStringLiteral("stopRow2")), QStringLiteral("arrivalCell"), true);
            QVERIFY(flick && cell);
            QVERIFY(flick->property("contentWidth").toReal() > flick->width());
            QVERIFY(strip->mapToScene(QPointF(strip->width(), 0)).x() <= cell->mapToScene(QPointF(0, 0)).x());
            QVERIFY(AppDriver::find(strip, QStringLiteral("badgeStripEndFade"), true));
            QVERIFY(!AppDriver::find(strip, QStringLiteral("badgeStripStartFade"), true));
            const std::optional<QPoint> dragged = m_driver.drag(strip, QPoint(-40, 0), {10, 16});
            QVERIFY(dragged);
            const QPoint on = *dragged;
            QTRY_VERIFY(flick->property("contentX").toReal() > 0);
            QTRY_VERIFY(!flick->property("moving").toBool());
            QVERIFY(AppDriver::find(strip, QStringLiteral("badgeStripStartFade"), true));
            QTest::qWait(300);
            QCOMPARE(m_driver.depth(), depth + 1);
            flick->setProperty("contentX", 0);
            QWheelEvent side(on, m_window->mapToGlobal(on), {}, QPoint(-120, 0), Qt::NoButton, Qt::NoModifier,
                             Qt::NoScrollPhase, false);
            QGuiApplication::sendEvent(m_window, &side);
            QTRY_VERIFY(flick->property("contentX").toReal() > 0);
            flick->setProperty("contentX", 0);
        }

        // Two swaps: back on the first direction, the icon a full turn further.
        QQuickItem* swapIcon = AppDriver::find(item(QStringLiteral("swapButton")), QStringLiteral("swapIcon"));
        QVERIFY(click(QStringLiteral("swapButton")));
        QTRY_COMPARE(vm->dir(), 1);
        QVERIFY(click(QStringLiteral("swapButton")));
        QTRY_COMPARE(vm->dir(), 0);
        QCOMPARE(vm->turns(), 2);
        QTRY_COMPARE(swapIcon->rotation(), 360.0);
        QCOMPARE(vm->feed()->stations().size(), 6);

        // Scrolling: the compact bar fades in over the last 48 px before the card's edge.
        QQuickItem* bar = m_driver.anyItem(QStringLiteral("compactBar"));
        QVERIFY(bar && !bar->isVisible());
        const int recomputes = vm->recomputes();
        cardBelowBar(36);
        QTRY_COMPARE(bar->opacity(), 0.25);
        QVERIFY(!bar->isEnabled());
        cardBelowBar(24);
        QTRY_COMPARE(bar->opacity(), 0.5);
        QVERIFY(bar->isEnabled());
        cardBelowBar(-200);
        QTRY_COMPARE(bar->opacity(), 1.0);
        QCOMPARE(vm->recomputes(), recomputes);  // scrolling recomputes nothing
        QTest::qWait(300);
        save(prefix + QStringLiteral("compact"));
        // The pinned line's star: its tip keeps off the direction bar just below the header,
        // the map button and the title, and goes by itself while the pointer rests.
        store->pinLine(QStringLiteral("U1"));
        QTRY_VERIFY(vm->pinned());
        const QString pinFault = m_driver.tipFault(item(QStringLiteral("pinLineButton")),
                                                   {bar, item(QStringLiteral("mapToggle")), item(QStringLiteral("lineTitle")),
                                                    item(QStringLiteral("statusText"))},
                                                   mode == QLatin1String("light") && !english);
        QVERIFY2(pinFault.isEmpty(), qPrintable(pinFault));
        QVERIFY(!m_driver.hoverForTip(item(QStringLiteral("pinLineButton"))).isEmpty());
        QCOMPARE(m_driver.toolTipText(), english ? QStringLiteral("Pinned – unpin") : QStringLiteral("Angeheftet – lösen"));
        save(prefix + QStringLiteral("pin_tip"));
        QTest::mouseMove(m_window, QPoint(5, m_window->height() - 5));
        store->unpinLine(QStringLiteral("U1"));
        QTRY_VERIFY(!vm->pinned());
        QVERIFY(click(QStringLiteral("compactSwapButton")));
        QTRY_COMPARE(vm->dir(), 1);
        QVERIFY(click(QStringLiteral("compactSwapButton")));
        QTRY_COMPARE(vm->dir(), 0);

        // Notices open at the top.
        list()->setProperty("contentY", list()->property("originY"));
        QTRY_VERIFY(!bar->isVisible());
        // Schwedenplatz's lift is out.
        QVERIFY(AppDriver::find(item(QStringLiteral("stopRow2")), QStringLiteral("liftIcon"), true));
        QVERIFY(!AppDriver::find(item(QStringLiteral("stopRow1")), QStringLiteral("liftIcon"), true));
        QVERIFY(click(QStringLiteral("noticesButton")));
        QTRY_VERIFY(item(QStringLiteral("noticeCard1")));
        QTest::qWait(300);
        save(prefix + QStringLiteral("notices"));

        // The opened major card and an opened notice stay open over a tick, a feed load and a
        // new notice listed before them, and a press held on a stop's next arrival still opens
        // its ride when released; no card, figure or row is built anew.
        const auto expanded = [](QQuickItem* card) {
            return card && card->property("model").value<QObject*>()->property("expanded").toBool();
        };
        QQuickItem* major = item(QStringLiteral("majorCard0"));
        QQuickItem* notice = item(QStringLiteral("noticeCard0"));
        QVERIFY(m_driver.click(major));
        QTRY_VERIFY(expanded(major));
        QVERIFY(m_driver.click(notice));
        QTRY_VERIFY(expanded(notice));
        // Schwedenplatz: its next train is 3 minutes away at every load.
        QQuickItem* arrival = AppDriver::find(item(QStringLiteral("stopRow2")), QStringLiteral("arrivalCell"), true);
        QVERIFY(arrival && arrival->isEnabled());
        // A plain wheel turn over Schwedenplatz's strip scrolls the page, not the strip.
        QQuickItem* strip = AppDriver::find(item(QStringLiteral("stopRow2")), QStringLiteral("badgeStripFlick"), true);
        QVERIFY(strip);
        {
            // The row in the middle of the list's view, with room to scroll one way.
            const double range = list()->property("contentHeight").toDouble() - list()->height();
            const double top = list()->property("originY").toDouble();
            auto* content = list()->property("contentItem").value<QQuickItem*>();
            const double rowY = item(QStringLiteral("stopRow2"))->mapToItem(content, QPointF(0, 0)).y();
            list()->setProperty("contentY", std::clamp(rowY - list()->height() / 2, top, top + range));
            QVERIFY(Screens::waitForFrame(m_window));
            const QPoint on = strip->mapToScene(QPointF(strip->width() / 2, strip->height() / 2)).toPoint();
            QVERIFY(list()->mapRectToScene(QRectF(0, 0, list()->width(), list()->height())).contains(on));
            const double pageY = list()->property("contentY").toDouble();
            const bool down = pageY < top + range - 1;
            // Two notches, as a hand turns the wheel: the list can let the very first one go by.
            for (int notch = 0; notch < 2; ++notch) {
                QWheelEvent turn(on, m_window->mapToGlobal(on), {}, QPoint(0, down ? -120 : 120), Qt::NoButton, Qt::NoModifier,
                                 Qt::NoScrollPhase, false);
                QGuiApplication::sendEvent(m_window, &turn);
                QTest::qWait(50);
            }
            QTRY_VERIFY(down ? list()->property("contentY").toDouble() > pageY : list()->property("contentY").toDouble() < pageY);
            QCOMPARE(strip->property("contentX").toReal(), 0.0);
        }
        // The opened cards push the rows down to the window's edge: bring the row up to a
        // third of the window, so that it stays in view when the new notice pushes it again.
        const double below = AppDriver::centre(arrival).y() - m_window->height() / 3.0;
        if (below > 0) list()->setProperty("contentY", list()->property("contentY").toDouble() + below);
        QTRY_VERIFY(qAbs(AppDriver::centre(arrival).y() - m_window->height() / 3.0) < 2);
        // Its strip of other lines scrolled to its end with the wheel and Shift.
        const QPoint onStrip = strip->mapToScene(QPointF(strip->width() / 2, strip->height() / 2)).toPoint();
        QWheelEvent shifted(onStrip, m_window->mapToGlobal(onStrip), {}, QPoint(0, -960), Qt::NoButton, Qt::ShiftModifier,
                            Qt::NoScrollPhase, false);
        QGuiApplication::sendEvent(m_window, &shifted);
        const qreal stripX = strip->property("contentWidth").toReal() - strip->width();
        QTRY_COMPARE(strip->property("contentX").toReal(), stripX);
        QVERIFY(m_driver.press(arrival));
        const QPointer<QQuickItem> opened(notice), lift(item(QStringLiteral("noticeCard1")));
        const int loads = m_driver.server().requestCount(kMonitor);
        const int built = m_driver.itemsBuiltDuring(
            {"majorCard0", "stat0", "stat2", "stopRow1", "stopRow2", "otherLine_U3", "otherLine_N25"}, [&] {
                m_driver.advance(15'000);
                QVERIFY(m_driver.advanceUntil(
                    [&] { return m_driver.server().requestCount(kMonitor) > loads && !vm->loading(); }, 30'000));
                // The store's next refresh brings it, once the client's cached list is old.
                m_laterNotice = true;
                QVERIFY(m_driver.advanceUntil([&] { return vm->noticeRows()->count() == 3; }, 150'000, 1'000));
            });
        QCOMPARE(built, 0);
        QCOMPARE(vm->noticeRows()->count(), 3);
        QVERIFY(expanded(major));
        QVERIFY(opened && lift && expanded(opened) && !expanded(lift));
        QCOMPARE(opened->objectName(), QStringLiteral("noticeCard1"));
        QCOMPARE(lift->objectName(), QStringLiteral("noticeCard2"));
        QCOMPARE(strip->property("contentX").toReal(), stripX);
        QVERIFY2(arrival->property("pressed").toBool(), qPrintable(QStringLiteral("enabled %1").arg(arrival->isEnabled())));
        save(prefix + QStringLiteral("notices_kept"));
        QVERIFY(AppDriver::inWindow(m_window, arrival));
        QTest::mouseRelease(m_window, Qt::LeftButton, {}, AppDriver::centre(arrival));
        QTRY_VERIFY(item(QStringLiteral("journeyScreen")));
        QVERIFY(m_driver.waitSettled());
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!item(QStringLiteral("journeyScreen")));
        QVERIFY(m_driver.waitSettled());
        QTest::mouseMove(m_window, QPoint(5, m_window->height() - 5));
        list()->setProperty("contentY", list()->property("originY"));
        QVERIFY(click(QStringLiteral("noticesButton")));
        QTRY_VERIFY(!item(QStringLiteral("noticeCard0")));

        // The map, fitted to the stops each time it is switched on.
        QVERIFY(click(QStringLiteral("mapToggle")));
        QTRY_VERIFY(item(QStringLiteral("lineMapView")));
        auto* map = qobject_cast<MapView*>(item(QStringLiteral("lineMapView")));
        QVERIFY(tilesSettle());
        QTRY_VERIFY(item(QStringLiteral("lineMapStop-0")) && item(QStringLiteral("lineMapStop-5")));
        QVERIFY(!item(QStringLiteral("stopRow0")));
        const double lat = map->latitude(), lon = map->longitude(), zoom = map->zoom();
        QVERIFY(zoom > 12);
        QTest::qWait(300);
        saveSizes(prefix + QStringLiteral("map"));
        // Drags and the wheel over the map move the map, not the page.
        const double pageY = list()->property("contentY").toDouble();
        const std::optional<QPoint> dragged = m_driver.drag(map, QPoint(0, -120));
        QVERIFY(dragged);
        const QPoint middle = *dragged;
        QVERIFY(map->latitude() != lat);
        QWheelEvent wheel(middle, m_window->mapToGlobal(middle), {}, QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QGuiApplication::sendEvent(m_window, &wheel);
        QTRY_VERIFY(map->zoom() > zoom);
        QCOMPARE(list()->property("contentY").toDouble(), pageY);
        // A swap and live data leave the camera alone.
        map->moveTo(lat + 0.01, lon, zoom);
        QVERIFY(click(QStringLiteral("swapButton")));
        QTRY_COMPARE(vm->dir(), 1);
        m_driver.advance(10'500);
        QCOMPARE(map->latitude(), lat + 0.01);
        // Back to the list and to the map again: fitted again.
        QVERIFY(click(QStringLiteral("mapToggle")));
        QTRY_VERIFY(item(QStringLiteral("stopRow0")));
        QVERIFY(click(QStringLiteral("mapToggle")));
        QTRY_VERIFY(item(QStringLiteral("lineMapView")));
        map = qobject_cast<MapView*>(item(QStringLiteral("lineMapView")));
        QTRY_VERIFY(qAbs(map->latitude() - lat) < 1e-6);
        QVERIFY(click(QStringLiteral("mapToggle")));
        QTRY_VERIFY(item(QStringLiteral("stopRow0")));

        // Pin, then Undo from the snack bar.
        QVERIFY(click(QStringLiteral("pinLineButton")));
        QTRY_VERIFY(store->isLinePinned(QStringLiteral("U1")));
        QVERIFY(vm->pinned());
        QTRY_VERIFY(item(QStringLiteral("snackAction")));
        QVERIFY(click(QStringLiteral("snackAction")));
        QTRY_VERIFY(!store->isLinePinned(QStringLiteral("U1")));
        QVERIFY(!vm->pinned());

        // An S-Bahn line: timetable texts in its own colour.
        QVERIFY(QMetaObject::invokeMethod(m_window, "openLine", Q_ARG(QVariant, QStringLiteral("S45")),
                                          Q_ARG(QVariant, QString()), Q_ARG(QVariant, 0)));
        QTRY_COMPARE(m_driver.depth(), depth + 2);
        QVERIFY(m_driver.waitSettled());
        QVERIFY(m_driver.advanceUntil([this] { return !model()->loading(); }, 30'000));
        QCOMPARE(item(QStringLiteral("statusText"))->property("text").toString(),
                 english ? QStringLiteral("ÖBB timetable · no real-time data") : QStringLiteral("ÖBB-Fahrplan · keine Echtzeit"));
        QVERIFY(!item(QStringLiteral("swapButton")));
        // The covered U1 screen stops polling.
        QVERIFY(!vm->feed()->visible());
        QTest::qWait(300);
        save(prefix + QStringLiteral("sbahn"));
    }
};

QTEST_MAIN(TestLinePage)
#include "test_line_page.moc"
