// The favourites editor over a real store: reordering by station id when the stored list
// holds ids the repository does not know, hints, removal with undo.
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "data/station_repository.h"
#include "l10n/l10n.h"
#include "screens/favorites/favorites_editor_model.h"
#include "services/favorites_store.h"
#include "services/preference_store.h"
#include "widgets/navigator.h"
#include "widgets/snack_host.h"

namespace {

// Only ids 1 to 4 exist here, so 998 and 999 in the tests below stand for stored favourites that
// have no station to show. The other two arguments of assemble() stay empty, which leaves the JSON
// as the only source of stations.
std::shared_ptr<const StationRepository> repository() {
    const QByteArray json = R"({
      "generated": "test",
      "lines": {"U1": ["metro", "E20A16", "FFFFFF"], "U6": ["metro", "9D6830", "FFFFFF"],
                "5": ["tram", "C00808", "FFFFFF"], "13A": ["bus", "0A295D", "FFFFFF"]},
      "stations": [[1, "Alpha", 48.2, 16.37, ["U1"]], [2, "Beta", 48.21, 16.37, ["13A"]],
                   [3, "Gamma", 48.22, 16.37, ["U6"]], [4, "Delta", 48.23, 16.37, ["5"]]],
      "routes": {"U1": [["Leopoldau", [1, 2]]], "U6": [["Floridsdorf", [3, 4]]],
                 "5": [["Praterstern", [4]]], "13A": [["Hbf", [2]]]}
    })";
    return StationRepository::assemble(QJsonDocument::fromJson(json).object(), std::nullopt, nullptr);
}

}  // namespace

class TestFavoritesEditor : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Declared before the store, which is built on a raw pointer to it: members are destroyed in
    // reverse order, so the store goes first.
    std::unique_ptr<PreferenceStore> m_prefs;
    std::unique_ptr<FavoritesStore> m_store;
    std::shared_ptr<const StationRepository> m_repo = repository();

    // The model gets a raw pointer to the store of the current test. Each test keeps its editor in
    // a local variable, so it is gone before cleanup() resets the store.
    std::unique_ptr<FavoritesEditorModel> editor() {
        auto m = std::make_unique<FavoritesEditorModel>();
        m->setServices(m_store.get(), m_repo);
        return m;
    }
    void favorites(const QList<int>& ids) {
        for (int id : ids) m_store->addFavorite(id);
    }

private slots:
    void init() {
        useLanguage(QStringLiteral("en"));
        // The temporary directory lives as long as the test object, so without this load() would
        // bring back the favourites of the test before.
        QFile::remove(m_dir.filePath("p.json"));
        m_prefs = std::make_unique<PreferenceStore>(m_dir.filePath("p.json"));
        m_prefs->load();
        m_store = std::make_unique<FavoritesStore>(m_prefs.get());
    }
    void cleanup() {
        // The snack host is shared by the whole process; a message left open would still be
        // showing in the next test.
        SnackHost::instance()->dismiss();
        m_store.reset();
        m_prefs.reset();
    }

    // Shown rows leave out 999 and 998; a drop moves the station next to the row it lands on.
    void reorderTranslatesShownToStored_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QList<int>>("stored");
        // stored: 1, 999, 2, 998, 3, 4   shown: 1, 2, 3, 4
        QTest::newRow("first to last") << 0 << 3 << QList<int>{999, 2, 998, 3, 4, 1};
        // Row 0 dropped on row 1 puts station 1 directly behind station 2 and so in front of the
        // hidden 998, not behind it.
        QTest::newRow("first down one") << 0 << 1 << QList<int>{999, 2, 1, 998, 3, 4};
        QTest::newRow("last to first") << 3 << 0 << QList<int>{4, 1, 999, 2, 998, 3};
        // Moving up places the station directly in front of its target: 3 lands before 2, and 999
        // keeps its place behind 1.
        QTest::newRow("up one past an unknown id") << 2 << 1 << QList<int>{1, 999, 3, 2, 998, 4};
        QTest::newRow("no move") << 2 << 2 << QList<int>{1, 999, 2, 998, 3, 4};
        // Four rows are shown, so the last valid target is 3; row 4 leaves the stored list
        // untouched.
        QTest::newRow("out of range") << 1 << 4 << QList<int>{1, 999, 2, 998, 3, 4};
    }
    void reorderTranslatesShownToStored() {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QList<int>, stored);
        favorites({1, 999, 2, 998, 3, 4});
        auto m = editor();
        QCOMPARE(m->count(), 4);
        m->move(from, to);
        QCOMPARE(m_store->favorites(), stored);
    }

    void hintsCountShownStationsAndPinnedLines() {
        auto m = editor();
        QCOMPARE(m->linesHint(), QString());
        QCOMPARE(m->stationsHint(), QString());
        favorites({1, 999});
        QCOMPARE(m->count(), 1);
        QCOMPARE(m->stationsHint(), QString());
        // The second station the repository knows makes the hint appear; the pair 1 and 999 above
        // was not enough, since only one row was shown.
        favorites({2});
        QCOMPARE(m->stationsHint(), QStringLiteral("Drag the handle to reorder"));
        m_store->pinLine("U1");
        QCOMPARE(m->linesHint(), QStringLiteral("Hold and drag to reorder"));
        const QVariantMap row = m->stationRows().at(0).toMap();
        QCOMPARE(row.value("removeTooltip").toString(), QStringLiteral("Remove Alpha"));
        // The same model must answer in the new language, so its texts cannot be fixed when it is
        // built.
        useLanguage(QStringLiteral("de"));
        QCOMPARE(m->stationRows().at(0).toMap().value("removeTooltip").toString(), QStringLiteral("Alpha entfernen"));
        QCOMPARE(m->stationsHint(), QStringLiteral("Am Griff ziehen zum Sortieren"));
    }

    void removeAndUndo() {
        favorites({1, 2, 3});
        auto m = editor();
        m->remove(3);
        QCOMPARE(SnackHost::instance()->text(), QStringLiteral("Gamma removed"));
        // The list got shorter meanwhile: back at the end.
        m_store->removeFavorite(1);
        // Gamma was removed from index 2, but the list has shrunk to {2}. The old index now lies
        // past the end, so the station is appended and the result is {2, 3}.
        SnackHost::instance()->triggerAction();
        QCOMPARE(m_store->favorites(), (QList<int>{2, 3}));

        // Added again before the undo: the undo changes nothing.
        m->remove(2);
        // Removing 2 left {3}, and adding it again gives {3, 2}. The undo must neither add a
        // second 2 nor move it back to index 0.
        m->add(2);
        SnackHost::instance()->triggerAction();
        QCOMPARE(m_store->favorites(), (QList<int>{3, 2}));

        // Unknown ids cannot be removed here.
        favorites({999});
        SnackHost::instance()->dismiss();
        m->remove(999);
        QVERIFY(m_store->isFavorite(999));
        QVERIFY(!SnackHost::instance()->shown());
    }
};

QTEST_GUILESS_MAIN(TestFavoritesEditor)
#include "test_favorites_editor.moc"
