// The favourites tab as a user sees it, the whole application against the fake operator
// server: add a favourite through the station search and see its departures, the add
// sheet, a half-done and a full swipe with undo, reordering in the editor; screenshots
// light and dark, German and English.
#include <QJsonArray>
#include <QJsonDocument>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtTest>

#include "app.h"
#include "app_driver.h"
#include "app_scope.h"
#include "data/station_repository.h"
#include "fake_position_source.h"
#include "fake_server.h"
#include "l10n/l10n.h"
#include "monitor_answers.h"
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
QByteArray boards(const FakeRequest& request) {
    auto line = [](const char* name, const char* towards, const char* type, int first) {
        return MonitorLine{QString::fromLatin1(name), QString::fromLatin1(towards), QStringLiteral("H"),
                           QString::fromLatin1(type), {{first, {}, {}, std::nullopt}, {first + 6, {}, {}, std::nullopt}}};
    };
    QList<MonitorBoard> list;
    for (const QString& id : request.values(QStringLiteral("diva")))
        list.append({id, {line("U1", "Leopoldau", "ptMetro", 2), line("13A", "Hauptbahnhof", "ptBusCity", 5)}});
    return monitorAnswer(list);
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

}  // namespace

class TestFavorites : public QObject {
    Q_OBJECT
    AppDriver m_driver;
    QQuickWindow* m_window = nullptr;
    FakePositionSource* m_source = nullptr;

    QQuickItem* item(const QString& name) { return m_driver.item(name); }
    bool click(QQuickItem* target) { return m_driver.click(target); }
    bool click(const QString& name) { return m_driver.click(name); }
    int depth() { return m_driver.depth(); }
    bool settled() { return m_driver.settled(); }
    int monitorRequests() { return m_driver.server().requestCount(QStringLiteral("/ogd_realtime/monitor")); }
    // Drags with the mouse in small steps, so that handlers see a real drag, from `at` in `on`
    // (its middle when not given): the point pressed, or nothing when the press missed `on`.
    std::optional<QPoint> drag(QQuickItem* on, const QPoint& by, bool release = true, std::optional<QPointF> at = {}) {
        return m_driver.drag(on, by, {12, 16, release}, at);
    }
    void save(const QString& name) { QVERIFY(!m_driver.save(name).isNull()); }
    void saveSizes(const QString& name) { QVERIFY(m_driver.saveSizes(name)); }

    bool startWith(const QString& mode, const QString& language) {
        AppOptions options;
        options.systemLanguages = QStringList{"de-AT"};
        options.loadRepository = [] { return fewStations(); };
        options.positionSource = [this](QObject* parent) {
            m_source = new FakePositionSource(parent);
            return m_source;
        };
        if (!m_driver.start(mode, language, options)) return false;
        m_window = m_driver.window();
        return true;
    }

