// The favourites tab as a user sees it, the whole application against the fake operator
// server: add a favourite through the station search and see its departures, the add
// sheet, a half-done and a full swipe with undo, reordering in the editor; screenshots
// light and dark, German and English.
#include <QJsonArray>
#include <QJsonDocument>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

#include "app.h"
#include "app_driver.h"
#include "app_scope.h"
#include "data/station_repository.h"
#include "fake_position_source.h"
#include "fake_server.h"
#include "l10n/l10n.h"
#include "screenshot.h"
#include "services/favorites_store.h"
#include "services/location_service.h"
#include "services/settings_store.h"
#include "services/shell_controller.h"
#include "theme.h"
#include "widgets/snack_host.h"

namespace {

QCoro::Task<std::shared_ptr<const StationRepository>> fewStations() {
    const QByteArray json = R"({
      "generated": "test",
      "lines": {"U1": ["metro", "E20A16", "FFFFFF"], "U3": ["metro", "EE7D00", "FFFFFF"],
                "1A": ["bus", "0A295D", "FFFFFF"], "13A": ["bus", "0A295D", "FFFFFF"],
                "2": ["tram", "C00808", "FFFFFF"]},
      "stations": [[60201234, "Stephansplatz", 48.2085, 16.3725, ["U1", "U3", "1A"]],
                   [60200657, "Karlsplatz", 48.2003, 16.3699, ["U1", "2", "13A"]],
                   [60201095, "Schwedenplatz", 48.2116, 16.3779, ["U1", "2"]],
                   [60200905, "Praterstern", 48.2188, 16.3921, ["U1", "2"]]],
      "routes": {"U1": [["Leopoldau", [60200657, 60201234, 60201095, 60200905]],
                        ["Oberlaa", [60200905, 60201095, 60201234, 60200657]]],
                 "13A": [["Hauptbahnhof", [60200657]]], "2": [["Dornbach", [60200905, 60201095, 60200657]]]}
    })";
    co_return StationRepository::assemble(QJsonDocument::fromJson(json).object(), std::nullopt, nullptr);
}

// Two lines with two departures each for every station asked for.
QByteArray boards(const QList<int>& ids) {
    auto line = [](const char* name, const char* towards, const char* type, int first) {
        QJsonArray departures;
        for (int c : {first, first + 6})
            departures.append(QJsonObject{{"departureTime", QJsonObject{{"countdown", c}}}});
        return QJsonObject{{"name", name}, {"towards", towards}, {"direction", "H"}, {"type", type},
                           {"departures", QJsonObject{{"departure", departures}}}};
    };
    QJsonArray monitors;
    for (int id : ids)
        monitors.append(QJsonObject{
            {"locationStop", QJsonObject{{"properties", QJsonObject{{"name", QString::number(id)}}}}},
            {"lines", QJsonArray{line("U1", "Leopoldau", "ptMetro", 2), line("13A", "Hauptbahnhof", "ptBusCity", 5)}}});
    return QJsonDocument(QJsonObject{{"data", QJsonObject{{"monitors", monitors}}}}).toJson(QJsonDocument::Compact);
}

QByteArray traffic() {
    QJsonArray infos;
    for (int n : {1, 2})
        infos.append(QJsonObject{{"name", QStringLiteral("ma_%1").arg(n)},
                                 {"refTrafficInfoCategoryId", 2},
                                 {"title", n == 1 ? "U1: Verspätungen" : "U1: Schadhaftes Fahrzeug"},
                                 {"relatedLines", QJsonArray{"U1"}}});
    return QJsonDocument(QJsonObject{{"data", QJsonObject{{"trafficInfos", infos}}}}).toJson(QJsonDocument::Compact);
}

// Only visible items count in this test.
QQuickItem* find(QQuickItem* root, const QString& name) { return AppDriver::find(root, name, true); }

using AppDriver::centre;
using AppDriver::type;

}  // namespace

