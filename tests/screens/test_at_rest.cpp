// A window at rest draws nothing. The whole application with a live fix, a favourite
// station and a major disruption on a metro line (so the map, the favourites and the lines
// tab each have something live): after every tab and a station, a line and a ride page
// have been shown, nothing that cannot be seen animates, the route tab at rest swaps no
// frame on the still clock, and a minimised window runs nothing at all.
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
#include "at_rest.h"
#include "data/station_repository.h"
#include "fake_position_source.h"
#include "screenshot.h"
#include "services/app_lifecycle.h"
#include "services/favorites_store.h"
#include "services/shell_controller.h"
#include "widgets/navigator.h"

namespace {

constexpr int kKarlsplatz = 60200657;
constexpr int kStephansplatz = 60201234;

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

    QQuickItem* item(const QString& name) const { return m_driver.item(name); }
    // Answers arrive and the navigator settles, time standing still afterwards.
    void settle() {
        (void)m_driver.advanceUntil([] { return false; }, 500);
        QVERIFY(m_driver.waitSettled());
        QVERIFY(Screens::waitForFrame(m_driver.window()));
    }
    void noneHidden(const QString& where) {
        const QStringList hidden = AtRest::hiddenRunners(m_driver.window());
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
    void initTestCase() { QQuickStyle::setStyle(QStringLiteral("Material")); }
    void cleanup() {
        AppLifecycle::instance().setWindowVisibility(QWindow::Windowed);
        m_driver.stop();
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
};

QTEST_MAIN(TestAtRest)
#include "test_at_rest.moc"
