// Readers of the realtime interface's boards and notices, on recorded and hand-made answers.
#include <QJsonDocument>
#include <QtTest>

#include "api/api_exception.h"
#include "api/realtime_parse.h"
#include "fixtures.h"
#include "l10n/l10n.h"

namespace {

// Fetch time handed to the reader unless a test gives its own. Countdowns are added to it, so a
// countdown of 3 is expected at 08:03. It is local time, and the inline answers carry +0100, so
// these expectations hold where the local zone is one hour ahead of UTC on this December day.
const QDateTime kNow(QDate(2026, 12, 15), QTime(8, 0));

// A local time on the date of kNow. Change the two together, or the expected times fall on another
// day than the countdowns.
QDateTime at(int h, int m, int s = 0) { return QDateTime(QDate(2026, 12, 15), QTime(h, m, s)); }

// Text that does not parse gives a null document, whose object is empty. A typo in an inline
// answer therefore looks like "{}" to the reader, and a test that expects a failure would still
// pass, for the wrong reason.
QJsonObject objectOf(const QByteArray& bytes) { return QJsonDocument::fromJson(bytes).object(); }

// Collects the pairs of station id and board that the reader returns, so that tests can look a
// station up by its id. A ReadError is not caught here and leaves through the caller.
StationBoards boardsOf(const QJsonObject& answer, const QList<int>& ids, const QDateTime& now = kNow) {
    StationBoards out;
    for (const auto& [id, board] : RealtimeParse::monitors(answer, ids, now)) out.insert(id, board);
    return out;
}

// Reads with the default fetch time, so countdowns in the recorded files count from 08:00 as well.
StationBoards fixture(const QString& name, const QList<int>& ids) {
    return boardsOf(objectOf(Fixtures::read(QStringLiteral("realtime/") + name)), ids);
}

// Keeps the order of the list, so comparing the result also checks the order of the notices.
QStringList titles(const QList<Disruption>& list) {
    QStringList out;
    for (const Disruption& d : list) out << d.name;
    return out;
}

// Keeps the stored order of the departures, so one comparison checks both the times and the
// sorting. Seconds are kept too: 08:04:30 is not 08:04.
QList<QDateTime> shownTimes(const LineDeparturesPtr& line) {
    QList<QDateTime> out;
    for (const Departure& d : line->departures) out << d.shown();
    return out;
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the table for the
// slot of the same name. The tests turn a JSON text into an object, hand it to a RealtimeParse
// reader with the station ids and a fixed fetch time, and compare the boards or notices that come
// back. They share no state but the language set in init.
class TestRealtimeParse : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and each data row. The language must be fixed
    // because wrongShapesFailTheAnswer compares the German text of the error.
    void init() { useLanguage(QStringLiteral("de")); }

    void recordedAnswers_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("station");
        QTest::addColumn<QStringList>("lines");  // name|direction|towards, board order
        QTest::addColumn<QList<int>>("counts");
        QTest::addColumn<LineKind>("kind");
        // The number expected on the first departure, next to the letter of its line: in these
        // rows H goes with 0 and R with 1.
        QTest::addColumn<int>("firstDirection");
        QTest::newRow("651") << "monitor-stop-651-data.json" << 60201013
                             << QStringList{"12A|R|Schmelz, Gablenzgasse"} << QList<int>{7} << LineKind::bus << 1;
        QTest::newRow("3435: two monitors, two lines")
            << "monitor-stop-3435-data.json" << 60201910 << QStringList{"11|H|Kaiserebersdorf", "6|H|Geiereckstraße"}
            << QList<int>{10, 16} << LineKind::tram << 0;
        QTest::newRow("784") << "monitor-stop-784-data.json" << 60201312
                             << QStringList{"15A|H|Enkplatz U Grillgasse", "65A|R|Reumannplatz U"} << QList<int>{4, 4}
                             << LineKind::bus << 0;
        QTest::newRow("4939: capitals cleaned") << "monitor-stop-4939-data.json" << 60200425
                                                << QStringList{"U3|R|Ottakring"} << QList<int>{23} << LineKind::metro << 1;
    }
    void recordedAnswers() {
        QFETCH(QString, file);
        QFETCH(int, station);
        QFETCH(QStringList, lines);
        QFETCH(QList<int>, counts);
        QFETCH(LineKind, kind);
        QFETCH(int, firstDirection);
        KOLVANE_SHARED_FIXTURE(bytes, QStringLiteral("realtime/") + file);
        // Differs from kNow on purpose of the recording's date: the first departure checked below
        // is planned for 19:03 that evening. The same value must come back on the board and on its
        // departures, so it is taken from the argument and not from the clock.
        const QDateTime fetched(QDate(2021, 9, 21), QTime(19, 0, 31));

        const auto boards = boardsOf(objectOf(bytes), {station}, fetched);
        const StationMonitorPtr board = boards.value(station);
        // On failure QVERIFY returns from the test function, so a station without a board stops
        // here before the null pointer is used.
        QVERIFY(board);
        QCOMPARE(board->fetchedAt, fetched);
        QStringList seen;
        QList<int> seenCounts;
        for (const LineDeparturesPtr& l : board->lines) {
            // Built in the form of the "lines" column, for instance "12A|R|Schmelz, Gablenzgasse",
            // so that a mismatch shows the name, direction and destination together.
            seen << l->line + '|' + l->direction + '|' + l->towards;
            seenCounts << int(l->departures.size());
            const QList<QDateTime> times = shownTimes(l);
            // The order is that of the shown times, not of the order in the answer. Equal
            // neighbours pass, since two vehicles may share a time.
            QVERIFY2(std::is_sorted(times.begin(), times.end()), qPrintable(l->line));
        }
        QCOMPARE(seen, lines);
        QCOMPARE(seenCounts, counts);

        const LineDeparturesPtr first = board->lines.constFirst();
        QCOMPARE(first->kind, kind);
        const Departure& d = first->departures.constFirst();
        QCOMPARE(d.line, first->line);
        QCOMPARE(d.towards, first->towards);
        // The line keeps its direction as a letter, the departure as an optional number, so each
        // has its own check.
        QCOMPARE(d.direction, std::optional<int>(firstDirection));
        QVERIFY(d.planned.isValid() && d.plannedKnown);
        QVERIFY(d.real.isValid() && d.realtime);
        QCOMPARE(d.fetchedAt, fetched);
        // QDateTime compares instants, so a UTC value would equal the expected one and still show
        // another hour. The time spec needs a check of its own.
        QCOMPARE(d.planned.timeSpec(), Qt::LocalTime);
        // One recording is also checked against fixed values. The live time is 58 seconds after
        // the planned one, which shows that the seconds survive the reading.
        if (file == QLatin1String("monitor-stop-651-data.json")) {
            QCOMPARE(d.planned, QDateTime(QDate(2021, 9, 21), QTime(19, 3)));
            QCOMPARE(d.real, QDateTime(QDate(2021, 9, 21), QTime(19, 3, 58)));
            QCOMPARE(d.platform, QStringLiteral("2"));
            QVERIFY(d.barrierFree);
        }
    }

