// The station repository: loading the three data files, the rail merge and the look-ups.
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <QCoroTask>

#include "data/station_repository.h"
#include "fixtures.h"
#include "json_edit.h"
#include "utils/read_error.h"

namespace {

using Repo = std::shared_ptr<const StationRepository>;

// Outcome shared by runLoad() and load(). A finished load has either repo or error set; a load
// that did not finish has done false, a null repo and an empty error.
struct Loaded {
    Repo repo;
    QString error;
    bool done = false;
    // Points at the event loop on load()'s stack and is set only while that loop may run, so the
    // coroutine has something to quit.
    QEventLoop* waiter = nullptr;
};

// A coroutine must not be a capturing lambda.
QCoro::Task<> runLoad(QString folder, QString railFolder, std::shared_ptr<Loaded> out) {
    try {
        out->repo = co_await StationRepository::load(folder, railFolder);
    } catch (const ReadError& e) {
        // Only ReadError becomes a result. Another exception would skip the lines below and leave
        // done false, and load() would then wait for its guard.
        out->error = e.message();
    }
    // Set before the quit, because load() reads done as soon as its loop returns.
    out->done = true;
    if (out->waiter) out->waiter->quit();
}

// Waits for the worker threads, with a guard against a load that never ends.
Loaded load(const QString& folder, const QString& railFolder = {}) {
    // Shared with the coroutine, which holds its own pointer: if the guard ends the wait first, a
    // late result still has somewhere to go after this function has returned.
    auto out = std::make_shared<Loaded>();
    (void)runLoad(folder, railFolder, out);
    // A load that finished without suspending has already passed its quit, so starting the loop
    // now would block until the guard fires.
    if (!out->done) {
        QEventLoop loop;
        out->waiter = &loop;
        // With the loop as context object, the timer is dropped together with it when the load
        // finishes within the 20 s.
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
        // The loop dies at the end of this block; a coroutine that finishes later must find null
        // here, not a dangling pointer.
        out->waiter = nullptr;
    }
    if (!out->done) qWarning("load did not finish");
    return *out;
}

QByteArray fixtureBytes(const char* name) { return Fixtures::read(QStringLiteral("data/") + QLatin1String(name)); }
QByteArray bytes(const QJsonObject& json) { return QJsonDocument(json).toJson(QJsonDocument::Compact); }
// The path walks objects by key and arrays by zero-based index: "stations/2/1" is element 1, the
// name, of the third station.
QByteArray editedFixture(const char* name, const QString& path, const QJsonValue& value) {
    return bytes(JsonEdit::edited(JsonEdit::parse(fixtureBytes(name)), path, value));
}

// A folder with the given files; a null array leaves the file out.
struct Folder {
    // Deletes the directory when the Folder goes, so a Folder has to outlive the load that reads
    // from it.
    QTemporaryDir dir;
    Folder(const QByteArray& stations, const QByteArray& trains, const QByteArray& trips) {
        write("stations.json", stations);
        write("trains.json", trains);
        write("trips.json", trips);
    }
    void write(const char* name, const QByteArray& content) {
        // Tests for null, not for empty: a non-null array of length zero would still create an
        // empty file.
        if (content.isNull()) return;
        QFile file(dir.filePath(QLatin1String(name)));
        // A failed check returns from write() alone. The test is marked as failed, but the
        // constructor goes on with the next file.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QString path() const { return dir.path(); }
};

QStringList names(const QList<Station>& stations) {
    QStringList out;
    for (const Station& s : stations) out << s.name;
    return out;
}
QStringList names(const QList<NearbyStation>& stations) {
    QStringList out;
    for (const NearbyStation& s : stations) out << s.station.name;
    return out;
}

Repo fixtureRepository() { return load(Fixtures::projectPath(QStringLiteral("tests/fixtures/data"))).repo; }
// Builds the repository directly from JSON, without files, worker threads or rail data, so the
// result keeps the station file's own order.
Repo stationsOnly(const QJsonObject& stations) { return StationRepository::assemble(stations, std::nullopt, nullptr); }

}  // namespace

class TestStationRepository : public QObject {
    Q_OBJECT

private slots:
    void loadsAndMergesRail() {
        const Repo repo = fixtureRepository();
        QVERIFY(repo);
        QCOMPARE(repo->generated(), QStringLiteral("Fixture 2026-03-01"));
        QVERIFY(repo->timetable());
        QVERIFY(repo->tripIndex());

        // Known ids keep their name and position and gain the rail lines in line order.
        const Station* praterstern = repo->byDiva(900);
        // byDiva() gives null for an unknown id, so the pointer is checked before the fields are
        // read.
        QVERIFY(praterstern);
        QCOMPARE(praterstern->name, QStringLiteral("Praterstern"));
        QCOMPARE(praterstern->lat, 48.2180);
        // The station file lists 5, U1, U2 for this id. The merge adds S1 and S2 and sorts the
        // result by kind: metro, S-Bahn, then tram.
        QCOMPARE(praterstern->lines, (QStringList{"U1", "U2", "S1", "S2", "5"}));
        QCOMPARE(repo->byDiva(911)->lines, (QStringList{"S45", "1A"}));
        // The merge also renames stations inside the timetable: 900 reads "Wien Praterstern" there
        // when the merge does not happen, as the test of the optional files shows.
        QCOMPARE(repo->timetable()->stationNames().value(900), QStringLiteral("Praterstern"));
        QCOMPARE(repo->timetable()->stationNames().value(910), QStringLiteral("Stephansplatz Nord"));
        QCOMPARE(repo->timetable()->stationNames().value(901), QStringLiteral("Wien Mitte"));
        // New ids are added, and the whole list is in name order.
        QVERIFY(repo->byDiva(903));
        // Eight stations without the merge, so the rail file contributes seven more.
        QCOMPARE(repo->stations().size(), 15);
        const QStringList all = names(repo->stations());
        // Compares by code unit, without a locale, so the fixture's names have to sort alike under
        // this comparison and the repository's own.
        QVERIFY2(std::is_sorted(all.begin(), all.end()), qPrintable(all.join(u", ")));
        QCOMPARE(repo->searchNames().size(), repo->stations().size());

        // A rail line named like a city line takes its style and route from the rail file.
        QCOMPARE(Lines::style(QStringLiteral("S45")).kind(), LineKind::sbahn);
        // The station file has its own S45 route whose first direction is "Alt"; reading
        // "Hütteldorf" shows that the rail file's route replaced it.
        QCOMPARE(repo->route(QStringLiteral("S45"))->directions.first().name, QStringLiteral("Hütteldorf"));
        QCOMPARE(repo->route(QStringLiteral("U1"))->directions.size(), 2);
        QVERIFY(!repo->route(QStringLiteral("U9")));
        // Grouped by kind and then by number, not as text: 1A comes before 13A, although a text
        // comparison would put 13A first because '3' sorts before 'A'.
        QCOMPARE(repo->lineNames(),
                 (QStringList{"U1", "U2", "U6", "S1", "S45", "5", "1A", "13A", "U", "N6"}));
    }

