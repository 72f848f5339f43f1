// The station and line search as a user sees it, the whole application against the fake
// operator server: the blank screen with history and favourites, a typed search with lines,
// a pick that replaces the search by the station, and the picker, which offers no lines and
// picks once on a double click. Screenshots light and dark, German and English.
#include <QJSEngine>
#include <QJsonDocument>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtTest>

#include "app.h"
#include "app_driver.h"
#include "data/station_repository.h"
#include "fake_server.h"
#include "screenshot.h"
#include "services/favorites_store.h"
#include "widgets/navigator.h"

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
                   [60200905, "Praterstern", 48.2188, 16.3921, ["U1", "2"]],
                   [60200100, "Universität", 48.2130, 16.3600, ["2", "1A"]]],
      "routes": {"U1": [["Leopoldau", [60200657, 60201234, 60201095, 60200905]],
                        ["Oberlaa", [60200905, 60201095, 60201234, 60200657]]],
                 "U3": [["Simmering", [60201234]]],
                 "13A": [["Hauptbahnhof", [60200657]]], "2": [["Dornbach", [60200905, 60201095, 60200657]]]}
    })";
    co_return StationRepository::assemble(QJsonDocument::fromJson(json).object(), std::nullopt, nullptr);
}

}  // namespace

class TestSearchScreen : public QObject {
    Q_OBJECT
    AppDriver m_driver;
    QQuickWindow* m_window = nullptr;

    QQuickItem* item(const QString& name) { return m_driver.item(name); }
    bool click(const QString& name) { return m_driver.click(name); }
    int depth() { return m_driver.depth(); }
    FavoritesStore* favorites() { return m_driver.app()->favorites(); }

    bool startWith(const QString& mode, const QString& language) {
        AppOptions options;
        options.loadRepository = [] { return fewStations(); };
        if (!m_driver.start(mode, language, options)) return false;
        m_window = m_driver.window();
        return true;
    }
    // The search from the map tab, as a user opens it.
    bool openSearch() {
        return click(QStringLiteral("navTab0")) && click(QStringLiteral("nearbySearch")) &&
               m_driver.waitForItem(QStringLiteral("stationSearchField")) && m_driver.waitSettled();
    }
    // A picker over the station page whose callback closes it, as the callers' do.
    bool openPicker() {
        Station station;
        station.diva = 60201234;
        station.name = QStringLiteral("Stephansplatz");
        Navigator::instance()->openStation(station);
        if (!m_driver.waitForItem(QStringLiteral("stationScreen")) || !m_driver.waitSettled()) return false;
        QJSEngine* engine = m_driver.app()->engine();
        engine->globalObject().setProperty(QStringLiteral("picks"), 0);
        // A callback from outside QML reaches the navigator as a global.
        QObject* navigator = m_driver.item(QStringLiteral("navigator"));
        QJSEngine::setObjectOwnership(navigator, QJSEngine::CppOwnership);
        engine->globalObject().setProperty(QStringLiteral("nav"), engine->newQObject(navigator));
        const QJSValue onPick = engine->evaluate(QStringLiteral(
            "(function(page, station) { picks += 1; lastPick = station.name; nav.pop() })"));
        return QMetaObject::invokeMethod(m_window, "openStationSearch", Q_ARG(QVariant, QVariant::fromValue(onPick)),
                                         Q_ARG(QVariant, QStringLiteral("Add favorite"))) &&
               m_driver.waitForItem(QStringLiteral("stationSearchField")) && m_driver.waitSettled();
    }

private slots:
    void initTestCase() { QQuickStyle::setStyle(QStringLiteral("Material")); }
    void cleanup() {
        m_driver.stop();
        m_window = nullptr;
    }

    void looks_data() { Screens::addLooks(); }
    void looks() {
        QFETCH(QString, mode);
        QFETCH(QString, language);
        QVERIFY(startWith(mode, language));
        favorites()->addSearch(SearchEntry::ofLine(QStringLiteral("U1")));
        favorites()->addSearch(SearchEntry::station(60200657));
        favorites()->addSearch(SearchEntry::station(4711));  // unknown: hidden
        favorites()->addFavorite(60201234);
        QVERIFY(openSearch());
        QVERIFY(m_driver.waitForItem(QStringLiteral("historyEntry1")));
        QCOMPARE(item(QStringLiteral("historyEntry0"))->property("text").toString(), QStringLiteral("Karlsplatz"));
        QCOMPARE(item(QStringLiteral("historyEntry1"))->property("text").toString(), QStringLiteral("U1"));
        QVERIFY(!item(QStringLiteral("historyEntry2")));
        QVERIFY(item(QStringLiteral("favoriteResult0")));
        const QString look = mode + QLatin1Char('_') + language;
        Screens::save(m_window, QStringLiteral("search_blank_") + look);

        m_driver.type(QStringLiteral("u"));
        QVERIFY(m_driver.waitForItem(QStringLiteral("lineResult1")));
        QCOMPARE(item(QStringLiteral("lineResult0"))->property("text").toString(), QStringLiteral("U1"));
        QVERIFY(item(QStringLiteral("stationResult0")));
        QVERIFY(Screens::saveSizes(m_window, QStringLiteral("search_typed_") + look));
    }

