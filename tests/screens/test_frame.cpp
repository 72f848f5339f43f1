// The frame as a user sees it: tabs built when first selected and kept with their state,
// the disruption badge, stand-in pages pushed on the navigator, a message with undo, a
// live language switch; screenshots light and dark, German and English.
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtTest>

#include "app.h"
#include "app_driver.h"
#include "task_outcome.h"
#include "screens/route/home_place.h"
#include "app_scope.h"
#include "l10n/l10n.h"
#include "l10n/language_scope.h"
#include "screenshot.h"
#include "services/favorites_store.h"
#include "widgets/navigator.h"
#include "services/settings_store.h"
#include "services/shell_controller.h"
#include "theme.h"
#include "widgets/snack_host.h"

namespace {

QCoro::Task<QList<Station>> fewStations() {
    auto make = [](int diva, const char* name, QStringList lines) {
        Station s;
        s.diva = diva;
        s.name = QString::fromUtf8(name);
        s.lines = std::move(lines);
        return s;
    };
    co_return QList<Station>{
        make(60201234, "Stephansplatz", {"U1", "U3", "1A", "2A", "3A"}),
        make(60200657, "Karlsplatz", {"U1", "U2", "U4", "1", "2", "62", "4A"}),
        make(60201095, "Schwedenplatz", {"U1", "U4", "1", "2"}),
        make(60200905, "Praterstern", {"U1", "U2", "O", "5", "80A", "S1"}),
    };
}

// The content of a tab, null while it was never selected.
QQuickItem* tab(QQuickWindow* window, int index) {
    QQuickItem* loader = AppDriver::find(window->contentItem(), QStringLiteral("tab%1").arg(index));
    return loader ? loader->property("item").value<QQuickItem*>() : nullptr;
}

}  // namespace

class TestFrame : public QObject {
    Q_OBJECT
    AppDriver m_driver;
    Application* m_app = nullptr;
    QQuickWindow* m_window = nullptr;

    QQuickItem* item(const QString& name) { return m_driver.anyItem(name); }
    bool click(const QString& name) { return m_driver.click(name); }
    QQuickItem* navigator() { return item(QStringLiteral("navigator")); }
    int depth() { return m_driver.depth(); }

    bool startWith(const QString& mode, const QString& language, StationLoader stations = fewStations) {
        AppOptions options;
        options.loadStations = std::move(stations);
        options.systemLanguages = QStringList{"de-AT"};
        if (!m_driver.start(mode, language, std::move(options))) return false;
        m_app = m_driver.app();
        m_window = m_driver.window();
        return true;
    }

private slots:
    void initTestCase() { QQuickStyle::setStyle(QStringLiteral("Material")); }
    void cleanup() {
        m_driver.stop();
        m_app = nullptr;
        m_window = nullptr;
    }