    void repeatedIdKeepsTheLaterStation() {
        const Repo repo = StationRepository::fromStations(
            {Station{7, "Erste", 48.1, 16.1, {}}, Station{8, "Andere", 48.2, 16.2, {}},
             Station{7, "Zweite", 48.3, 16.3, {}}});
        // Ids 7, 8, 7 leave two entries in the look-up, where the later 7 overwrites the earlier,
        // while the plain list keeps all three stations.
        QCOMPARE(repo->byDiva(7)->name, QStringLiteral("Zweite"));
        QCOMPARE(repo->byDiva(8)->name, QStringLiteral("Andere"));
        QVERIFY(!repo->byDiva(9));
        QCOMPARE(repo->stationsById().size(), 2);
        QCOMPARE(repo->stationsById().value(7).name, QStringLiteral("Zweite"));
        QCOMPARE(repo->stations().size(), 3);
    }

    // The application's own stations, with the rail files read from another folder.
    void loadsTheShippedStationsWithRailDataFromAFolder() {
        const Loaded loaded = load(QString(), Fixtures::railData());
        QVERIFY2(loaded.repo, qPrintable(loaded.error));
        // A lower bound instead of an exact count, so the test still holds when stations are added
        // to the data.
        QVERIFY(loaded.repo->stations().size() > 1000);
        QVERIFY(loaded.repo->timetable());
        QVERIFY(loaded.repo->tripIndex());
        QVERIFY(!loaded.repo->generated().isEmpty());
        const Station* praterstern = loaded.repo->byDiva(60201040);
        QVERIFY(praterstern && praterstern->lines.contains(QStringLiteral("S1")));
    }

