// A planned trip's page as a user sees it: the whole application against the fake operator
// server and the fake tile server. A search for a U1 ride opens its trip over the favourites
// tab, with the major disruption on the U1 as a card; a leg expands, the card opens, and both
// stay as they are over a tick, the planner's refresh with new delays and the notices'
// reload; scrolled in a laptop's window, the default one and a wide one, nothing passes
// under the way back or is cut at the top without the bar that comes behind it; the refresh
// keys run the planner's refresh through the page's own pull-to-refresh, which brings new
// delays and keeps the leg open and the camera where it was; a reminder is set and removed
// from the bar; the ride is followed with its options and the page goes back; leaving the
// page ends the planner's watch. A trip without coordinates is drawn at its stations'
// positions, and shows the map placeholder only when its stations are unknown too. A trip of another answer shape (trips wrapped one by one, no leg's
// minutes, platforms only in "ref") shows every leg's minutes, the walk between two stations
// and the platforms. Screenshots light and dark, German and English.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtTest>

#include "app.h"
#include "app_driver.h"
#include "app_scope.h"
#include "fake_server.h"
#include "screen_tiles.h"
#include "screens/trip/trip_detail.h"
#include "screenshot.h"
#include "services/leave_reminder_store.h"
#include "services/location_service.h"
#include "services/planner_controller.h"
#include "services/shell_controller.h"
#include "theme.h"
#include "utils/format.h"
#include "widgets/hover_tip.h"
#include "widgets/map/map_layers.h"
#include "widgets/map/map_view.h"
#include "widgets/snack_host.h"