class TestFavorites : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    std::unique_ptr<FakeOperatorServer> m_server;
    std::unique_ptr<Application> m_app;
    QQuickWindow* m_window = nullptr;
    FakePositionSource* m_source = nullptr;
    int m_monitorRequests = 0;

    QQuickItem* item(const QString& name) { return find(m_window->contentItem(), name); }
    QQuickItem* overlayItem(const QString& name) {
        // Sheets live in the window's overlay, which is a child of the content item's parent.
        return find(m_window->contentItem()->parentItem() ? m_window->contentItem()->parentItem() : m_window->contentItem(), name);
    }
    bool click(QQuickItem* target) { return AppDriver::click(m_window, target); }
    bool click(const QString& name) { return click(overlayItem(name)); }
    QQuickItem* navigator() { return item(QStringLiteral("navigator")); }
    int depth() { return navigator()->property("depth").toInt(); }
    bool settled() { return !navigator()->property("busy").toBool(); }
    // Drags with the mouse in small steps, so that handlers see a real drag.
    void drag(const QPoint& from, const QPoint& by, bool release = true) {
        QTest::mousePress(m_window, Qt::LeftButton, {}, from);
        const int steps = 12;
        for (int i = 1; i <= steps; ++i) {
            QTest::mouseMove(m_window, from + by * i / steps, 16);
        }
        if (release) QTest::mouseRelease(m_window, Qt::LeftButton, {}, from + by);
    }
    void save(const QString& name) {
        QVERIFY(Screens::waitForFrame(m_window));
        Screens::save(m_window, name);
    }

    bool startWith(const QString& mode, const QString& language) {
        AppOptions options;
        options.systemLanguages = QStringList{"de-AT"};
        options.loadRepository = [] { return fewStations(); };
        options.positionSource = [this](QObject* parent) {
            m_source = new FakePositionSource(parent);
            return m_source;
        };
        m_app = AppDriver::start(m_dir, mode, language, options);
        m_window = m_app ? m_app->window() : nullptr;
        return m_app != nullptr;
    }

    // Through the station search stand-in, as a user would.
    void addThroughSearch(const QString& opener, const QString& typed) {
        QVERIFY(click(opener));
        QTRY_VERIFY(item(QStringLiteral("stationSearchField")));
        QTRY_VERIFY(settled());
        item(QStringLiteral("stationSearchField"))->forceActiveFocus();
        type(m_window, typed);
        QTRY_VERIFY(item(QStringLiteral("stationResult0")));
        QVERIFY(Screens::waitForFrame(m_window));  // the results laid out where the click lands
        QVERIFY(click(QStringLiteral("stationResult0")));
        QTRY_COMPARE(depth(), 1);
        QTRY_VERIFY(settled());
    }

