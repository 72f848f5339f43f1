// The settings screen, about dialog, licences and privacy policy in the running
// application: widget pins, history with undo, language and theme switching live, refused
// links; screenshots light and dark, German and English.
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QWheelEvent>
#include <QtTest>

#include "app.h"
#include "app_driver.h"
#include "app_scope.h"
#include "l10n/l10n.h"
#include "screenshot.h"
#include "services/favorites_store.h"
#include "services/settings_store.h"
#include "theme.h"
#include "widgets/link_opener.h"
#include "widgets/snack_host.h"

// Drives a real application instance through its settings pages and checks both what the items
// show and what the stores hold. Each test first calls startWith, which starts the application
// through the driver and caches its pointers, then openSettings, which leaves the settings page at
// depth 2. The favourites helper and the item lookups depend on that order. Links go to a launcher
// installed once for the whole class, which records them and declines. After each test or data
// row, cleanup stops the application and clears what the run left in the members.
class TestSettings : public QObject {
    Q_OBJECT
    AppDriver m_driver;
    // Borrowed from the driver, like the window below: set by startWith, and null again once
    // cleanup has stopped the application.
    Application* m_app = nullptr;
    QQuickWindow* m_window = nullptr;
    // Addresses the launcher was asked to open in the current run. Cleared between runs, so a test
    // can count from zero.
    QList<QUrl> m_launched;

    // Gives null when no such item exists, which the tests use to check for absence. Wait for an
    // item or verify it before dereferencing the result.
    QQuickItem* item(const QString& name) { return m_driver.anyItem(name); }
    bool click(const QString& name) { return m_driver.click(name); }
    int depth() { return m_driver.depth(); }
    bool settled() { return m_driver.settled(); }
    // Goes through the running application's scope, so it may be called only after startWith has
    // succeeded.
    FavoritesStore* favorites() { return m_app->scope()->favorites(); }
    // Brings an item of the settings screen into view.
    void reveal(const QString& name) {
        QQuickItem* scroller = item(QStringLiteral("settingsScroller"));
        QQuickItem* target = item(name);
        // A failing check here records the failure and returns from this helper only; the calling
        // test carries on with its next line.
        QVERIFY(scroller && target);
        QVERIFY(m_driver.scrollTo(scroller, target, 80));
    }

    bool startWith(const QString& mode, const QString& language) {
        // The application's stations with the test rail data: the about text names the stations' generated
        // text and the rail timetable's last day.
        AppOptions options;
        // Pins the system language, so that the "device" choice does not depend on the machine
        // running the test.
        options.systemLanguages = QStringList{"de-AT"};
        if (!m_driver.start(mode, language, std::move(options))) return false;
        m_app = m_driver.app();
        m_window = m_driver.window();
        return true;
    }

    bool openSettings() {
        if (!click(QStringLiteral("navTab3"))) return false;
        if (!click(QStringLiteral("favoritesSettings"))) return false;
        // Depth 2 is the settings page on top of the tab it was opened from. Waiting for the page
        // to settle as well keeps later clicks from landing on a moving page.
        return QTest::qWaitFor([this] { return depth() == 2 && item(QStringLiteral("settingsScreen")) && settled(); });
    }

private slots:
    void initTestCase() {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        // The launcher outlives a single test and captures this object, so cleanupTestCase
        // replaces it with an empty one before the object goes away.
        LinkOpener::setLauncher([this](const QUrl& url) {
            m_launched.append(url);
            return false;  // the system declines: nothing leaves the test
        });
    }
    void cleanupTestCase() { LinkOpener::setLauncher({}); }
    void cleanup() {
        // Runs after each data row too, also when a check failed early. The application stops
        // first; the pointers into it are dropped afterwards.
        m_driver.stop();
        m_app = nullptr;
        m_window = nullptr;
        m_launched.clear();
    }