    void frame_data() {
        Screens::addLooks();
    }
    void frame() {
        QFETCH(QString, mode);
        QFETCH(QString, language);
        QVERIFY(startWith(mode, language));
        const bool english = language == QLatin1String("en");
        const QString prefix = QStringLiteral("frame_%1_%2_").arg(mode, language);
        QCOMPARE(m_window->title(), QStringLiteral("Kolvane"));
        QCOMPARE(m_window->size(), QSize(430, 900));
        QCOMPARE(Theme::instance()->dark(), mode == QLatin1String("dark"));

        // Only the route planner exists at start.
        QVERIFY(tab(m_window, 1));
        for (int i : {0, 2, 3, 4}) QVERIFY2(!tab(m_window, i), qPrintable(QString::number(i)));
        QCOMPARE(item("pageTitle")->property("text").toString(), QStringLiteral("Route"));
        Screens::save(m_window, prefix + QStringLiteral("tab1"));

        // Each tab is built when first selected, and kept.
        QQuickItem* routeScreen = tab(m_window, 1);
        ShellController* shell = m_app->scope()->get<ShellController>();
        const QStringList shots = {"tab0", "", "tab2", "tab3", "tab4"};
        for (int i : {0, 2, 3, 4}) {
            QVERIFY(click(QStringLiteral("navTab%1").arg(i)));
            QCOMPARE(shell->index(), i);
            QVERIFY(tab(m_window, i));
            QVERIFY(tab(m_window, i)->isVisible());
            QVERIFY(!routeScreen->isVisible());
            Screens::save(m_window, prefix + shots.at(i));
        }
        QCOMPARE(tab(m_window, 1), routeScreen);

        // Tapping the selected destination tells nobody.
        QSignalSpy indexChanged(shell, &ShellController::indexChanged);
        QVERIFY(click(QStringLiteral("navTab4")));
        QCOMPARE(indexChanged.size(), 0);

        // The badge: hidden at 0, the plain number otherwise.
        QQuickItem* badge = AppDriver::find(item(QStringLiteral("navTab4")), QStringLiteral("navBadge"));
        QVERIFY(badge);
        QVERIFY(!badge->isVisible());
        for (int count : {12, 1000}) {
            m_window->setProperty("majorDisruptions", count);
            QVERIFY(badge->isVisible());
            QCOMPARE(AppDriver::find(badge, QStringLiteral("navBadgeText"))->property("text").toString(), QString::number(count));
        }
        Screens::save(m_window, prefix + QStringLiteral("badge"));
        m_window->setProperty("majorDisruptions", 0);
        QVERIFY(!badge->isVisible());

        // Typed text in the lines tab survives a trip to another tab.
        QVERIFY(click(QStringLiteral("navTab2")));
        QQuickItem* filter = item(QStringLiteral("linesFilter"));
        QVERIFY(filter);
        filter->forceActiveFocus();
        m_driver.type(QStringLiteral("U6"));
        QVERIFY(click(QStringLiteral("navTab0")));
        QVERIFY(click(QStringLiteral("navTab2")));
        QCOMPARE(item(QStringLiteral("linesFilter")), filter);
        QCOMPARE(filter->property("text").toString(), QStringLiteral("U6"));

        // A stand-in page on the navigator: search from the map tab and open a station.
        QVERIFY(click(QStringLiteral("navTab0")));
        QVERIFY(click(QStringLiteral("nearbySearch")));
        QTRY_COMPARE(depth(), 2);
        QTRY_VERIFY(item(QStringLiteral("stationSearchField")));
        QTRY_VERIFY(!navigator()->property("busy").toBool());  // the push transition
        item(QStringLiteral("stationSearchField"))->forceActiveFocus();
        m_driver.type(QStringLiteral("platz"));
        QTRY_VERIFY(item(QStringLiteral("stationResult2")));
        QVERIFY(Screens::waitForFrame(m_window));  // rows that went are laid out of the list
        QVERIFY(!item(QStringLiteral("stationResult3")));
        Screens::save(m_window, prefix + QStringLiteral("search"));
        QVERIFY(click(QStringLiteral("stationResult0")));
        // The station takes the search's place.
        QTRY_VERIFY(item(QStringLiteral("stationScreen")));
        QCOMPARE(depth(), 2);
        QTRY_VERIFY(!navigator()->property("busy").toBool());
        QVERIFY(item(QStringLiteral("headerBadge_U4")));
        QVERIFY(item(QStringLiteral("headerBadge_4A")));
        Screens::save(m_window, prefix + QStringLiteral("station"));

        // A message with undo over the page; its action undoes and hides it.
        bool undone = false;
        showUndoSnack(english ? QStringLiteral("Favourite removed") : QStringLiteral("Favorit entfernt"),
                      [&undone] { undone = true; });
        QTRY_VERIFY(item(QStringLiteral("snackAction"))->isVisible());
        QCOMPARE(item(QStringLiteral("snackAction"))->property("text").toString(),
                 english ? QStringLiteral("Undo") : QStringLiteral("Rückgängig"));
        QTest::qWait(200);  // the fade-in
        QVERIFY(Screens::saveSizes(m_window, prefix + QStringLiteral("snack")));
        QVERIFY(click(QStringLiteral("snackAction")));
        QVERIFY(undone);

        // Back to the shell: the map tab kept its place, the pages are gone.
        m_window->setProperty("majorDisruptions", 0);
        QMetaObject::invokeMethod(m_window, "popToHome");
        QTRY_COMPARE(depth(), 1);
        QCOMPARE(shell->index(), 0);
    }

