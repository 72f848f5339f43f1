// The settings screen, about text, licences, link opener, widget-pin sheet and privacy
// policy: what the screens show and do, without QML.
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "data/station_repository.h"
#include "data/train_timetable.h"
#include "fixtures.h"
#include "l10n/l10n.h"
#include "screens/settings/about_text.h"
#include "screens/station/pin_sheet.h"
#include "screens/privacy/privacy_policy.h"
#include "screens/settings/settings_model.h"
#include "services/favorites_store.h"
#include "services/preference_store.h"
#include "services/settings_store.h"
#include "task_outcome.h"
#include "utils/licenses.h"
#include "widgets/link_opener.h"
#include "widgets/snack_host.h"

namespace {

// Every place gets the same coordinates, so only diva and name tell two of them apart.
Place stop(int diva, const QString& name) {
    return Place::station(diva, name, 48.2, 16.37);
}

// Creates the file or replaces its whole content, since WriteOnly truncates. The QFile goes out of
// scope on return, which flushes and closes it, so a model can read the bytes straight away.
// QVERIFY needs a void function, and on failure it leaves only this helper: the calling test runs
// on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

}  // namespace

// Qt Test runs init before and cleanup after each test function, and again for each of its data
// rows. A test therefore starts in German, with stores loaded without a settings.json and an empty
// message bar. The tests build the screen models on the stores and look for effects in the stores,
// in m_launched or in the shared SnackHost.
class TestSettingsScreen : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // The two stores below work on a raw pointer to this one. Members are destroyed in reverse
    // order, so its place above them makes it outlive them when the fixture goes.
    std::unique_ptr<PreferenceStore> m_prefs;
    std::unique_ptr<FavoritesStore> m_favorites;
    std::unique_ptr<SettingsStore> m_settings;
    // Addresses handed to the launcher that init installs, in call order; the test only records
    // them.
    QList<QUrl> m_launched;
    // The launcher's answer; false plays a system that declines to open the address.
    bool m_accept = true;