namespace {

const QString kTrip = QStringLiteral("/ogd_routing/XML_TRIP_REQUEST2");
const QString kTraffic = QStringLiteral("/ogd_realtime/trafficInfoList");

// A major disruption on the U1 whose text is longer than the compact card shows, and one on
// a line the trip does not ride.
QByteArray traffic() {
    const QJsonArray infos{
        QJsonObject{{"name", "stoerung_u1"},
                    {"refTrafficInfoCategoryId", 2},
                    {"title", "U1: Verspätungen nach Polizeieinsatz"},
                    {"description", "Wegen eines Polizeieinsatzes im Bereich Stephansplatz kommt es auf der Linie U1 "
                                    "in beiden Richtungen zu unregelmäßigen Intervallen. Die Züge halten in der "
                                    "Station Stephansplatz nicht. Bitte benützen Sie die Straßenbahnlinien 1 und 2 "
                                    "sowie die U3 zur Umfahrung."},
                    {"relatedLines", QJsonArray{"U1"}}},
        QJsonObject{{"name", "stoerung_13a"},
                    {"refTrafficInfoCategoryId", 2},
                    {"title", "13A: Umleitung"},
                    {"relatedLines", QJsonArray{"13A"}}}};
    return QJsonDocument(QJsonObject{{"data", QJsonObject{{"trafficInfos", infos}}}}).toJson(QJsonDocument::Compact);
}

struct Stop {
    int diva;
    const char* name;
    double lat, lon;
};
const Stop kU1[] = {{60200657, "Karlsplatz", 48.20096, 16.36895},
                    {60201320, "Stephansplatz", 48.20813, 16.37163},
                    {60201198, "Schwedenplatz", 48.21175, 16.37790},
                    {60200916, "Nestroyplatz", 48.21481, 16.38465},
                    {60201040, "Praterstern", 48.21851, 16.39233}};

QString coords(double lat, double lon) { return QStringLiteral("%1,%2").arg(lon, 0, 'f', 5).arg(lat, 0, 'f', 5); }

QJsonObject point(const QString& name, std::optional<int> diva, double lat, double lon, const QDateTime& planned,
                  const QDateTime& real, const QString& platform = {}) {
    QJsonObject dateTime{{"date", planned.toString("dd.MM.yyyy")}, {"time", planned.toString("HH:mm:ss")}};
    if (real.isValid()) {
        dateTime["rtDate"] = real.toString("dd.MM.yyyy");
        dateTime["rtTime"] = real.toString("HH:mm:ss");
    }
    QJsonObject ref{{"coords", coords(lat, lon)}};
    if (diva) ref["id"] = QString::number(*diva);
    QJsonObject o{{"name", name}, {"ref", ref}, {"dateTime", dateTime}};
    if (!platform.isEmpty()) o["platformName"] = platform;
    return o;
}

// A three-minute walk to Karlsplatz, U1 to Praterstern over five stops (late by `delay`
// minutes at the start), a four-minute walk to the Prater. Times follow the request.
QByteArray u1Trip(const FakeRequest& request, int delay) {
    const QDateTime t0(QDate::fromString(request.value("itdDate"), "yyyyMMdd"),
                       QTime::fromString(request.value("itdTime"), "HHmm"));
    const QDateTime board = t0.addSecs(10 * 60);
    QJsonArray sequence;
    QString path;
    for (int i = 0; i < 5; ++i) {
        const QDateTime at = board.addSecs(i * 2 * 60);
        QJsonObject ref{{"id", QString::number(kU1[i].diva)},
                        {"coords", coords(kU1[i].lat, kU1[i].lon)},
                        {"depDateTime", at.toString("yyyyMMdd HH:mm")},
                        {"depDelay", delay}};
        sequence.append(QJsonObject{{"name", kU1[i].name}, {"ref", ref}});
        path += coords(kU1[i].lat, kU1[i].lon) + u' ';
    }
    const QDateTime arrive = board.addSecs(8 * 60);
    const QJsonObject walkIn{
        {"mode", QJsonObject{{"type", 100}, {"product", "Fussweg"}}},
        {"timeMinute", 3},
        {"path", coords(48.20270, 16.36900) + u' ' + coords(kU1[0].lat, kU1[0].lon)},
        {"points", QJsonArray{point("Oper", std::nullopt, 48.20270, 16.36900, board.addSecs(-180), {}),
                              point("Karlsplatz", kU1[0].diva, kU1[0].lat, kU1[0].lon, board, {})}}};
    const QJsonObject u1{
        {"mode", QJsonObject{{"type", 2}, {"code", 2}, {"number", "U1"}, {"destination", "Leopoldau"}}},
        {"timeMinute", 8},
        {"stopSeq", sequence},
        {"path", path},
        {"hints", QJsonArray{QJsonObject{{"content", "<b>Aufzug</b> in Betrieb"}}}},
        {"points", QJsonArray{point("Karlsplatz", kU1[0].diva, kU1[0].lat, kU1[0].lon, board,
                                    board.addSecs(delay * 60), "1"),
                              point("Praterstern", kU1[4].diva, kU1[4].lat, kU1[4].lon, arrive,
                                    arrive.addSecs(delay * 60), "2")}}};
    const QJsonObject walkOut{
        {"mode", QJsonObject{{"type", 100}, {"product", "Fussweg"}}},
        {"timeMinute", 4},
        {"path", coords(kU1[4].lat, kU1[4].lon) + u' ' + coords(48.21660, 16.39590)},
        {"points", QJsonArray{point("Praterstern", kU1[4].diva, kU1[4].lat, kU1[4].lon, arrive.addSecs(delay * 60), {}),
                              point("Prater", std::nullopt, 48.21660, 16.39590, arrive.addSecs((delay + 4) * 60), {})}}};
    const QJsonArray trips{QJsonObject{{"interchange", 0}, {"legs", QJsonArray{walkIn, u1, walkOut}}}};
    return QJsonDocument(QJsonObject{{"trips", trips}}).toJson(QJsonDocument::Compact);
}

// A stop as other versions of the planner write it: its platform only in "ref".
QJsonObject refPoint(const QString& name, int diva, double lat, double lon, const QDateTime& planned,
                     const QString& platform) {
    const QJsonObject dateTime{{"date", planned.toString("dd.MM.yyyy")}, {"time", planned.toString("HH:mm")}};
    return QJsonObject{{"name", "Wien " + name},
                       {"ref", QJsonObject{{"id", QString::number(diva)}, {"platform", platform}, {"coords", coords(lat, lon)}}},
                       {"dateTime", dateTime}};
}

// The 71 from Schwarzenbergplatz to Dr.-Karl-Renner-Ring, four minutes' walk to Volkstheater,
// the U3 to Westbahnhof, as other versions of the planner answer: the trips wrapped one by
// one, no leg with its minutes, platforms only in "ref". Times follow the request.
QByteArray otherShapesTrip(const FakeRequest& request) {
    const QDateTime t0(QDate::fromString(request.value("itdDate"), "yyyyMMdd"),
                       QTime::fromString(request.value("itdTime"), "HHmm"));
    const QDateTime board = t0.addSecs(10 * 60);
    const Stop tram[] = {{60201193, "Schwarzenbergplatz", 48.20153, 16.37431},
                         {60200975, "Oper/Karlsplatz U", 48.20230, 16.36958},
                         {60200190, "Burgring", 48.20393, 16.36372},
                         {60200994, "Dr.-Karl-Renner-Ring", 48.20868, 16.36007}};
    const Stop metro[] = {{60201430, "Volkstheater", 48.20514, 16.35797},
                          {60200056, "Neubaugasse", 48.19829, 16.35020},
                          {60201530, "Zieglergasse", 48.19697, 16.34537},
                          {60201468, "Westbahnhof", 48.19666, 16.33765}};
    const auto ride = [&](const Stop (&stops)[4], const QDateTime& from, const char* line, int type,
                          const char* towards, const QString& platform, const QString& last) {
        QJsonArray sequence;
        QString path;
        for (int i = 0; i < 4; ++i) {
            const QDateTime at = from.addSecs(i * 2 * 60);
            sequence.append(QJsonObject{{"name", QStringLiteral("Wien ") + stops[i].name},
                                        {"ref", QJsonObject{{"id", QString::number(stops[i].diva)},
                                                            {"platform", i == 3 ? last : platform},
                                                            {"depDateTime", at.toString("yyyyMMdd HH:mm")}}}});
            path += coords(stops[i].lat, stops[i].lon) + u' ';
        }
        return QJsonObject{
            {"mode", QJsonObject{{"type", type}, {"code", type}, {"number", line}, {"destination", towards}}},
            {"stopSeq", sequence},
            {"path", path},
            {"points", QJsonArray{QJsonObject{{"point", refPoint(stops[0].name, stops[0].diva, stops[0].lat, stops[0].lon,
                                                                 from, platform)}},
                                  QJsonObject{{"point", refPoint(stops[3].name, stops[3].diva, stops[3].lat, stops[3].lon,
                                                                 from.addSecs(6 * 60), last)}}}}};
    };
    const QDateTime walkFrom = board.addSecs(6 * 60), walkTo = walkFrom.addSecs(4 * 60);
    const QJsonObject walk{
        {"mode", QJsonObject{{"type", 99}}},
        {"path", coords(tram[3].lat, tram[3].lon) + u' ' + coords(metro[0].lat, metro[0].lon)},
        {"points", QJsonArray{refPoint(tram[3].name, tram[3].diva, tram[3].lat, tram[3].lon, walkFrom, "71-R"),
                              refPoint(metro[0].name, metro[0].diva, metro[0].lat, metro[0].lon, walkTo, "U3-R")}}};
    const QJsonObject trip{{"interchange", 1},
                           {"legs", QJsonArray{ride(tram, board, "71", 4, "Wien Börse", "71-R", "71-R"), walk,
                                               ride(metro, walkTo.addSecs(2 * 60), "U3", 2, "Wien Ottakring", "U3-R", "2")}}};
    return QJsonDocument(QJsonObject{{"trips", QJsonArray{QJsonObject{{"trip", trip}}}}}).toJson(QJsonDocument::Compact);
}

// The same trip, with no positions anywhere: the map has nothing to draw.
Trip withoutCoordinates(Trip trip) {
    for (TripLeg& leg : trip.legs) {
        leg.path.clear();
        leg.origin.position.reset();
        leg.destination.position.reset();
        for (TripStop& s : leg.stops) s.position.reset();
    }
    return trip;
}

// ... and stops of no station the station list knows.
Trip withoutStations(Trip trip) {
    for (TripLeg& leg : trip.legs) {
        leg.origin.diva.reset();
        leg.destination.diva.reset();
        for (TripStop& s : leg.stops) s.diva.reset();
    }
    return trip;
}

}  // namespace

