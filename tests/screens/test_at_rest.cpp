// A window at rest draws nothing. The whole application with a live fix, a favourite
// station and a major disruption on a metro line (so the map, the favourites and the lines
// tab each have something live): after every tab and a station, a line and a ride page
// have been shown, nothing that cannot be seen animates, the route tab at rest swaps no
// frame on the still clock, and a minimised window runs nothing at all. What lies out of
// view stands still too: the live dots of a line's stops below the fold, and the loading bar
// of a ride's connections at the end of its stops, until they are scrolled into view.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QScreen>
#include <QSGRendererInterface>
#include <QtTest>
#include <functional>

#include "app.h"
#include "models/journey.h"
#include "models/line_route.h"
#include "monitor_answers.h"
#include "app_driver.h"
#include "app_scope.h"
#include "at_rest.h"
#include "data/station_repository.h"
#include "fake_position_source.h"
#include "screenshot.h"
#include "services/app_lifecycle.h"
#include "services/favorites_store.h"
#include "services/shell_controller.h"
#include "widgets/animations.h"
#include "widgets/navigator.h"

namespace {

constexpr int kKarlsplatz = 60200657;
constexpr int kStephansplatz = 60201234;

constexpr int kLeopoldau = 60200769;

// Live U1 trains at every stop, both ways.
QByteArray liveU1(const QStringList& divas) {
    const auto live = [](int minutes) {
        const QDateTime at = AppDriver::kStart.addSecs(minutes * 60);
        return MonitorDeparture{minutes, at, at, MonitorVehicle{}};
    };
    QList<MonitorBoard> boards;
    for (const QString& id : divas)
        boards.append({id, {{"U1", "Leopoldau", "H", "ptMetro", {live(2), live(6)}},
                            {"U1", "Oberlaa", "R", "ptMetro", {live(4)}}}});
    return monitorAnswer(boards);
}

// A tram leaving now and one in five minutes, live, at every asked station.
QByteArray tramLeavingNow(const QStringList& divas) {
    const auto live = [](int seconds) {
        const QDateTime at = AppDriver::kStart.addSecs(seconds);
        return MonitorDeparture{seconds / 60, at, at, MonitorVehicle{}};
    };
    QList<MonitorBoard> boards;
    for (const QString& id : divas) boards.append({id, {{"6", "Geiereckstraße", "H", "ptTram", {live(30), live(300)}}}});
    return monitorAnswer(boards);
}

// Empty when `changed` (device pixels) lies within `reach` (scene coordinates); else why not.
QString beyond(const QRect& changed, const QRectF& reach, QQuickWindow* window) {
    const qreal ratio = window->effectiveDevicePixelRatio();
    const QRect within(QPoint(qFloor(reach.left() * ratio), qFloor(reach.top() * ratio)),
                       QPoint(qCeil(reach.right() * ratio), qCeil(reach.bottom() * ratio)));
    if (within.contains(changed)) return {};
    return QStringLiteral("changed %1,%2 %3x%4 beyond %5,%6 %7x%8")
        .arg(changed.x()).arg(changed.y()).arg(changed.width()).arg(changed.height())
        .arg(within.x()).arg(within.y()).arg(within.width()).arg(within.height());
}

QByteArray metroDisruption() {
    const QJsonArray infos{QJsonObject{{"name", "major_u2"},
                                       {"refTrafficInfoCategoryId", 2},
                                       {"title", "U2: Schadhaftes Fahrzeug"},
                                       {"relatedLines", QJsonArray{"U2"}}}};
    return QJsonDocument(QJsonObject{{"data", QJsonObject{{"trafficInfos", infos}}}}).toJson(QJsonDocument::Compact);
}

}  // namespace

class TestAtRest : public QObject {
    Q_OBJECT
    AppDriver m_driver;
    bool m_holdExit = false;