    void linesMergeByNameDirectionAndTowards() {
        const auto boards = fixture("merge.json", {60200001, 60200002, 60200003});
        // Three boards for three ids, although the answer holds nothing for the last of them.
        QCOMPARE(boards.size(), 3);

        const StationMonitorPtr board = boards.value(60200001);
        QCOMPARE(board->lines.size(), 2);
        const LineDeparturesPtr leopoldau = board->lines.at(0);
        // The second platform's object joins the first one's line and keeps its values.
        QCOMPARE(leopoldau->towards, QStringLiteral("Leopoldau"));
        QCOMPARE(leopoldau->platform, QStringLiteral("1"));
        QCOMPARE(leopoldau->kind, LineKind::metro);
        QVERIFY(leopoldau->barrierFree);
        // The departure at 08:07 comes from the second platform and stands between two others, so
        // joined departures have to be sorted in and not just appended.
        QCOMPARE(shownTimes(leopoldau), (QList<QDateTime>{at(8, 4, 30), at(8, 7), at(8, 10)}));
        const Departure& joined = leopoldau->departures.at(1);
        // A joined departure agrees with the line on its kind but keeps its own platform and
        // access: the line says platform 1 and barrier free, this departure platform 3 and not
        // barrier free.
        QCOMPARE(joined.kind, LineKind::metro);
        QCOMPARE(joined.platform, QStringLiteral("3"));  // listed under the other platform
        QVERIFY(!joined.barrierFree);
        QCOMPARE(board->lines.at(1)->towards, QStringLiteral("Oberlaa"));
        QCOMPARE(board->lines.at(1)->direction, QStringLiteral("R"));

        // The same line at another station stays that station's.
        QCOMPARE(boards.value(60200002)->lines.size(), 1);
        QCOMPARE(boards.value(60200002)->lines.at(0)->departures.size(), 1);

        // Asked for but absent from the answer: an empty board of this fetch.
        const StationMonitorPtr missing = boards.value(60200003);
        QVERIFY(missing);
        QVERIFY(missing->lines.isEmpty() && missing->disruptions.isEmpty());
        QCOMPARE(missing->fetchedAt, kNow);

        // Texts holding the separator of a joined key stay apart: "A|", "" and "A", "|" differ.
        const QByteArray odd = R"({"data": {"monitors": [{"locationStop": {"properties": {"name": "1"}}, "lines": [
            {"name": "A|", "direction": "", "towards": "X"}, {"name": "A", "direction": "|", "towards": "X"}]}]}})";
        // Joined with "|", both lines would give the key "A|||X" and fall into one. The three
        // parts have to be compared separately.
        QCOMPARE(boardsOf(objectOf(odd), {1}).value(1)->lines.size(), 2);
    }

    // Fields of the vehicle win over those of its line, and a field the vehicle lacks comes from
    // the line. This holds field by field, so a vehicle may bring its own destination and still
    // take the line's platform.
    void vehicleFieldsOverLineFields() {
        const StationMonitorPtr board = fixture("vehicle.json", {60200005}).value(60200005);
        const QList<Departure> deps = board->lines.at(0)->departures;
        QCOMPARE(deps.size(), 3);

        // The index is the place after sorting by shown time, not the place in the file.
        const Departure& own = deps.at(0);  // 08:06 real, listed second
        QCOMPARE(own.real, at(8, 6));
        QCOMPARE(own.towards, QStringLiteral("Westbahnhof"));
        QCOMPARE(own.platform, QStringLiteral("4"));
        QVERIFY(own.barrierFree && own.realtime && own.atStop);
        QCOMPARE(own.direction, std::optional<int>(1));

        const Departure& inherited = deps.at(1);
        QCOMPARE(inherited.towards, QStringLiteral("Hütteldorf"));
        QCOMPARE(inherited.platform, QStringLiteral("3"));
        QVERIFY(!inherited.barrierFree && !inherited.realtime && !inherited.atStop);
        QCOMPARE(inherited.direction, std::optional<int>(0));

        // Realtime support without a live time is not live; "true" as text is not true.
        const Departure& scheduled = deps.at(2);
        QVERIFY(!scheduled.realtime && !scheduled.barrierFree);
        QCOMPARE(scheduled.towards, QStringLiteral("Hütteldorf"));
    }

    // Equal vehicles one after another read alike, and one that differs in between reads its own.
    void repeatedVehiclesReadAsTheirOwn() {
        // The platform comes as a number here and as text on the line, and both must read as text.
        // The same goes for richtungsId: the number 2 gives direction 1, and the line's text "1"
        // gives direction 0.
        const QByteArray a = R"({"towards": "WESTBAHNHOF", "platform": 4, "realtimeSupported": true, "richtungsId": 2})";
        // Has neither platform nor richtungsId, so this vehicle must take both from the line and
        // nothing from the vehicle before it.
        const QByteArray b = R"({"towards": "OTTAKRING", "onStop": true, "barrierFree": true, "realtimeSupported": true})";
        // Builds one departure whose live time, if it has one, equals the planned time. The minute
        // goes into the text without padding, so it needs two digits.
        const auto departure = [](int minute, const QByteArray& vehicle, bool live = true) {
            const QByteArray time = "\"2026-12-15T08:" + QByteArray::number(minute) + ":00.000+0100\"";
            return R"({"departureTime": {"timePlanned": )" + time + (live ? R"(, "timeReal": )" + time : "") +
                   R"(}, "vehicle": )" + vehicle + "}";
        };
        const QByteArray json = R"({"data": {"monitors": [{"locationStop": {"properties": {"name": 1}}, "lines": [
            {"name": "49", "towards": "Hütteldorf", "platform": "3", "richtungsId": "1", "departures": [)" +
                                departure(10, a) + "," + departure(11, a, false) + "," + departure(12, b) + "," +
                                departure(13, a) + "]}]}]}}";
        // The boards are temporaries that are gone after this statement, so the list is copied and
        // not held by reference.
        const QList<Departure> deps = boardsOf(objectOf(json), {1}).value(1)->lines.at(0)->departures;
        QCOMPARE(deps.size(), 4);
        // Departures 0, 1 and 3 carry the same vehicle. The last one follows a different vehicle,
        // so what was read for that one must not stick.
        for (int i : {0, 1, 3}) {
            QCOMPARE(deps.at(i).towards, QStringLiteral("Westbahnhof"));
            QCOMPARE(deps.at(i).platform, QStringLiteral("4"));
            QCOMPARE(deps.at(i).direction, std::optional<int>(1));
            QVERIFY(!deps.at(i).atStop && !deps.at(i).barrierFree);
        }
        // The second departure has the same vehicle text as the first but no live time. Being live
        // therefore depends on the departure and cannot be reused along with the vehicle.
        QVERIFY(deps.at(0).realtime && !deps.at(1).realtime && deps.at(3).realtime);
        QCOMPARE(deps.at(2).towards, QStringLiteral("Ottakring"));
        // Platform 3 and direction 0 are the line's values, because this vehicle names neither.
        QCOMPARE(deps.at(2).platform, QStringLiteral("3"));
        QCOMPARE(deps.at(2).direction, std::optional<int>(0));
        QVERIFY(deps.at(2).atStop && deps.at(2).barrierFree && deps.at(2).realtime);
    }

    // A time text with other letters is no time, however often it comes: the countdown stands in.
    void timeTextsWithOtherLetters() {
        // Only the last letter spoils the time. The text is used twice in a row, so a second
        // reading must refuse it just like the first.
        const QByteArray odd = R"({"departureTime": {"timePlanned": "2026-12-15T08:10:00.000+0100ä", "countdown": 3}})";
        const QByteArray json = R"({"data": {"monitors": [{"locationStop": {"properties": {"name": 1}}, "lines": [
            {"name": "49", "departures": [)" + odd + "," + odd +
                                R"(, {"departureTime": {"timePlanned": "2026-12-15T08:20:00.000+0100"}}]}]}]}})";
        const StationMonitorPtr board = boardsOf(objectOf(json), {1}).value(1);
        // Both odd departures fall back to 08:03 and both stay: equal times are not merged. The
        // well-formed text after them is still read as 08:20.
        QCOMPARE(shownTimes(board->lines.at(0)),
                 (QList<QDateTime>{kNow.addSecs(180), kNow.addSecs(180),
                                   QDateTime(QDate(2026, 12, 15), QTime(8, 20))}));
    }

    void countdownOnlyAndPartialTimes() {
        const QList<Departure> deps = fixture("countdown.json", {60200006}).value(60200006)->lines.at(0)->departures;
        struct Row {
            QDateTime planned;
            QDateTime real;
            bool realtime;
            bool plannedKnown;
        };
        // Expected departures in shown order. An empty QDateTime means that no such time was read.
        // "plannedKnown" is true just where the planned time itself could be read; a time worked
        // out from a countdown or taken over from the live time still fills "planned" but leaves
        // the flag false.
        const QList<Row> expected = {
            {kNow.addSecs(180), {}, false, false},  // countdown 3
            {kNow.addSecs(300), {}, false, false},  // unreadable planned time: countdown 5
            {at(8, 20), at(8, 20), true, false},    // only the live time
            {at(8, 30), {}, false, true},           // unreadable live time, countdown unused
        };
        QCOMPARE(deps.size(), expected.size());  // a countdown as text and an empty entry are skipped
        for (qsizetype i = 0; i < deps.size(); ++i) {
            // Given as the failure message, so that a failing check tells which row of the table
            // it was.
            const QByteArray row = QByteArray::number(i);
            QVERIFY2(deps.at(i).planned == expected.at(i).planned, row);
            QVERIFY2(deps.at(i).real == expected.at(i).real, row);
            QVERIFY2(deps.at(i).realtime == expected.at(i).realtime, row);
            QVERIFY2(deps.at(i).plannedKnown == expected.at(i).plannedKnown, row);
            QVERIFY2(deps.at(i).fetchedAt == kNow, row);
        }
    }

    // One instant in several forms and stations, next to one half a minute later: each reads as
    // its own local time, whatever the stations before it held.
    void plannedTimesAcrossStations() {
        // 08:10 with +0100, 07:10 with Z and 08:10 without an offset are meant as the same
        // instant; the last is read as local time. The entries at 08:10:30 differ from it by the
        // seconds alone, so treating texts as equal up to the minute would show here.
        const QByteArray answer = R"({"data": {"monitors": [
          {"locationStop": {"properties": {"name": "1"}}, "lines": [{"name": "13A", "departures": {"departure": [
            {"departureTime": {"timePlanned": "2026-12-15T08:10:00.000+0100"}},
            {"departureTime": {"timePlanned": "2026-12-15T08:10:30.000+0100"}}]}}]},
          {"locationStop": {"properties": {"name": "2"}}, "lines": [{"name": "2", "departures": {"departure": [
            {"departureTime": {"timePlanned": "2026-12-15T07:10:00Z"}},
            {"departureTime": {"timePlanned": "2026-12-15T08:10:00"}},
            {"departureTime": {"timePlanned": "2026-12-15T08:10:30.000+0100"}}]}}]}]}})";
        const StationBoards boards = boardsOf(objectOf(answer), {1, 2});
        // Indexed by station id minus one, so the ids asked for have to stay 1 and 2.
        const QList<QList<QDateTime>> expected = {{at(8, 10), at(8, 10, 30)}, {at(8, 10), at(8, 10), at(8, 10, 30)}};
        for (int station : {1, 2}) {
            // A reference is enough here because "boards" outlives it and keeps the line alive.
            const QList<Departure>& deps = boards.value(station)->lines.at(0)->departures;
            QCOMPARE(deps.size(), expected.at(station - 1).size());
            for (qsizetype i = 0; i < deps.size(); ++i) {
                QCOMPARE(deps.at(i).planned, expected.at(station - 1).at(i));
                // The comparison above accepts the same instant in another time zone. Comparing
                // the clock time as well catches 07:10 where 08:10 should be shown.
                QCOMPARE(deps.at(i).planned.time(), expected.at(station - 1).at(i).time());
                QCOMPARE(deps.at(i).planned.timeSpec(), Qt::LocalTime);
            }
        }
    }

    void directionFromRichtungsId() {
        const QList<Departure> deps = fixture("direction.json", {60200007}).value(60200007)->lines.at(0)->departures;
        // A value that gives no direction must leave it empty instead of falling back to 0, which
        // is a real direction.
        const QList<std::optional<int>> expected = {1, 1, 0, std::nullopt, std::nullopt,
                                                    std::nullopt, std::nullopt, std::nullopt, std::nullopt};
        QCOMPARE(deps.size(), expected.size());
        for (qsizetype i = 0; i < deps.size(); ++i) QVERIFY2(deps.at(i).direction == expected.at(i), QByteArray::number(i));
    }

    // A notice can belong to more than one board: "e" is expected at both stations, while "a", "c"
    // and "d" each show at one.
    void disruptionsByStopOrByMajorLine() {
        const auto boards = fixture("disruptions.json", {60200010, 60200020});
        QCOMPARE(titles(boards.value(60200010)->disruptions), (QStringList{"a", "e"}));
        QCOMPARE(titles(boards.value(60200020)->disruptions), (QStringList{"c", "d", "e"}));
    }

    void singleObjectsCountAsLists() {
        // One object where a list is usual must read as a list of one, for the lines and
        // departures as well as for the notices.
        const StationMonitorPtr board = fixture("singles.json", {60200030}).value(60200030);
        QCOMPARE(board->lines.size(), 1);
        QCOMPARE(board->lines.at(0)->line, QStringLiteral("5A"));
        QCOMPARE(shownTimes(board->lines.at(0)), QList<QDateTime>{at(8, 9)});
        QCOMPARE(titles(board->disruptions), QStringList{"s"});
    }

    // Departures wrapped one by one read as the list they make; a wrapped value that is no
    // object gives no departure. An object with a departure's own members is that departure,
    // whatever else it holds.
    void departuresWrappedOneByOne() {
        // The entries give 08:09, 08:02, nothing for the 3, then 08:04 and 08:06. The countdown of
        // 9 inside the last entry is ignored because that entry has its own departureTime; reading
        // it would add a second 08:09.
        const StationMonitorPtr board = boardsOf(objectOf(R"({"data": {"monitors": [
            {"locationStop": {"properties": {"name": "1"}}, "lines": [{"name": "5A", "departures": [
              {"departure": {"departureTime": {"timePlanned": "2026-12-15T08:09:00.000+0100"}}},
              {"departure": [{"departureTime": {"countdown": 2}}]}, {"departure": 3},
              {"departureTime": {"countdown": 4}},
              {"departureTime": {"countdown": 6}, "departure": {"departureTime": {"countdown": 9}}}]}]}]}})"),
                                                  {1})
                                             .value(1);
        QCOMPARE(board->lines.size(), 1);
        QCOMPARE(shownTimes(board->lines.at(0)),
                 (QList<QDateTime>{kNow.addSecs(120), kNow.addSecs(240), kNow.addSecs(360), at(8, 9)}));
    }

    // An answer of the wrong shape, or with a member of the wrong type where the boards
    // depend on it, fails whole: no station may look as if nothing ran there.
    void wrongShapesFailTheAnswer_data() {
        QTest::addColumn<QByteArray>("json");
        // A valid station, so that the rows using it fail because of the member under test.
        // Without it the monitor would be unusable for lack of a station, and the row would pass
        // without reaching that member.
        const QByteArray stop = R"("locationStop": {"properties": {"name": 1}})";
        QTest::newRow("empty object") << QByteArray("{}");
        QTest::newRow("data a list") << QByteArray(R"({"data": []})");
        QTest::newRow("data null") << QByteArray(R"({"data": null})");
        QTest::newRow("no monitors") << QByteArray(R"({"data": {}})");
        QTest::newRow("monitors a text") << QByteArray(R"({"data": {"monitors": "x"}})");
        QTest::newRow("monitors a number") << QByteArray(R"({"data": {"monitors": 3}})");
        // An empty list of monitors is a valid answer, so the failure here can come only from the
        // traffic infos.
        QTest::newRow("traffic infos a text") << QByteArray(R"({"data": {"monitors": [], "trafficInfos": "x"}})");
        QTest::newRow("properties a text")
            << QByteArray(R"({"data": {"monitors": [{"locationStop": {"properties": "60200001"}}]}})");
        QTest::newRow("lines a text") << R"({"data": {"monitors": [{)" + stop + R"(, "lines": "x"}]}})";
        QTest::newRow("departures a text")
            << R"({"data": {"monitors": [{)" + stop + R"(, "lines": [{"departures": "x"}]}]}})";
        QTest::newRow("departure list a number")
            << R"({"data": {"monitors": [{)" + stop + R"(, "lines": [{"departures": {"departure": 5}}]}]}})";
        QTest::newRow("departureTime a number")
            << R"({"data": {"monitors": [{)" + stop + R"(, "lines": [{"departures": [{"departureTime": 3}]}]}]}})";
        QTest::newRow("vehicle a boolean")
            << R"({"data": {"monitors": [{)" + stop + R"(, "lines": [{"departures": [{"vehicle": true}]}]}]}})";
        QTest::newRow("type a number") << R"({"data": {"monitors": [{)" + stop + R"(, "lines": [{"type": 4}]}]}})";
        QTest::newRow("traffic info title a list")
            << QByteArray(R"({"data": {"monitors": [], "trafficInfos": [{"title": ["x"]}]}})");
        // Items listed of which none can be read.
        QTest::newRow("monitors none an object") << QByteArray(R"({"data": {"monitors": [1]}})");
        // Neither entry is usable: the first has no station and the second is no object. A list
        // that had entries but yields none is an error, unlike a list that was empty from the
        // start.
        QTest::newRow("monitors none with a station") << QByteArray(R"({"data": {"monitors": [{"lines": []}, 2]}})");
        QTest::newRow("traffic infos none an object")
            << QByteArray(R"({"data": {"monitors": [], "trafficInfos": ["x", null]}})");
    }
    void wrongShapesFailTheAnswer() {
        QFETCH(QByteArray, json);
        // Stays empty if nothing is thrown, and then the comparison below fails. The test needs no
        // separate check that the exception came.
        QString message;
        try {
            RealtimeParse::monitors(objectOf(json), {1}, kNow);
        } catch (const ReadError& e) {
            message = e.message();
        }
        QCOMPARE(message, QStringLiteral("Unerwartete Antwort vom Server."));
    }

    // Read leniently: a monitor without an id, list entries that are no objects, a departure
    // without any time are skipped; no monitors at all is a real board of nothing.
    void itemsThatLackWhatTheyNeedAreSkipped() {
        // One usable monitor is enough for the answer to be read. In it "x", the departure 1 and
        // the empty departureTime drop out, which leaves the countdown of 4 at 08:04.
        const auto boards = boardsOf(objectOf(R"({"data": {"monitors": [{"lines": [{"name": "1"}]}, 7,
            {"locationStop": {"properties": {"name": "2"}}, "lines": ["x", {"name": "N6", "departures": [1,
            {"departureTime": {}}, {"departureTime": {"countdown": 4}}]}]}]}})"),
                                     {1, 2});
        // The monitor without a station is dropped with its line. That this line is named "1" does
        // not make it part of station 1.
        QVERIFY(boards.value(1)->lines.isEmpty());
        QCOMPARE(boards.value(2)->lines.size(), 1);
        QCOMPARE(shownTimes(boards.value(2)->lines.at(0)), QList<QDateTime>{kNow.addSecs(4 * 60)});
        // A null counts as an empty list, while an answer without the "monitors" member fails, as
        // the "no monitors" row above shows.
        for (const char* none : {R"({"data": {"monitors": []}})", R"({"data": {"monitors": null}})"})
            QVERIFY(boardsOf(objectOf(none), {1}).value(1)->lines.isEmpty());
    }

    // At a terminus the operator lists a line whose only departure has no time, towards a
    // platform notice: that is a note of the board, not a direction. A line with no
    // departures listed at all stays a line; departures may be wrapped one by one.
    void terminusNoticeIsNoLine() {
        const StationMonitorPtr board = fixture("terminus.json", {60201370}).value(60201370);
        QStringList lines;
        for (const LineDeparturesPtr& line : board->lines) lines << line->line + u'|' + line->towards;
        // The notice must not appear as a destination of U6, while N64 stays although it has no
        // departures.
        QCOMPARE(lines, (QStringList{"U6|Floridsdorf", "N64|Alterlaa U"}));
        QCOMPARE(shownTimes(board->lines.at(0)), (QList<QDateTime>{at(8, 4, 30), at(8, 9)}));
        QVERIFY(board->lines.at(1)->departures.isEmpty());
        // The text that stood as the destination is kept as a note, with the name and kind of the
        // line it came from.
        QCOMPARE(board->notes, (QList<BoardNote>{{QStringLiteral("U6"), LineKind::metro, QStringLiteral("Alle Züge Gleis 1")}}));
        // U6 counts once although it has two departures, and N64 is left out because it has no
        // time to sort by.
        QCOMPARE(board->sortedByTime().size(), 1);
        QCOMPARE(board->sortedByTime().at(0)->towards, QStringLiteral("Floridsdorf"));
        // The station still counts the note's line for the major notices on it.
        QCOMPARE(titles(board->disruptions), QStringList{"u6"});

        // Only such a line: a board without lines, its note kept; a vehicle's own text wins.
        const StationMonitorPtr alone = boardsOf(objectOf(R"({"data": {"monitors": [
            {"locationStop": {"properties": {"name": "1"}}, "lines": [
              {"name": "U1", "towards": "", "type": "ptMetro", "departures": [
                {"departureTime": {}, "vehicle": {"towards": "ZÜGE NACH LEOPOLDAU GLEIS 2"}}, {"departureTime": {}}]},
              {"name": "U4", "towards": "", "type": "ptMetro", "departures": [{"departureTime": {}}]}]}]}})"),
                                                  {1})
                                             .value(1);
        // Both lines have departures without times, so neither stays a line. U1 leaves a note
        // because its vehicle brings a text; U4 has no text in either place and leaves nothing.
        QVERIFY(alone->lines.isEmpty());
        // A note does not make the board count as filled, so code that skips empty boards has to
        // look at the notes separately.
        QVERIFY(alone->isEmpty());
        QCOMPARE(alone->notes, (QList<BoardNote>{{QStringLiteral("U1"), LineKind::metro, QStringLiteral("Züge Nach Leopoldau Gleis 2")}}));
    }

    void noticeLists() {
        QCOMPARE(titles(RealtimeParse::trafficInfos(objectOf(Fixtures::read("realtime/traffic-info-list.json")))),
                 (QStringList{"ma_1", "li_7", "mi_3"}));
        const QList<Disruption> news = RealtimeParse::news(objectOf(Fixtures::read("realtime/news-list.json")));
        QCOMPARE(titles(news), (QStringList{"n1", "n2"}));
        QCOMPARE(news.at(0).kind, DisruptionKind::news);
        QCOMPARE(news.at(1).kind, DisruptionKind::elevatorPlanned);
        // A missing or null list of notices is an empty result here, while a missing "data" fails,
        // as checked below. The boards are stricter: without "monitors" their answer fails.
        QVERIFY(RealtimeParse::news(objectOf(R"({"data": {}})")).isEmpty());
        QVERIFY(RealtimeParse::trafficInfos(objectOf(R"({"data": {"trafficInfos": null}})")).isEmpty());
        // A single object instead of a list counts as a list of one.
        QCOMPARE(RealtimeParse::trafficInfos(objectOf(R"({"data": {"trafficInfos": {"name": "one"}}})")).size(), 1);

        // Wrong shapes fail the list.
        const auto fails = [](auto read) {
            try {
                read();
            } catch (const ReadError&) {
                return true;
            }
            return false;
        };
        QVERIFY(fails([] { RealtimeParse::news(objectOf(R"({"data": {"pois": [{"title": 5}]}})")); }));
        QVERIFY(fails([] { RealtimeParse::news(objectOf(R"({"data": {"pois": "x"}})")); }));
        QVERIFY(fails([] { RealtimeParse::news(QJsonObject()); }));
        QVERIFY(fails([] { RealtimeParse::trafficInfos(objectOf(R"({"data": {"trafficInfos": 1}})")); }));
        QVERIFY(fails([] { RealtimeParse::trafficInfos(objectOf(R"({"data": "x"})")); }));
        QVERIFY(fails([] { RealtimeParse::trafficInfos(objectOf(R"({"data": {"trafficInfos": [1]}})")); }));
        QVERIFY(fails([] { RealtimeParse::news(objectOf(R"({"data": {"pois": ["x", 2]}})")); }));
        // The counterpart of the check before it: one readable item is enough, and the bad one is
        // skipped without failing the list.
        QCOMPARE(RealtimeParse::news(objectOf(R"({"data": {"pois": [1, {"title": "n"}]}})")).size(), 1);
    }

    // Notices as the operator sends them: a traffic info's status stands at its top level
    // (an attributes status wins), and a news item's measure begins at "validFrom", days after
    // it was published at "start".
    void noticesOfTheRealShape() {
        const QList<Disruption> traffic =
            RealtimeParse::trafficInfos(objectOf(Fixtures::read("realtime/traffic-infos-real.json")));
        QCOMPARE(titles(traffic), (QStringList{"ftaz_2024_0301", "ma_2024_0301", "mi_2024_0301"}));
        // The three statuses stay as the texts they came as and are not mapped to a fixed set, so
        // "in Arbeit" stands next to "active".
        QCOMPARE(traffic.at(0).status, std::optional<QString>("active"));
        QCOMPARE(traffic.at(1).status, std::optional<QString>("resolved"));
        QCOMPARE(traffic.at(2).status, std::optional<QString>("in Arbeit"));
        QCOMPARE(traffic.at(0).station, std::optional<QString>("Stephansplatz"));
        QCOMPARE(traffic.at(1).stops, (QList<int>{4901, 4902}));

        const QList<Disruption> news = RealtimeParse::news(objectOf(Fixtures::read("realtime/news-real.json")));
        QCOMPARE(news.size(), 2);
        const Disruption& lift = news.at(0);
        QCOMPARE(lift.kind, DisruptionKind::elevatorPlanned);
        // The start must be that of the measure, since isActiveAt is checked against it below: 1
        // March is too early, and 08:00 on 4 March lies between start and end.
        QCOMPARE(lift.start, QDateTime(QDate(2024, 3, 4), QTime(0, 0)));
        QCOMPARE(lift.end, QDateTime(QDate(2024, 3, 29), QTime(23, 59)));
        QVERIFY(!lift.isActiveAt(QDateTime(QDate(2024, 3, 1), QTime(8, 0))));
        QVERIFY(lift.isActiveAt(QDateTime(QDate(2024, 3, 4), QTime(8, 0))));
        QCOMPARE(lift.stops, QList<int>{4101});
        // Without "validFrom" the publication is the start.
        QCOMPARE(news.at(1).start, QDateTime(QDate(2024, 2, 28), QTime(8, 0)));
    }

    // Words in capitals keep their first letter and have the rest lowered, with hyphens, slashes
    // and brackets starting a new word. Short ones stay: "ABC" is unchanged, while "BAHN" becomes
    // "Bahn". Runs of blanks and tabs shrink to one space and the ends are trimmed.
    void cleanTowards() {
        const struct {
            const char* in;
            const char* out;
        } rows[] = {
            {"HÜTTELDORF", "Hütteldorf"},
            {"SCHOTTENTOR-UNIVERSITÄT", "Schottentor-Universität"},
            {"KARLSPLATZ U", "Karlsplatz U"},
            {"FLORIDSDORF (S)", "Floridsdorf (S)"},
            {"U6", "U6"},
            {"Westbahnhof", "Westbahnhof"},
            {"  SIEBENHIRTEN \t  U6 ", "Siebenhirten U6"},
            {"HEILIGENSTADT/U4", "Heiligenstadt/U4"},
            {"U BAHN-U", "U Bahn-U"},
            {"ABC", "ABC"},
            {"Rennweg u", "Rennweg u"},  // already mixed case: left alone
            {"", ""},
        };
        // The rows are plain bytes with umlauts, so both sides are decoded as UTF-8 before they
        // are compared. Otherwise the lowering of "Ü" and "Ä" could not be checked.
        for (const auto& r : rows)
            QCOMPARE(RealtimeParse::_cleanTowards(QString::fromUtf8(r.in)), QString::fromUtf8(r.out));
    }
};

// Provides a main function with a core application and no GUI, so the tests run without a display.
QTEST_GUILESS_MAIN(TestRealtimeParse)
#include "test_realtime_parse.moc"