class TestTripDetailScreen : public QObject {
    Q_OBJECT
    AppDriver m_driver;
    ScreenTiles m_tiles;
    QQuickWindow* m_window = nullptr;
    int m_delay = 2;
    bool m_otherShapes = false;

    QQuickItem* item(const QString& name) { return m_driver.item(name); }
    bool click(const QString& name) { return m_driver.click(name); }
    bool click(QQuickItem* target) { return m_driver.click(target); }
    void save(const QString& name) { QVERIFY(!m_driver.save(name).isNull()); }
    void saveSizes(const QString& name) { QVERIFY(m_driver.saveSizes(name)); }
    PlannerController* planner() { return m_driver.app()->scope()->planner(); }
    TripDetailModel* model() {
        QQuickItem* screen = item(QStringLiteral("tripDetailScreen"));
        return screen ? qobject_cast<TripDetailModel*>(screen->property("model").value<QObject*>()) : nullptr;
    }
    QQuickItem* leg(int i) { return item(QStringLiteral("leg%1").arg(i)); }
    bool tilesSettle() {
        auto* tiles = qobject_cast<TileLayer*>(item(QStringLiteral("baseMapTiles")));
        const bool ok = tiles && AppDriver::waitFor([&] { return tiles->readyCount() >= 2 && tiles->wanted().isEmpty(); }, 15000);
        m_driver.advance(TileLayer::kFadeMs + 20);
        return ok;
    }
    void openTrip(const Trip& trip) {
        QVERIFY(QMetaObject::invokeMethod(m_window, "openTrip", Q_ARG(QVariant, QVariant::fromValue(trip))));
        QVERIFY(m_driver.waitForItem(QStringLiteral("tripDetailScreen")));
        QVERIFY(m_driver.waitSettled());
    }
    // The start dot and the destination pin lie on the part of the map that the summary card
    // leaves free, their points as far from its edge as the map's fit keeps them from the others.
    void markersClearOfCard() {
        QQuickItem* card = item(QStringLiteral("tripSummary"));
        QVERIFY(card);
        const qreal top = card->mapToScene(QPointF(0, 0)).y();
        for (const QString& name : {QStringLiteral("tripStartDot"), QStringLiteral("tripEndPin")}) {
            QQuickItem* marker = item(name);
            QVERIFY(marker);
            const qreal centre = marker->mapToScene(QPointF(0, marker->height() / 2)).y();
            QVERIFY2(centre <= top - 35, qPrintable(QStringLiteral("%1 at %2, the card starts at %3").arg(name).arg(centre).arg(top)));
        }
    }
    // The page in a window of `size`, scrolled from its top to its end in small steps:
    // until the top bar shows fully, no text of the list passes under the way back or is cut
    // at the window's top edge; once it shows, it lies behind the button. The map and what
    // lies on it are exempt, as everywhere. The faults, once each, as "what (where)"; the
    // window keeps `size`, the list its end.
    QStringList scrolledFaults(const QSize& size) {
        m_window->resize(size);
        if (!AppDriver::waitFor([&] { return m_window->size() == size; }) || !Screens::waitForFrame(m_window)) return {"no resize"};
        QQuickItem* screen = item(QStringLiteral("tripDetailScreen"));
        QQuickItem* list = item(QStringLiteral("tripDetailList"));
        QQuickItem* back = AppDriver::find(screen, QStringLiteral("backButton"), true);
        QQuickItem* map = item(QStringLiteral("tripMap"));
        if (!list || !back || !map) return {"no list, way back or map"};
        QList<QQuickItem*> texts;
        const std::function<void(QQuickItem*)> collect = [&](QQuickItem* at) {
            if (at == map) return;
            if (at->inherits("QQuickText") && !at->property("text").toString().trimmed().isEmpty()) texts.append(at);
            for (QQuickItem* child : at->childItems()) collect(child);
        };
        collect(list);
        const QRectF button = back->mapRectToScene(QRectF(0, 0, back->width(), back->height()));
        const qreal end = std::max<qreal>(0, list->property("contentHeight").toReal() - list->height());
        QStringList faults;
        const auto fault = [&](const QString& what) {
            if (!faults.contains(what)) faults.append(what);
        };
        for (qreal y = 0;; y = std::min(end, y + 4)) {
            list->setProperty("contentY", y);
            QQuickItem* bar = item(QStringLiteral("tripTopBar"));
            if (bar && bar->isVisible() && bar->property("visibility").toReal() >= 1) {
                if (!bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height())).contains(button))
                    fault(QStringLiteral("the top bar does not lie behind the way back"));
            } else {
                for (const QString& name : AppDriver::coveredBy(button, texts)) fault(name + QStringLiteral(" (under the way back)"));
                for (QQuickItem* text : std::as_const(texts)) {
                    const QRectF drawn = text->mapRectToScene(HoverTip::drawnRect(text));
                    if (text->isVisible() && drawn.top() < 0 && drawn.bottom() > 0)
                        fault((text->objectName().isEmpty() ? QString::fromLatin1(text->metaObject()->className()) : text->objectName())
                              + QStringLiteral(" (cut at the top edge)"));
                }
            }
            if (y >= end) break;
        }
        return faults;
    }
    void goBack() {
        const int depth = m_driver.depth();
        QVERIFY(click(AppDriver::find(item(QStringLiteral("tripDetailScreen")), QStringLiteral("backButton"), true)));
        QTRY_COMPARE(m_driver.depth(), depth - 1);
        QVERIFY(m_driver.waitSettled());
    }

