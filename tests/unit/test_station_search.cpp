// The station and line search's view-model over a small repository with routes: what it
// lists for a typed or blank text, as a search and as a picker, its history and the picks.
#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "data/station_repository.h"
#include "fake_position_source.h"
#include "fixtures.h"
#include "l10n/l10n.h"
#include "screens/search/station_search_screen.h"
#include "services/favorites_store.h"
#include "services/location_service.h"
#include "services/preference_store.h"
#include "widgets/navigator.h"
#include "widgets/snack_host.h"

namespace {

std::shared_ptr<const StationRepository> repository() {
    static const std::shared_ptr<const StationRepository> repo = StationRepository::assemble(
        QJsonDocument::fromJson(Fixtures::read(QStringLiteral("data/stations.json"))).object(), std::nullopt, nullptr);
    return repo;
}

// "key" for each row, headers by their key too.
QStringList keys(const StationSearchModel& model) { return model.rows()->keys(); }

QList<int> historyIds(const FavoritesStore& store) {
    QList<int> out;
    for (const SearchEntry& e : store.searchHistory()) out << (e.isStation() ? e.divaValue() : -1);
    return out;
}

}  // namespace

class TestStationSearch : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<PreferenceStore> m_prefs;
    std::unique_ptr<FavoritesStore> m_store;
    std::unique_ptr<LocationService> m_location;
    FakePositionSource* m_source = nullptr;

    std::unique_ptr<StationSearchModel> model(bool picker) {
        auto m = std::make_unique<StationSearchModel>();
        m->setPicker(picker);
        m->setServices({repository(), m_store.get(), m_location.get()});
        return m;
    }

