// The user's position through Qt's own GeoClue2 plug-in, as Linux desktops give it: the
// whole application against a fake GeoClue2 service on a system bus of the test's own.
// Twenty starts in a row, each a process of its own, show the position on the nearby tab
// and none crashes; moves of 50 m every 2 s are followed on the map; the background switch
// keeps the running stream; a refused client is "denied" until "Allow" starts a new one;
// without the service, and when it vanishes, the fallback stays and nothing crashes. A
// service that hangs or answers slowly costs the position, never the window's input, and
// closing the window while it hangs ends the process at once. A second start while the
// first waits leaves the stream following; a refusal stays one when the background switch
// flips. Screenshots of the nearby tab on the live position, light and dark, German and
// English.
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickItem>
#include <QQuickStyle>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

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
// Set in the environment of the process that closes its window while the service hangs.
const char kQuitHung[] = "KOLVANE_GEOCLUE_QUIT_HUNG";
// The longest the window may leave input unanswered.
constexpr qint64 kAnswerMs = 1000;

AppOptions platformOptions() {
    AppOptions options;
    options.systemLanguages = QStringList{"de-AT"};
    options.positionSource = AppDriver::platformPositionSource;
    options.positionSourceOwnThread = true;  // as the application's own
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

// Pings the UI thread from a thread of its own every 50 ms, as a window manager pings its
// windows: the longest time a ping went unanswered, pings still waiting counted until now.
class UiPing {
    using Clock = std::chrono::steady_clock;

public:
    UiPing() : m_thread([this] { run(); }) {}
    ~UiPing() { stop(); }
    UiPing(const UiPing&) = delete;
    UiPing& operator=(const UiPing&) = delete;

    qint64 stop() {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable()) m_thread.join();
        std::lock_guard lock(m_mutex);
        if (!m_pending.empty()) m_longest = std::max(m_longest, since(m_pending.front()));
        return m_longest;
    }

private:
    static qint64 since(Clock::time_point at) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - at).count();
    }
    void run() {
        std::unique_lock lock(m_mutex);
        while (!m_stopping) {
            const Clock::time_point sent = Clock::now();
            m_pending.push_back(sent);
            QMetaObject::invokeMethod(
                &m_receiver,
                [this, sent] {
                    std::lock_guard answered(m_mutex);
                    m_longest = std::max(m_longest, since(sent));
                    if (!m_pending.empty() && m_pending.front() == sent) m_pending.pop_front();
                },
                Qt::QueuedConnection);
            m_wake.wait_for(lock, std::chrono::milliseconds(50), [this] { return m_stopping; });
        }
    }

    QObject m_receiver;  // on the UI thread
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Clock::time_point> m_pending;
    qint64 m_longest = 0;
    bool m_stopping = false;
    std::thread m_thread;
};