private slots:
    void init() {
        // m_dir lasts for the whole run, so without this removal load would bring back what the
        // previous test stored.
        QFile::remove(m_dir.filePath("settings.json"));
        useLanguage(QStringLiteral("de"));
        m_prefs = std::make_unique<PreferenceStore>(m_dir.filePath("settings.json"));
        m_prefs->load();
        m_favorites = std::make_unique<FavoritesStore>(m_prefs.get());
        m_settings = std::make_unique<SettingsStore>(m_prefs.get());
        m_launched.clear();
        m_accept = true;
        // Stands in for the system's opener. The lambda reads m_accept at each call, so a test can
        // still change the answer after init.
        LinkOpener::setLauncher([this](const QUrl& url) {
            m_launched.append(url);
            return m_accept;
        });
        // The host is one shared instance; a message left on it would spoil the checks of shown().
        SnackHost::instance()->dismiss();
    }
    // Runs after a failed test too, so the launcher (which captures this), the message and the
    // language do not carry over into the next one.
    void cleanup() {
        LinkOpener::setLauncher({});
        SnackHost::instance()->dismiss();
        useLanguage(QStringLiteral("de"));
    }

    // The page watches the store: the banner gives way to the list at once; keys, names
    // and "all lines" per pin; remove and reorder go to the store.
    void pinsFollowTheStore() {
        // The model is built on empty stores, before any pin exists, so what it reports later must
        // come from following the store.
        SettingsModel model(m_favorites.get(), m_settings.get());
        QSignalSpy changed(&model, &SettingsModel::changed);
        QVERIFY(!model.hasPins());
        QVERIFY(model.texts().value("pinsBanner").toString().startsWith("Optional: Hinterlege"));

        m_favorites->addPin(WidgetPin(60201234, "Stephansplatz"));
        m_favorites->addPin(WidgetPin(60201095, "Schwedenplatz", {"U1", "U4"}));
        // At least one signal for each added pin; more are allowed, so the test does not depend on
        // how often the model refreshes.
        QVERIFY(changed.size() >= 2);
        QVERIFY(model.hasPins());
        const QVariantList pins = model.pins();
        QCOMPARE(pins.size(), 2);
        QCOMPARE(pins[0].toMap().value("key").toString(), QStringLiteral("60201234"));
        QCOMPARE(pins[0].toMap().value("allLines").toBool(), true);
        // The key is the diva, then a dash and the lines joined by underscores. A pin without
        // lines has the bare diva as its key, which is also what makes allLines true above.
        QCOMPARE(pins[1].toMap().value("key").toString(), QStringLiteral("60201095-U1_U4"));
        QCOMPARE(pins[1].toMap().value("lines").toStringList(), QStringList({"U1", "U4"}));
        QCOMPARE(pins[1].toMap().value("allLines").toBool(), false);

        // Moves Schwedenplatz from index 1 to the front, which pushes Stephansplatz to index 1.
        // That is why removePin(0) further down leaves Stephansplatz.
        model.movePin(1, 0);
        QCOMPARE(m_favorites->pins().at(0).name(), QStringLiteral("Schwedenplatz"));
        model.removePin(7);  // out of range: nothing
        QCOMPARE(m_favorites->pins().size(), 2);
        model.removePin(0);
        QCOMPARE(m_favorites->pins().size(), 1);
        QCOMPARE(m_favorites->pins().at(0).name(), QStringLiteral("Stephansplatz"));
        model.removePin(0);
        QVERIFY(!model.hasPins());
    }

    // Covers the three wordings: a sentence of its own for 0, the singular for 1, and the plural
    // with its number for 3 and 12.
    void historyText_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("de");
        QTest::addColumn<QString>("en");
        QTest::newRow("none") << 0 << "Kein Suchverlauf gespeichert" << "No search history saved";
        QTest::newRow("one") << 1 << "1 Eintrag gespeichert" << "1 entry saved";
        QTest::newRow("three") << 3 << "3 Einträge gespeichert" << "3 entries saved";
        QTest::newRow("twelve") << 12 << "12 Einträge gespeichert" << "12 entries saved";
    }
    // The static historyText looks up the language at each call, so one row can check German, set
    // by init, and then English with the same count.
    void historyText() {
        QFETCH(int, count);
        QFETCH(QString, de);
        QFETCH(QString, en);
        QCOMPARE(SettingsModel::historyText(count), de);
        useLanguage(QStringLiteral("en"));
        QCOMPARE(SettingsModel::historyText(count), en);
    }

    // Searches and recent places count together; clearing empties both and "Undo" puts
    // them back behind what was added since.
    void clearHistoryAndUndo() {
        SettingsModel model(m_favorites.get(), m_settings.get());
        m_favorites->addSearch(SearchEntry::station(1));
        m_favorites->addSearch(SearchEntry::ofLine("U1"));
        m_favorites->addRecentPlace(stop(5, "Praterstern"));
        // Two searches and one recent place make 3.
        QCOMPARE(model.historyCount(), 3);
        QCOMPARE(model.historyText(), QStringLiteral("3 Einträge gespeichert"));

        model.clearHistory();
        QCOMPARE(model.historyCount(), 0);
        QCOMPARE(model.historyText(), QStringLiteral("Kein Suchverlauf gespeichert"));
        SnackHost* snack = SnackHost::instance();
        QVERIFY(snack->shown());
        QCOMPARE(snack->text(), QStringLiteral("Suchverlauf gelöscht"));
        QCOMPARE(snack->actionLabel(), QStringLiteral("Rückgängig"));

        // Added between clearing and undoing, so the undo has to merge with a newer entry instead
        // of just putting the old list back.
        m_favorites->addSearch(SearchEntry::station(9));
        snack->triggerAction();
        // The history is newest first: 9 came after the clearing and leads, then U1 and 1 return
        // in their old order. With the restored place that makes 3 + 1 = 4 entries.
        QCOMPARE(m_favorites->searchHistory(),
                 QList<SearchEntry>({SearchEntry::station(9), SearchEntry::ofLine("U1"), SearchEntry::station(1)}));
        QCOMPARE(m_favorites->recentPlaces().size(), 1);
        QCOMPARE(model.historyCount(), 4);

        // Nothing to clear: no message.
        m_favorites->clearSearchHistory();
        // Both lists must be empty, because either one alone would still give clearHistory
        // something to clear.
        m_favorites->clearRecentPlaces();
        // Starts from an empty bar, so a message seen below could only come from clearHistory.
        snack->dismiss();
        model.clearHistory();
        QVERIFY(!snack->shown());
    }

    // No language stored selects "Device"; choosing stores the code alone; deprecated
    // codes compare in their current form; the theme and live-activity reach the store.
    void languageThemeAndSwitch() {
        SettingsModel model(m_favorites.get(), m_settings.get());
        // An empty string stands for "Device" in the model, while the store has no value at all.
        QCOMPARE(model.language(), QString());
        model.chooseLanguage(QStringLiteral("en"));
        QCOMPARE(m_settings->locale(), std::optional<QString>(QStringLiteral("en")));
        QCOMPARE(model.language(), QStringLiteral("en"));
        // Choosing the empty string removes the stored code: the store answers nullopt, not an
        // empty text.
        model.chooseLanguage(QString());
        QCOMPARE(m_settings->locale(), std::nullopt);
        // The old code iw becomes he, and de-AT loses its region and becomes de.
        QCOMPARE(SettingsModel::canonicalLanguage(QStringLiteral("iw")), QStringLiteral("he"));
        QCOMPARE(SettingsModel::canonicalLanguage(QStringLiteral("de-AT")), QStringLiteral("de"));

        model.setThemeMode(QStringLiteral("dark"));
        QCOMPARE(m_settings->themeMode(), SettingsStore::ThemeMode::Dark);
        // An unknown name is ignored. Dark was set first so that a fall back to some default would
        // be noticed.
        model.setThemeMode(QStringLiteral("sepia"));
        QCOMPARE(m_settings->themeMode(), SettingsStore::ThemeMode::Dark);
        QCOMPARE(model.themeMode(), QStringLiteral("dark"));

        // With nothing stored the switch is on, so turning it off is a real change.
        QVERIFY(model.liveActivity());
        model.setLiveActivity(false);
        QCOMPARE(m_settings->liveActivity(), false);
        QCOMPARE(model.liveActivity(), false);
    }

    void textsFollowTheLanguage() {
        SettingsModel model(m_favorites.get(), m_settings.get());
        QSignalSpy changed(&model, &SettingsModel::changed);
        QCOMPARE(model.texts().value("title").toString(), QStringLiteral("Einstellungen"));
        useLanguage(QStringLiteral("en"));
        // The signal is sent by hand; the model has to answer it with its own changed, which is
        // what makes a page read the texts again.
        emit Language::instance()->changed();
        QVERIFY(!changed.isEmpty());
        QCOMPARE(model.texts().value("title").toString(), QStringLiteral("Settings"));
        // The version number is written out here, so this line has to change along with it.
        QCOMPARE(model.texts().value("aboutSubtitle").toString(), QStringLiteral("Version 1.0.3 · Data sources"));
        // The entry for German keeps its own name even while the texts are English.
        QCOMPARE(model.texts().value("german").toString(), QStringLiteral("Österreichisch"));
    }

    void legalTextWithAndWithoutTimetable() {
        // The first argument is put into the text as it stands, while the date is formatted by
        // language: 30.6.2027 in German, 30 Jun 2027 in English.
        const QString full = AboutText::legalText(QStringLiteral("2026-12-15"), QDate(2027, 6, 30));
        // The checks below go by line number, one source to a line. A line added or removed in the
        // text shifts all the indices after it.
        const QStringList lines = full.split('\n');
        QCOMPARE(lines.at(0), QStringLiteral("Daten: Wiener Linien / Stadt Wien – data.wien.gv.at, CC BY 4.0."));
        QCOMPARE(lines.at(1), QStringLiteral("Fahrplandaten (GTFS) vom 2026-12-15, Echtzeit über die OGD-Schnittstellen der Wiener Linien."));
        QVERIFY(lines.at(2).startsWith(QStringLiteral("Züge: ÖBB-Personenverkehr AG – GTFS Fahrplan (data.oebb.at), CC BY 4.0;")));
        QVERIFY2(lines.at(2).endsWith(QStringLiteral("gekürzt, gültig bis 30.6.2027.")), qPrintable(lines.at(2)));
        QCOMPARE(lines.at(3), QStringLiteral("Grundkarte: basemap.at, CC BY 4.0."));
        QVERIFY(lines.at(4).startsWith(QStringLiteral("Emoji-Bilder: ")));
        QCOMPARE(lines.at(5), QString());  // the empty line after the emoji part
        QCOMPARE(lines.at(6), SettingsModel::independenceNote());

        // Without a generated text the sentence keeps its place and just has a gap after "vom".
        // Without a date the whole "gültig bis" part goes, and the line ends in "gekürzt." at
        // once.
        const QString bare = AboutText::legalText(QString(), std::nullopt);
        QVERIFY(bare.contains(QStringLiteral("Fahrplandaten (GTFS) vom , Echtzeit")));
        QVERIFY(bare.contains(QStringLiteral("gekürzt.\n")));
        QVERIFY(!bare.contains(QStringLiteral("gültig bis")));

        useLanguage(QStringLiteral("en"));
        const QString english = AboutText::legalText(QStringLiteral("x"), QDate(2027, 6, 30));
        QVERIFY(english.contains(QStringLiteral("surroundings for the app, valid until 30 Jun 2027.")));
        QVERIFY(english.startsWith(QStringLiteral("Data: Wiener Linien / City of Vienna – data.wien.gv.at")));
    }

    // The repository's own values reach the text: its generated text and the last day of
    // its rail timetable; a repository without timetable gives none.
    void aboutModelReadsTheRepository() {
        // A null repository is a permitted argument and gives no day.
        QCOMPARE(AboutText::railLastDay(nullptr), std::nullopt);
        const auto loaded = TaskTest::run(StationRepository::load(Fixtures::projectPath("tests/fixtures/data")), 20000);
        QVERIFY(loaded.value.has_value());
        // Shares ownership, so the raw pointer passed to railLastDay below stays valid throughout
        // the test.
        const std::shared_ptr<const StationRepository> repo = *loaded.value;
        QVERIFY(repo->timetable());
        // The expected day is read from the loaded timetable and not written out, so other fixture
        // data with a different end date does not break the test.
        const QDate last = repo->timetable()->validUntil().date();
        QCOMPARE(AboutText::railLastDay(repo.get()), std::optional<QDate>(last));
        AboutModel model(repo);
        QVERIFY(model.legalText().contains(QStringLiteral("vom ") + repo->generated() + QStringLiteral(", Echtzeit")));
        // Day and month carry no leading zeros: 30 June 2027 would read "gültig bis 30.6.2027."
        QVERIFY(model.legalText().contains(QStringLiteral("gültig bis %1.%2.%3.").arg(last.day()).arg(last.month()).arg(last.year())));

        const QJsonObject stations = QJsonDocument::fromJson(Fixtures::read("data/stations.json")).object();
        // Built from the stations alone, with no timetable, so both the day and the sentence about
        // it must be missing.
        const auto plain = StationRepository::assemble(stations, std::nullopt, nullptr);
        QCOMPARE(AboutText::railLastDay(plain.get()), std::nullopt);
        QVERIFY(!AboutModel(plain).legalText().contains(QStringLiteral("gültig bis")));

        // Each listed source has to carry an address that LinkOpener can parse, otherwise its
        // entry could not be opened.
        QCOMPARE(model.sources().size(), 6);
        for (const QVariant& source : model.sources())
            QVERIFY(LinkOpener::parse(source.toMap().value("url").toString()).has_value());
    }

    // The registered licences and the bundled ones, once each, in registration order.
    void licencesListTheBundledOnes() {
        // The registry is shared by the whole process, so entries from elsewhere would upset the
        // exact list checked below. It is emptied again at the end.
        LicenseRegistry::clear();
        LicenseRegistry::addSource([] {
            return LicenseRegistry::fromFile(QStringLiteral("Noto Emoji"), QStringLiteral(":/assets/emoji/LICENSE"));
        });
        // Two models are built on purpose: if each one registered the bundled licences anew, the
        // second would list them twice. The source added above was registered before them and so
        // comes first.
        LicensesModel first;
        LicensesModel again;
        QStringList names;
        for (const QVariant& entry : again.packages()) {
            names << entry.toMap().value("package").toString();
            QVERIFY(!entry.toMap().value("text").toString().isEmpty());
        }
        QCOMPARE(names, QStringList({"Noto Emoji", "Material Icons", "Qt"}));
        QVERIFY(again.packages().at(2).toMap().value("text").toString().contains("LESSER GENERAL PUBLIC LICENSE"));
        // Wrapped lines join, blank lines part paragraphs, indented lines stay.
        QCOMPARE(LicensesModel::reflow({"Licensed under", "the License.", "", "    http://x", "Unless", ""}),
                 QStringLiteral("Licensed under the License.\n\n    http://x\n\nUnless"));
        LicenseRegistry::clear();
    }

    // Allowed are http and https with a host, in either letter case, and mailto with an address.
    // Other schemes, relative paths, and addresses that are empty or malformed are refused.
    void linkOpener_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://www.wienerlinien.at/datenschutz" << true;
        QTest::newRow("http") << "http://basemap.at/" << true;
        QTest::newRow("upper-case scheme") << "HTTPS://data.wien.gv.at" << true;
        QTest::newRow("mailto") << "mailto:info@example.org" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("custom scheme") << "kolvane://station?diva=1" << false;
        QTest::newRow("smb") << "smb://server/share" << false;
        QTest::newRow("no host") << "https:///path" << false;
        QTest::newRow("empty mailto") << "mailto:" << false;
        QTest::newRow("relative") << "/datenschutz" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("garbage") << "ht tp://a b" << false;
    }
    // Refused links never reach the system and show the plain failure message.
    void linkOpener() {
        // m_accept stays true here, so the result depends on the address alone.
        QFETCH(QString, address);
        QFETCH(bool, allowed);
        QCOMPARE(LinkOpener::open(address), allowed);
        // init empties the list before each row, so the count belongs to this one call.
        QCOMPARE(m_launched.size(), allowed ? 1 : 0);
        QCOMPARE(SnackHost::instance()->shown(), !allowed);
        if (!allowed) {
            QCOMPARE(SnackHost::instance()->text(),
                     QStringLiteral("Link konnte nicht geöffnet werden. Bitte versuchen Sie es später erneut."));
            QCOMPARE(SnackHost::instance()->actionLabel(), QString());
        }
    }

    // Unlike a refused address, this one is valid and does reach the launcher, hence the one
    // recorded entry. It is the launcher's false that makes open fail and show the message.
    void declinedLinkShowsTheMessage() {
        m_accept = false;
        useLanguage(QStringLiteral("en"));
        QVERIFY(!LinkOpener::open(QStringLiteral("https://basemap.at/")));
        QCOMPARE(m_launched.size(), 1);
        QCOMPARE(SnackHost::instance()->text(), QStringLiteral("The link could not be opened. Please try again later."));
    }

    // The settings page opens the station screen's pin sheet: chips in the station's line
    // order, a pin keyed by the lines in the order they were chosen.
    void pinSheetSavesAndDeletes() {
        PinSheetModel sheet(m_favorites.get());
        Station station;
        station.diva = 60201095;
        station.name = QStringLiteral("Schwedenplatz");
        // U1 appears twice; the sheet keeps the first and drops the second without sorting the
        // rest.
        station.lines = {"U4", "1", "U1", "2", "U1"};
        sheet.setStation(station);
        QCOMPARE(sheet.lines(), QStringList({"U4", "1", "U1", "2"}));
        // With no line selected the button offers to pin all lines, and save then stores a pin
        // without a line list.
        QCOMPARE(sheet.saveLabel(), QStringLiteral("Alle Linien hinterlegen"));
        sheet.save();
        sheet.toggle(QStringLiteral("U4"));
        sheet.toggle(QStringLiteral("U1"));
        sheet.toggle(QStringLiteral("99A"));  // not a line of the station
        QCOMPARE(sheet.selected(), QStringList({"U4", "U1"}));
        // The second pin has lines, so its key differs from that of the first and it is added
        // beside it instead of replacing it. The lines stay as chosen, U4_U1, and are not sorted
        // to U1_U4.
        sheet.save();
        QCOMPARE(m_favorites->pins().size(), 2);
        QCOMPARE(m_favorites->pins().at(1).id(), QStringLiteral("60201095-U4_U1"));
        QCOMPARE(sheet.existing().size(), 2);
        // Index 0 is the pin for all lines, so the one for U4 and U1 remains.
        sheet.removeExisting(0);
        QCOMPARE(m_favorites->pins().size(), 1);
        QCOMPARE(m_favorites->pins().at(0).id(), QStringLiteral("60201095-U4_U1"));
        // An index past the end changes nothing.
        sheet.removeExisting(5);
        QCOMPARE(m_favorites->pins().size(), 1);
    }

    // Wrong-typed parts are left out, a non-text note is ignored; a file that is not an
    // object fails.
    void privacyPolicyParsing() {
        // The parser is lenient inside the object: a section whose paragraphs and links are all
        // unusable is still kept, with empty lists, so three sections come back.
        const QByteArray json = Fixtures::read(QStringLiteral("settings/privacy_mixed.json"));
        const std::optional<PrivacyPolicy> policy = PrivacyPolicy::parse(json);
        QVERIFY(policy);
        QCOMPARE(policy->updated, QStringLiteral("2026"));
        QCOMPARE(policy->note, std::nullopt);
        QCOMPARE(policy->sections.size(), 3);
        QVERIFY(policy->sections[0].paragraphs.isEmpty() && policy->sections[0].links.isEmpty());
        QCOMPARE(policy->sections[1].paragraphs, QStringList({"one", "three"}));
        QCOMPARE(policy->sections[1].links.size(), 1);
        QCOMPARE(policy->sections[2].paragraphs, QStringList({"only"}));
        QCOMPARE(policy->sections[2].links.at(0).label, QStringLiteral("M"));

        QCOMPARE(PrivacyPolicy::parse("{\"summary\": \"S\", \"note\": \"N\"}")->note, std::optional<QString>("N"));
        // A number in place of the list still parses; the policy merely has no sections.
        QVERIFY(!PrivacyPolicy::parse("{\"sections\": 3}")->sections.size());
        // An array at the top, JSON that breaks off and empty input each give nullopt, which sets
        // them apart from a policy with little in it.
        QVERIFY(!PrivacyPolicy::parse("[1, 2]"));
        QVERIFY(!PrivacyPolicy::parse("{\"summary\": "));
        QVERIFY(!PrivacyPolicy::parse(""));
    }

    // Both shipped files load, name this program and link only over https.
    void shippedPolicies() {
        // Read from the program's Qt resources, so these are the files built into the binary.
        for (const QString& name : {QStringLiteral("privacy_policy.json"), QStringLiteral("privacy_policy_en.json")}) {
            QFile file(QStringLiteral(":/assets/legal/") + name);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(name));
            const std::optional<PrivacyPolicy> policy = PrivacyPolicy::parse(file.readAll());
            QVERIFY(policy);
            QVERIFY(!policy->updated.isEmpty() && !policy->summary.isEmpty() && policy->note);
            QVERIFY(policy->websiteUrl.startsWith(QStringLiteral("https://")));
            QVERIFY(policy->sections.size() >= 5);
            // Stricter than the parser, which accepts sections without paragraphs: a dropped part
            // in a shipped file would otherwise go unnoticed.
            for (const PolicySection& section : policy->sections) {
                QVERIFY(!section.title.isEmpty() && !section.paragraphs.isEmpty());
                for (const PolicyLink& link : section.links) QVERIFY2(link.url.startsWith("https://"), qPrintable(link.url));
            }
        }
    }

    // Only English has a file of its own here; French stands for a language without one.
    void privacyFileByLanguage_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("file");
        QTest::newRow("German") << "de" << "privacy_policy.json";
        QTest::newRow("English") << "en" << "privacy_policy_en.json";
        QTest::newRow("French falls back to German") << "fr" << "privacy_policy.json";
    }
    // The language is set before the model is built, because constructing it already starts the
    // load. Loading must show at once; QTRY_COMPARE then runs the event loop until the result is
    // in.
    void privacyFileByLanguage() {
        QFETCH(QString, language);
        QFETCH(QString, file);
        useLanguage(language);
        PrivacyModel model;
        QCOMPARE(model.status(), PrivacyModel::Status::Loading);
        QTRY_COMPARE(model.status(), PrivacyModel::Status::Loaded);
        QCOMPARE(model.fileName(), file);
        // The label follows the file: French gets the German "Stand: " too.
        QVERIFY(model.updatedText().startsWith(language == "en" ? "Last updated: " : "Stand: "));
        QVERIFY(!model.sections().isEmpty());
    }

    // A broken file fails; "Reload" shows loading again and picks up a mended file.
    void privacyFailedAndReload() {
        // A folder of its own keeps the broken file apart from the settings in m_dir. The language
        // is German, so privacy_policy.json is the name the model looks for.
        QTemporaryDir dir;
        writeFile(dir.filePath("privacy_policy.json"), "not json");
        PrivacyModel model;
        model.setFolder(dir.path());
        QTRY_COMPARE(model.status(), PrivacyModel::Status::Failed);
        QCOMPARE(model.texts().value("failed").toString(), QStringLiteral("Die Datenschutzerklärung konnte nicht geladen werden."));

        // No note and an empty section list are enough for a file to load.
        writeFile(dir.filePath("privacy_policy.json"), "{\"updatedLabel\": \"heute\", \"summary\": \"Kurz\", \"sections\": []}");
        model.reload();
        // Checked before the event loop runs again, so reload itself has to leave the failed
        // state.
        QCOMPARE(model.status(), PrivacyModel::Status::Loading);
        QTRY_COMPARE(model.status(), PrivacyModel::Status::Loaded);
        QCOMPARE(model.updatedText(), QStringLiteral("Stand: heute"));
        QVERIFY(!model.hasNote());

        // A missing file fails like a broken one, even after a successful load.
        QFile::remove(dir.filePath("privacy_policy.json"));
        model.reload();
        QTRY_COMPARE(model.status(), PrivacyModel::Status::Failed);
    }
};

// Runs the tests under a QCoreApplication without a GUI; the application object is needed for the
// event loop that QTRY_COMPARE spins.
QTEST_GUILESS_MAIN(TestSettingsScreen)
#include "test_settings_screen.moc"