    void brokenStationFileFailsTheLoad_data() {
        // Each row damages one spot of stations.json; detail is the piece of the error message
        // that has to point to that spot.
        QTest::addColumn<QByteArray>("stations");
        QTest::addColumn<QString>("detail");
        QTest::newRow("missing") << QByteArray() << "missing";
        QTest::newRow("not JSON") << QByteArray(R"({"lines": )") << "not JSON";
        QTest::newRow("not an object") << QByteArray("[1]") << "not a JSON object";
        QTest::newRow("lines not an object") << editedFixture("stations.json", "lines", 5) << "lines";
        QTest::newRow("line style short") << editedFixture("stations.json", "lines/U1", QJsonArray{"metro"}) << "U1";
        QTest::newRow("stations not a list") << editedFixture("stations.json", "stations", QJsonObject()) << "stations";
        // The message counts stations as the path does, from zero: "stations/2/1" is reported as
        // "station 2".
        QTest::newRow("station name a number") << editedFixture("stations.json", "stations/2/1", 5) << "station 2";
        QTest::newRow("station not a list") << editedFixture("stations.json", "stations/0", "x") << "station 0";
        QTest::newRow("routes not an object") << editedFixture("stations.json", "routes", QJsonArray()) << "routes";
        // The stop id is the text "920" instead of a number. It is refused, not converted, and the
        // message names the line.
        QTest::newRow("route stop a text") << editedFixture("stations.json", "routes/U1/0/1/0", "920") << "U1";
        QTest::newRow("generated a number") << editedFixture("stations.json", "generated", 5) << "generated";
    }
    void brokenStationFileFailsTheLoad() {
        QFETCH(QByteArray, stations);
        QFETCH(QString, detail);
        // Both rail files are sound here, so a failure can come from the station file alone.
        const Folder folder(stations, fixtureBytes("trains.json"), fixtureBytes("trips.json"));
        const Loaded loaded = load(folder.path());
        // Separates a load that reported its failure from one that merely ran into the 20 s guard,
        // which would also leave repo null.
        QVERIFY(loaded.done);
        QVERIFY(!loaded.repo);
        QVERIFY2(loaded.error.startsWith(QStringLiteral("Die Stationsdaten konnten nicht gelesen werden (stations.json: ")),
                 qPrintable(loaded.error));
        QVERIFY2(loaded.error.contains(detail), qPrintable(loaded.error));
    }

