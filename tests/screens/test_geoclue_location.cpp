// The user's position through Qt's own GeoClue2 plug-in, as Linux desktops give it: the
// whole application against a fake GeoClue2 service on a system bus of the test's own.
// Twenty starts in a row, each a process of its own, show the position on the nearby tab
// and none crashes; moves of 50 m every 2 s are followed on the map; the background switch
// keeps the running stream; a refused client is "denied" until "Allow" starts a new one;
// without the service, and when it vanishes, the fallback stays and nothing crashes.
// Screenshots of the nearby tab on the live position, light and dark, German and English.
#include <QDBusConnection>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickItem>
#include <QQuickStyle>
#include <QtTest>

#include "app.h"
#include "app_driver.h"
#include "app_scope.h"
#include "fake_geoclue.h"
#include "screen_tiles.h"
#include "screens/nearby/nearby_screen.h"
#include "screenshot.h"
#include "services/location_service.h"
#include "services/preference_store.h"
#include "widgets/map/map_layers.h"
#include "widgets/map/map_view.h"

namespace {

constexpr double kFixLat = 48.2081, kFixLon = 16.3716;  // Stephansplatz
constexpr double kMetrePerDegLat = 111'195;
constexpr int kStarts = 20;
// Set in the environment of the twenty starts' processes.
const char kOneStart[] = "KOLVANE_GEOCLUE_ONE_START";

AppOptions platformOptions() {
    AppOptions options;
    options.systemLanguages = QStringList{"de-AT"};
    options.positionSource = AppDriver::platformPositionSource;
    return options;
}

NearbyTabModel* nearbyTab(const AppDriver& driver) {
    QQuickItem* screen = driver.anyItem(QStringLiteral("nearbyScreen"));
    return screen ? qobject_cast<NearbyTabModel*>(screen->property("model").value<QObject*>()) : nullptr;
}

// Whether the nearby tab's map shows the user at (lat, lon): the tab's live position, and
// the user's dot on the map at that point.
bool showsUserAt(const AppDriver& driver, double lat, double lon) {
    NearbyTabModel* tab = nearbyTab(driver);
    auto* map = qobject_cast<MapView*>(driver.item(QStringLiteral("nearbyMapView")));
    QQuickItem* marker = driver.item(QStringLiteral("userMarker"));
    if (!tab || !map || !marker || !tab->live()) return false;
    if (qAbs(tab->lat() - lat) > 1e-9 || qAbs(tab->lon() - lon) > 1e-9) return false;
    const QPointF at = map->toPoint(lat, lon);
    const QPointF centre = marker->mapToItem(map, QPointF(marker->width() / 2, marker->height() / 2));
    return QLineF(at, centre).length() <= 1.5;
}

// The nearby tab, on its map.
bool openNearbyMap(const AppDriver& driver) {
    return driver.click(QStringLiteral("navTab0")) && driver.waitForItem(QStringLiteral("nearbyMap")) &&
           driver.waitSettled();
}

int count(const QStringList& calls, const QString& prefix) {
    return int(std::count_if(calls.begin(), calls.end(), [&](const QString& c) { return c.startsWith(prefix); }));
}

}  // namespace

