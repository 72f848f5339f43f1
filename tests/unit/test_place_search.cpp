// The place picker's model against the fake operator server on the virtual clock: local
// hits at every keystroke, one remote search after the pause, merged and ordered sections,
// overtaken answers, the empty query and what a choice records.
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "api/efa_api.h"
#include "api/http.h"
#include "data/station_repository.h"
#include "fake_server.h"
#include "fixtures.h"
#include "l10n/l10n.h"
#include "screens/route/place_search.h"
#include "services/favorites_store.h"
#include "services/preference_store.h"
#include "virtual_clock.h"
#include "widgets/snack_host.h"

namespace {

const QString kFinder = QStringLiteral("/ogd_routing/XML_STOPFINDER_REQUEST");

std::shared_ptr<const StationRepository> stations() {
    auto station = [](int diva, const char* name, QStringList lines) {
        Station s;
        s.diva = diva;
        s.name = QString::fromUtf8(name);
        s.lat = 48.2;
        s.lon = 16.37;
        s.lines = std::move(lines);
        return s;
    };
    return StationRepository::fromStations({station(60200657, "Karlsplatz", {"U1", "U4"}),
                                            station(60201095, "Karl-Schweighofer-Gasse", {"13A"}),
                                            station(60201500, "Zieglergasse", {"U3"}),
                                            station(60209912, "Mariahilfer Straße 12", {"13A"}),
                                            station(60201199, "Kagran", {"U1"}),
                                            station(60200001, "Westbahnhof", {"U3", "U6"})});
}

// One stop-finder answer: stops as (id, name), the rest as addresses.
QByteArray finder(const QList<std::pair<QString, QString>>& hits) {
    QJsonArray points;
    for (const auto& [id, name] : hits) {
        const bool stop = !id.startsWith(QStringLiteral("street"));
        QJsonObject p{{"name", name}, {"object", name}, {"mainLoc", "Wien"}, {"stateless", id}};
        p["anyType"] = stop ? "stop" : "singlehouse";
        p["ref"] = stop ? QJsonObject{{"id", id}, {"coords", "16.37000,48.20000"}} : QJsonObject{{"place", "Wien"}};
        points.append(p);
    }
    return QJsonDocument(QJsonObject{{"stopFinder", QJsonObject{{"points", points}}}}).toJson(QJsonDocument::Compact);
}

FakeOperatorServer::Matcher named(const QString& text) {
    return [text](const FakeRequest& r) { return r.value(QStringLiteral("name_sf")) == text; };
}

}  // namespace

class TestPlaceSearch : public QObject {
    Q_OBJECT
    std::unique_ptr<ScopedVirtualClock> m_clock;
    std::unique_ptr<FakeOperatorServer> m_server;
    std::unique_ptr<JsonClient> m_client;
    std::unique_ptr<EfaApi> m_efa;
    QTemporaryDir m_dir;
    std::unique_ptr<PreferenceStore> m_prefs;
    std::unique_ptr<FavoritesStore> m_store;
    std::unique_ptr<PlaceSearchModel> m_model;

    PlaceSearchModel& fresh(bool allowCurrent = true, bool allowSaved = true) {
        m_model = std::make_unique<PlaceSearchModel>();
        m_model->setAllowCurrent(allowCurrent);
        m_model->setAllowSaved(allowSaved);
        m_model->setServices({stations(), m_efa.get(), m_store.get()});
        return *m_model;
    }
    void advance(qint64 ms) { m_clock->clock.advance(ms); }
    // Requests the picker sent for `text`.
    int asked(const QString& text) const {
        int n = 0;
        for (const FakeRequest& r : m_server->requests()) n += r.path == kFinder && r.value("name_sf") == text;
        return n;
    }
    // "kind:title" per row.
    QStringList shown() const {
        QStringList out;
        for (const KeyedRow& row : m_model->rows()->rows()) {
            const QVariantMap& v = row.values;
            const QString kind = v.value("kind").toString();
            QString title = v.value("title").toString();
            if (kind == "station") title = v.value("station").value<Station>().name;
            if (kind == "place" || kind == "recent") title = v.value("place").value<Place>().name();
            if (kind == "header" && v.value("spinner").toBool()) title += " …";
            out << kind + ':' + title;
        }
        return out;
    }
    int rowOf(const QString& entry) const { return int(shown().indexOf(entry)); }
    // Waits for the answers to arrive (network time is real; the clock stands still).
    void settle(const std::function<bool()>& done) { QTRY_VERIFY_WITH_TIMEOUT(done(), 5000); }

private slots:
    void init() {
        useLanguage(QStringLiteral("de"));
        m_clock = std::make_unique<ScopedVirtualClock>();
        m_server = std::make_unique<FakeOperatorServer>();
        QVERIFY(m_server->listen());
        m_client = std::make_unique<JsonClient>();
        m_efa = std::make_unique<EfaApi>(m_client.get(), m_server->baseUrl());
        QFile::remove(m_dir.filePath("p.json"));
        m_prefs = std::make_unique<PreferenceStore>(m_dir.filePath("p.json"));
        m_prefs->load();
        m_store = std::make_unique<FavoritesStore>(m_prefs.get());
    }
    void cleanup() {
        m_model.reset();
        SnackHost::instance()->dismiss();
        m_store.reset();
        m_efa.reset();
        m_client.reset();
        m_server.reset();
        m_clock.reset();
    }