    // Typed and picked by a click: the station takes the search's place, so back leads to
    // the tab below; the pick is at the front of the history. Spaces show the clear button
    // but count as blank.
    void typedSearchAndPick() {
        QVERIFY(startWith(QStringLiteral("light"), QStringLiteral("en")));
        favorites()->addSearch(SearchEntry::station(60200905));
        QVERIFY(openSearch());
        QVERIFY(!item(QStringLiteral("searchClear")));
        m_driver.type(QStringLiteral("  "));
        QVERIFY(m_driver.waitForItem(QStringLiteral("searchClear")));
        QVERIFY(item(QStringLiteral("historyEntry0")));
        QVERIFY(click(QStringLiteral("searchClear")));
        QTRY_VERIFY(!item(QStringLiteral("searchClear")));

        m_driver.type(QStringLiteral("xyz"));
        QVERIFY(m_driver.waitForItem(QStringLiteral("searchEmpty")));
        QTest::keyClick(m_window, Qt::Key_Return);  // nothing to pick
        QCOMPARE(depth(), 2);
        for (int i = 0; i < 3; ++i) QTest::keyClick(m_window, Qt::Key_Backspace);
        m_driver.type(QStringLiteral("karls"));
        QVERIFY(m_driver.waitForItem(QStringLiteral("stationResult0")));
        QVERIFY(Screens::waitForFrame(m_window));
        QVERIFY(click(QStringLiteral("stationResult0")));
        QVERIFY(m_driver.waitForItem(QStringLiteral("stationScreen")));
        QVERIFY(m_driver.waitSettled());
        QCOMPARE(depth(), 2);
        QCOMPARE(item(QStringLiteral("stationScreen"))->property("title").toString(), QStringLiteral("Karlsplatz"));
        QCOMPARE(favorites()->searchHistory().constFirst(), SearchEntry::station(60200657));
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_COMPARE(depth(), 1);
    }

    // The picker lists no lines and no line history; Enter hands the best station back;
    // a double click hands it back once (a second callback would pop the page below).
    void pickerPicksOnce() {
        QVERIFY(startWith(QStringLiteral("light"), QStringLiteral("en")));
        favorites()->addSearch(SearchEntry::ofLine(QStringLiteral("U1")));
        QVERIFY(openPicker());
        QCOMPARE(depth(), 3);
        QCOMPARE(item(QStringLiteral("stationSearchField"))->property("placeholderText").toString(),
                 QStringLiteral("Add favorite"));
        QVERIFY(item(QStringLiteral("searchEmpty")));  // the line entry is hidden
        m_driver.type(QStringLiteral("u"));
        QVERIFY(m_driver.waitForItem(QStringLiteral("stationResult0")));
        QVERIFY(!item(QStringLiteral("lineResult0")));
        QVERIFY(Screens::waitForFrame(m_window));
        const std::optional<QPoint> aimed = m_driver.aim(item(QStringLiteral("stationResult0")));
        QVERIFY(aimed);
        const QPoint at = *aimed;
        QTest::mouseDClick(m_window, Qt::LeftButton, {}, at);
        QTest::mouseClick(m_window, Qt::LeftButton, {}, at);
        QVERIFY(m_driver.waitSettled());
        QCOMPARE(depth(), 2);
        QVERIFY(item(QStringLiteral("stationScreen")));
        QJSEngine* engine = m_driver.app()->engine();
        QCOMPARE(engine->globalObject().property(QStringLiteral("picks")).toInt(), 1);

        QVERIFY(QMetaObject::invokeMethod(m_window, "openStationSearch",
                                          Q_ARG(QVariant, QVariant::fromValue(engine->evaluate(QStringLiteral(
                                              "(function(page, station) { picks += 1; lastPick = station.name; "
                                              "nav.pop() })")))),
                                          Q_ARG(QVariant, QString())));
        QVERIFY(m_driver.waitForItem(QStringLiteral("stationSearchField")) && m_driver.waitSettled());
        m_driver.type(QStringLiteral("praterstern"));
        QVERIFY(m_driver.waitForItem(QStringLiteral("stationResult0")));
        // Enter twice: the second arrives while the page goes.
        QTest::keyClick(m_window, Qt::Key_Return);
        QTest::keyClick(m_window, Qt::Key_Return);
        QVERIFY(m_driver.waitSettled());
        QCOMPARE(depth(), 2);
        QCOMPARE(engine->globalObject().property(QStringLiteral("picks")).toInt(), 2);
        QCOMPARE(engine->globalObject().property(QStringLiteral("lastPick")).toString(), QStringLiteral("Praterstern"));
    }
};

QTEST_MAIN(TestSearchScreen)
#include "test_search_screen.moc"
