// The favourites store: every collection survives a restart, unreadable values are ignored.
#include <QTemporaryDir>
#include <QtTest>

#include "l10n/l10n.h"
#include "models/station.h"
#include "services/favorites_store.h"
#include "services/preference_store.h"

namespace {

// An empty subtitle becomes nullopt, so a place without a subtitle differs from one whose subtitle
// is an empty text.
Place address(const QString& name, const QString& id, const QString& subtitle = {}) {
    return Place(PlaceType::address, name, subtitle.isEmpty() ? std::nullopt : std::optional(subtitle), id, 48.2, 16.37);
}

Place stop(int diva, const QString& name) {
    return Place::station(diva, name, 48.2, 16.37);
}

}  // namespace

class TestFavoritesStore : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    std::unique_ptr<PreferenceStore> m_prefs;
    std::unique_ptr<FavoritesStore> m_store;

    // Simulates a new start of the app by rebuilding both objects from the file. The old store
    // goes first because it was built on a pointer to the old preferences. Every reference to the
    // earlier store dangles after this call, so callers must go on with the returned one.
    FavoritesStore& restart() {
        m_store.reset();
        m_prefs = std::make_unique<PreferenceStore>(m_dir.filePath("settings.json"));
        m_prefs->load();
        m_store = std::make_unique<FavoritesStore>(m_prefs.get());
        return *m_store;
    }