    void typingSearchesLocallyAndRemotelyAfterThePause() {
        m_server->serve(kFinder, FakeResponse::json(finder({})));
        PlaceSearchModel& m = fresh();
        // Two letters stay local: no spinner, no request however long one waits.
        m.setText("Ka");
        QCOMPARE(m.localHits().size(), 3);
        QVERIFY(!m.loading());
        advance(2000);
        QTest::qWait(50);
        QCOMPARE(m_server->requestCount(kFinder), 0);

        // "Kar" then "Karl" within the pause: one request, 350 ms after the last key.
        m.setText("Kar");
        QVERIFY(m.loading());
        QCOMPARE(shown().last(), QStringLiteral("header:Weitere Orte & Adressen …"));
        advance(200);
        m.setText("Karl");
        advance(349);
        QTest::qWait(50);
        QCOMPARE(m_server->requestCount(kFinder), 0);
        advance(1);
        settle([&] { return !m.loading(); });
        QCOMPARE(asked("Karl"), 1);
        QCOMPARE(asked("Kar"), 0);
        QCOMPARE(m.remoteSearches(), 1);
        // Nothing remote: the stations alone, no remote header, no "Nothing found".
        QCOMPARE(shown(), (QStringList{"header:Stationen", "station:Karlsplatz", "station:Karl-Schweighofer-Gasse"}));
    }