private slots:
    void init() {
        useLanguage(QStringLiteral("en"));
        QFile::remove(m_dir.filePath("p.json"));
        m_prefs = std::make_unique<PreferenceStore>(m_dir.filePath("p.json"));
        m_prefs->load();
        m_store = std::make_unique<FavoritesStore>(m_prefs.get());
        m_location = std::make_unique<LocationService>([] { return std::optional<LatLon>(LatLon{48.2, 16.37}); },
                                                       m_prefs.get(), nullptr, [this](QObject* parent) {
                                                           m_source = new FakePositionSource(parent);
                                                           return m_source;
                                                       });
    }
    void cleanup() {
        SnackHost::instance()->dismiss();
        m_location.reset();
        m_store.reset();
        m_prefs.reset();
        useLanguage(QStringLiteral("de"));
    }

    // Typed texts, as a search and as a picker: lines come first and only outside a picker,
    // the stations header only between lines and stations.
    void typedTextLists_data() {
        QTest::addColumn<bool>("picker");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("a line and a station") << false << "u"
                                              << QStringList{"header-lines", "line-U", "line-U1", "line-U2", "line-U6"};
        QTest::newRow("picker: no lines") << true << "u" << QStringList{};
        QTest::newRow("a tram line") << false << "5"
                                           << QStringList{"header-lines", "line-5"};
        QTest::newRow("stations only") << false << "haupt"
                                       << QStringList{"station-920", "station-921", "station-922"};
        QTest::newRow("a night line") << false << "N6"
                                            << QStringList{"header-lines", "line-N6"};
        QTest::newRow("picker finds stations") << true << "stephansplatz"
                                               << QStringList{"station-911", "station-910"};
    }
    void typedTextLists() {
        QFETCH(bool, picker);
        QFETCH(QString, text);
        QFETCH(QStringList, rows);
        auto m = model(picker);
        m->setText(text);
        QCOMPARE(keys(*m).mid(0, rows.size()), rows);
        QStringList stations;
        for (const Station& s : m->results()) stations << QStringLiteral("station-") + QString::number(s.diva);
        QStringList expected = rows.filter(QStringLiteral("line-"));
        if (!expected.isEmpty()) {
            expected.prepend(QStringLiteral("header-lines"));
            if (!stations.isEmpty()) expected << QStringLiteral("header-stations");
        }
        expected += stations;
        QCOMPARE(keys(*m), expected);
        QCOMPARE(m->empty(), expected.isEmpty());
        QCOMPARE(m->emptyState().value("title").toString(),
                 QStringLiteral("No station found"));
    }

    void aLineRowNamesItsTerminals() {
        auto m = model(false);
        m->setText(QStringLiteral("13a"));
        const KeyedRow line = m->rows()->rows().at(1);
        QCOMPARE(line.key, QStringLiteral("line-13A"));
        QCOMPARE(line.values.value("terminals").toString(), repository()->terminals(QStringLiteral("13A")));
        QVERIFY(line.values.value("terminals").toString().contains(QStringLiteral(" ⇄ ")));
    }

    // Blank (spaces too): the history without unknown entries, then the favourites; the clear
    // button shows for spaces. Nothing at all: "Where to?".
    void blankShowsHistoryAndFavorites() {
        auto m = model(false);
        QVERIFY(m->empty());
        QCOMPARE(m->emptyState().value("title").toString(), QStringLiteral("Where to?"));
        QVERIFY(!m->showClear());

        m_store->addSearch(SearchEntry::station(900));
        m_store->addSearch(SearchEntry::ofLine(QStringLiteral("Q9")));   // no such line
        m_store->addSearch(SearchEntry::station(12345));                 // no such station
        m_store->addSearch(SearchEntry::ofLine(QStringLiteral("U6")));
        m_store->addFavorite(930);
        m_store->addFavorite(4711);  // unknown: left out
        m->setText(QStringLiteral("   "));
        QVERIFY(m->showClear());
        QCOMPARE(keys(*m), (QStringList{"header-recent", "history-U6", "history-900", "header-favorites", "favorite-930"}));
        const QVariantMap u6 = m->rows()->rows().at(1).values;
        QCOMPARE(u6.value("terminals").toString(), repository()->terminals(QStringLiteral("U6")));
        QCOMPARE(m->rows()->rows().at(0).values.value("action").toString(), QStringLiteral("Clear history"));
        // Hidden entries stay stored.
        QCOMPARE(m_store->searchHistory().size(), 4);

        // A picker hides line entries.
        auto p = model(true);
        QCOMPARE(keys(*p), (QStringList{"header-recent", "history-900", "header-favorites", "favorite-930"}));

        // The row's remove button and the swipe remove the entry; the rows follow at once.
        m->removeHistory(QStringLiteral("history-U6"));
        QCOMPARE(keys(*m), (QStringList{"header-recent", "history-900", "header-favorites", "favorite-930"}));
        QCOMPARE(m_store->searchHistory().size(), 3);
    }

    // A pick records the station at the front in both modes; submitting picks the best
    // result, or nothing without results; a page that is going picks nothing.
    void picksRecordAndSubmitTakesTheFirst() {
        for (const bool picker : {false, true}) {
            m_store->clearSearchHistory();
            m_store->addSearch(SearchEntry::station(900));
            m_store->addSearch(SearchEntry::station(930));
            auto m = model(picker);
            QSignalSpy picked(m.get(), &StationSearchModel::picked);
            // From the history: to the front.
            QVERIFY(m->pick(*repository()->byDiva(900)));
            QCOMPARE(historyIds(*m_store), (QList<int>{900, 930}));
            QCOMPARE(keys(*m).mid(1, 2), (QStringList{"history-900", "history-930"}));

            m->setText(QStringLiteral("xyzzy"));
            QVERIFY(!m->submit());
            QCOMPARE(picked.size(), 1);
            m->setText(QStringLiteral("Haupt"));
            QVERIFY(m->submit());
            QCOMPARE(picked.size(), 2);
            QCOMPARE(picked.at(1).at(0).value<Station>().diva, m->results().constFirst().diva);
            QCOMPARE(historyIds(*m_store).constFirst(), m->results().constFirst().diva);

            // The page went (a second click of a double click): nothing more.
            m->setAccepting(false);
            QVERIFY(!m->pick(*repository()->byDiva(930)));
            QVERIFY(!m->submit());
            QCOMPARE(picked.size(), 2);
            QCOMPARE(historyIds(*m_store).constFirst(), m->results().constFirst().diva);
        }
    }

    void aLineIsRecordedAndOpened() {
        auto m = model(false);
        QSignalSpy lines(Navigator::instance(), &Navigator::lineRequested);
        m->openLine(QStringLiteral("U1"));
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.at(0).at(0).toString(), QStringLiteral("U1"));
        QCOMPARE(m_store->searchHistory().constFirst(), SearchEntry::ofLine(QStringLiteral("U1")));
        m->setAccepting(false);
        m->openLine(QStringLiteral("U2"));
        QCOMPARE(lines.size(), 1);
    }

    // Clearing shows an undo that brings the old entries back in their order, behind one
    // added since; an undo after the store went does nothing.
    void clearAndUndo() {
        for (int diva : {930, 911, 900}) m_store->addSearch(SearchEntry::station(diva));
        auto m = model(false);
        m->clearHistory();
        QVERIFY(m_store->searchHistory().isEmpty());
        QVERIFY(m->empty());
        QCOMPARE(SnackHost::instance()->text(), QStringLiteral("Search history cleared"));
        QCOMPARE(SnackHost::instance()->actionLabel(), QStringLiteral("Undo"));
        m_store->addSearch(SearchEntry::station(920));
        SnackHost::instance()->triggerAction();
        QCOMPARE(historyIds(*m_store), (QList<int>{920, 900, 911, 930}));

        m->clearHistory();
        m.reset();
        m_store.reset();
        SnackHost::instance()->triggerAction();  // no store: nothing
    }

    // The distance shows only with a live fix, the fallback position never.
    void distanceOnlyWithALiveFix() {
        auto m = model(false);
        m->setText(QStringLiteral("Praterstern"));
        QCOMPARE(m->rows()->rows().constFirst().values.value("distance").toString(), QString());
        auto started = m_location->start();
        QVERIFY(m_source);
        m_source->deliver(48.2180, 16.3950);
        QTRY_VERIFY(m_location->hasFix());
        QCOMPARE(m->rows()->rows().constFirst().values.value("distance").toString(), QStringLiteral("220 m"));
    }

    // Rows keep their place in the model while the text grows: the same station is the same
    // row, moved, not a new one.
    void rowsAreKeptAcrossKeystrokes() {
        auto m = model(false);
        m->setText(QStringLiteral("haupt"));
        QSignalSpy inserted(m->rows(), &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(m->rows(), &QAbstractItemModel::rowsRemoved);
        m->setText(QStringLiteral("hauptb"));
        QCOMPARE(keys(*m), (QStringList{"station-920"}));
        QCOMPARE(inserted.size(), 0);
        QVERIFY(!removed.isEmpty());
        // The same results again (a trailing blank): nothing moves or changes.
        QSignalSpy changed(m->rows(), &QAbstractItemModel::dataChanged);
        removed.clear();
        m->setText(QStringLiteral("hauptb "));
        QCOMPARE(keys(*m), (QStringList{"station-920"}));
        QCOMPARE(inserted.size() + removed.size() + changed.size(), 0);
    }

    // A station listed twice gets a second key; rows that moved are not mistaken for the
    // shown row in their new place.
    void repeatedStationsKeepUniqueKeys() {
        const Station* a = repository()->byDiva(920);
        const Station* b = repository()->byDiva(921);
        QVERIFY(a && b);
        KeyedRows shown;
        StationSearch::Input input;
        input.text = QStringLiteral("haupt");
        input.withLines = false;
        input.results = {*a, *b, *a, *a};
        input.shown = &shown;
        shown.update(StationSearch::rows(*repository(), input));
        QCOMPARE(shown.keys(), (QStringList{"station-920", "station-921", "station-920#2", "station-920#3"}));

        input.results = {*b, *a, *a};
        const QList<KeyedRow> next = StationSearch::rows(*repository(), input);
        QStringList keys;
        for (const KeyedRow& r : next) keys << r.key;
        QCOMPARE(keys, (QStringList{"station-921", "station-920", "station-920#2"}));
        QCOMPARE(next.at(0).values.value("station").value<Station>().diva, 921);
        QCOMPARE(next.at(1).values.value("number").toInt(), 1);
        QCOMPARE(next.at(2).values.value("number").toInt(), 2);
    }

    void germanTexts() {
        useLanguage(QStringLiteral("de"));
        auto m = model(false);
        QCOMPARE(m->hint(), QStringLiteral("Station oder Linie suchen"));
        m->setTitle(QStringLiteral("Favorit hinzufügen"));
        QCOMPARE(m->hint(), QStringLiteral("Favorit hinzufügen"));
        QCOMPARE(m->emptyState().value("title").toString(), QStringLiteral("Wohin soll’s gehen?"));
        m->setText(QStringLiteral("U6"));
        QCOMPARE(m->rows()->rows().constFirst().values.value("title").toString(), QStringLiteral("Linien"));
    }
};

QTEST_MAIN(TestStationSearch)
#include "test_station_search.moc"