private slots:
    void initTestCase() {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        QVERIFY(m_tiles.start());
        m_driver.setHandler([this](const FakeRequest& r) -> std::optional<FakeResponse> {
            if (r.path == kTrip) return FakeResponse::json(m_otherShapes ? otherShapesTrip(r) : u1Trip(r, m_delay));
            if (r.path == kTraffic) return FakeResponse::json(traffic());
            return std::nullopt;
        });
    }
    void init() {
        QVERIFY(m_tiles.begin());
        m_delay = 2;
        m_otherShapes = false;
    }
    void cleanup() {
        m_driver.stop();
        m_tiles.end();
        m_window = nullptr;
    }

    // The map's markers stay through ticks and the planner's live refresh with new delays.
    void mapKeepsItsMarkers() {
        AppOptions options;
        options.systemLanguages = QStringList{"de-AT"};
        QVERIFY(m_driver.start(QStringLiteral("dark"), QStringLiteral("en"), options));
        m_window = m_driver.window();
        PlannerController* p = planner();
        m_driver.app()->scope()->shell()->go(ShellController::Favorites);
        QVERIFY(m_driver.waitForItem(QStringLiteral("favoritesScreen")));
        p->setFrom(Place::station(kU1[0].diva, "Karlsplatz", kU1[0].lat, kU1[0].lon));
        p->setTo(Place::station(kU1[4].diva, "Praterstern", kU1[4].lat, kU1[4].lon));
        (void)p->search(m_driver.app()->scope()->location());
        QTRY_VERIFY(!p->loading());
        QVERIFY(!p->trips().isEmpty());
        // Opened in a wide window, where the map fits the trip by its height.
        m_window->resize(Screens::kWideWidth, Screens::kWideHeight);
        QTRY_COMPARE(m_window->width(), Screens::kWideWidth);
        openTrip(p->trips().first());
        QVERIFY(tilesSettle());
        markersClearOfCard();
        if (QTest::currentTestFailed()) return;
        m_window->resize(Screens::kDefaultWidth, Screens::kDefaultHeight);
        m_delay = 5;
        const int searches = m_driver.server().requestCount(kTrip);
        for (const QString& name : {QStringLiteral("tripMapView"), QStringLiteral("tripStartDot"), QStringLiteral("tripEndPin")}) {
            QCOMPARE(m_driver.itemsBuiltDuring(name, [&] {
                // Ticks, and the planner's 60 s refresh with its answer.
                (void)m_driver.advanceUntil([] { return false; }, 61'000, 1000);
            }), 0);
            QCOMPARE(m_driver.allItems(name).size(), 1);
        }
        QVERIFY(m_driver.server().requestCount(kTrip) > searches);
        QTRY_COMPARE(model()->displayed().legs.at(1).origin.delayMinutes(), 5);
    }

    // A planner answer of another shape: every leg with its minutes from its times, the walk
    // between two stations shown, the platforms of "ref" on the stops; they hold over a tick
    // and the planner's refresh with an opened leg.
    void tripOfOtherShapes_data() { Screens::addLooks(); }
    void tripOfOtherShapes() {
        QFETCH(QString, mode);
        QFETCH(QString, language);
        m_otherShapes = true;
        AppOptions options;
        options.systemLanguages = QStringList{"de-AT"};
        QVERIFY(m_driver.start(mode, language, options));
        m_window = m_driver.window();
        const bool english = language == QLatin1String("en");
        PlannerController* p = planner();
        m_driver.app()->scope()->shell()->go(ShellController::Favorites);
        QVERIFY(m_driver.waitForItem(QStringLiteral("favoritesScreen")));
        p->setFrom(Place::station(60201193, "Schwarzenbergplatz", 48.20153, 16.37431));
        p->setTo(Place::station(60201468, "Westbahnhof", 48.19666, 16.33765));
        (void)p->search(m_driver.app()->scope()->location());
        QTRY_VERIFY(!p->loading());
        QVERIFY2(!p->error(), qPrintable(p->error().value_or(QString())));
        const auto found = std::find_if(p->trips().begin(), p->trips().end(),
                                        [](const Trip& t) { return t.planKey().startsWith(QLatin1String("71@")); });
        QVERIFY(found != p->trips().end());
        openTrip(*found);
        TripDetailModel* vm = model();
        QVERIFY(vm);
        QVERIFY(tilesSettle());

        const auto shows = [&] {
            // The walk from one station to the other, with its four minutes.
            QQuickItem* walk = leg(1);
            QVERIFY(walk && walk->isVisible() && walk->height() > 0);
            QCOMPARE(AppDriver::find(walk, QStringLiteral("walkText"), true)->property("text").toString(),
                     english ? QStringLiteral("4 min walk") : QStringLiteral("4 min Fußweg"));
            // Each ride's minutes from its times, and the platforms of the stops.
            for (int i : {0, 2}) {
                auto* summary = qobject_cast<QQuickItem*>(
                    AppDriver::find(leg(i), QStringLiteral("legSummary"), true)->property("contentItem").value<QObject*>());
                QVERIFY(summary);
                QCOMPARE(summary->childItems().at(0)->property("text").toString(),
                         english ? QStringLiteral("3 stations · 6 min") : QStringLiteral("3 Stationen · 6 min"));
            }
            const QString steig = english ? QStringLiteral("Platform ") : QStringLiteral("Steig ");
            QCOMPARE(AppDriver::find(leg(0), QStringLiteral("stopPlatform"), true)->childItems().at(0)->property("text").toString(),
                     steig + QStringLiteral("71-R"));
            QCOMPARE(AppDriver::find(leg(2), QStringLiteral("stopPlatform"), true)->childItems().at(0)->property("text").toString(),
                     steig + QStringLiteral("U3-R"));
            const QVariantMap metro = vm->legs().at(2).toMap();
            QCOMPARE(metro.value("destination").toMap().value("platform").toString(), steig + QStringLiteral("2"));
        };
        shows();
        if (QTest::currentTestFailed()) return;
        // The ride's then-text names the U3 at its platform.
        const QString u3At = hm(vm->displayed().legs.at(2).origin.time());
        QCOMPARE(vm->bar().value("then").toString(), english ? "then U3 at " + u3At + ", Platform U3-R"
                                                             : "dann U3 um " + u3At + ", Steig U3-R");

        // The U3 opened; a tick and the planner's refresh change nothing of it.
        QVERIFY(click(AppDriver::find(leg(2), QStringLiteral("legSummary"), true)));
        QTRY_VERIFY(AppDriver::find(leg(2), QStringLiteral("legStop"), true));
        const int searches = m_driver.server().requestCount(kTrip);
        const int built = m_driver.itemsBuiltDuring(QStringLiteral("leg1"), [&] {
            QVERIFY(m_driver.advanceUntil([&] { return m_driver.server().requestCount(kTrip) > searches; }, 90'000, 5000));
            m_driver.advance(2000);
        });
        QCOMPARE(built, 0);
        QVERIFY(vm->isExpanded(2));
        shows();
        if (QTest::currentTestFailed()) return;
        QTest::qWait(300);
        saveSizes(QStringLiteral("trip_detail_%1_%2_other_shapes").arg(mode, language));
    }

    void tripDetail_data() { Screens::addLooks(); }
    void tripDetail() {
        QFETCH(QString, mode);
        QFETCH(QString, language);
        AppOptions options;
        options.systemLanguages = QStringList{"de-AT"};
        QVERIFY(m_driver.start(mode, language, options));
        m_window = m_driver.window();
        const bool english = language == QLatin1String("en");
        const QString prefix = QStringLiteral("trip_detail_%1_%2_").arg(mode, language);

        // A search for the U1 ride, then its page.
        PlannerController* p = planner();
        // Searched from the favourites tab, whose own pull-to-refresh stays alive under the
        // page, so that no route tab watches the trips.
        m_driver.app()->scope()->shell()->go(ShellController::Favorites);
        QVERIFY(m_driver.waitForItem(QStringLiteral("favoritesScreen")));
        p->setFrom(Place::station(kU1[0].diva, "Karlsplatz", kU1[0].lat, kU1[0].lon));
        p->setTo(Place::station(kU1[4].diva, "Praterstern", kU1[4].lat, kU1[4].lon));
        (void)p->search(m_driver.app()->scope()->location());
        QTRY_VERIFY(!p->loading());
        const auto found = std::find_if(p->trips().begin(), p->trips().end(),
                                        [](const Trip& t) { return t.planKey().startsWith(QLatin1String("U1@")); });
        QVERIFY(found != p->trips().end());
        const Trip trip = *found;
        QCOMPARE(p->watchers(), 0);
        openTrip(trip);
        QCOMPARE(p->watchers(), 1);
        TripDetailModel* vm = model();
        QVERIFY(vm);
        QCOMPARE(vm->followable(), 1);
        auto* map = qobject_cast<MapView*>(item(QStringLiteral("tripMapView")));
        QVERIFY(map);
        QVERIFY(map->zoom() > 12.5);  // fitted to the trip, above the summary card
        QVERIFY(tilesSettle());
        QVERIFY(item(QStringLiteral("tripStartDot")));
        QVERIFY(item(QStringLiteral("tripEndPin")));
        QVERIFY(!item(QStringLiteral("tripMapPlaceholder")));
        markersClearOfCard();
        if (QTest::currentTestFailed()) return;
        // The U1 leg: boarding two minutes late, its platform, the plain-text hint.
        QQuickItem* u1 = leg(1);
        QVERIFY(u1);
        QQuickItem* planned = AppDriver::find(u1, QStringLiteral("stopPlanned"), true);
        QVERIFY(planned);
        QCOMPARE(AppDriver::find(u1, QStringLiteral("stopPlatform"), true)->childItems().at(0)->property("text").toString(),
                 english ? QStringLiteral("Platform 1") : QStringLiteral("Steig 1"));
        QCOMPARE(AppDriver::find(u1, QStringLiteral("legNote"), true)->property("textFormat").toInt(), int(Qt::PlainText));
        QTest::qWait(300);
        saveSizes(prefix + QStringLiteral("map"));
        // Scrolled to its end, the list passes under the way back, which stays in its corner.
        {
            QQuickItem* list = item(QStringLiteral("tripDetailList"));
            QQuickItem* back = item(QStringLiteral("backButton"));
            QVERIFY(list && back);
            const QPointF corner = back->mapToScene(QPointF(0, 0));
            list->setProperty("contentY", list->property("contentHeight").toReal() - list->height());
            QTest::qWait(100);
            QCOMPARE(back->mapToScene(QPointF(0, 0)), corner);
            save(prefix + QStringLiteral("scrolled"));
            list->setProperty("contentY", 0);
            QTest::qWait(100);
        }

        // Expand the U1 leg: its three intermediate stops.
        QVERIFY(!AppDriver::find(u1, QStringLiteral("legStop"), true));
        QVERIFY(click(AppDriver::find(u1, QStringLiteral("legSummary"), true)));
        QTRY_VERIFY(AppDriver::find(leg(1), QStringLiteral("legStop"), true));
        QVERIFY(vm->isExpanded(1));
        QCOMPARE(vm->legs().at(1).toMap().value("stops").toList().size(), 3);

        // The U1's disruption, and only that one, as a compact card; opened, it shows its
        // whole text.
        QTRY_COMPARE(m_driver.allItems(QStringLiteral("tripDisruption")).size(), 1);
        QQuickItem* notice = item(QStringLiteral("tripDisruption"));
        QObject* noticeCard = notice->property("model").value<QObject*>();
        QVERIFY(noticeCard);
        QCOMPARE(AppDriver::find(notice, QStringLiteral("compactHeading"), true)->property("text").toString(),
                 QStringLiteral("U1: Verspätungen nach Polizeieinsatz"));
        QTRY_VERIFY(noticeCard->property("expandable").toBool());
        QVERIFY(!noticeCard->property("expanded").toBool());
        QVERIFY(click(notice));
        QTRY_VERIFY(noticeCard->property("expanded").toBool());
        QTRY_VERIFY(!AppDriver::find(notice, QStringLiteral("compactBody"), true)->property("truncated").toBool());

        // Over a tick, the planner's refresh with new delays and the notices' reload, the card
        // stays open and the leg open: no card, leg or stop row is built again.
        m_delay = 3;
        const int plans = m_driver.server().requestCount(kTrip);
        const int notices = m_driver.server().requestCount(kTraffic);
        int cards = -1, legs = -1;
        const int stops = m_driver.itemsBuiltDuring(QStringLiteral("legStop"), [&] {
            legs = m_driver.itemsBuiltDuring(QStringLiteral("leg1"), [&] {
                cards = m_driver.itemsBuiltDuring(QStringLiteral("tripDisruption"), [&] {
                    QVERIFY(m_driver.advanceUntil([&] {
                        return m_driver.server().requestCount(kTrip) > plans &&
                               m_driver.server().requestCount(kTraffic) > notices &&
                               vm->displayed().legs.at(1).origin.delayMinutes() == 3;
                    }, 150'000, 5000));
                });
            });
        });
        QCOMPARE(cards, 0);
        QCOMPARE(legs, 0);
        QCOMPARE(stops, 0);
        QVERIFY(noticeCard->property("expanded").toBool());
        QCOMPARE(item(QStringLiteral("tripDisruption")), notice);
        QVERIFY(vm->isExpanded(1));
        QTest::qWait(300);
        save(prefix + QStringLiteral("disruption"));

        // Scrolled in a laptop's window, the default one and a wide one: nothing passes under
        // the way back or is cut at the top in the open; a bar lies behind once the card is
        // up there. Shot at the end, where what scrolled away is gone from the picture too
        // (beside the cards, from the bar down, only the page shows once the map is under
        // the bar), and where the card has just gone under the bar.
        for (const QSize size : {QSize(430, 743), QSize(Screens::kDefaultWidth, Screens::kDefaultHeight),
                                 QSize(Screens::kWideWidth, Screens::kWideHeight)}) {
            const QString at = QStringLiteral("_%1x%2").arg(size.width()).arg(size.height());
            const QStringList faults = scrolledFaults(size);
            QVERIFY2(faults.isEmpty(), qPrintable(at + QStringLiteral(": ") + faults.join(", ")));
            const QImage end = m_driver.save(prefix + QStringLiteral("scrolled_end") + at);
            QVERIFY(!end.isNull());
            QCOMPARE(Screens::cardFaults(m_window), QStringList());
            QCOMPARE(Screens::columnFaults(m_window), QStringList());
            QQuickItem* list = item(QStringLiteral("tripDetailList"));
            QQuickItem* bar = AppDriver::find(item(QStringLiteral("tripDetailScreen")), QStringLiteral("tripTopBar"));
            QVERIFY(bar);
            QQuickItem* mapItem = item(QStringLiteral("tripMap"));
            const int below = int(bar->height()) + 1;
            if (mapItem->mapToScene(QPointF(0, mapItem->height())).y() <= bar->height()) {
                const int x = int(Theme::columnInset(size.width())) + 4;
                for (int y = below; y < int(list->height()); ++y)
                    QVERIFY2(end.pixel(x, y) == end.pixel(x, below), qPrintable(QStringLiteral("%1: left drawn at %2, %3").arg(at).arg(x).arg(y)));
            }
            QVERIFY(m_driver.scrollTo(list, item(QStringLiteral("tripSummary")), -40));
            save(prefix + QStringLiteral("scrolled_card") + at);
            list->setProperty("contentY", 0);
        }
        m_window->resize(Screens::kDefaultWidth, Screens::kDefaultHeight);
        QTRY_COMPARE(m_window->width(), Screens::kDefaultWidth);
        QVERIFY(Screens::waitForFrame(m_window));

        // The refresh key runs the planner's refresh, once, through this page's pull-to-refresh
        // alone: new delays, the leg stays open, the camera stays where it was.
        map->moveTo(48.21, 16.38, 15);
        const double zoom = map->zoom(), lat = map->latitude();
        m_delay = 5;
        m_driver.advance(31'000);  // past the planner answers' cache, short of the 60 s refresh
        const int before = m_driver.server().requestCount(kTrip);
        QQuickItem* ownPull = AppDriver::find(item(QStringLiteral("tripDetailScreen")), QStringLiteral("pullToRefresh"));
        const QList<QQuickItem*> pulls = m_driver.allItems(QStringLiteral("pullToRefresh"));
        QVERIFY(pulls.size() >= 2 && pulls.contains(ownPull));
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        for (QQuickItem* pull : pulls) spies.push_back(std::make_unique<QSignalSpy>(pull, SIGNAL(refresh())));
        QVERIFY(m_driver.pressKey(Qt::Key_F5));
        for (qsizetype i = 0; i < pulls.size(); ++i) QCOMPARE(spies[i]->size(), pulls[i] == ownPull ? 1 : 0);
        QTRY_VERIFY(m_driver.server().requestCount(kTrip) > before);
        QTRY_COMPARE(vm->displayed().legs.at(1).origin.delayMinutes(), 5);
        QTRY_COMPARE(vm->legs().at(1).toMap().value("stops").toList().size(), 3);
        QTRY_VERIFY(AppDriver::find(leg(1), QStringLiteral("legStop"), true));
        QCOMPARE(map->zoom(), zoom);
        QCOMPARE(map->latitude(), lat);
        QVERIFY(vm->summary().value("pills").toStringList().join('|').contains(english ? "Real-time · " : "Echtzeit · "));
        // Ctrl+R is the same key.
        QTRY_VERIFY(!vm->refreshing());
        QVERIFY(m_driver.pressKey(Qt::Key_R, Qt::ControlModifier));
        for (qsizetype i = 0; i < pulls.size(); ++i) QCOMPARE(spies[i]->size(), pulls[i] == ownPull ? 2 : 0);
        QTRY_VERIFY(!vm->refreshing());

        // A reminder from the bar, then removed again.
        QVERIFY(item(QStringLiteral("remindButton")));
        QVERIFY(click(QStringLiteral("remindButton")));
        QTRY_VERIFY(item(QStringLiteral("reminderOnButton")));
        QVERIFY(m_driver.app()->scope()->reminders()->isFor(vm->displayed()));
        QVERIFY(SnackHost::instance()->text().startsWith(english ? "Reminder" : "Erinnerung um "));
        SnackHost::instance()->dismiss();
        QTest::qWait(300);
        saveSizes(prefix + QStringLiteral("reminded"));
        QVERIFY(click(QStringLiteral("reminderOnButton")));
        QTRY_VERIFY(item(QStringLiteral("followButton")));
        QCOMPARE(SnackHost::instance()->text(), english ? QStringLiteral("Reminder removed") : QStringLiteral("Erinnerung entfernt"));
        QVERIFY(!m_driver.app()->scope()->reminders()->current());
        SnackHost::instance()->dismiss();

        // Follow the ride: the ride's page opens with its options; back again.
        const int depth = m_driver.depth();
        QVERIFY(click(QStringLiteral("followButton")));
        QTRY_VERIFY(item(QStringLiteral("journeyScreen")));
        QVERIFY(m_driver.waitSettled());
        QQuickItem* ride = item(QStringLiteral("journeyScreen"));
        QCOMPARE(ride->property("boardDiva").toInt(), kU1[0].diva);
        QCOMPARE(ride->property("line").toString(), QStringLiteral("U1"));
        QCOMPARE(ride->property("towards").toString(), QStringLiteral("Leopoldau"));
        const QVariantMap rideOptions = ride->property("options").toMap();
        QCOMPARE(rideOptions.value("destinationDiva").toInt(), kU1[4].diva);
        QCOMPARE(rideOptions.value("then").toString(), english ? QStringLiteral("then 4 min walk") : QStringLiteral("dann 4 min zu Fuß"));
        QVERIFY(rideOptions.value("real").toDateTime().isValid());
        QCOMPARE(rideOptions.value("fallback").value<Journey>().stops.size(), 5);
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_COMPARE(m_driver.depth(), depth);
        QVERIFY(m_driver.waitSettled());
        QVERIFY(AppDriver::find(leg(1), QStringLiteral("legStop"), true));

        // Leaving the page ends the watch.
        goBack();
        QTRY_COMPARE(p->watchers(), 0);

        // Without coordinates, as the planner may answer: the stations' own positions draw the
        // map (the planner holds no newer version of the trip).
        p->setTo(std::nullopt);
        openTrip(withoutCoordinates(trip));
        QVERIFY(item(QStringLiteral("tripMapView")));
        QVERIFY(!item(QStringLiteral("tripMapPlaceholder")));
        QVERIFY(tilesSettle());
        QVERIFY(item(QStringLiteral("tripEndPin")));
        save(prefix + QStringLiteral("stations_map"));
        goBack();

        // Neither coordinates nor known stations: the placeholder.
        openTrip(withoutStations(withoutCoordinates(trip)));
        QVERIFY(item(QStringLiteral("tripMapPlaceholder")));
        QVERIFY(!item(QStringLiteral("tripMapView")));
        QTest::qWait(300);
        save(prefix + QStringLiteral("placeholder"));
        goBack();
    }
};

QTEST_MAIN(TestTripDetailScreen)
#include "test_trip_detail_screen.moc"