// One of the twenty starts, in a process of its own on the parent's bus and service: the
// application starts on the platform's source, the nearby tab shows the service's position,
// and once every answer the service gave has arrived the process is still there.
class OneStart : public QObject {
    Q_OBJECT
    AppDriver m_driver;

private slots:
    void initTestCase() { QQuickStyle::setStyle(QStringLiteral("Material")); }
    void positionShownWithoutCrash() {
        QVERIFY(m_driver.start(QStringLiteral("light"), QStringLiteral("de"), platformOptions()));
        LocationService* location = m_driver.app()->location();
        QTRY_VERIFY_WITH_TIMEOUT(location->hasFix(), 10'000);
        QVERIFY(openNearbyMap(m_driver));
        QTRY_VERIFY(showsUserAt(m_driver, kFixLat, kFixLon));
        QCOMPARE(location->status(), LocationStatus::ok);
        // Every answer to what the plug-in asked reaches it before this ends; each round lets
        // the answers to what it asked in the round before arrive.
        for (int i = 0; i < 3; ++i) QVERIFY(FakeGeoClue::sync(QDBusConnection::systemBus()));
        QVERIFY(showsUserAt(m_driver, kFixLat, kFixLon));
        m_driver.stop();
    }
};

class TestGeoClueLocation : public QObject {
    Q_OBJECT
    FakeGeoClue m_geoclue;
    AppDriver m_driver;
    ScreenTiles m_tiles;
    // Where Qt's GeoClue2 plug-in keeps its last position between runs: fresh for each test
    // function, shared by the twenty starts.
    std::unique_ptr<QTemporaryDir> m_data;

    LocationService* location() const { return m_driver.app()->location(); }
    bool start(const QString& mode = QStringLiteral("light"), const QString& language = QStringLiteral("de")) {
        return m_driver.start(mode, language, platformOptions());
    }
    // Until the base map's tiles are in.
    bool tilesSettle() {
        auto* tiles = qobject_cast<TileLayer*>(m_driver.item(QStringLiteral("baseMapTiles")));
        const bool ok =
            tiles && AppDriver::waitFor([&] { return tiles->readyCount() >= 6 && tiles->wanted().isEmpty(); }, 15000);
        m_driver.advance(TileLayer::kFadeMs + 20);
        return ok;
    }
    // The service moves the user `metres` north of the start, 2 s of the application's time
    // later; true once the application shows it.
    bool moveTo(double metres, int step) {
        const double lat = kFixLat + metres / kMetrePerDegLat;
        m_driver.advance(2000);
        if (!m_geoclue.setPosition(lat, kFixLon, AppDriver::kStart.addSecs(2 * step))) return false;
        return AppDriver::waitFor([&] { return showsUserAt(m_driver, lat, kFixLon); });
    }

private slots:
    void initTestCase() {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        // Before anything in this process reaches for the system bus.
        QVERIFY2(m_geoclue.startBus(), qPrintable(m_geoclue.error()));
        QVERIFY(m_tiles.start());
    }
    void init() {
        m_data = std::make_unique<QTemporaryDir>();
        QVERIFY(m_data->isValid());
        qputenv("XDG_DATA_HOME", m_data->path().toUtf8());
        QVERIFY(m_tiles.begin());
        QVERIFY2(m_geoclue.startService(), qPrintable(m_geoclue.error()));
    }
    void cleanup() {
        m_driver.stop();
        m_tiles.end();
    }

    // Each start is a process of its own, as a user's is; a crash ends only that one.
    void twentyStartsWithoutCrash() {
        int crashes = 0;
        QStringList failures;
        for (int i = 0; i < kStarts; ++i) {
            // A position the start before did not see.
            QVERIFY(m_geoclue.setPosition(kFixLat, kFixLon, AppDriver::kStart.addSecs(i)));
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QString::fromLatin1(kOneStart), QStringLiteral("1"));
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::MergedChannels);
            child.start(QCoreApplication::applicationFilePath(), {});
            QVERIFY(child.waitForFinished(60'000));
            if (child.exitStatus() == QProcess::CrashExit) ++crashes;
            else if (child.exitCode() != 0) failures << QString::fromUtf8(child.readAll());
        }
        qInfo("%d starts, %d crashes, %d failures", kStarts, crashes, int(failures.size()));
        QCOMPARE(crashes, 0);
        QVERIFY2(failures.isEmpty(), qPrintable(failures.value(0)));
        // Every start's client went with its process.
        QCOMPARE(m_geoclue.activeClients(), 0);
    }