    // Through the station search stand-in, as a user would.
    void addThroughSearch(const QString& opener, const QString& typed) {
        QVERIFY(click(opener));
        QVERIFY(m_driver.waitForItem(QStringLiteral("stationSearchField")));
        QVERIFY(m_driver.waitSettled());
        QVERIFY(m_driver.typeInto(QStringLiteral("stationSearchField"), typed));
        QVERIFY(m_driver.waitForItem(QStringLiteral("stationResult0")));
        QVERIFY(Screens::waitForFrame(m_window));  // the results laid out where the click lands
        QVERIFY(click(QStringLiteral("stationResult0")));
        QTRY_COMPARE(depth(), 1);
        QVERIFY(m_driver.waitSettled());
    }

private slots:
    void initTestCase() {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        m_driver.setHandler([](const FakeRequest& r) -> std::optional<FakeResponse> {
            if (r.path == QLatin1String("/ogd_realtime/monitor")) return FakeResponse::json(boards(r));
            if (r.path == QLatin1String("/ogd_realtime/trafficInfoList")) return FakeResponse::json(traffic());
            return std::nullopt;
        });
    }
    void cleanup() {
        m_driver.stop();
        m_window = nullptr;
        m_source = nullptr;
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
        FavoritesStore* store = m_driver.app()->favorites();

        // Nothing set up: the guided setup only.
        QVERIFY(click(QStringLiteral("navTab3")));
        QTRY_VERIFY(item(QStringLiteral("favoritesScreen")));
        QVERIFY(item(QStringLiteral("setupCard")));
        QVERIFY(!item(QStringLiteral("quickActions")));
        QVERIFY(!item(QStringLiteral("nearHeader")));
        QCOMPARE(find(item(QStringLiteral("setupCard")), QStringLiteral("setupCount"))->childItems().at(0)->property("text").toString(),
                 english ? QStringLiteral("0 of 4") : QStringLiteral("0 von 4"));
        saveSizes(prefix + QStringLiteral("empty"));

        // The add sheet: all four rows while home and work are not set.
        QVERIFY(click(QStringLiteral("favoritesAdd")));
        QTRY_VERIFY(item(QStringLiteral("addRow_pickWork")));
        QTest::qWait(350);  // the sheet's entry
        saveSizes(prefix + QStringLiteral("addsheet"));

        // Save a station through the search: its card shows the fake server's departures.
        const int before = monitorRequests();
        addThroughSearch(QStringLiteral("addRow_station"), QStringLiteral("stephans"));
        QCOMPARE(store->favorites(), QList<int>{60201234});
        QTRY_VERIFY(item(QStringLiteral("fav-60201234")));
        QTRY_VERIFY(monitorRequests() > before);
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
        m_driver.app()->scope()->location()->startNow();
        QVERIFY(m_source);
        m_source->deliver(48.2080, 16.3720);
        QTRY_VERIFY(m_driver.app()->scope()->location()->hasFix());
        QTRY_VERIFY(find(item(QStringLiteral("fav-60201234")), QStringLiteral("distanceText")));
        QTRY_VERIFY(item(QStringLiteral("onMyLinesCard")));
        QTRY_VERIFY(find(item(QStringLiteral("pinnedLine_U1")), QStringLiteral("lineAlert")));
        QTRY_VERIFY(find(item(QStringLiteral("fav-60200657")), QStringLiteral("rowBadge")));
        QCOMPARE(find(item(QStringLiteral("quickAction0")), QStringLiteral("tileLabel"))->property("text").toString(),
                 english ? QStringLiteral("Go home") : QStringLiteral("Nach Hause"));
        QTest::qWait(400);  // a countdown that just changed finishes its roll
        saveSizes(prefix + QStringLiteral("full"));

        // A disruption on my lines opens in full in its sheet.
        QVERIFY(m_driver.click(find(item(QStringLiteral("onMyLinesCard")), QStringLiteral("tileTitle"))));
        QTRY_VERIFY(item(QStringLiteral("sheetCard")));
        QTest::qWait(350);  // the sheet's entry
        saveSizes(prefix + QStringLiteral("notice_sheet"));
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!item(QStringLiteral("sheetCard")));