    void screens_data() {
        // Supplies the mode and language columns that screens() fetches. Each row is a complete
        // run with its own application start.
        Screens::addLooks();
    }
    // Every screen as the user sees it, with pins and history saved.
    void screens() {
        QFETCH(QString, mode);
        QFETCH(QString, language);
        const bool english = language == QLatin1String("en");
        // Names the row's pictures, so that rows do not overwrite each other: light and en give
        // "settings_light_en_", and the first picture adds "top".
        const QString prefix = QStringLiteral("settings_%1_%2_").arg(mode, language);
        QVERIFY(startWith(mode, language));
        favorites()->addPin(WidgetPin(60201234, QStringLiteral("Stephansplatz")));
        // The lines become part of the pin's identity: this one is looked up below as row
        // "60201095-U1_U4".
        favorites()->addPin(WidgetPin(60201095, QStringLiteral("Schwedenplatz"), {"U1", "U4"}));
        favorites()->addSearch(SearchEntry::station(60201234));
        favorites()->addSearch(SearchEntry::ofLine(QStringLiteral("U1")));
        // Recent places count as history too: two searches and this place make the 3 entries that
        // the clear row reports further down.
        favorites()->addRecentPlace(Place::station(60200657, QStringLiteral("Karlsplatz"), 48.2, 16.37));
        QVERIFY(openSettings());
        QCOMPARE(item(QStringLiteral("settingsScreen"))->property("title").toString(),
                 english ? QStringLiteral("Settings") : QStringLiteral("Einstellungen"));
        QVERIFY(item(QStringLiteral("pinsCard"))->isVisible());
        // Card and banner both exist all the time here and only swap visibility, so the check is
        // on isVisible and not on a missing item.
        QVERIFY(!item(QStringLiteral("pinsBanner"))->isVisible());
        QVERIFY(item(QStringLiteral("pinRow_60201095-U1_U4")));
        QVERIFY(Screens::saveSizes(m_window, prefix + QStringLiteral("top")));
        // Maximised, the wheel over the page beside the column still scrolls it.
        m_window->resize(Screens::kWideWidth, Screens::kWideHeight);
        // A resize takes effect later, and the pointer position below is computed from the
        // window's size.
        QTRY_COMPARE(m_window->width(), Screens::kWideWidth);
        QVERIFY(Screens::waitForFrame(m_window));
        QQuickItem* scroller = item(QStringLiteral("settingsScroller"));
        const QPoint beside(60, m_window->height() / 2);
        // The angle delta is in eighths of a degree, 120 to a usual wheel notch, so -240 is two
        // notches downwards. The event goes straight to the window, at a point 60 pixels from its
        // left edge and halfway down.
        QWheelEvent wheel(beside, m_window->mapToGlobal(beside), {}, QPoint(0, -240), Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QGuiApplication::sendEvent(m_window, &wheel);
        QTRY_VERIFY(scroller->property("contentY").toReal() > 0);
        // Back to the top and the default size, so that the remaining pictures do not depend on
        // the wheel step.
        scroller->setProperty("contentY", 0);
        m_window->resize(Screens::kDefaultWidth, Screens::kDefaultHeight);
        QTRY_COMPARE(m_window->width(), Screens::kDefaultWidth);
        reveal(QStringLiteral("language_en"));
        QVERIFY(Screens::saveSizes(m_window, prefix + QStringLiteral("middle")));
        reveal(QStringLiteral("independenceNote"));
        QCOMPARE(AppDriver::find(item(QStringLiteral("clearHistoryRow")), QStringLiteral("rowSubtitle"))->property("text").toString(),
                 english ? QStringLiteral("3 entries saved") : QStringLiteral("3 Einträge gespeichert"));
        Screens::save(m_window, prefix + QStringLiteral("bottom"));

        // The about dialog; a declined link leaves it open and shows the message.
        reveal(QStringLiteral("aboutRow"));
        QVERIFY(click(QStringLiteral("aboutRow")));
        QTRY_VERIFY(item(QStringLiteral("aboutName")));
        QTest::qWait(300);  // the dialog's entry
        QVERIFY(Screens::saveSizes(m_window, prefix + QStringLiteral("about")));
        QVERIFY(click(QStringLiteral("aboutSource0")));
        // The launcher records the address before it declines, so one entry shows that the click
        // reached it exactly once.
        QTRY_COMPARE(m_launched.size(), 1);
        QVERIFY(m_launched.at(0).toString().startsWith(QStringLiteral("https://")));
        QTRY_VERIFY(SnackHost::instance()->shown());
        QCOMPARE(SnackHost::instance()->text(), LinkOpener::failureText());
        QVERIFY(m_driver.item(QStringLiteral("aboutName")));
        QTest::qWait(200);
        Screens::save(m_window, prefix + QStringLiteral("about_refused"));
        // Takes the message down before the next click and the pictures that follow.
        SnackHost::instance()->dismiss();

        // The licences.
        QVERIFY(click(QStringLiteral("aboutLicenses")));
        QTRY_VERIFY(item(QStringLiteral("licensesPage")));
        QTRY_VERIFY(settled());
        // The dialog's shade takes presses until it has faded out.
        QTRY_VERIFY(!item(QStringLiteral("aboutName")));
        QVERIFY(click(QStringLiteral("license1")));
        QTRY_VERIFY(item(QStringLiteral("licenseText1")));
        QVERIFY(Screens::waitForFrame(m_window));
        QVERIFY(Screens::saveSizes(m_window, prefix + QStringLiteral("licenses")));
        // Searched within the licences page, so that the click cannot go to a button of the same
        // name on another page.
        QVERIFY(m_driver.click(AppDriver::find(item(QStringLiteral("licensesPage")), QStringLiteral("backButton"))));
        QTRY_COMPARE(depth(), 2);
        QTRY_VERIFY(settled());

        // The privacy policy in the page's language.
        reveal(QStringLiteral("privacyRow"));
        QVERIFY(click(QStringLiteral("privacyRow")));
        QTRY_VERIFY(item(QStringLiteral("privacyScreen")));
        QTRY_VERIFY(item(QStringLiteral("privacyContent"))->isVisible());
        QTRY_VERIFY(settled());
        // The route name is the same in both languages; only the visible text, such as the date
        // line below, is translated.
        QCOMPARE(item(QStringLiteral("privacyScreen"))->property("routeName").toString(), QStringLiteral("/datenschutz"));
        QVERIFY(item(QStringLiteral("privacyUpdated"))->property("text").toString().startsWith(
            english ? QStringLiteral("Last updated: ") : QStringLiteral("Stand: ")));
        QVERIFY(Screens::saveSizes(m_window, prefix + QStringLiteral("privacy")));
    }

    // Removing a pin, clearing the history with undo, adding a pin through the picker and
    // the sheet, and switching the whole interface to English.
    void interactions() {
        // Starts in German and light, so that the switches to English and dark at the end are real
        // changes.
        QVERIFY(startWith(QStringLiteral("light"), QStringLiteral("de")));
        favorites()->addPin(WidgetPin(60201234, QStringLiteral("Stephansplatz")));
        favorites()->addSearch(SearchEntry::ofLine(QStringLiteral("U1")));
        QVERIFY(openSettings());

        QVERIFY(click(QStringLiteral("removePin0")));
        QTRY_VERIFY(item(QStringLiteral("pinsBanner"))->isVisible());
        QVERIFY(!item(QStringLiteral("pinsCard"))->isVisible());
        QVERIFY(favorites()->pins().isEmpty());

        // "Add": the picker closes on the choice and the sheet saves the chosen lines.
        QVERIFY(click(QStringLiteral("addPinButton")));
        QTRY_VERIFY(item(QStringLiteral("stationSearchField")));
        QTRY_VERIFY(settled());
        QCOMPARE(item(QStringLiteral("stationSearchField"))->property("placeholderText").toString(),
                 QStringLiteral("Station für Widget"));
        // Typed keys go to whichever item has the focus, so the field takes it explicitly.
        item(QStringLiteral("stationSearchField"))->forceActiveFocus();
        m_driver.type(QStringLiteral("schweden"));
        QTRY_VERIFY(item(QStringLiteral("stationResult0")));
        QVERIFY(Screens::waitForFrame(m_window));  // the results laid out where the click lands
        QVERIFY(click(QStringLiteral("stationResult0")));
        // Back at depth 2, the picker has closed and the settings page is on top again, with the
        // sheet over it.
        QTRY_COMPARE(depth(), 2);
        QVERIFY(m_driver.waitForItem(QStringLiteral("pinChip_U4")));
        QTest::qWait(300);
        QVERIFY(click(QStringLiteral("pinChip_U4")));
        Screens::save(m_window, QStringLiteral("settings_pin_sheet"));
        QVERIFY(click(QStringLiteral("pinSave")));
        QTRY_COMPARE(favorites()->pins().size(), 1);
        QVERIFY(favorites()->pins().at(0).name().startsWith(QStringLiteral("Schweden")));
        // Only the tapped chip is saved: U4 alone, not all lines of the station.
        QCOMPARE(favorites()->pins().at(0).lines(), QStringList({"U4"}));
        QTRY_VERIFY(item(QStringLiteral("pinsCard"))->isVisible());
        QVERIFY(!item(QStringLiteral("pinsBanner"))->isVisible());
        // The sheet counts as closed whether its button is destroyed or merely hidden.
        QTRY_VERIFY(!item(QStringLiteral("pinSave")) || !item(QStringLiteral("pinSave"))->isVisible());
        QTest::qWait(300);  // the sheet's exit

        // The picked station joined the search history.
        QCOMPARE(favorites()->searchHistory().size(), 2);

        // Clear and undo.
        reveal(QStringLiteral("clearHistoryRow"));
        // Held through clearing, undo and the removal below, so those steps rely on the row
        // staying the same item. Its text goes from 2 entries to none, back to 2, then to 1.
        QQuickItem* subtitle = AppDriver::find(item(QStringLiteral("clearHistoryRow")), QStringLiteral("rowSubtitle"));
        QCOMPARE(subtitle->property("text").toString(), QStringLiteral("2 Einträge gespeichert"));
        QVERIFY(click(QStringLiteral("clearHistoryRow")));
        QTRY_COMPARE(subtitle->property("text").toString(), QStringLiteral("Kein Suchverlauf gespeichert"));
        // With nothing left to clear the row is disabled; undo enables it again.
        QVERIFY(!item(QStringLiteral("clearHistoryRow"))->isEnabled());
        QTRY_VERIFY(item(QStringLiteral("snackAction"))->isVisible());
        QTest::qWait(200);
        Screens::save(m_window, QStringLiteral("settings_history_cleared"));
        QVERIFY(click(QStringLiteral("snackAction")));
        QTRY_COMPARE(subtitle->property("text").toString(), QStringLiteral("2 Einträge gespeichert"));
        QVERIFY(item(QStringLiteral("clearHistoryRow"))->isEnabled());
        // Removed directly in the store, which shows that the row follows the store and gives the
        // singular form: 2 entries less U1 leave 1.
        favorites()->removeSearch(SearchEntry::ofLine(QStringLiteral("U1")));
        QTRY_COMPARE(subtitle->property("text").toString(), QStringLiteral("1 Eintrag gespeichert"));

        // "Device" carries the check while nothing is stored; English switches everything.
        reveal(QStringLiteral("language_en"));
        QVERIFY(item(QStringLiteral("language_de"))->property("selectedRow").toBool());
        QVERIFY(click(QStringLiteral("language_device")));
        // No stored locale means following the system language. The store is checked at once,
        // while the row's check mark is waited for.
        QCOMPARE(m_app->settings()->locale(), std::nullopt);
        QTRY_VERIFY(item(QStringLiteral("language_device"))->property("selectedRow").toBool());
        QVERIFY(!item(QStringLiteral("language_de"))->property("selectedRow").toBool());
        // The switch relabels the rows, the theme buttons and the tabs: none is built anew,
        // the tapped row included.
        const QString pinRow = QStringLiteral("pinRow_") + favorites()->pins().at(0).id();
        // The count below expects zero, which a misspelt name would also give, so the row is first
        // shown to exist.
        QVERIFY(m_driver.anyItem(pinRow));
        QCOMPARE(m_driver.itemsBuiltDuring({"language_device", "language_de", "language_en", "theme_light", "theme_dark",
                                            "navTab0", "navTab4", pinRow}, [&] {
            QVERIFY(click(QStringLiteral("language_en")));
            // Waited for inside the counted stretch, so that items built while the language
            // changes would be counted.
            QTRY_VERIFY(isEnglish());
        }), 0);
        QCOMPARE(m_app->settings()->locale(), std::optional<QString>(QStringLiteral("en")));
        QTRY_COMPARE(item(QStringLiteral("settingsScreen"))->property("title").toString(), QStringLiteral("Settings"));
        QVERIFY(item(QStringLiteral("language_en"))->property("selectedRow").toBool());
        QCOMPARE(AppDriver::find(item(QStringLiteral("clearHistoryRow")), QStringLiteral("rowSubtitle"))->property("text").toString(),
                 QStringLiteral("1 entry saved"));
        // The tab bar lies outside the settings page and has to change language as well.
        QCOMPARE(item(QStringLiteral("navTab2"))->property("text").toString(), QStringLiteral("Lines"));

        // Dark mode from the segmented button.
        reveal(QStringLiteral("themeSegments"));
        QVERIFY(click(QStringLiteral("theme_dark")));
        // The theme in effect and the stored mode are checked separately: the first is what is
        // drawn, the second is the saved choice.
        QTRY_VERIFY(Theme::instance()->dark());
        QCOMPARE(m_app->settings()->themeMode(), SettingsStore::ThemeMode::Dark);
        QVERIFY(Screens::waitForFrame(m_window));
        Screens::save(m_window, QStringLiteral("settings_switched_en_dark"));
    }
};

// Supplies main() and runs the private slots. The moc include after it is needed because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestSettings)
#include "test_settings.moc"