    void remoteHitsAreMergedAndOrdered() {
        m_server->serve(kFinder,
                        FakeResponse::json(finder({{"streetID:1:12:1060", "Mariahilfer Straße 12"}, {"60209912", "Mariahilfer Straße 12"}})));
        m_server->serve(kFinder,
                        FakeResponse::json(finder({{"60201500", "Zieglergasse"}, {"60400100", "Mödling Bahnhof"}})),
                        named("Zieglergasse"));
        PlaceSearchModel& m = fresh();
        // A remote stop that is also a local hit is dropped; another stays.
        m.setText("Zieglergasse");
        advance(350);
        settle([&] { return !m.loading(); });
        QCOMPARE(shown(), (QStringList{"header:Stationen", "station:Zieglergasse", "header:Weitere Orte & Adressen",
                                       "place:Mödling Bahnhof"}));
        // An address puts the remote section first; Enter then takes its first hit.
        m.setText("Mariahilfer Straße 12");
        advance(350);
        settle([&] { return !m.loading(); });
        QCOMPARE(shown(), (QStringList{"header:Weitere Orte & Adressen", "place:Mariahilfer Straße 12",
                                       "header:Stationen", "station:Mariahilfer Straße 12"}));
        QVERIFY(m.lookingForAddress());
        QSignalSpy finished(&m, &PlaceSearchModel::finished);
        QVERIFY(m.submit());
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(1).value<Place>().type(), PlaceType::address);
        QCOMPARE(m_store->recentPlaces().size(), 1);
    }

    void failuresAndOvertakenAnswersShowNothing() {
        // A failing search: no error, and "Nothing found" once it ended.
        m_server->serve(kFinder, FakeResponse::text(500), named("Xyzzy"));
        PlaceSearchModel& m = fresh();
        m.setText("Xyzzy");
        QVERIFY(!shown().contains("empty:Nichts gefunden"));
        advance(350);
        settle([&] { return !m.loading(); });
        QCOMPARE(shown(), QStringList{"empty:Nichts gefunden"});

        // An answer for "Karl" held while the user types on: it never shows, and the
        // spinner stays with the newer search.
        m_server->serve(kFinder, FakeResponse::hold(), named("Karl"));
        m_server->serve(kFinder, FakeResponse::hold(), named("Karlsplatz"));
        m.setText("Karl");
        advance(350);
        settle([&] { return m_server->heldCount() == 1; });
        m.setText("Karlsplatz");
        m_server->releaseHeld(FakeResponse::json(finder({{"60400100", "Mödling Bahnhof"}})));
        QTest::qWait(100);
        QVERIFY(m.loading());
        QVERIFY(m.remoteHits().isEmpty());
        QVERIFY(shown().contains("header:Weitere Orte & Adressen …"));
        advance(350);
        settle([&] { return m_server->heldCount() == 1; });
        // Back to two letters while "Karlsplatz" is out: the spinner goes at once, and Enter
        // takes a station for "Ka", never the old answer.
        m.setText("Ka");
        QVERIFY(!m.loading());
        m_server->releaseHeld(FakeResponse::json(finder({{"60400100", "Mödling Bahnhof"}})));
        QTest::qWait(100);
        QVERIFY(m.remoteHits().isEmpty());
        QSignalSpy finished(&m, &PlaceSearchModel::finished);
        QVERIFY(m.submit());
        QCOMPARE(finished.at(0).at(1).value<Place>().diva(), std::optional<int>(60200657));
    }

    void emptyQueryOffers_data() {
        QTest::addColumn<bool>("allowCurrent");
        QTest::addColumn<bool>("allowSaved");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QStringList>("rows");
        const QString hint = "empty:Station oder Adresse eingeben";
        QTest::newRow("my location and the hint") << true << true << false << QStringList{"current:Mein Standort", hint};
        QTest::newRow("the goal: the hint alone") << false << true << false << QStringList{hint};
        QTest::newRow("saved places") << true << true << true
                                      << QStringList{"current:Mein Standort", "saved:Zuhause", "saved:Arbeit"};
        QTest::newRow("home picker: no saved places") << true << false << true << QStringList{"current:Mein Standort", hint};
    }
    void emptyQueryOffers() {
        QFETCH(bool, allowCurrent);
        QFETCH(bool, allowSaved);
        QFETCH(bool, saved);
        QFETCH(QStringList, rows);
        if (saved) {
            m_store->setHome(Place::station(60200657, "Karlsplatz", 48.2, 16.37));
            m_store->setWork(Place::station(60200001, "Westbahnhof", 48.19, 16.33));
        }
        m_store->addFavorite(424242);  // unknown: left out
        fresh(allowCurrent, allowSaved);
        QCOMPARE(shown(), rows);
    }

    void choicesAndTheRecentPlaces() {
        m_store->setHome(Place::station(60201500, "Zieglergasse", 48.19, 16.34));
        m_store->addFavorite(60200001);
        PlaceSearchModel& m = fresh();
        QCOMPARE(shown(), (QStringList{"current:Mein Standort", "saved:Zuhause", "header:Favoriten", "station:Westbahnhof"}));
        // A favourite station goes to the front of the recent places.
        m.choose(rowOf("station:Westbahnhof"));
        QVERIFY(m.done());
        QCOMPARE(m_store->recentPlaces().constFirst().diva(), std::optional<int>(60200001));
        // "My location" and home leave them as they are.
        for (const QString& row : {QStringLiteral("current:Mein Standort"), QStringLiteral("saved:Zuhause")}) {
            PlaceSearchModel& again = fresh();
            QSignalSpy finished(&again, &PlaceSearchModel::finished);
            again.choose(rowOf(row));
            QCOMPARE(finished.size(), 1);
            QVERIFY(finished.at(0).at(0).toBool());
            QCOMPARE(m_store->recentPlaces().size(), 1);
        }
        // Enter on a station name takes the first station.
        PlaceSearchModel& typed = fresh();
        typed.setText("Kagran");
        QVERIFY(typed.submit());
        QCOMPARE(m_store->recentPlaces().constFirst().diva(), std::optional<int>(60201199));
        QCOMPARE(m_store->recentPlaces().size(), 2);

        // The history shows newest first; clearing it offers an undo that still works after
        // the picker is gone.
        PlaceSearchModel& list = fresh();
        QCOMPARE(shown().mid(4), (QStringList{"header:Zuletzt gesucht", "recent:Kagran", "recent:Westbahnhof"}));
        const QList<Place> before = m_store->recentPlaces();
        list.clearRecent();
        QVERIFY(m_store->recentPlaces().isEmpty());
        QVERIFY(!shown().contains("header:Zuletzt gesucht"));
        m_model.reset();
        QCOMPARE(SnackHost::instance()->actionLabel(), QStringLiteral("Rückgängig"));
        SnackHost::instance()->triggerAction();
        QCOMPARE(m_store->recentPlaces(), before);
        // Its undo never reaches a store that has gone.
        PlaceSearchModel& last = fresh();
        last.clearRecent();
        m_model.reset();
        m_store.reset();
        SnackHost::instance()->triggerAction();

        // Leaving without a choice answers "nothing", once.
        m_store = std::make_unique<FavoritesStore>(m_prefs.get());
        PlaceSearchModel& left = fresh();
        QSignalSpy finished(&left, &PlaceSearchModel::finished);
        left.cancel();
        m_model.reset();
        QCOMPARE(finished.size(), 1);
        QVERIFY(!finished.at(0).at(0).toBool());
    }

    void aPickerClosedMidSearchDropsItsAnswer() {
        m_server->serve(kFinder, FakeResponse::hold(), named("Karl"));
        PlaceSearchModel& m = fresh();
        m.setText("Karl");
        advance(350);
        settle([&] { return m_server->heldCount() == 1; });
        m_model.reset();
        m_server->releaseHeld(FakeResponse::json(finder({{"60400100", "Mödling Bahnhof"}})));
        QTest::qWait(100);  // the late answer finds nothing to write to
        QVERIFY(m_store->recentPlaces().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPlaceSearch)
#include "test_place_search.moc"