    // Moves of 50 m every 2 s: each one is on the map, on one stream that never stopped,
    // and the last known position is rewritten once the user is 150 m away.
    void followsMovingPositions_data() { Screens::addLooks(); }
    void followsMovingPositions() {
        QFETCH(QString, mode);
        QFETCH(QString, language);
        QVERIFY(m_geoclue.setPosition(kFixLat, kFixLon, AppDriver::kStart));
        QVERIFY(start(mode, language));
        QTRY_VERIFY(location()->hasFix());
        QVERIFY(openNearbyMap(m_driver));
        QTRY_VERIFY(showsUserAt(m_driver, kFixLat, kFixLon));
        for (int step = 1; step <= 5; ++step) QVERIFY2(moveTo(50.0 * step, step), qPrintable(QString::number(step)));
        QCOMPARE(location()->status(), LocationStatus::ok);
        // 200 m from the first fix, 8 s later.
        const auto remembered = LocationService::parseLastLocation(
            *m_driver.app()->preferences()->getString(QStringLiteral("last_location")));
        QVERIFY(remembered);
        QVERIFY(qAbs(remembered->lat - (kFixLat + 200 / kMetrePerDegLat)) < 1e-9);
        QCOMPARE(remembered->atMs, AppDriver::kStart.addSecs(8).toMSecsSinceEpoch());
        const QStringList calls = m_geoclue.calls();
        QCOMPARE(count(calls, QStringLiteral("Start")), 1);
        QCOMPARE(count(calls, QStringLiteral("Stop")), 0);
        // The stream asks for the best accuracy there is.
        QVERIFY(calls.contains(QStringLiteral("Set RequestedAccuracyLevel 8")));
        QVERIFY(tilesSettle());
        QVERIFY(!m_driver.save(QStringLiteral("geoclue_nearby_%1_%2_live").arg(mode, language)).isNull());
    }

    // The live ride controller's switch, twice while positions arrive: the running stream
    // goes on, and every move is still followed.
    void backgroundSwitchKeepsTheStream() {
        QVERIFY(m_geoclue.setPosition(kFixLat, kFixLon, AppDriver::kStart));
        QVERIFY(start());
        QTRY_VERIFY(location()->hasFix());
        QVERIFY(openNearbyMap(m_driver));
        location()->setBackground(true);
        QVERIFY(moveTo(50, 1));
        location()->setBackground(false);
        QVERIFY(moveTo(100, 2));
        QVERIFY(!location()->background());
        const QStringList calls = m_geoclue.calls();
        QCOMPARE(count(calls, QStringLiteral("Start")), 1);
        QCOMPARE(count(calls, QStringLiteral("Stop")), 0);
        QCOMPARE(m_geoclue.activeClients(), 1);
    }

    // The service refuses the client (no agent allows it): denied, the fallback and
    // "Allow"; allowed since, "Allow" starts a new client and the position is there. A
    // position the plug-in kept from an earlier run does not hide the refusal.
    void refusedClientIsDenied() {
        QVERIFY(m_geoclue.setPosition(kFixLat, kFixLon, AppDriver::kStart.addSecs(-600)));
        QVERIFY(start());
        QTRY_VERIFY(location()->hasFix());
        m_driver.stop();
        QVERIFY(m_geoclue.refuseStart(true));
        QVERIFY(start());
        QTRY_COMPARE(location()->status(), LocationStatus::denied);
        QVERIFY(location()->hasFix());  // the kept position, as the platform's last known
        m_driver.stop();

        // And without one.
        m_data = std::make_unique<QTemporaryDir>();
        qputenv("XDG_DATA_HOME", m_data->path().toUtf8());
        QVERIFY(m_geoclue.setPosition(kFixLat, kFixLon, AppDriver::kStart));
        QVERIFY(start());
        QTRY_COMPARE(location()->status(), LocationStatus::denied);
        QVERIFY(!location()->hasFix());
        QCOMPARE(location()->source(), LocationSource::center);
        QVERIFY(openNearbyMap(m_driver));
        QVERIFY(!m_driver.item(QStringLiteral("userMarker")));
        // The banner is in the list.
        QVERIFY(m_driver.click(QStringLiteral("modeButton")));
        QTRY_VERIFY(m_driver.item(QStringLiteral("locationAction")));
        QCOMPARE(m_driver.item(QStringLiteral("locationAction"))->property("text").toString(),
                 QStringLiteral("Erlauben"));

        QVERIFY(m_geoclue.refuseStart(false));
        QVERIFY(m_driver.click(QStringLiteral("locationAction")));
        QTRY_VERIFY(location()->hasFix());
        QCOMPARE(location()->status(), LocationStatus::ok);
        QTRY_VERIFY(!m_driver.item(QStringLiteral("locationBanner")));
        QVERIFY(m_driver.click(QStringLiteral("modeButton")));
        QTRY_VERIFY(showsUserAt(m_driver, kFixLat, kFixLon));
        QVERIFY(FakeGeoClue::sync(QDBusConnection::systemBus()));
        QCOMPARE(m_geoclue.activeClients(), 1);
    }