    void brokenOptionalFilesOnlyDropTheirPart_data() {
        QTest::addColumn<QByteArray>("trains");
        QTest::addColumn<QByteArray>("trips");
        // trains.json counts twice: it yields the timetable, and its stations and routes are
        // merged into the station data. The two can fail separately, hence separate columns for
        // timetable and merged.
        QTest::addColumn<bool>("timetable");
        QTest::addColumn<bool>("merged");
        QTest::addColumn<bool>("index");
        const QByteArray trains = fixtureBytes("trains.json");
        const QByteArray trips = fixtureBytes("trips.json");
        QTest::newRow("no trains.json") << QByteArray() << trips << false << false << true;
        QTest::newRow("trains.json not JSON") << QByteArray("{") << trips << false << false << true;
        // The first element of a trip points into the list of patterns; 99 lies past its end, and
        // one such trip discards the whole timetable.
        QTest::newRow("trip index past the patterns")
            << editedFixture("trains.json", "trips/0/0", 99) << trips << false << false << true;
        QTest::newRow("rail line style broken")
            << editedFixture("trains.json", "lines/S1", 5) << trips << false << false << true;
        // The timetable is sound, but a rail station cannot be merged: nothing of the merge stays.
        QTest::newRow("last rail station without lines")
            << editedFixture("trains.json", "stations/10", QJsonArray{999, "Neu", 48.0, 16.0}) << trips << true << false
            << true;
        // Broken routes cancel the merge but leave the timetable usable, unlike the broken line
        // style above, which costs both.
        QTest::newRow("rail routes broken") << editedFixture("trains.json", "routes/S1", 5) << trips << true << false
                                            << true;
        QTest::newRow("no trips.json") << trains << QByteArray() << true << true << false;
        QTest::newRow("trips.json not JSON") << trains << QByteArray("[") << true << true << false;
        QTest::newRow("negative start delta") << trains << editedFixture("trips.json", "lines/13A/0/3/2", -20) << true
                                              << true << false;
    }
    void brokenOptionalFilesOnlyDropTheirPart() {
        QFETCH(QByteArray, trains);
        QFETCH(QByteArray, trips);
        QFETCH(bool, timetable);
        QFETCH(bool, merged);
        QFETCH(bool, index);
        const Folder folder(fixtureBytes("stations.json"), trains, trips);
        const Loaded loaded = load(folder.path());
        QVERIFY2(loaded.repo, qPrintable(loaded.error));
        const Repo& repo = loaded.repo;
        QCOMPARE(bool(repo->timetable()), timetable);
        QCOMPARE(bool(repo->tripIndex()), index);
        // Station 903 comes from the rail file alone, so its presence tells whether the merge took
        // place.
        QCOMPARE(bool(repo->byDiva(903)), merged);
        if (merged) return;
        // Unmerged: the station file as it stands, in its own order.
        QCOMPARE(names(repo->stations()).mid(0, 3),
                 (QStringList{"Praterstern", "Stephansplatz Nord", "Stephansplatz"}));
        QCOMPARE(repo->stations().size(), 8);
        QCOMPARE(repo->byDiva(900)->lines, (QStringList{"5", "U1", "U2"}));
        // The station file's own S45 route is still in place, and S1, known from the rail file
        // only, has no route at all.
        QCOMPARE(repo->route(QStringLiteral("S45"))->directions.first().name, QStringLiteral("Alt"));
        QVERIFY(!repo->route(QStringLiteral("S1")));
        if (timetable)
            QCOMPARE(repo->timetable()->stationNames().value(900), QStringLiteral("Wien Praterstern"));
    }

    void nearby() {
        // Stations due north of the point at these distances.
        const QList<int> metres{100, 300, 600, 1000, 1500, 3000, 5000};
        QJsonArray list;
        // 111194.93 is the length in metres of one degree of latitude, so 100 m becomes about
        // 0.0009 degrees. All stations share the longitude of the query point, which makes the
        // north offset the whole distance.
        for (int m : metres)
            list.append(QJsonArray{m, QStringLiteral("N%1").arg(m), 48.2 + m / 111194.93, 16.37, QJsonArray{}});
        const Repo repo = stationsOnly(QJsonObject{{"lines", QJsonObject()}, {"stations", list}});
        const QStringList within{"N100", "N300", "N600", "N1000"};
        const QStringList nearest5{"N100", "N300", "N600", "N1000", "N1500"};
        // The limit is five, but N1500 lies outside the default radius, and four stations within
        // it are enough to do without the fallback.
        QCOMPARE(names(repo->nearby(5, 48.2, 16.37)), within);
        QCOMPARE(names(repo->nearby(3, 48.2, 16.37)), within.mid(0, 3));
        QCOMPARE(names(repo->nearby(5, 48.2, 16.37, 400)), nearest5);  // only two within: the nearest five
        QCOMPARE(names(repo->nearby(2, 48.2, 16.37)), within.mid(0, 2));
        // A limit of zero still returns the nearest station.
        QCOMPARE(names(repo->nearby(0, 48.2, 16.37)), QStringList{"N100"});
        // The fallback returns five stations even when nine are asked for.
        QCOMPARE(names(repo->nearby(9, 47.0, 15.0)), nearest5);  // far from everything
        QVERIFY(qAbs(repo->nearby(1, 48.2, 16.37).first().distance - 100) < 0.5);
        QVERIFY(stationsOnly(QJsonObject{{"lines", QJsonObject()}, {"stations", QJsonArray()}})->nearby(5, 48.2, 16.37).isEmpty());
    }

