// The nearby tab as a user sees it: the whole application against the fake operator server,
// base-map tiles from the fake tile server and a fake position source. The tab opens on its
// map; the list shows the next catchable departure, the banners, the cards and "More
// stations"; "Follow ride" opens the ride, a favourite's chip its station, and F5 refreshes.
// The locating state, the error view and the denied location, too. Screenshots light and
// dark, German and English.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

#include "app.h"
#include "app_driver.h"
#include "app_scope.h"
#include "fake_position_source.h"
#include "fake_server.h"
#include "monitor_answers.h"
#include "screen_tiles.h"
#include "screens/nearby/nearby_screen.h"
#include "screenshot.h"
#include "services/favorites_store.h"
#include "services/location_service.h"
#include "services/monitor_feed.h"
#include "widgets/map/map_layers.h"

namespace {

constexpr double kFixLat = 48.2081, kFixLon = 16.3716;  // Stephansplatz
constexpr int kStephansplatz = 60201320;
const QString kMonitor = QStringLiteral("/ogd_realtime/monitor");
const QString kTraffic = QStringLiteral("/ogd_realtime/trafficInfoList");

// One major disruption on the U1.
QByteArray u1Disruption() {
    const QJsonObject info{{"name", "ma_1"},
                           {"refTrafficInfoCategoryId", 2},
                           {"title", "U1: Verspätungen"},
                           {"relatedLines", QJsonArray{"U1"}}};
    return QJsonDocument(QJsonObject{{"data", QJsonObject{{"trafficInfos", QJsonArray{info}}}}})
        .toJson(QJsonDocument::Compact);
}

}  // namespace

class TestNearbyScreen : public QObject {
    Q_OBJECT
    AppDriver m_driver;
    ScreenTiles m_tiles;
    QQuickWindow* m_window = nullptr;
    // The newest position source: each start of the location service makes a new one.
    FakePositionSource* m_source = nullptr;
    int m_sources = 0;
    // For the sources made from now on.
    std::optional<QGeoPositionInfoSource::Error> m_refuse;
    bool m_failing = false;
    // Every board answers with its line and no departures.
    bool m_idle = false;

    QQuickItem* item(const QString& name) { return m_driver.item(name); }
    bool click(const QString& name) { return m_driver.click(name); }
    void save(const QString& name) { QVERIFY(!m_driver.save(name).isNull()); }
    void saveSizes(const QString& name) { QVERIFY(m_driver.saveSizes(name)); }
    NearbyTabModel* tab() {
        QQuickItem* screen = m_driver.anyItem(QStringLiteral("nearbyScreen"));
        return screen ? qobject_cast<NearbyTabModel*>(screen->property("model").value<QObject*>()) : nullptr;
    }
    bool tilesSettle() {
        auto* tiles = qobject_cast<TileLayer*>(item(QStringLiteral("baseMapTiles")));
        const bool ok = tiles && AppDriver::waitFor([&] { return tiles->readyCount() >= 6 && tiles->wanted().isEmpty(); }, 15000);
        m_driver.advance(TileLayer::kFadeMs + 20);
        return ok;
    }
    bool startWith(const QString& mode, const QString& language) {
        AppOptions options;
        options.systemLanguages = QStringList{"de-AT"};
        options.positionSource = [this](QObject* parent) {
            m_source = new FakePositionSource(parent);
            ++m_sources;
            m_source->failWhenRequested = m_refuse;
            return m_source;
        };
        m_driver.setHandler([this](const FakeRequest& r) -> std::optional<FakeResponse> {
            if (r.path == kMonitor && m_failing) return FakeResponse::text(500);
            if (r.path == kMonitor && m_idle) {
                QList<MonitorBoard> boards;
                for (const QString& diva : r.values(QStringLiteral("diva")))
                    boards.append({diva, {{QStringLiteral("13A"), QStringLiteral("Hauptbahnhof"), QStringLiteral("H"),
                                           QStringLiteral("ptBusCity"), {}}}});
                return FakeResponse::json(monitorAnswer(boards));
            }
            if (r.path == kTraffic) return FakeResponse::json(u1Disruption());
            return std::nullopt;
        });
        if (!m_driver.start(mode, language, options)) return false;
        m_window = m_driver.window();
        return true;
    }
    // Scrolls the list so that `name` stands at its top.
    void scrollTo(const QString& name) {
        QQuickItem* list = item(QStringLiteral("nearbyList"));
        QQuickItem* target = item(name);
        QVERIFY(list && target);
        QVERIFY(m_driver.scrollTo(list, target, 8));
    }

private slots:
    void initTestCase() {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        QVERIFY(m_tiles.start());
    }
    void init() {
        QVERIFY(m_tiles.begin());
        m_refuse.reset();
        m_failing = false;
        m_idle = false;
    }
    void cleanup() {
        m_driver.stop();
        m_tiles.end();
        m_window = nullptr;
        m_source = nullptr;
    }