    void pickerCallsBackWithTheChoice() {
        QVERIFY(startWith(QStringLiteral("light"), QStringLiteral("de")));
        // The home picker is the place picker; a picked station is saved as home.
        QQuickItem* context = m_window->contentItem();
        auto picking = TaskTest::start(pickHome(context, HomeServices::fromApp(context)));
        QTRY_VERIFY(item(QStringLiteral("placeSearchField")));
        QTRY_VERIFY(!navigator()->property("busy").toBool());  // the push transition
        QCOMPARE(item(QStringLiteral("placeSearchPage"))->property("title").toString(),
                 QStringLiteral("Adresse oder Station von Zuhause"));
        QVERIFY(m_driver.typeInto(QStringLiteral("placeSearchField"), QStringLiteral("prater")));
        QTRY_VERIFY(item(QStringLiteral("placeRow_station-60200905")));
        QVERIFY(Screens::waitForFrame(m_window));  // the results laid out where the click lands
        QVERIFY(click(QStringLiteral("placeRow_station-60200905")));
        // The choice closed the picker and was saved.
        QTRY_COMPARE(depth(), 1);
        QTRY_VERIFY(m_app->favorites()->home());
        QCOMPARE(m_app->favorites()->home()->diva(), std::optional<int>(60200905));
        QCOMPARE(SnackHost::instance()->text(), QStringLiteral("Zuhause gespeichert: Praterstern"));
    }

    void componentsOpenScreensThroughTheNavigator() {
        QVERIFY(startWith(QStringLiteral("light"), QStringLiteral("de")));
        // These stations come without line routes: a line opens nothing and says why.
        Navigator::instance()->openLine(QStringLiteral("U1"));
        QTRY_COMPARE(item(QStringLiteral("snackText"))->property("text").toString(),
                     QStringLiteral("Für Linie U1 gibt es keinen Streckenverlauf."));
        QCOMPARE(depth(), 1);
        const QDateTime planned(QDate(2026, 12, 15), QTime(14, 10));
        Navigator::instance()->openJourney(60201234, QStringLiteral("U1"), planned, QStringLiteral("Leopoldau"), {});
        QTRY_COMPARE(depth(), 2);
        QTRY_VERIFY(item(QStringLiteral("journeyScreen")));
        QMetaObject::invokeMethod(m_window, "popToHome");
        QTRY_COMPARE(depth(), 1);
        Station station;
        station.diva = 60201234;
        station.name = QStringLiteral("Stephansplatz");
        Navigator::instance()->openStation(station);
        QTRY_COMPARE(depth(), 2);
        QTRY_VERIFY(item(QStringLiteral("stationScreen")));
    }

    void launchLinkOpensTheStation() {
        QVERIFY(startWith(QStringLiteral("light"), QStringLiteral("en")));
        m_app->handleLaunch(QUrl(QStringLiteral("kolvane://station?diva=99")));
        m_app->handleLaunch(QUrl(QStringLiteral("kolvane://leave?diva=60201234")));
        m_app->handleLaunch(QUrl(QStringLiteral("kolvane://ride?diva=60201234")));
        QCOMPARE(depth(), 1);
        m_app->handleLaunch(QUrl(QStringLiteral("kolvane://station?diva=60201234")));
        QTRY_COMPARE(depth(), 2);
        QTRY_VERIFY(item(QStringLiteral("stationScreen")));
        QCOMPARE(item(QStringLiteral("stationScreen"))->property("title").toString(), QStringLiteral("Stephansplatz"));
    }