        // A half-done swipe shows the red background; let go and the card comes back.
        QQuickItem* row = item(QStringLiteral("fav-60200657"));
        QVERIFY(row);
        const std::optional<QPoint> start =
            drag(row, QPoint(-int(row->width() * 0.3), 0), false, QPointF(row->width() * 3 / 4, row->height() / 2));
        QVERIFY(start);
        QTRY_VERIFY(item(QStringLiteral("swipeBackground")));
        save(prefix + QStringLiteral("swipe"));
        // The swipe held over a new position fix, a tick and a feed load stays where it is:
        // no card, row, tile or chip is built anew.
        const qreal offset = row->property("offset").toDouble();
        QVERIFY(offset < 0);
        const int loads = monitorRequests();
        QObject* favoritesFeed =
            item(QStringLiteral("favoritesScreen"))->property("model").value<QObject*>()->property("feed").value<QObject*>();
        QCOMPARE(m_driver.itemsBuiltDuring({"fav-60200657", "fav-60201234", "favoriteCard", "rowArea", "quickAction0",
                                            "pinnedLine_U1", "moreOnMyLines"}, [&] {
            m_source->deliver(48.2083, 16.3724);
            m_driver.advance(15'000);
            QVERIFY(m_driver.advanceUntil(
                [&] { return monitorRequests() > loads && !favoritesFeed->property("loading").toBool(); }, 30'000));
        }), 0);
        QCOMPARE(row->property("offset").toDouble(), offset);
        QVERIFY(item(QStringLiteral("swipeBackground")));
        QTest::mouseRelease(m_window, Qt::LeftButton, {}, *start + QPoint(-int(row->width() * 0.3), 0));
        QTRY_COMPARE(row->property("offset").toDouble(), 0.0);
        QCOMPARE(store->favorites().size(), 2);

        // A full swipe removes the first; "Undo" puts it back in front.
        row = item(QStringLiteral("fav-60201234"));
        QVERIFY(drag(row, QPoint(-int(row->width() * 0.7), 0), true, QPointF(row->width() * 3 / 4, row->height() / 2)));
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
        saveSizes(prefix + QStringLiteral("editor"));
        QQuickItem* handle = find(item(QStringLiteral("editRow0")), QStringLiteral("dragHandle"));
        QVERIFY(handle);
        // The rows move with their delegates, each to its new place.
        QCOMPARE(m_driver.itemsBuiltDuring({"editRow0", "editRow1"}, [&] {
            QVERIFY(drag(handle, QPoint(0, 70)));
            QTRY_COMPARE(store->favorites(), (QList<int>{60200657, 60201234}));
        }), 0);
        QTRY_COMPARE(item(QStringLiteral("editRow0"))->y(), 0.0);
        QCOMPARE(item(QStringLiteral("editRow1"))->y(), item(QStringLiteral("editRow0"))->height());
        QVERIFY(click(QStringLiteral("editDone")));
        QTRY_COMPARE(depth(), 1);
        QTRY_VERIFY(settled());

        // The refresh key starts a visible load (the request itself waits for the realtime budget).
        QObject* feed = item(QStringLiteral("favoritesScreen"))->property("model").value<QObject*>()->property("feed").value<QObject*>();
        QVERIFY(feed);
        const auto idle = [feed] { return !feed->property("loading").toBool(); };
        QVERIFY(m_driver.advanceUntil(idle, 60'000));
        m_window->requestActivate();
        QTRY_VERIFY(m_window->isActive());
        QTest::keyClick(m_window, Qt::Key_R, Qt::ControlModifier);
        QVERIFY(feed->property("loading").toBool());
        // So does pulling the list down, once the realtime budget let the load before through.
        QVERIFY(m_driver.advanceUntil(idle, 60'000));
        QQuickItem* list = item(QStringLiteral("favoritesList"));
        QVERIFY(drag(list, QPoint(0, 260), true, QPointF(list->width() / 2, 120)));
        QTRY_VERIFY(feed->property("loading").toBool());
        QVERIFY(m_driver.advanceUntil(idle, 60'000));

        // Pinning a line through the strip's add button.
        QVERIFY(click(QStringLiteral("pinnedLinesAdd")));
        QTRY_VERIFY(item(QStringLiteral("pinLine_2")));
        QTest::qWait(350);
        saveSizes(prefix + QStringLiteral("pinsheet"));
        QVERIFY(click(QStringLiteral("pinLine_2")));
        QTRY_COMPARE(store->pinnedLines(), (QStringList{"U1", "13A", "2"}));
        QQuickItem* strip = item(QStringLiteral("favoritesLines"));
        QVERIFY(strip && strip->findChild<QObject*>(QStringLiteral("pinLinesSheet")));
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(item(QStringLiteral("pinnedLine_2")));
        // A closed sheet goes, so the next opening starts blank.
        QTRY_VERIFY(!strip->findChild<QObject*>(QStringLiteral("pinLinesSheet")));

        // A sheet still open when the application ends goes with its strip, silently.
        QVERIFY(click(QStringLiteral("pinnedLinesAdd")));
        QTRY_VERIFY(item(QStringLiteral("pinLine_2")));
        static QStringList warnings;
        warnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type != QtDebugMsg && type != QtInfoMsg) warnings.append(text);
        });
        m_driver.stop();
        qInstallMessageHandler(previous);
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestFavorites)
#include "test_favorites.moc"