    QQuickItem* item(const QString& name) const { return m_driver.item(name); }
    // Answers arrive and the navigator settles, time standing still afterwards.
    void settle() {
        (void)m_driver.advanceUntil([] { return false; }, 500);
        QVERIFY(m_driver.waitSettled());
        QVERIFY(Screens::waitForFrame(m_driver.window()));
    }
    // Nothing unseen keeps running. A fade that ends on its own (a spinner hidden as its
    // load ends) may still be on its way: what runs on past it loops.
    void noneHidden(const QString& where) {
        QStringList hidden;
        AppDriver::waitFor([&] { return (hidden = AtRest::hiddenRunners(m_driver.window())).isEmpty(); }, 1500);
        QVERIFY2(hidden.isEmpty(), qPrintable(where + QStringLiteral(": ") + hidden.join(QStringLiteral("; "))));
    }
    // The route tab: nothing runs, and no frame comes.
    void routeTabAtRest(const QString& where) {
        QVERIFY(m_driver.click(QStringLiteral("navTab1")));
        settle();
        const QList<AtRest::Runner> running = AtRest::runners(m_driver.window());
        QVERIFY2(running.isEmpty(), qPrintable(where + QStringLiteral(":\n") + AtRest::describe(running)));
        QCOMPARE(AtRest::framesOver(m_driver.window(), 600), 0);
    }

private slots:
    void initTestCase() {
        // The frames looked at here are the software renderer's, which the application picks
        // under Xvfb: set before the first window, whatever renderer the caller's environment
        // asks for. Qt tells the environment's request only once a window exists, so it is
        // also made in code, where the application's choice sees it before the first window.
        qputenv("QT_QUICK_BACKEND", "software");
        qunsetenv("QSG_RHI_BACKEND");
        QQuickWindow::setSceneGraphBackend(QStringLiteral("software"));
        QQuickStyle::setStyle(QStringLiteral("Material"));
    }
    void cleanup() {
        AppLifecycle::instance().setWindowVisibility(QWindow::Windowed);
        m_driver.stop();
        m_driver.setHandler(nullptr);
    }

    void nothingUnseenAnimates() {
        m_driver.setHandler([](const FakeRequest& r) -> std::optional<FakeResponse> {
            if (r.path == QLatin1String("/ogd_realtime/trafficInfoList")) return FakeResponse::json(metroDisruption());
            return std::nullopt;
        });
        AppOptions options;
        options.systemLanguages = QStringList{"de-AT"};
        options.positionSource = [](QObject* parent) {
            auto* source = new FakePositionSource(parent);
            source->fixWhenRequested = FakePositionSource::at(48.2081, 16.3716);
            return source;
        };
        QVERIFY(m_driver.start(QStringLiteral("light"), QStringLiteral("de"), options));
        AppScope* scope = m_driver.app()->scope();
        scope->favorites()->addFavorite(kKarlsplatz);
        scope->favorites()->pinLine(QStringLiteral("U2"));
        settle();
        routeTabAtRest(QStringLiteral("at start"));

        // Every tab once; each shown one may run what it shows, nothing else.
        for (int tab : {0, 2, 3, 4}) {
            QVERIFY(m_driver.click(QStringLiteral("navTab%1").arg(tab)));
            settle();
            noneHidden(QStringLiteral("tab %1").arg(tab));
        }
        // The lines tab's pulse is live while it shows, and only then.
        QVERIFY(m_driver.click(QStringLiteral("navTab2")));
        settle();
        bool pulsing = false;
        for (const AtRest::Runner& r : AtRest::runners(m_driver.window())) pulsing |= r.seen;
        QVERIFY(pulsing);
        routeTabAtRest(QStringLiteral("after the tabs"));

        // A station, a line and a ride page over the shell, each closed again.
        const Station* station = m_driver.app()->repository()->byDiva(kStephansplatz);
        QVERIFY(station);
        const QDateTime planned = AppDriver::kStart.addSecs(5 * 60);
        const QList<std::pair<QString, std::function<void()>>> pages = {
            {QStringLiteral("stationScreen"), [station] { Navigator::instance()->openStation(*station); }},
            {QStringLiteral("lineScreen"), [] { Navigator::instance()->openLine(QStringLiteral("U1")); }},
            {QStringLiteral("journeyScreen"),
             [planned] { Navigator::instance()->openJourney(kStephansplatz, QStringLiteral("U1"), planned,
                                                            QStringLiteral("Leopoldau"), {}); }},
        };
        for (const auto& [name, open] : pages) {
            open();
            QVERIFY2(m_driver.waitForItem(name), qPrintable(name));
            settle();
            noneHidden(name);
            QMetaObject::invokeMethod(m_driver.window(), "popToHome");
            QTRY_COMPARE(m_driver.depth(), 1);
            // The shell slides back in; its tabs can be pressed once it stands.
            settle();
        }
        routeTabAtRest(QStringLiteral("after the pages"));

        // Minimised, not even the shown tab runs anything.
        QVERIFY(m_driver.click(QStringLiteral("navTab2")));
        settle();
        AppLifecycle::instance().setWindowVisibility(QWindow::Minimized);
        const QList<AtRest::Runner> running = AtRest::runners(m_driver.window());
        QVERIFY2(running.isEmpty(), qPrintable(AtRest::describe(running)));
        AppLifecycle::instance().setWindowVisibility(QWindow::Windowed);
        QVERIFY(!AtRest::runners(m_driver.window()).isEmpty());
    }