    void nearbyTab_data() { Screens::addLooks(); }
    void nearbyTab() {
        QFETCH(QString, mode);
        QFETCH(QString, language);
        QVERIFY(startWith(mode, language));
        const bool english = language == QLatin1String("en");
        const QString prefix = QStringLiteral("nearby_%1_%2_").arg(mode, language);
        FavoritesStore* favorites = m_driver.app()->scope()->favorites();
        favorites->addFavorite(kStephansplatz);

        // A live fix, then the tab: its map first. The location starts once the frame is on
        // screen and the network's TLS library has loaded on a worker, which may take a while.
        QTRY_VERIFY(m_source);
        m_source->deliver(kFixLat, kFixLon);
        QTRY_VERIFY(m_driver.app()->scope()->location()->hasFix());
        QVERIFY(click(QStringLiteral("navTab0")));
        QTRY_VERIFY(item(QStringLiteral("nearbyMap")));
        QVERIFY(!item(QStringLiteral("nearbyList")));
        QVERIFY(tilesSettle());
        NearbyTabModel* model = tab();
        QVERIFY(model);
        QVERIFY(m_driver.advanceUntil([&] { return model->feed()->updatedAt().isValid(); }, 10'000));
        QVERIFY(AppDriver::find(item(QStringLiteral("nearbyMarkers")), QStringLiteral("stationMarker-60201320")));
        saveSizes(prefix + QStringLiteral("map"));

        // The list: the card from the server's departures, the cards, the banner, "More stations".
        QVERIFY(click(QStringLiteral("modeButton")));
        QTRY_VERIFY(item(QStringLiteral("nearbyList")));
        QVERIFY(!item(QStringLiteral("nearbyMap")));
        QTRY_VERIFY(item(QStringLiteral("nextDepartureCard")));
        QVERIFY(model->reachable());
        QCOMPARE(model->reachable()->first().line, QStringLiteral("13A"));
        QVERIFY(item(QStringLiteral("mainCard0")));
        QVERIFY(item(QStringLiteral("moreStations")));
        QVERIFY(item(QStringLiteral("disruptionBanner")));
        QVERIFY(!item(QStringLiteral("locationBanner")));
        QCOMPARE(item(QStringLiteral("pillText"))->property("text").toString(), model->nearby().first().station.name);
        QCOMPARE(AppDriver::find(item(QStringLiteral("nearbySection")), QStringLiteral("sectionTitle"))
                     ->property("text").toString(),
                 english ? QStringLiteral("NEAR YOU") : QStringLiteral("IN DEINER NÄHE"));
        m_driver.advance(400);
        saveSizes(prefix + QStringLiteral("list"));
        // The map button's tip keeps off the location pill beside it and what the search field
        // below it shows (the 12 px between them hold no tip: it may reach the field's empty end).
        QList<QQuickItem*> header{item(QStringLiteral("locationPill"))};
        const std::function<void(QQuickItem*)> texts = [&](QQuickItem* at) {
            if (at->inherits("QQuickText")) header << at;
            for (QQuickItem* child : at->childItems()) texts(child);
        };
        texts(item(QStringLiteral("nearbySearch")));
        QVERIFY(header.size() >= 3);  // the pill, the field's icon and its hint
        const QString mapFault = m_driver.tipFault(item(QStringLiteral("modeButton")), header);
        QVERIFY(!m_driver.hoverForTip(item(QStringLiteral("modeButton"))).isEmpty());
        save(prefix + QStringLiteral("map_tip"));
        QTest::mouseMove(m_driver.window(), QPoint(5, m_driver.window()->height() - 5));
        QVERIFY2(mapFault.isEmpty(), qPrintable(mapFault));
        scrollTo(QStringLiteral("moreStations"));
        save(prefix + QStringLiteral("list_more"));
        scrollTo(QStringLiteral("nextDepartureCard"));

        // Over a tick, a feed load and a new favourite: the chip strip stays scrolled, and a
        // press held on a card's departure row still opens its ride when released. No chip,
        // card or row is built anew.
        for (const int diva : {60200657, 60201095, 60200905}) favorites->addFavorite(diva);
        QQuickItem* strip = item(QStringLiteral("nearbyChips"));
        QTRY_VERIFY(strip->property("contentWidth").toReal() > strip->width());
        const qreal scrolled = std::floor((strip->property("contentWidth").toReal() - strip->width()) / 2);
        strip->setProperty("contentX", scrolled);
        QQuickItem* row = AppDriver::find(item(QStringLiteral("mainCard0")), QStringLiteral("rowArea"), true);
        QVERIFY(row && row->isEnabled());
        const std::optional<QPoint> pressed = m_driver.press(row);
        QVERIFY(pressed);
        const QPoint press = *pressed;
        const int loads = m_driver.server().requestCount(kMonitor);
        const int built = m_driver.itemsBuiltDuring({"nearbyChip0", "nearbyChip1", "mainCard0", "mainCard1", "rowArea"}, [&] {
            favorites->addFavorite(60201040);
            m_driver.advance(15'000);
            QVERIFY(m_driver.advanceUntil(
                [&] { return m_driver.server().requestCount(kMonitor) > loads && !model->feed()->loading(); }, 30'000));
        });
        QCOMPARE(built, 0);
        QCOMPARE(strip->property("contentX").toReal(), scrolled);
        QVERIFY(row->property("pressed").toBool());
        QTest::qWait(400);  // the countdowns finish their roll
        save(prefix + QStringLiteral("list_kept"));
        QTest::mouseRelease(m_window, Qt::LeftButton, {}, press);
        QTRY_VERIFY(item(QStringLiteral("journeyScreen")));
        QVERIFY(m_driver.waitSettled());
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_COMPARE(m_driver.depth(), 1);
        QVERIFY(m_driver.waitSettled());
        strip->setProperty("contentX", 0);
        scrollTo(QStringLiteral("nextDepartureCard"));

        // Follow ride: the ride page of the shown departure.
        const int diva = model->reachable()->station.station.diva;
        QVERIFY(click(QStringLiteral("followRide")));
        QTRY_VERIFY(item(QStringLiteral("journeyScreen")));
        QCOMPARE(item(QStringLiteral("journeyScreen"))->property("boardDiva").toInt(), diva);
        QCOMPARE(item(QStringLiteral("journeyScreen"))->property("line").toString(), QStringLiteral("13A"));
        QVERIFY(m_driver.waitSettled());
        QVERIFY(!model->feed()->visible());  // covered
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_COMPARE(m_driver.depth(), 1);
        QVERIFY(m_driver.waitSettled());
        QVERIFY(model->feed()->visible());

        // The favourite's chip opens its station.
        QVERIFY(click(QStringLiteral("nearbyChip1")));
        QTRY_VERIFY(item(QStringLiteral("stationScreen")));
        QCOMPARE(item(QStringLiteral("stationScreen"))->property("station").value<Station>().diva, kStephansplatz);
        QVERIFY(m_driver.waitSettled());
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_COMPARE(m_driver.depth(), 1);
        QVERIFY(m_driver.waitSettled());

        // F5: the location again, then a forced load; the indicator stays until both ended.
        const int asked = m_sources;
        const int before = m_driver.server().requestCount(kMonitor);
        m_window->requestActivate();
        QTRY_VERIFY(m_window->isActive());
        QTest::keyClick(m_window, Qt::Key_F5);
        QCOMPARE(m_sources, asked + 1);
        QVERIFY(model->refreshing());
        QVERIFY(item(QStringLiteral("pullIndicator")));
        m_source->deliver(kFixLat + 0.0001, kFixLon);
        QVERIFY(m_driver.advanceUntil([&] { return !model->refreshing(); }, 10'000));
        QVERIFY(m_driver.server().requestCount(kMonitor) > before);
        QTRY_VERIFY(!item(QStringLiteral("pullIndicator")));

        // The pill asks for a fix again; the application quits before it comes.
        scrollTo(QStringLiteral("locationPill"));
        QVERIFY(click(QStringLiteral("locationPill")));
        QCOMPARE(m_sources, asked + 2);
    }

    // The locating state while the first fix is awaited, then the error view when the first
    // load fails.
    void locatingThenError_data() { Screens::addLooks(); }
    void locatingThenError() {
        QFETCH(QString, mode);
        QFETCH(QString, language);
        QVERIFY(startWith(mode, language));
        const QString prefix = QStringLiteral("nearby_%1_%2_").arg(mode, language);
        QVERIFY(click(QStringLiteral("navTab0")));
        QTRY_VERIFY(item(QStringLiteral("modeButton")));
        QVERIFY(click(QStringLiteral("modeButton")));
        QTRY_VERIFY(item(QStringLiteral("nearbyLocating")));
        QVERIFY(!item(QStringLiteral("nextDepartureCard")));
        save(prefix + QStringLiteral("locating"));

        m_failing = true;
        m_source->deliver(kFixLat, kFixLon);
        QVERIFY(m_driver.advanceUntil([this] { return item(QStringLiteral("nearbyError")) != nullptr; }, 60'000));
        QVERIFY(!item(QStringLiteral("mainCard0")));
        save(prefix + QStringLiteral("error"));
        m_failing = false;
        QVERIFY(m_driver.click(AppDriver::find(item(QStringLiteral("nearbyError")), QStringLiteral("retryButton"), true)));
        QVERIFY(m_driver.advanceUntil([this] { return item(QStringLiteral("mainCard0")) != nullptr; }, 30'000));
    }

    // No nearby board has departures: every station stands under "More stations", and the
    // section above says why it has no card.
    void nothingDeparting_data() { Screens::addLooks(); }
    void nothingDeparting() {
        QFETCH(QString, mode);
        QFETCH(QString, language);
        m_idle = true;
        QVERIFY(startWith(mode, language));
        const bool english = language == QLatin1String("en");
        const QString prefix = QStringLiteral("nearby_%1_%2_").arg(mode, language);
        QTRY_VERIFY(m_source);
        m_source->deliver(kFixLat, kFixLon);
        QTRY_VERIFY(m_driver.app()->scope()->location()->hasFix());
        QVERIFY(click(QStringLiteral("navTab0")));
        QTRY_VERIFY(item(QStringLiteral("modeButton")));
        QVERIFY(click(QStringLiteral("modeButton")));
        QTRY_VERIFY(item(QStringLiteral("nearbyList")));
        QVERIFY(m_driver.advanceUntil([this] { return tab() && tab()->feed()->updatedAt().isValid() && !tab()->feed()->loading(); },
                                      10'000));
        QTRY_VERIFY(item(QStringLiteral("moreStations")));
        QVERIFY(!item(QStringLiteral("mainCard0")));
        QTRY_VERIFY(item(QStringLiteral("sectionLive")));
        m_driver.advance(400);
        saveSizes(prefix + QStringLiteral("nothing_departing"));
        QQuickItem* note = item(QStringLiteral("nearbyEmptyNote"));
        QVERIFY(note);
        QCOMPARE(note->property("text").toString(), english ? QStringLiteral("No departures right now at the nearest stations.")
                                                            : QStringLiteral("Gerade keine Abfahrten an den nächsten Stationen."));
    }

    // Refused permission: the fallback's stations with the banner's "Allow".
    void denied_data() { Screens::addLooks(); }
    void denied() {
        QFETCH(QString, mode);
        QFETCH(QString, language);
        m_refuse = QGeoPositionInfoSource::AccessError;
        QVERIFY(startWith(mode, language));
        const bool english = language == QLatin1String("en");
        const QString prefix = QStringLiteral("nearby_%1_%2_").arg(mode, language);
        QTRY_COMPARE(m_driver.app()->scope()->location()->status(), LocationStatus::denied);
        QVERIFY(click(QStringLiteral("navTab0")));
        QTRY_VERIFY(item(QStringLiteral("modeButton")));
        QVERIFY(click(QStringLiteral("modeButton")));
        QTRY_VERIFY(item(QStringLiteral("locationBanner")));
        QVERIFY(m_driver.advanceUntil([this] { return tab() && tab()->feed()->updatedAt().isValid(); }, 10'000));
        QQuickItem* action = item(QStringLiteral("locationAction"));
        QVERIFY(action);
        QCOMPARE(action->property("text").toString(), english ? QStringLiteral("Allow") : QStringLiteral("Erlauben"));
        QCOMPARE(item(QStringLiteral("pillText"))->property("text").toString(),
                 english ? QStringLiteral("No location") : QStringLiteral("Kein Standort"));
        QVERIFY(!item(QStringLiteral("nextDepartureCard")));
        m_driver.advance(400);
        save(prefix + QStringLiteral("denied"));
        const int asked = m_sources;
        m_refuse.reset();
        QVERIFY(m_driver.click(action));
        QTRY_COMPARE(m_sources, asked + 1);
        QCOMPARE(m_source->requests, 1);
    }

    // Location switched off: where the desktop has no location settings to open the banner
    // says what to do and offers no button; once a settings program is there, "Settings"
    // opens it on its location page.
    void serviceOff_data() { Screens::addLooks(); }
    void serviceOff() {
        QFETCH(QString, mode);
        QFETCH(QString, language);
        m_refuse = QGeoPositionInfoSource::ClosedError;
        QVERIFY(startWith(mode, language));
        const bool english = language == QLatin1String("en");
        const QString prefix = QStringLiteral("nearby_%1_%2_").arg(mode, language);
        LocationService* location = m_driver.app()->scope()->location();
        QTemporaryDir bin;
        QVERIFY(bin.isValid());
        location->setSettingsSearchPath({bin.path()});
        QTRY_COMPARE(location->status(), LocationStatus::serviceDisabled);
        QVERIFY(click(QStringLiteral("navTab0")));
        QTRY_VERIFY(item(QStringLiteral("modeButton")));
        QVERIFY(click(QStringLiteral("modeButton")));
        QTRY_VERIFY(item(QStringLiteral("locationBanner")));
        QVERIFY(m_driver.advanceUntil([this] { return tab() && tab()->feed()->updatedAt().isValid(); }, 10'000));
        QVERIFY(!item(QStringLiteral("locationAction")));
        const QString advice = tab()->locationBanner().subtitle;
        QVERIFY(advice.contains(english ? QStringLiteral("Turn on location services") : QStringLiteral("Ortungsdienste")));
        QQuickItem* banner = item(QStringLiteral("locationBanner"));
        bool shown = false;
        for (QQuickItem* label : banner->findChildren<QQuickItem*>())
            if (label->property("text").toString() == advice) shown = label->isVisible() && !label->property("truncated").toBool();
        QVERIFY2(shown, "the advice is shown whole");
        m_driver.advance(400);
        saveSizes(prefix + QStringLiteral("location_off"));

        const QString marker = bin.filePath(QStringLiteral("started"));
        QFile program(bin.filePath(QStringLiteral("gnome-control-center")));
        QVERIFY(program.open(QIODevice::WriteOnly));
        program.write(QStringLiteral("#!/bin/sh\necho \"$@\" > '%1'\n").arg(marker).toUtf8());
        program.close();
        QVERIFY(program.setPermissions(program.permissions() | QFileDevice::ExeOwner));
        location->setSettingsSearchPath({bin.path()});
        QTRY_VERIFY(item(QStringLiteral("locationAction")));
        QQuickItem* action = item(QStringLiteral("locationAction"));
        QCOMPARE(action->property("text").toString(), english ? QStringLiteral("Settings") : QStringLiteral("Einstellungen"));
        QVERIFY(tab()->locationBanner().subtitle.isEmpty());
        m_driver.advance(400);
        save(prefix + QStringLiteral("location_settings"));
        QVERIFY(m_driver.click(action));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(marker).size() > 0, 20'000);
        QFile started(marker);
        QVERIFY(started.open(QIODevice::ReadOnly));
        QCOMPARE(started.readAll().trimmed(), QByteArray("location"));
    }
};

QTEST_MAIN(TestNearbyScreen)
#include "test_nearby_screen.moc"