private slots:
    void initTestCase() {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        m_server = std::make_unique<FakeOperatorServer>();
        QVERIFY(m_server->listen());
        m_server->setHandler([this](const FakeRequest& r) -> std::optional<FakeResponse> {
            if (r.path == QLatin1String("/ogd_realtime/monitor")) {
                ++m_monitorRequests;
                QList<int> ids;
                for (const QString& v : r.values(QStringLiteral("diva"))) ids << v.toInt();
                return FakeResponse::json(boards(ids));
            }
            if (r.path == QLatin1String("/ogd_realtime/trafficInfoList")) return FakeResponse::json(traffic());
            if (r.path == QLatin1String("/ogd_realtime/newsList"))
                return FakeResponse::json(R"({"data":{"pois":[]}})");
            return std::nullopt;
        });
        qputenv("KOLVANE_REALTIME_URL", m_server->baseUrl().toUtf8());
    }
    void cleanup() {
        SnackHost::instance()->dismiss();
        m_app.reset();
        m_window = nullptr;
        m_source = nullptr;
        Theme::instance()->setMode(QStringLiteral("system"));
        useLanguage(QStringLiteral("de"));
    }

    void favorites_data() {
        Screens::addLooks();
    }
    void favorites() {
        QFETCH(QString, mode);
        QFETCH(QString, language);
        QVERIFY(startWith(mode, language));
        const bool english = language == QLatin1String("en");
        const QString prefix = QStringLiteral("favorites_%1_%2_").arg(mode, language);
        FavoritesStore* store = m_app->favorites();

        // Nothing set up: the guided setup only.
        QVERIFY(click(QStringLiteral("navTab3")));
        QTRY_VERIFY(item(QStringLiteral("favoritesScreen")));
        QVERIFY(item(QStringLiteral("setupCard")));
        QVERIFY(!item(QStringLiteral("quickActions")));
        QVERIFY(!item(QStringLiteral("nearHeader")));
        QCOMPARE(find(item(QStringLiteral("setupCard")), QStringLiteral("setupCount"))->childItems().at(0)->property("text").toString(),
                 english ? QStringLiteral("0 of 4") : QStringLiteral("0 von 4"));
        save(prefix + QStringLiteral("empty"));

        // The add sheet: all four rows while home and work are not set.
        QVERIFY(click(QStringLiteral("favoritesAdd")));
        QTRY_VERIFY(overlayItem(QStringLiteral("addRow_pickWork")));
        QTest::qWait(350);  // the sheet's entry
        save(prefix + QStringLiteral("addsheet"));

        // Save a station through the search: its card shows the fake server's departures.
        const int before = m_monitorRequests;
        addThroughSearch(QStringLiteral("addRow_station"), QStringLiteral("stephans"));
        QCOMPARE(store->favorites(), QList<int>{60201234});
        QTRY_VERIFY(item(QStringLiteral("fav-60201234")));
        QTRY_VERIFY(m_monitorRequests > before);
        QTRY_VERIFY(find(item(QStringLiteral("fav-60201234")), QStringLiteral("rowBadge")));
        QVERIFY(item(QStringLiteral("quickActions")));
        QVERIFY(!item(QStringLiteral("setupCard")));

        // A second one through the dashed button, then home, work, a pinned line and a fix.
        addThroughSearch(QStringLiteral("favoritesAddStation"), QStringLiteral("karls"));
        QCOMPARE(store->favorites(), (QList<int>{60201234, 60200657}));
        store->setHome(Place::station(60200905, QStringLiteral("Praterstern"), 48.2188, 16.3921));
        store->setWork(Place::station(60200657, QStringLiteral("Karlsplatz"), 48.2003, 16.3699));
        store->pinLine(QStringLiteral("U1"));
        store->pinLine(QStringLiteral("13A"));
        m_app->scope()->location()->startNow();
        QVERIFY(m_source);
        m_source->deliver(48.2080, 16.3720);
        QTRY_VERIFY(m_app->scope()->location()->hasFix());
        QTRY_VERIFY(find(item(QStringLiteral("fav-60201234")), QStringLiteral("distanceText")));
        QTRY_VERIFY(item(QStringLiteral("onMyLinesCard")));
        QTRY_VERIFY(find(item(QStringLiteral("pinnedLine_U1")), QStringLiteral("lineAlert")));
        QTRY_VERIFY(find(item(QStringLiteral("fav-60200657")), QStringLiteral("rowBadge")));
        QCOMPARE(find(item(QStringLiteral("quickAction0")), QStringLiteral("tileLabel"))->property("text").toString(),
                 english ? QStringLiteral("Go home") : QStringLiteral("Nach Hause"));
        QTest::qWait(400);  // a countdown that just changed finishes its roll
        save(prefix + QStringLiteral("full"));

        // A half-done swipe shows the red background; let go and the card comes back.
        QQuickItem* row = item(QStringLiteral("fav-60200657"));
        QVERIFY(row);
        const QPoint start = centre(row) + QPoint(row->width() / 4, 0);
        drag(start, QPoint(-int(row->width() * 0.3), 0), false);
        QTRY_VERIFY(item(QStringLiteral("swipeBackground")));
        save(prefix + QStringLiteral("swipe"));
        QTest::mouseRelease(m_window, Qt::LeftButton, {}, start + QPoint(-int(row->width() * 0.3), 0));
        QTRY_COMPARE(row->property("offset").toDouble(), 0.0);
        QCOMPARE(store->favorites().size(), 2);

        // A full swipe removes the first; "Undo" puts it back in front.
        row = item(QStringLiteral("fav-60201234"));
        const QPoint first = centre(row) + QPoint(row->width() / 4, 0);
        drag(first, QPoint(-int(row->width() * 0.7), 0));
        QTRY_COMPARE(store->favorites(), QList<int>{60200657});
        QTRY_VERIFY(item(QStringLiteral("snackAction")));
        QCOMPARE(item(QStringLiteral("snackText"))->property("text").toString(),
                 english ? QStringLiteral("Stephansplatz removed") : QStringLiteral("Stephansplatz entfernt"));
        QVERIFY(click(QStringLiteral("snackAction")));
        QTRY_COMPARE(store->favorites(), (QList<int>{60201234, 60200657}));
        QTRY_VERIFY(item(QStringLiteral("fav-60201234")));

        // The editor: drag the first station below the second.
        QVERIFY(click(QStringLiteral("favoritesEdit")));
        QTRY_VERIFY(item(QStringLiteral("favoritesEditScreen")));
        QTRY_VERIFY(settled());
        QTRY_VERIFY(item(QStringLiteral("editRow1")));
        save(prefix + QStringLiteral("editor"));
        QQuickItem* handle = find(item(QStringLiteral("editRow0")), QStringLiteral("dragHandle"));
        QVERIFY(handle);
        drag(centre(handle), QPoint(0, 70));
        QTRY_COMPARE(store->favorites(), (QList<int>{60200657, 60201234}));
        QVERIFY(click(QStringLiteral("editDone")));
        QTRY_COMPARE(depth(), 1);
        QTRY_VERIFY(settled());

        // The refresh key starts a visible load (the request itself waits for the realtime budget).
        QObject* feed = item(QStringLiteral("favoritesScreen"))->property("model").value<QObject*>()->property("feed").value<QObject*>();
        QVERIFY(feed);
        QTRY_VERIFY(!feed->property("loading").toBool());
        m_window->requestActivate();
        QTRY_VERIFY(m_window->isActive());
        QTest::keyClick(m_window, Qt::Key_R, Qt::ControlModifier);
        QVERIFY(feed->property("loading").toBool());
        // So does pulling the list down (once: the load before waits for the realtime budget).
        if (QTest::currentDataTag() == QLatin1String("light de")) {
            QTRY_VERIFY_WITH_TIMEOUT(!feed->property("loading").toBool(), 30'000);
            QQuickItem* list = item(QStringLiteral("favoritesList"));
            drag(list->mapToScene(QPointF(list->width() / 2, 120)).toPoint(), QPoint(0, 260));
            QTRY_VERIFY(feed->property("loading").toBool());
        }

        // Pinning a line through the strip's add button.
        QVERIFY(click(QStringLiteral("pinnedLinesAdd")));
        QTRY_VERIFY(overlayItem(QStringLiteral("pinLine_2")));
        QTest::qWait(350);
        save(prefix + QStringLiteral("pinsheet"));
        QVERIFY(click(QStringLiteral("pinLine_2")));
        QTRY_COMPARE(store->pinnedLines(), (QStringList{"U1", "13A", "2"}));
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(item(QStringLiteral("pinnedLine_2")));
    }
};

QTEST_MAIN(TestFavorites)
#include "test_favorites.moc"