private slots:
    void init() {
        // The file is deleted before restart() reads it, so each test begins with empty
        // collections.
        QFile::remove(m_dir.filePath("settings.json"));
        useLanguage(QStringLiteral("de"));
        restart();
    }

    void everyCollectionSurvivesARestart() {
        FavoritesStore& s = *m_store;
        s.addFavorite(4);
        s.addFavorite(2);
        // Index 0 inserts in front of 4 and 2, which gives the order {9, 4, 2} expected after the
        // restart.
        s.addFavorite(9, 0);
        s.pinLine("U1");
        s.pinLine("13A");
        s.addPin(WidgetPin(42, "Karlsplatz"));
        // The same stop with a line filter is a pin of its own: its id becomes 42-13A_14A, so it
        // does not replace the unfiltered one.
        s.addPin(WidgetPin(42, "Karlsplatz", {"13A", "14A"}));
        s.addRecentPlace(stop(1, "Praterstern"));
        s.addRecentPlace(address("Mariahilfer Straße 1", "streetID:1:2:3"));
        s.addSearch(SearchEntry::station(42));
        // Station 42 and line "42" must remain two entries, which shows that the kind of entry is
        // saved along with its value.
        s.addSearch(SearchEntry::ofLine("42"));
        s.setHome(stop(7, "Stephansplatz"));
        s.setWork(address("Praterstraße 5", "a1", "Praterstraße 5 · Wien"));

        // From here on only r may be used, as s refers to the store that restart() has destroyed.
        FavoritesStore& r = restart();
        QCOMPARE(r.favorites(), QList<int>({9, 4, 2}));
        QCOMPARE(r.pinnedLines(), QStringList({"U1", "13A"}));
        QCOMPARE(r.pins().size(), 2);
        QCOMPARE(r.pins()[1].id(), QStringLiteral("42-13A_14A"));
        QCOMPARE(r.pins()[1].label(), QStringLiteral("Karlsplatz · 13A, 14A"));
        QCOMPARE(r.recentPlaces().size(), 2);
        QCOMPARE(r.recentPlaces()[0].name(), QStringLiteral("Mariahilfer Straße 1"));
        QCOMPARE(r.searchHistory(), QList<SearchEntry>({SearchEntry::ofLine("42"), SearchEntry::station(42)}));
        // The saved place is named after its role in the current language, and the station's own
        // name moves to the subtitle.
        QCOMPARE(r.home()->name(), QStringLiteral("Zuhause"));
        QCOMPARE(r.home()->diva(), std::optional<int>(7));
        QCOMPARE(r.home()->subtitle(), std::optional<QString>("Stephansplatz"));
        QCOMPARE(r.work()->subtitle(), std::optional<QString>("Praterstraße 5, Wien"));
        // Clearing removes the key from the preferences instead of saving an empty value. The
        // check after the restart reads the m_prefs that restart() has just replaced.
        r.setWork(std::nullopt);
        QVERIFY(!restart().work());
        QVERIFY(!m_prefs->contains("work_place"));
    }

    void unreadableValuesAreIgnored() {
        // The raw values go into the preferences behind the store's back; restart() then makes a
        // new store parse them.
        m_prefs->setString("favorites", "not json");
        m_prefs->setString("widget_pins", R"([{"diva":"x","name":"A"},{"diva":5,"name":"B"}])");
        // Bad entries are dropped one at a time. The number under "d" gives station 3 and the text
        // under "l" gives line U2, while an entry with neither key and one with a text under "d"
        // disappear.
        m_prefs->setString("search_history", R"([{"d":3},{"x":1},{"l":"U2"},{"d":"7"}])");
        m_prefs->setString("recent_places", R"([{"t":9,"n":"bad"},{"t":1,"n":"Good","id":"5"}])");
        m_prefs->setString("home_place", R"([1,2])");
        m_prefs->setString("work_place", R"({"t":"x"})");
        m_prefs->setStringList("pinned_lines", {"U3"});
        FavoritesStore& s = restart();
        QVERIFY(s.favorites().isEmpty());
        QCOMPARE(s.pins().size(), 1);
        QCOMPARE(s.pins()[0].diva(), 5);
        QCOMPARE(s.searchHistory(), QList<SearchEntry>({SearchEntry::station(3), SearchEntry::ofLine("U2")}));
        QCOMPARE(s.recentPlaces().size(), 1);
        QVERIFY(!s.home());
        QVERIFY(!s.work());
        QCOMPARE(s.pinnedLines(), QStringList({"U3"}));
    }

    void favouritesOrderAndUndo() {
        FavoritesStore& s = *m_store;
        QSignalSpy spy(&s, &FavoritesStore::changed);
        for (int d : {1, 2, 3}) s.addFavorite(d);
        // The return value is the index the station had, which is what an undo passes back to
        // addFavorite(); -1 means it was not in the list.
        QCOMPARE(s.removeFavorite(2), 1);
        QCOMPARE(s.removeFavorite(2), -1);
        s.addFavorite(2, 1);
        QCOMPARE(s.favorites(), QList<int>({1, 2, 3}));
        // The target is the index in the finished list: 1 moves from index 0 to index 2, so {1, 2,
        // 3} becomes {2, 3, 1}.
        s.reorderFavorites(0, 2);
        QCOMPARE(s.favorites(), QList<int>({2, 3, 1}));
        s.reorderFavorites(5, 0);
        QCOMPARE(s.favorites(), QList<int>({2, 3, 1}));
        s.removeFavorite(3);
        s.addFavorite(3, 7);
        QCOMPARE(s.favorites(), QList<int>({2, 1, 3}));
        // Four adds on a list without the station, two removals that found something and one valid
        // reorder would make seven; with the three first adds counted singly it is 3 + 1 + 1 + 1 +
        // 1 + 1 = 8. The failed removal and the reorder from index 5 add nothing.
        QCOMPARE(spy.count(), 8);  // every change once, no-ops none
    }

    void pinsReorderIgnoresOutOfRange() {
        FavoritesStore& s = *m_store;
        s.addPin(WidgetPin(1, "A"));
        s.addPin(WidgetPin(2, "B"));
        s.addPin(WidgetPin(3, "C"));
        // A source index outside the list is ignored, whereas a target beyond the end is accepted,
        // so only the third call changes the order.
        s.reorderPins(7, 0);
        s.reorderPins(-1, 0);
        s.reorderPins(0, 99);  // clamped to the end
        QStringList ids;
        for (const WidgetPin& p : s.pins()) ids << p.id();
        QCOMPARE(ids, QStringList({"2", "3", "1"}));
    }

    void recentPlacesAndHistoryCaps() {
        FavoritesStore& s = *m_store;
        // The newest place comes first and the list holds ten, so the eleventh entry pushes out S1
        // and S2 becomes the last.
        for (int i = 1; i <= 11; ++i) s.addRecentPlace(stop(i, QStringLiteral("S%1").arg(i)));
        QCOMPARE(s.recentPlaces().size(), 10);
        QCOMPARE(s.recentPlaces().last().name(), QStringLiteral("S2"));
        // Places are matched with those already listed: S9 moves up instead of appearing twice, so
        // nothing else is pushed out.
        s.addRecentPlace(stop(9, "S9"));  // the third one moves to the front
        QCOMPARE(s.recentPlaces().size(), 10);
        QCOMPARE(s.recentPlaces().first().name(), QStringLiteral("S9"));
        // The current location is not recorded as a recent place, so S9 stays in front.
        s.addRecentPlace(Place(PlaceType::currentLocation, {}));
        QCOMPARE(s.recentPlaces().first().name(), QStringLiteral("S9"));
        for (int i = 0; i < 14; ++i) s.addSearch(SearchEntry::station(i));
        QCOMPARE(s.searchHistory().size(), 12);
    }

    void restoreAfterClearKeepsNewerEntries() {
        FavoritesStore& s = *m_store;
        for (int i = 1; i <= 12; ++i) s.addSearch(SearchEntry::station(i));
        const QList<SearchEntry> cleared = s.clearSearchHistory();
        QVERIFY(s.searchHistory().isEmpty());
        s.addSearch(SearchEntry::ofLine("U6"));
        s.addSearch(SearchEntry::station(12));  // also among the cleared
        // The entries made since clearing stay in front, then the old ones follow without station
        // 12, which is already there. That would be 2 + 11 = 13 entries, so the limit of 12 drops
        // one.
        s.restoreSearchHistory(cleared);
        const QList<SearchEntry> now = s.searchHistory();
        QCOMPARE(now.size(), 12);
        QCOMPARE(now[0], SearchEntry::station(12));
        QCOMPARE(now[1], SearchEntry::ofLine("U6"));
        QCOMPARE(now[2], SearchEntry::station(11));
        QCOMPARE(QSet<SearchEntry>(now.begin(), now.end()).size(), 12);

        s.addRecentPlace(stop(1, "A"));
        s.addRecentPlace(stop(2, "B"));
        const QList<Place> places = s.clearRecentPlaces();
        s.addRecentPlace(stop(3, "C"));
        s.restoreRecentPlaces(places);
        QCOMPARE(s.recentPlaces().size(), 3);
        QCOMPARE(s.recentPlaces()[0].name(), QStringLiteral("C"));
        QCOMPARE(s.recentPlaces()[1].name(), QStringLiteral("B"));
        QCOMPARE(restart().recentPlaces().size(), 3);
    }

    void homeAndWorkFollowTheLanguage() {
        m_store->setHome(stop(7, "Stephansplatz"));
        // The spy starts after setHome(), so the one signal it counts comes from the language
        // change, which renames the saved place.
        QSignalSpy spy(m_store.get(), &FavoritesStore::changed);
        useLanguage(QStringLiteral("en"));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(m_store->home()->name(), QStringLiteral("Home"));
        m_store->setWork(stop(8, "Schottentor"));
        QCOMPARE(m_store->work()->name(), QStringLiteral("Work"));
        useLanguage(QStringLiteral("de"));
        QCOMPARE(m_store->work()->name(), QStringLiteral("Arbeit"));
    }

    void placeLabels_data() {
        QTest::addColumn<Place>("place");
        QTest::addColumn<QString>("label");
        QTest::newRow("address with place part")
            << address("Praterstraße 5", "a", "Praterstraße 5 · Wien") << "Praterstraße 5, Wien";
        // Only blanks follow the separator, so there is no place part to join with a comma and the
        // text stays as it is.
        QTest::newRow("address with blank place part") << address("Gasse 1", "a", "Gasse 1 ·  ") << "Gasse 1 ·  ";
        QTest::newRow("subtitle starts with name") << stop(1, "Karlsplatz") << "Karlsplatz";
        // This subtitle does not begin with the name, so the label is the name alone.
        QTest::newRow("other subtitle") << Place(PlaceType::poi, "Oper", QStringLiteral("Wien 1")) << "Oper";
    }
    void placeLabels() {
        QFETCH(Place, place);
        QFETCH(QString, label);
        QCOMPARE(FavoritesStore::placeLabel(place), label);
    }

    void myLinesInFirstSeenOrder() {
        FavoritesStore& s = *m_store;
        s.pinLine("U1");
        s.addPin(WidgetPin(10, "A"));
        s.addFavorite(20);
        s.addFavorite(99);  // unknown station
        const QHash<int, QStringList> lines{{10, {"13A", "2"}}, {20, {"U1", "5"}}};
        // Returning nullopt marks a station as unknown, and myLines() passes over it. Pinned lines
        // come first with U1, then pin 10 adds 13A and 2, then favourite 20 adds only 5 because U1
        // is already listed.
        const QStringList mine = s.myLines([&](int diva) -> std::optional<QStringList> {
            if (!lines.contains(diva)) return std::nullopt;
            return lines.value(diva);
        });
        QCOMPARE(mine, QStringList({"U1", "13A", "2", "5"}));
    }
};

QTEST_GUILESS_MAIN(TestFavoritesStore)
#include "test_favorites_store.moc"