// Lets the event loop run for `ms` of real time, with a click on the route tab and back on
// the nearby map half-way, each shown at once: what a user does while waiting for the
// position.
bool useTheWindow(const AppDriver& driver, int ms) {
    QElapsedTimer waited;
    waited.start();
    AppDriver::waitFor([] { return false; }, ms / 2);
    QElapsedTimer shown;
    shown.start();
    if (!driver.click(QStringLiteral("navTab1")) ||
        !driver.waitForItem(QStringLiteral("routeFrom"), int(kAnswerMs)) || !openNearbyMap(driver)) {
        return false;
    }
    const qint64 shownMs = shown.elapsed();
    qInfo("two tab changes shown in %lld ms", shownMs);
    AppDriver::waitFor([] { return false; }, int(std::max<qint64>(0, ms - waited.elapsed())));
    return shownMs < 2 * kAnswerMs;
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

// Closes the window while the service hangs inside one of the plug-in's calls: the process
// ends at once, without a crash. The parent stopped the service before this started.
class QuitHung : public QObject {
    Q_OBJECT
    AppDriver m_driver;

private slots:
    void initTestCase() { QQuickStyle::setStyle(QStringLiteral("Material")); }
    void closesAtOnce() {
        QVERIFY(m_driver.start(QStringLiteral("light"), QStringLiteral("de"), platformOptions()));
        QCOMPARE(m_driver.app()->location()->status(), LocationStatus::loading);
        // Well inside the plug-in's first call, which the service holds.
        AppDriver::waitFor([] { return false; }, 300);
        QElapsedTimer closing;
        closing.start();
        std::printf("closing\n");
        std::fflush(stdout);
        m_driver.stop();
        qInfo("the application went in %lld ms", closing.elapsed());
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
    // A run before this one that saw the position: Qt's plug-in keeps it as the platform's
    // last known position. The service starts again without one.
    bool runBefore() {
        if (!m_geoclue.setPosition(kFixLat, kFixLon, AppDriver::kStart.addSecs(-600)) || !start() ||
            !AppDriver::waitFor([&] { return location()->status() == LocationStatus::ok; }, 10'000)) {
            return false;
        }
        m_driver.stop();
        return m_geoclue.startService();
    }
    // Clients the service was asked for.
    int clientsAsked() {
        const QStringList calls = m_geoclue.calls();
        return count(calls, QStringLiteral("GetClient")) + count(calls, QStringLiteral("CreateClient"));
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

    // A service that hangs (stopped before the start, or while the stream runs) or answers
    // every call 3 s late: the window answers within 1 s throughout, and the start ends after
    // its 12 s as a failure, on the fallback or the last live position.
    void hungServiceLeavesTheWindowAnswering_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("stopped before the start") << QStringLiteral("before");
        QTest::newRow("stopped while the stream runs") << QStringLiteral("streaming");
        QTest::newRow("every call 3 s late") << QStringLiteral("slow");
    }
    void hungServiceLeavesTheWindowAnswering() {
        QFETCH(QString, how);
        const bool streaming = how == QLatin1String("streaming");
        if (streaming) QVERIFY(m_geoclue.setPosition(kFixLat, kFixLon, AppDriver::kStart));
        if (how == QLatin1String("slow")) QVERIFY(m_geoclue.setDelay(3000));
        if (how == QLatin1String("before")) QVERIFY(m_geoclue.pause(true));
        UiPing startUp;
        QElapsedTimer started;
        started.start();
        QVERIFY(start());
        const qint64 startUpMs = started.elapsed();
        const qint64 startUpLongest = startUp.stop();
        qInfo("%s: start-up took %lld ms, its longest unanswered ping %lld ms", qPrintable(how), startUpMs,
              startUpLongest);
        QVERIFY(openNearbyMap(m_driver));
        if (streaming) {
            QTRY_VERIFY(showsUserAt(m_driver, kFixLat, kFixLon));
            QVERIFY(FakeGeoClue::sync(QDBusConnection::systemBus()));
            QVERIFY(m_geoclue.pause(true));
        }
        UiPing ping;
        if (streaming) {
            // The user asks for the position again: a new source, whose calls the service holds.
            QVERIFY(m_driver.click(QStringLiteral("locationPill")));
            QCOMPARE(location()->status(), LocationStatus::loading);
        }
        QVERIFY(useTheWindow(m_driver, how == QLatin1String("slow") ? 6500 : 2500));
        m_driver.advance(LocationService::kFixTimeoutMs);
        QVERIFY(useTheWindow(m_driver, 500));
        const qint64 longest = ping.stop();
        qInfo("%s: the longest unanswered ping took %lld ms", qPrintable(how), longest);
        QVERIFY2(longest < kAnswerMs, qPrintable(QString::number(longest)));
        NearbyTabModel* tab = nearbyTab(m_driver);
        QVERIFY(tab);
        if (streaming) {
            QCOMPARE(location()->status(), LocationStatus::ok);
            QVERIFY(showsUserAt(m_driver, kFixLat, kFixLon));
        } else {
            QCOMPARE(location()->status(), LocationStatus::error);
            QVERIFY(!tab->live());
            QCOMPARE(tab->lat(), LocationService::kCenterLat);
            QVERIFY(!m_driver.item(QStringLiteral("userMarker")));
        }
        // The service comes back: what it held back reaches a stream that has gone.
        QVERIFY(m_geoclue.pause(false));
        QVERIFY(m_geoclue.setDelay(0));
        QVERIFY(FakeGeoClue::sync(QDBusConnection::systemBus()));
        AppDriver::waitFor([] { return false; }, 200);
        QCOMPARE(location()->status(), streaming ? LocationStatus::ok : LocationStatus::error);
    }

    // Closing the window while the service hangs inside a call of the plug-in ends the
    // process within a second, normally: the user gets no window that lingers, and the
    // next start is not held up.
    void closingWhileTheServiceHangs() {
        QVERIFY(m_geoclue.pause(true));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kQuitHung), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {});
        QByteArray output;
        QElapsedTimer closing;
        while (child.state() != QProcess::NotRunning || child.bytesAvailable()) {
            child.waitForReadyRead(100);
            output += child.readAll();
            if (!closing.isValid() && output.contains("closing\n")) closing.start();
            if (closing.isValid() && closing.elapsed() > 30'000) break;
            if (!closing.isValid() && child.state() == QProcess::NotRunning) break;
        }
        const qint64 tookMs = closing.isValid() ? closing.elapsed() : -1;
        child.waitForFinished(30'000);
        QVERIFY(m_geoclue.pause(false));
        qInfo("closed with the service hung: the process ended %lld ms after the close", tookMs);
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
        QVERIFY2(tookMs >= 0 && tookMs < 3000, output.constData());
    }

    // On a run where the platform knows the last position the status is ok at once; a second
    // start 1 s later, while the first still waits for the service, joins it: one client, and
    // the stream still follows moves 15 s later.
    void secondStartWhileTheFirstWaits() {
        QVERIFY(runBefore());
        QVERIFY(start());
        QTRY_COMPARE(location()->status(), LocationStatus::ok);
        QTRY_COMPARE(m_geoclue.activeClients(), 1);
        QVERIFY(openNearbyMap(m_driver));
        m_driver.advance(1000);
        QVERIFY(m_driver.click(QStringLiteral("locationPill")));
        QVERIFY(FakeGeoClue::sync(QDBusConnection::systemBus()));
        // The service learns where the user is (away from where the platform last knew);
        // past the first start's 12 s, moves still count.
        QVERIFY(moveTo(20, 1));
        m_driver.advance(LocationService::kFixTimeoutMs);
        for (int step = 2; step <= 9; ++step) m_driver.advance(2000);
        QVERIFY(moveTo(70, 10));
        QVERIFY(moveTo(120, 11));
        QCOMPARE(location()->status(), LocationStatus::ok);
        QCOMPARE(clientsAsked(), 1);
        QCOMPARE(count(m_geoclue.calls(), QStringLiteral("Stop")), 0);
    }

    // After a refusal the background switch, flipped twice, asks the service for no new
    // client (which might ask the user again) and the status stays denied.
    void refusalStaysThroughTheBackgroundSwitch() {
        QVERIFY(runBefore());
        QVERIFY(m_geoclue.refuseStart(true));
        QVERIFY(m_geoclue.setPosition(kFixLat, kFixLon, AppDriver::kStart));
        QVERIFY(start());
        QTRY_COMPARE(location()->status(), LocationStatus::denied);
        QVERIFY(location()->hasFix());  // the platform's last known position
        QVERIFY(FakeGeoClue::sync(QDBusConnection::systemBus()));
        const int asked = clientsAsked();
        QCOMPARE(asked, 1);
        location()->setBackground(true);
        location()->setBackground(false);
        for (int i = 0; i < 3; ++i) QVERIFY(FakeGeoClue::sync(QDBusConnection::systemBus()));
        m_driver.advance(LocationService::kFixTimeoutMs);
        QCOMPARE(clientsAsked(), asked);
        QCOMPARE(location()->status(), LocationStatus::denied);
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
    if (qEnvironmentVariableIsSet(kQuitHung)) {
        QuitHung quit;
        return QTest::qExec(&quit, argc, argv);
    }
    TestGeoClueLocation test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_geoclue_location.moc"