    // Whatever is typed arrives as typed, "ß", umlauts, capitals and spaces included, and the
    // search finds by it.
    void typedTextArrivesAsTyped_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("found");
        QTest::newRow("umlaut and space") << QStringLiteral("Südtiroler Platz") << QStringLiteral("Südtiroler Platz");
        QTest::newRow("sharp s") << QStringLiteral("Straße") << QStringLiteral("Hütteldorfer Straße");
    }
    void typedTextArrivesAsTyped() {
        QFETCH(QString, typed);
        QFETCH(QString, found);
        const StationLoader stations = []() -> QCoro::Task<QList<Station>> {
            QList<Station> list;
            for (const auto& [diva, name] : {std::pair{60200939, "Südtiroler Platz"}, std::pair{60200511, "Hütteldorfer Straße"},
                                             std::pair{60201234, "Stephansplatz"}}) {
                Station s;
                s.diva = diva;
                s.name = QString::fromUtf8(name);
                s.lines = {QStringLiteral("U1")};
                list.append(s);
            }
            co_return list;
        };
        QVERIFY(startWith(QStringLiteral("light"), QStringLiteral("de"), stations));
        QVERIFY(click(QStringLiteral("navTab0")));
        QVERIFY(click(QStringLiteral("nearbySearch")));
        QVERIFY(m_driver.waitForItem(QStringLiteral("stationSearchField")));
        QVERIFY(m_driver.waitSettled());
        QVERIFY(m_driver.typeInto(QStringLiteral("stationSearchField"), typed));
        QCOMPARE(item(QStringLiteral("stationSearchField"))->property("text").toString(), typed);
        QVERIFY(m_driver.waitForItem(QStringLiteral("stationResult0")));
        // Rows keep their delegates and are renumbered in place, while the delegate of a row
        // that went stays (under its old name) until the list's next layout: let it run.
        QVERIFY(Screens::waitForFrame(m_window));
        QCOMPARE(item(QStringLiteral("stationResult0"))->property("text").toString(), found);
        QVERIFY(!m_driver.item(QStringLiteral("stationResult1")));
    }

    void languageAndThemeSwitchLive() {
        QVERIFY(startWith(QStringLiteral("light"), QStringLiteral("de")));
        QVERIFY(click(QStringLiteral("navTab2")));
        QQuickItem* filter = item(QStringLiteral("linesFilter"));
        filter->forceActiveFocus();
        m_driver.type(QStringLiteral("13A"));
        QQuickItem* linesScreen = tab(m_window, 2);
        QCOMPARE(item(QStringLiteral("navTab2"))->property("text").toString(), QStringLiteral("Linien"));

        QSignalSpy refreshed(m_app->languageScope(), &LanguageScope::refreshed);
        m_app->settings()->setLanguageCode(QStringLiteral("en"));
        QCOMPARE(refreshed.size(), 1);
        QVERIFY(isEnglish());
        QCOMPARE(item(QStringLiteral("navTab2"))->property("text").toString(), QStringLiteral("Lines"));
        QCOMPARE(linesScreen->property("title").toString(), QStringLiteral("Lines"));
        // Texts changed, the tabs were not rebuilt.
        QCOMPARE(tab(m_window, 2), linesScreen);
        QCOMPARE(item(QStringLiteral("linesFilter"))->property("text").toString(), QStringLiteral("13A"));
        QVERIFY(!tab(m_window, 0));
        // The same language again refreshes nothing.
        m_app->settings()->setThemeMode(SettingsStore::ThemeMode::Dark);
        QCOMPARE(refreshed.size(), 1);
        QVERIFY(Theme::instance()->dark());
        QTest::qWait(300);  // the colour animation
        const QImage shot = Screens::save(m_window, QStringLiteral("frame_switched_dark_en"));
        QCOMPARE(shot.pixelColor(shot.width() / 2, shot.height() / 2).rgb(), Theme::instance()->scheme().surface.rgb());
        // Following the system falls back to the system's languages (German here).
        m_app->settings()->setLanguageCode(QString());
        QCOMPARE(refreshed.size(), 2);
        QVERIFY(!isEnglish());
    }
};

QTEST_MAIN(TestFrame)
#include "test_frame.moc"