    // A live board at rest: its departure leaving now pulses, in steps that cost a frame each,
    // not a frame per vsync, and nothing else on the screen changes. The software renderer
    // draws (set above, as the application picks it where OpenGL is a software rasterizer),
    // which repaints only what changed.
    void liveBoardDrawsLittle() {
        m_driver.setHandler([](const FakeRequest& r) -> std::optional<FakeResponse> {
            if (r.path == QLatin1String("/ogd_realtime/monitor")) return FakeResponse::json(tramLeavingNow(r.values(QStringLiteral("diva"))));
            return std::nullopt;
        });
        AppOptions options;
        options.systemLanguages = QStringList{"de-AT"};
        QVERIFY(m_driver.start(QStringLiteral("light"), QStringLiteral("de"), options));
        QQuickWindow* window = m_driver.window();
        m_driver.app()->scope()->favorites()->addFavorite(kKarlsplatz);
        QVERIFY(m_driver.click(QStringLiteral("navTab3")));
        QQuickItem* halo = nullptr;
        QVERIFY(m_driver.advanceUntil([&] { return (halo = item(QStringLiteral("pulseHalo"))) != nullptr; }, 10'000));
        settle();
        QVERIFY2(!AtRest::runners(window).isEmpty(), "nothing pulses");
        noneHidden(QStringLiteral("favourites"));
        QCOMPARE(window->rendererInterface()->graphicsApi(), QSGRendererInterface::Software);

        const int frames = AtRest::framesOver(window, 1000);
        QVERIFY2(frames > 0 && frames <= 1000 / LoopPhase::kStepMs + 3, qPrintable(QString::number(frames)));
        // Two moments of the pulse apart: what differs lies within the halo's reach.
        const QImage before = window->grabWindow();
        AtRest::framesOver(window, 330);
        const QImage after = window->grabWindow();
        QCOMPARE(after.size(), before.size());
        const QRect changed = Screens::changedIn(before, after);
        QVERIFY2(!changed.isEmpty(), "the pulse stood still");
        const QRectF pill = halo->parentItem()->mapRectToScene(halo->parentItem()->childrenRect()).adjusted(-8, -8, 8, 8);
        const QString fault = beyond(changed, pill, window);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // The style's hover and press highlights light up on their control, whichever renderer
    // draws (the software one once drew them at the window's corner).
    void highlightsStayOnTheirControl() {
        AppOptions options;
        options.systemLanguages = QStringList{"de-AT"};
        QVERIFY(m_driver.start(QStringLiteral("light"), QStringLiteral("de"), options));
        QQuickWindow* window = m_driver.window();
        QVERIFY(m_driver.waitForItem(QStringLiteral("swapButton")));
        settle();
        const auto lit = [&](QQuickItem* control, const std::function<void()>& light) {
            const QImage before = window->grabWindow();
            light();
            // The highlight fades in; the button's tip comes only later.
            QTest::qWait(250);
            const QRect changed = Screens::changedIn(before, window->grabWindow());
            if (changed.isEmpty()) return QStringLiteral("%1: nothing lit up").arg(control->objectName());
            return beyond(changed, control->mapRectToScene(control->boundingRect()).adjusted(-2, -2, 2, 2), window);
        };
        // The pointer rests where it lights nothing up, until what it lit before has faded out:
        // on a busy machine that takes longer than the fade's own time.
        const QPoint aside(2, window->height() / 2);
        const auto moveAside = [&] {
            QTest::mouseMove(window, aside);
            QVERIFY(AppDriver::waitFor([&] { return AtRest::framesOver(window, 200) == 0; }));
        };
        moveAside();
        QQuickItem* swap = item(QStringLiteral("swapButton"));
        QVERIFY(m_driver.inWindow(window, swap));
        QString fault = lit(swap, [&] { QTest::mouseMove(window, AppDriver::centre(swap)); });
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        // A press held on the time row, let go outside it.
        moveAside();
        QQuickItem* row = item(QStringLiteral("timeRow"));
        QVERIFY(row);
        fault = lit(row, [&] { QTest::mousePress(window, Qt::LeftButton, {}, AppDriver::centre(row)); });
        QTest::mouseMove(window, aside);
        QTest::mouseRelease(window, Qt::LeftButton, {}, aside);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    void outOfViewStandsStill() {
        // Once the ride opens, its exit's board never comes: its connections keep loading.
        m_holdExit = false;
        m_driver.setHandler([this](const FakeRequest& r) -> std::optional<FakeResponse> {
            if (r.path != QLatin1String("/ogd_realtime/monitor")) return std::nullopt;
            const QStringList divas = r.values(QStringLiteral("diva"));
            if (m_holdExit && divas.contains(QString::number(kLeopoldau))) return FakeResponse::hold();
            return FakeResponse::json(liveU1(divas));
        });
        AppOptions options;
        options.systemLanguages = QStringList{"de-AT"};
        QVERIFY(m_driver.start(QStringLiteral("light"), QStringLiteral("de"), options));
        QQuickWindow* window = m_driver.window();
        const auto inViewTicking = [&](const QString& under) {
            int n = 0;
            for (const AtRest::Runner& r : AtRest::runners(window)) n += r.seen && r.inView && r.path.contains(under);
            return n;
        };

        // A line of 24 stops, every one with a live train: the dots of the stops below the
        // fold wait, those in view pulse; scrolled to its end, the other way round.
        Navigator::instance()->openLine(QStringLiteral("U1"));
        QVERIFY(m_driver.waitForItem(QStringLiteral("lineScreen")));
        QVERIFY(m_driver.advanceUntil([&] { return inViewTicking(QStringLiteral("lineList")) > 0; }, 5000));
        settle();
        noneHidden(QStringLiteral("line at its top"));
        QVERIFY2(!AtRest::heldOutOfView(window).isEmpty(), "no live dot below the fold");
        QQuickItem* list = item(QStringLiteral("lineList"));
        QVERIFY(list);
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        QVERIFY(Screens::waitForFrame(window));
        noneHidden(QStringLiteral("line at its end"));
        QVERIFY(inViewTicking(QStringLiteral("lineList")) > 0);
        QMetaObject::invokeMethod(window, "popToHome");
        QTRY_COMPARE(m_driver.depth(), 1);
        QVERIFY(m_driver.waitSettled());
        // The boards the line page loaded are too old to be shown again.
        (void)m_driver.advanceUntil([] { return false; }, 20'000, 1000);

        // A ride from the line's first stop to its last: the connections at the end of its
        // stops are loading, their bar stands still until the list is scrolled down to it.
        const LineRoute* route = m_driver.app()->repository()->route(QStringLiteral("U1"));
        QVERIFY(route);
        Journey run;
        run.line = QStringLiteral("U1");
        run.kind = LineKind::metro;
        run.towards = QStringLiteral("Leopoldau");
        for (const LineDirection& direction : route->directions)
            if (direction.name == run.towards)
                for (qsizetype i = 0; i < direction.stops.size(); ++i) {
                    const Station* stop = m_driver.app()->repository()->byDiva(direction.stops[i]);
                    QVERIFY(stop);
                    const QDateTime at = AppDriver::kStart.addSecs((3 + 2 * i) * 60);
                    run.stops.append({stop->name, stop->diva, {}, at, at, LatLon{stop->lat, stop->lon}});
                }
        QVERIFY(run.stops.size() > 20 && run.stops.last().diva == kLeopoldau);
        run.current = 0;
        m_holdExit = true;
        Navigator::instance()->openJourney(*run.stops.first().diva, run.line, run.stops.first().departure, run.towards,
                                           {}, kLeopoldau, {}, run);
        QVERIFY(m_driver.waitForItem(QStringLiteral("journeyScreen")));
        QVERIFY(m_driver.waitSettled());
        // The exit's feed asks once its turn in the realtime client comes; the request is held,
        // so time moves on without waiting for its answer.
        QQuickItem* bar = nullptr;
        QVERIFY(AppDriver::waitFor([&] {
            m_driver.advance(100);
            return (bar = item(QStringLiteral("connectionsLoading"))) != nullptr;
        }));
        QVERIFY(Screens::waitForFrame(window));
        QVERIFY(AtRest::heldOutOfView(window).join(u' ').contains(QStringLiteral("QQuickProgressBar")));
        QVERIFY(!bar->property("indeterminate").toBool());
        noneHidden(QStringLiteral("ride at its top"));
        QQuickItem* stops = item(QStringLiteral("rideStopList"));
        QVERIFY(stops);
        stops->setProperty("contentY", stops->property("contentHeight").toReal() - stops->height());
        QVERIFY(Screens::waitForFrame(window));
        QVERIFY(AtRest::runners(window).size() > 0);
        QVERIFY(bar->property("indeterminate").toBool());
        noneHidden(QStringLiteral("ride at its end"));
    }

    // What moves on every frame (the spinner of a loading tab) draws at most once a refresh of
    // the screen under the software renderer, which would otherwise draw as fast as it can.
    void spinnerDrawsOncePerRefresh() {
        m_driver.setHandler([](const FakeRequest& r) -> std::optional<FakeResponse> {
            if (r.path == QLatin1String("/ogd_realtime/trafficInfoList") || r.path == QLatin1String("/ogd_realtime/newsList"))
                return FakeResponse::hold();
            return std::nullopt;
        });
        AppOptions options;
        options.systemLanguages = QStringList{"de-AT"};
        QVERIFY(m_driver.start(QStringLiteral("light"), QStringLiteral("de"), options));
        QQuickWindow* window = m_driver.window();
        QCOMPARE(window->rendererInterface()->graphicsApi(), QSGRendererInterface::Software);
        QVERIFY(m_driver.click(QStringLiteral("navTab4")));
        QVERIFY(m_driver.waitForItem(QStringLiteral("disruptionsLoading")));
        QVERIFY(m_driver.waitSettled());
        const qreal rate = window->screen()->refreshRate();
        const qreal hz = rate >= 20 && rate <= 500 ? rate : 60;
        const int frames = AtRest::framesOver(window, 1000);
        QVERIFY2(frames > hz / 2 && frames <= hz + 2, qPrintable(QStringLiteral("%1 frames at %2 Hz").arg(frames).arg(hz)));
    }
};

QTEST_MAIN(TestAtRest)
#include "test_at_rest.moc"