    // No GeoClue2 service on the bus: location is off and the tab stands on the fallback.
    void absentServiceLeavesTheFallback() {
        m_geoclue.vanish();
        QVERIFY(start());
        QTRY_COMPARE(location()->status(), LocationStatus::serviceDisabled);
        QVERIFY(openNearbyMap(m_driver));
        NearbyTabModel* tab = nearbyTab(m_driver);
        QVERIFY(tab && !tab->live());
        QCOMPARE(tab->lat(), LocationService::kCenterLat);
        QCOMPARE(tab->lon(), LocationService::kCenterLon);
        QVERIFY(!m_driver.item(QStringLiteral("userMarker")));
        m_driver.advance(15'000);
        QCOMPARE(location()->status(), LocationStatus::serviceDisabled);
    }

    // The service goes while the stream runs. Before its first position: the 12 s pass and
    // the tab stays on the fallback. After positions: the last one stays, and the next
    // start finds location off.
    void vanishingServiceLeavesNoCrash_data() {
        QTest::addColumn<bool>("positioned");
        QTest::newRow("before the first position") << false;
        QTest::newRow("after positions") << true;
    }
    void vanishingServiceLeavesNoCrash() {
        QFETCH(bool, positioned);
        if (positioned) QVERIFY(m_geoclue.setPosition(kFixLat, kFixLon, AppDriver::kStart));
        QVERIFY(start());
        QVERIFY(openNearbyMap(m_driver));
        if (positioned) {
            QTRY_VERIFY(showsUserAt(m_driver, kFixLat, kFixLon));
            QVERIFY(moveTo(50, 1));
        } else {
            // The stream has started: the service took the client's start.
            QTRY_COMPARE(m_geoclue.activeClients(), 1);
            QCOMPARE(location()->status(), LocationStatus::loading);
        }
        m_geoclue.vanish();
        m_driver.advance(LocationService::kFixTimeoutMs);
        NearbyTabModel* tab = nearbyTab(m_driver);
        QVERIFY(tab);
        if (!positioned) {
            QCOMPARE(location()->status(), LocationStatus::error);
            QVERIFY(!tab->live());
            QCOMPARE(tab->lat(), LocationService::kCenterLat);
            QVERIFY(!m_driver.item(QStringLiteral("userMarker")));
            return;
        }
        const double last = kFixLat + 50 / kMetrePerDegLat;
        QVERIFY(showsUserAt(m_driver, last, kFixLon));
        // The pill asks for the position again.
        QVERIFY(m_driver.click(QStringLiteral("locationPill")));
        QTRY_COMPARE(location()->status(), LocationStatus::serviceDisabled);
        QVERIFY(showsUserAt(m_driver, last, kFixLon));
    }
};

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    QTEST_SET_MAIN_SOURCE_PATH
    if (qEnvironmentVariableIsSet(kOneStart)) {
        OneStart one;
        return QTest::qExec(&one, argc, argv);
    }
    TestGeoClueLocation test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_geoclue_location.moc"