    void search_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("expected");
        // The query equals one name completely, which puts that station ahead of the longer name
        // that merely starts with it.
        QTest::newRow("full name before longer names") << "Stephansplatz" << 30
                                                       << QStringList{"Stephansplatz", "Stephansplatz Nord"};
        QTest::newRow("two words in any order") << "europa west" << 30 << QStringList{"Westbahnhof Europaplatz"};
        QTest::newRow("prefix, metro and more lines first, then word starts")
            << "haupt" << 30 << QStringList{"Hauptbahnhof", "Hauptstraße", "Am Hauptplatz"};
        QTest::newRow("spelt like the normaliser") << "HAUPTSTR." << 30 << QStringList{"Hauptstraße"};
        // The query stands at the start of no word here. Stephansplatz Nord and Westbahnhof
        // Europaplatz lead, and the last three follow in name order.
        QTest::newRow("inside words, ties by name")
            << "platz" << 30
            << QStringList{"Stephansplatz Nord", "Westbahnhof Europaplatz", "Am Hauptplatz", "Europaplatz",
                           "Stephansplatz"};
        // Same query as above with the same first two results: the limit cuts after the ranking,
        // not before.
        QTest::newRow("limit") << "platz" << 2 << QStringList{"Stephansplatz Nord", "Westbahnhof Europaplatz"};
        // Nothing searchable is left of this query, and that gives an empty list, not every
        // station.
        QTest::newRow("punctuation only") << " -- . /" << 30 << QStringList{};
        QTest::newRow("no match") << "xyz" << 30 << QStringList{};
    }
    void search() {
        QFETCH(QString, query);
        QFETCH(int, limit);
        QFETCH(QStringList, expected);
        const Repo repo = stationsOnly(JsonEdit::parse(fixtureBytes("stations.json")));
        QCOMPARE(names(repo->search(query, limit)), expected);
    }

    void searchLinesAndTerminals() {
        const Repo repo = fixtureRepository();
        // The exact match U comes first here, although lineNames() places it behind the buses.
        QCOMPARE(repo->searchLines(QStringLiteral("u")), (QStringList{"U", "U1", "U2", "U6"}));
        QCOMPARE(repo->searchLines(QStringLiteral(" u 6")), QStringList{"U6"});
        QCOMPARE(repo->searchLines(QStringLiteral("s")), (QStringList{"S1", "S45"}));
        QCOMPARE(repo->searchLines(QStringLiteral("13a")), QStringList{"13A"});
        // Spaces do not separate words in a line search: the text has to match as a whole, and no
        // line name continues 13A with a 1.
        QCOMPARE(repo->searchLines(QStringLiteral("13a 1")), QStringList{});
        QCOMPARE(repo->searchLines(QStringLiteral("   ")), QStringList{});

        QCOMPARE(repo->terminals(QStringLiteral("U1")), QStringLiteral("Hauptbahnhof ⇄ Praterstern"));
        QCOMPARE(repo->terminals(QStringLiteral("13A")), QStringLiteral("Hauptstraße ⇄ Hauptbahnhof"));  // last id unknown
        // With a single terminal known, its name stands alone without the arrow.
        QCOMPARE(repo->terminals(QStringLiteral("5")), QStringLiteral("Praterstern"));  // first id unknown
        // 1A is a known line without terminals to show and U9 is no line at all; both give an
        // empty text.
        QCOMPARE(repo->terminals(QStringLiteral("1A")), QString());
        QCOMPARE(repo->terminals(QStringLiteral("U9")), QString());
    }

    void searchLinesStopsAtTwelve() {
        QJsonObject routes;
        // Empty routes are enough, because a line becomes searchable through its key in routes.
        for (int i = 1; i <= 20; ++i) routes.insert(QStringLiteral("%1A").arg(i), QJsonArray());
        const Repo repo = stationsOnly(
            QJsonObject{{"lines", QJsonObject()}, {"stations", QJsonArray()}, {"routes", routes}});
        // Matches at the start of the name only: 2A to 9A and 20A drop out, and the eleven left
        // stay below the cap of twelve.
        QCOMPARE(repo->searchLines(QStringLiteral("1")).size(), 11);  // 1A, 10A-19A
        QCOMPARE(repo->searchLines(QStringLiteral("1")).first(), QStringLiteral("1A"));
        QJsonObject many;
        // All twenty names start with N, so here the cap decides the size.
        for (int i = 0; i < 20; ++i) many.insert(QStringLiteral("N%1").arg(i), QJsonArray());
        QCOMPARE(stationsOnly(QJsonObject{{"lines", QJsonObject()}, {"stations", QJsonArray()}, {"routes", many}})
                     ->searchLines(QStringLiteral("n"))
                     .size(),
                 12);
    }
};

QTEST_GUILESS_MAIN(TestStationRepository)
#include "test_station_repository.moc"
