// Rail connections over the timetable: changes, windows, alternatives, clock changes, and a
// cross-check against a brute-force earliest-arrival search.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>
#include <random>
#include <thread>

#include "data/train_router.h"
#include "data/train_timetable.h"

namespace {

// The third day of the fixtures that start on 1 June, so the service days before and after it are
// in the timetable as well.
const QDate kDay(2026, 6, 3);

using Times = QList<QPair<int, int>>;

// Parses a timetable in the data file's form. Missing "lineNames", "headsigns", "services"
// and "stations" are filled in: one line, one headsign, one service running every day, and
// every station of the patterns.
TrainTimetable timetable(QJsonObject json) {
    // Only absent keys are filled in, so a test can bring its own, as bruteForceCrossCheck does
    // with its services.
    if (!json.contains(QLatin1String("lineNames"))) json[QStringLiteral("lineNames")] = QJsonArray{QStringLiteral("R")};
    if (!json.contains(QLatin1String("headsigns"))) json[QStringLiteral("headsigns")] = QJsonArray{QStringLiteral("X")};
    if (!json.contains(QLatin1String("services"))) {
        const int days = json.value(QLatin1String("days")).toInt();
        // A service is a base64 bit mask with one bit per day, rounded up to whole bytes: 8 days
        // take one byte, 300 days take 38.
        json[QStringLiteral("services")] =
            QJsonArray{QString::fromLatin1(QByteArray((days + 7) / 8, char(0xff)).toBase64())};
    }
    if (!json.contains(QLatin1String("stations"))) {
        // Keeps each station once, in order of first appearance in the patterns.
        QList<int> ids;
        for (const QJsonValue& p : json.value(QLatin1String("patterns")).toArray())
            for (const QJsonValue& stop : p.toArray())
                if (!ids.contains(stop.toArray().at(0).toInt())) ids << stop.toArray().at(0).toInt();
        QJsonArray stations;
        for (const int id : ids) stations.append(QJsonArray{id, QStringLiteral("S%1").arg(id), 48.2, 16.37});
        json[QStringLiteral("stations")] = stations;
    }
    return TrainTimetable::parse(json);
}

// In the fixtures a pattern's stop is station, arrival and departure in minutes after the trip's
// start, and a trip begins with its pattern and start minute. T1 of kChange has pattern 0 and
// start 590, so it leaves station 1 at 09:50 and reaches station 2, ten minutes on, at 10:00.
TrainTimetable timetable(const char* text) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(text), &error);
    // Stops the run, since a broken fixture would otherwise become an empty timetable and the rows
    // that expect no routes would pass.
    if (error.error != QJsonParseError::NoError) qFatal("bad fixture: %s", qPrintable(error.errorString()));
    return timetable(doc.object());
}

// Trip names label the legs; every trip runs every day from 1 to 8 June 2026.

// change:
//   T1  1 09:50 -> 2 10:00
//   T2  2 10:04 -> 3 10:20   4 minutes after T1
//   T3  2 10:03 -> 3 10:10   3 minutes after T1: too short
//   L1  1 09:40 -> 4 09:50 -> 3 10:00, leaving 4 at 09:50: staying on needs no change time
const char* kChange = R"({"validFrom": "20260601", "days": 8,
 "patterns": [[[1, 0, 0, ""], [2, 10, 10, ""]], [[2, 0, 0, ""], [3, 16, 16, ""]], [[2, 0, 0, ""], [3, 7, 7, ""]],
              [[1, 0, 0, ""], [4, 10, 10, ""], [3, 20, 20, ""]]],
 "trips": [[0, 590, 0, 0, 0, "T1", 0], [1, 604, 0, 0, 0, "T2", 0], [2, 603, 0, 0, 0, "T3", 0],
           [3, 580, 0, 0, 0, "L1", 0]]})";

// alternatives, all 1 -> 3:
//   T1 08:00 -> 09:00
//   T2 08:30 -> 09:00   leaves later, arrives the same minute
//   T3 08:40 -> 09:30   beaten by T4
//   T4 09:00 -> 09:20
//   T5 09:30 -> 10:30
const char* kAlternatives = R"({"validFrom": "20260601", "days": 8,
 "patterns": [[[1, 0, 0, ""], [3, 60, 60, ""]], [[1, 0, 0, ""], [3, 30, 30, ""]], [[1, 0, 0, ""], [3, 50, 50, ""]],
              [[1, 0, 0, ""], [3, 20, 20, ""]]],
 "trips": [[0, 480, 0, 0, 0, "T1", 0], [1, 510, 0, 0, 0, "T2", 0], [2, 520, 0, 0, 0, "T3", 0],
           [3, 540, 0, 0, 0, "T4", 0], [0, 570, 0, 0, 0, "T5", 0]]})";

// origins:
//   T1  1 08:05 -> 3 08:30   before origin 1's own minute
//   T2  2 08:00 -> 3 08:40
//   T3  1 08:10 -> 3 08:50
//   T4  1 20:05 -> 3 20:30   more than 720 minutes after the earliest origin
const char* kOrigins = R"({"validFrom": "20260601", "days": 8,
 "patterns": [[[1, 0, 0, ""], [3, 25, 25, ""]], [[2, 0, 0, ""], [3, 40, 40, ""]], [[1, 0, 0, ""], [3, 40, 40, ""]]],
 "trips": [[0, 485, 0, 0, 0, "T1", 0], [1, 480, 0, 0, 0, "T2", 0], [2, 490, 0, 0, 0, "T3", 0],
           [0, 1205, 0, 0, 0, "T4", 0]]})";

// night, 1 -> 2:
//   N1  00:10 -> 00:40 as minutes 1450 to 1480 of the service day before
//   M1  00:00 -> 00:20
const char* kNight = R"({"validFrom": "20260601", "days": 8,
 "patterns": [[[1, 0, 0, ""], [2, 30, 30, ""]], [[1, 0, 0, ""], [2, 20, 20, ""]]],
 "trips": [[0, 1450, 0, 0, 0, "N1", 0], [1, 0, 0, 0, 0, "M1", 0]]})";

// targets:
//   L1  1 08:00 -> 2 08:10 -> 3 08:20 -> 4 08:30
//   X1  1 08:05 -> 4 08:25
//   B1  2 08:14 -> 5 08:20   4 minutes after L1 at 2
const char* kTargets = R"({"validFrom": "20260601", "days": 8,
 "patterns": [[[1, 0, 0, ""], [2, 10, 10, ""], [3, 20, 20, ""], [4, 30, 30, ""]], [[1, 0, 0, ""], [4, 20, 20, ""]],
              [[2, 0, 0, ""], [5, 6, 6, ""]]],
 "trips": [[0, 480, 0, 0, 0, "L1", 0], [1, 485, 0, 0, 0, "X1", 0], [2, 494, 0, 0, 0, "B1", 0]]})";

// clock, every day of March to December 2026:
//   T1  1 09:30 -> 2 09:50
//   T2  1 10:30 -> 2 10:50
//   N1  1 01:40 -> 4 01:58
//   N2  4 03:01 -> 5 03:20   63 wall-clock minutes after N1, 3 real ones when summer time begins
//   N3  4 03:02 -> 5 03:30
const char* kClock = R"({"validFrom": "20260301", "days": 300,
 "patterns": [[[1, 0, 0, ""], [2, 20, 20, ""]], [[1, 0, 0, ""], [4, 18, 18, ""]], [[4, 0, 0, ""], [5, 19, 19, ""]],
              [[4, 0, 0, ""], [5, 28, 28, ""]]],
 "trips": [[0, 570, 0, 0, 0, "T1", 0], [0, 630, 0, 0, 0, "T2", 0], [1, 100, 0, 0, 0, "N1", 0],
           [2, 181, 0, 0, 0, "N2", 0], [3, 182, 0, 0, 0, "N3", 0]]})";

const char* fixture(const QString& name) {
    static const QHash<QString, const char*> all{{"change", kChange}, {"alternatives", kAlternatives},
                                                 {"origins", kOrigins},  {"night", kNight},
                                                 {"targets", kTargets},  {"clock", kClock}};
    // An unknown name gives a null pointer, which timetable() reads as empty text and rejects as a
    // bad fixture.
    return all.value(name);
}

// "1@09:50,2@10:00" on the given day.
QHash<int, QDateTime> origins(const QString& text, QDate day) {
    QHash<int, QDateTime> out;
    // Skipping empty parts makes "" an empty set of origins, as the "no origins" row needs. A
    // station named twice keeps its last time.
    for (const QString& part : text.split(u',', Qt::SkipEmptyParts)) {
        const QStringList f = part.split(u'@');
        out.insert(f[0].toInt(), QDateTime(day, QTime::fromString(f[1], QStringLiteral("HH:mm"))));
    }
    return out;
}

// "T1 1 09:50-2 10:00 / T2 2 10:04-3 10:20" per route.
QStringList describe(const TrainTimetable& t, const QList<TrainRoute>& routes,
                     const QString& format = QStringLiteral("HH:mm")) {
    QStringList out;
    for (const TrainRoute& r : routes) {
        QStringList legs;
        for (const TrainLeg& leg : r.legs) {
            // Goes through toTripLeg, so the expected texts also cover the conversion to names,
            // stations and planned times. A missing station number shows as -1.
            const TripLeg l = t.toTripLeg(leg);
            legs << QStringLiteral("%1 %2 %3-%4 %5")
                        .arg(l.tripName, QString::number(l.origin.diva.value_or(-1)), l.origin.planned.toString(format),
                             QString::number(l.destination.diva.value_or(-1)), l.destination.planned.toString(format));
        }
        out << legs.join(QStringLiteral(" / "));
    }
    return out;
}

// The invariants every route holds, or what breaks them.
QString broken(const TrainTimetable& t, const TrainRoute& r, const QHash<int, QDateTime>& origins) {
    // Returns an empty string for a sound route. The count comes first because the checks below
    // take the first and last leg, which an empty route lacks.
    if (r.legs.isEmpty() || r.legs.size() > TrainRouter::kMaxLegs) return QStringLiteral("leg count");
    if (!origins.contains(r.fromStation) || r.departure < origins.value(r.fromStation)) return QStringLiteral("origin");
    // The route's own departure, arrival and stations must agree with those worked out from its
    // legs.
    if (r.departure != t.departureOf(r.legs.first()) || r.arrival != t.arrivalOf(r.legs.last()) ||
        r.fromStation != t.stationAt(r.legs.first(), r.legs.first().board) ||
        r.toStation != t.stationAt(r.legs.last(), r.legs.last().alight))
        return QStringLiteral("ends");
    for (qsizetype i = 0; i < r.legs.size(); ++i) {
        const TrainLeg& leg = r.legs[i];
        if (leg.alight <= leg.board) return QStringLiteral("leg %1 backwards").arg(i);
        if (i == 0) continue;
        const TrainLeg& before = r.legs[i - 1];
        if (t.stationAt(before, before.alight) != t.stationAt(leg, leg.board)) return QStringLiteral("gap at %1").arg(i);
        // secsTo counts real seconds, so across the spring clock change 01:58 to 03:01 is 180, not
        // 3780. Staying on a train is one leg and never reaches this check.
        if (t.arrivalOf(before).secsTo(t.departureOf(leg)) < 60 * TrainRouter::kChangeMinutes)
            return QStringLiteral("short change at %1").arg(i);
    }
    return {};
}

}  // namespace

// The table tests compare routes, written out as text by describe(), with expected lines over
// small fixtures, and route() also puts each result through broken(). bruteForceCrossCheck then
// does without expected lines: it builds random timetables and compares the router with a plain
// search of its own.
class TestTrainRouter : public QObject {
    Q_OBJECT

private slots:
    void route_data() {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QList<int>>("targets");
        QTest::addColumn<bool>("allTargets");
        QTest::addColumn<int>("maxResults");
        QTest::addColumn<QStringList>("expected");

        // T1 leaves at the origin's very minute and still counts. It arrives at 10:00, so T3 at
        // 10:03 is too soon although it would arrive earlier, and T2 at 10:04 just makes it.
        QTest::newRow("4-minute change; boarding at the origin's minute")
            << "change" << kDay << "1@09:50" << QList<int>{3} << false << 4
            << QStringList{"T1 1 09:50-2 10:00 / T2 2 10:04-3 10:20"};
        // L1 stands at station 4 for no time at all and still carries the passenger through to
        // 10:00, ahead of T1 and T2 at 10:20.
        QTest::newRow("staying on needs no change time")
            << "change" << kDay << "1@09:40" << QList<int>{3} << false << 1 << QStringList{"L1 1 09:40-3 10:00"};
        // With T1 gone nothing leaves station 1 any more, so T2 and T3 from station 2 are out of
        // reach.
        QTest::newRow("one minute after the departure")
            << "change" << kDay << "1@09:51" << QList<int>{3} << false << 4 << QStringList{};

        // T1 and T2 both arrive at 09:00, and T2 leaves later, so it takes T1's place. T3 arrives
        // at 09:30, after T4, which also leaves later.
        QTest::newRow("later departure, same arrival replaces; beaten route never listed")
            << "alternatives" << kDay << "1@08:00" << QList<int>{3} << false << 4
            << QStringList{"T2 1 08:30-3 09:00", "T4 1 09:00-3 09:20", "T5 1 09:30-3 10:30"};
        // T1 is replaced by T2 and uses up no place, so T4 still fits in the two.
        QTest::newRow("maxResults counts routes kept")
            << "alternatives" << kDay << "1@08:00" << QList<int>{3} << false << 2
            << QStringList{"T2 1 08:30-3 09:00", "T4 1 09:00-3 09:20"};
        // With one result wanted the search ends at the first route found, so T1 stays although T2
        // would replace it.
        QTest::newRow("maxResults 1: the first scan")
            << "alternatives" << kDay << "1@08:00" << QList<int>{3} << false << 1 << QStringList{"T1 1 08:00-3 09:00"};
        QTest::newRow("maxResults 0") << "alternatives" << kDay << "1@08:00" << QList<int>{3} << false << 0
                                      << QStringList{};
        QTest::newRow("maxResults 0 with allTargets")
            << "alternatives" << kDay << "1@08:00" << QList<int>{3} << true << 0 << QStringList{};
        QTest::newRow("no origins") << "alternatives" << kDay << "" << QList<int>{3} << false << 4 << QStringList{};
        QTest::newRow("no targets") << "alternatives" << kDay << "1@08:00" << QList<int>{} << false << 4
                                    << QStringList{};
        // Station 7 as origin and station 8 as target are not in the timetable; both must lead to
        // an empty answer, not a failure.
        QTest::newRow("unknown stations") << "alternatives" << kDay << "7@08:00" << QList<int>{3, 8} << false << 4
                                          << QStringList{};
        // The eight days run from 1 to 8 June, so the 9th has no trips, and those of the 8th were
        // over by 10:30 that day.
        QTest::newRow("past the last day") << "alternatives" << QDate(2026, 6, 9) << "1@08:00" << QList<int>{3}
                                           << false << 4 << QStringList{};

        // The window opens at 08:00 because of station 2, but T1 leaves station 1 at 08:05, before
        // that origin's own 08:10, and must not be used.
        QTest::newRow("each origin from its own minute; window from the earliest")
            << "origins" << kDay << "1@08:10,2@08:00" << QList<int>{3} << false << 4
            << QStringList{"T2 2 08:00-3 08:40", "T3 1 08:10-3 08:50"};
        // T4 starts at minute 1205 and the origin is minute 480: 725 minutes apart, past the
        // window of 720.
        QTest::newRow("a departure 725 minutes after the origin is never used")
            << "origins" << kDay << "1@08:00" << QList<int>{3} << false << 4
            << QStringList{"T1 1 08:05-3 08:30", "T3 1 08:10-3 08:50"};

        // Station 3 is given twice and listed once. Stations 3 and 5 are both reached at 08:20,
        // and 3 comes first because it was given first. Station 4 is reached by X1 at 08:25, not
        // by L1 at 08:30.
        QTest::newRow("target arrivals, earliest first, equal arrivals in the given order")
            << "targets" << kDay << "1@08:00" << QList<int>{4, 3, 2, 5, 3} << true << 4
            << QStringList{"L1 1 08:00-2 08:10", "L1 1 08:00-3 08:20", "L1 1 08:00-2 08:10 / B1 2 08:14-5 08:20",
                           "X1 1 08:05-4 08:25"};
        // From 08:00 the earliest target is station 2 at 08:10. Leaving later than L1, only X1
        // remains, and it reaches station 4; stations 3 and 5 therefore get no route.
        QTest::newRow("without allTargets the earliest target of each pass")
            << "targets" << kDay << "1@08:00" << QList<int>{4, 3, 2, 5} << false << 4
            << QStringList{"L1 1 08:00-2 08:10", "X1 1 08:05-4 08:25"};
    }
    void route() {
        QFETCH(QString, fixture);
        QFETCH(QDate, day);
        QFETCH(QString, from);
        QFETCH(QList<int>, targets);
        QFETCH(bool, allTargets);
        QFETCH(int, maxResults);
        QFETCH(QStringList, expected);
        // The :: is needed because the fetched variable fixture hides the function of that name.
        const TrainTimetable t = timetable(::fixture(fixture));
        const QHash<int, QDateTime> o = origins(from, day);
        const QList<TrainRoute> routes = t.route(o, targets, allTargets, maxResults);
        QCOMPARE(describe(t, routes), expected);
        for (const TrainRoute& r : routes) QCOMPARE(broken(t, r, o), QString());
    }

    // The window reaches into the service day before and, from noon on, the day after.
    void windowDays_data() {
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<QStringList>("expected");
        // N1 runs at minute 1450 of 2 June, which is 00:10 on the 3rd. M1 left at 00:00, and its
        // next run is nearly a day away.
        QTest::newRow("run of the day before past midnight")
            << QDateTime(kDay, QTime(0, 5)) << QStringList{"N1 1 03.06. 00:10-2 03.06. 00:40"};
        // Noon plus 720 minutes is midnight, and the end of the window belongs to it, so M1 of the
        // 4th counts. N1 at 00:10 is 730 minutes away and does not.
        QTest::newRow("noon: the next day's run exactly 720 minutes on")
            << QDateTime(kDay, QTime(12, 0)) << QStringList{"M1 1 04.06. 00:00-2 04.06. 00:20"};
        // One minute earlier the same M1 is 721 minutes away and falls out.
        QTest::newRow("11:59: nothing within 720 minutes") << QDateTime(kDay, QTime(11, 59)) << QStringList{};
    }
    void windowDays() {
        QFETCH(QDateTime, from);
        QFETCH(QStringList, expected);
        const TrainTimetable t = timetable(kNight);
        const QList<TrainRoute> routes = t.route({{1, from}}, {2}, false, 4);
        QCOMPARE(describe(t, routes, QStringLiteral("dd.MM. HH:mm")), expected);
    }

    void keyNamesTripDayAndStops() {
        const TrainTimetable t = timetable(kNight);
        const QList<TrainRoute> routes = t.route({{1, QDateTime(kDay, QTime(0, 5))}}, {2}, false, 1);
        QCOMPARE(routes.size(), 1);
        // N1 is trip 0 of the service day before.
        const qint64 day = QDateTime(kDay.addDays(-1), QTime(0, 0)).toMSecsSinceEpoch();
        // The key reads trip, service day's midnight in milliseconds, boarding stop, alighting
        // stop. The day is 2 June although the train leaves on the 3rd, which keeps the runs of
        // successive days apart.
        QCOMPARE(routes[0].key(), QStringLiteral("0/%1/0/1").arg(day));

        TrainRoute two = routes[0];
        // Only the legs are changed, not the route's departure or arrival, so the key must come
        // from the legs alone, joined by "|".
        two.legs.append(TrainLeg{1, QDateTime(kDay, QTime(0, 0)), 0, 1});
        QCOMPARE(two.key(), QStringLiteral("0/%1/0/1|1/%2/0/1").arg(day).arg(day + 86'400'000));
    }

    // Queries on several threads at once, the first of them building the router.
    void concurrentQueries() {
        const TrainTimetable t = timetable(kTargets);
        const QHash<int, QDateTime> from{{1, QDateTime(kDay, QTime(8, 0))}};
        // Sized before the threads start. Each thread then writes only its own element, and the
        // list is neither resized nor copied while they run.
        QList<QStringList> answers(8);
        std::vector<std::thread> threads;
        for (qsizetype i = 0; i < answers.size(); ++i)
            threads.emplace_back([&t, &from, &answers, i] {
                // Even threads ask for all targets and odd ones do not, so both kinds of query
                // overlap.
                for (int n = 0; n < 50; ++n) answers[i] = describe(t, t.route(from, {4, 3, 2, 5}, i % 2 == 0, 4));
            });
        // Joined before the first check, because a failing QCOMPARE returns from the test, and
        // destroying a thread that is still joinable ends the program.
        for (std::thread& thread : threads) thread.join();
        for (qsizetype i = 0; i < answers.size(); ++i)
            QCOMPARE(answers[i], describe(t, t.route(from, {4, 3, 2, 5}, i % 2 == 0, 4)));
        // Guards against answers that agree only because they are all empty: 2 and 4 are the route
        // counts expected in the two "targets" rows of route_data.
        QCOMPARE(answers[1].size(), 2);
        QCOMPARE(answers[0].size(), 4);
    }

    // A chain of 13 single-hop trips 1 -> 2 -> ... -> 14, each 5 minutes after the last.
    void legLimit() {
        QJsonArray patterns, trips;
        for (int i = 1; i <= 13; ++i) {
            patterns.append(QJsonArray{QJsonArray{i, 0, 0, ""}, QJsonArray{i + 1, 5, 5, ""}});
            // Trip i leaves station i at minute 480 + (i - 1) * 10 and rides 5 minutes, leaving 5
            // for the change, one more than needed. C1 runs 08:00 to 08:05 and C2 leaves at 08:10.
            trips.append(QJsonArray{i - 1, 480 + (i - 1) * 10, 0, 0, 0, QStringLiteral("C%1").arg(i), 0});
        }
        const TrainTimetable t = timetable(QJsonObject{
            {"validFrom", "20260601"}, {"days", 8}, {"patterns", patterns}, {"trips", trips}});
        const QHash<int, QDateTime> from{{1, QDateTime(kDay, QTime(8, 0))}};

        // Station 13 takes exactly twelve legs, the most a route may have.
        const QList<TrainRoute> twelve = t.route(from, {13});
        QCOMPARE(twelve.size(), 1);
        QCOMPARE(twelve[0].legs.size(), 12);
        QCOMPARE(broken(t, twelve[0], from), QString());
        // Thirteen legs would not start at the origin: no route rather than a cut one.
        QCOMPARE(t.route(from, {14}).size(), 0);
        // Station 14 is given first and drops out without taking station 13 with it.
        const QList<TrainRoute> all = t.route(from, {14, 13}, true);
        QCOMPARE(all.size(), 1);
        QCOMPARE(all[0].toStation, 13);
    }

    // Minutes are wall-clock times; changes and origins count real minutes.
    void clockChangeDays_data() {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("target");
        QTest::addColumn<QStringList>("expected");
        // By the clock 10:00 is minute 600, but in Central European time it is 540 real minutes
        // after midnight on 29 March and 660 on 25 October. Taking those for timetable minutes
        // would let in T1 at 570 or miss T2 at 630. The June day is the plain case.
        for (const QDate day : {QDate(2026, 3, 29), QDate(2026, 10, 25), QDate(2026, 6, 10)}) {
            const QByteArray name = day.toString(Qt::ISODate).toLatin1();
            QTest::newRow(name + " origin at 10:00")
                << day << "1@10:00" << 2 << QStringList{"T2 1 10:30-2 10:50"};
        }
        // The clock jumps from 02:00 to 03:00, so from 01:58 it is 3 real minutes to N2 at 03:01
        // and 4 to N3 at 03:02, which is the first that can be caught.
        QTest::newRow("3 real minutes across the spring change are too short")
            << QDate(2026, 3, 29) << "1@01:30" << 5 << QStringList{"N1 1 01:40-4 01:58 / N3 4 03:02-5 03:30"};
        // The extra hour only lengthens the change, to 123 real minutes, so N2 is caught as on an
        // ordinary day.
        QTest::newRow("autumn change")
            << QDate(2026, 10, 25) << "1@01:30" << 5 << QStringList{"N1 1 01:40-4 01:58 / N2 4 03:01-5 03:20"};
        QTest::newRow("ordinary day")
            << QDate(2026, 6, 10) << "1@01:30" << 5 << QStringList{"N1 1 01:40-4 01:58 / N2 4 03:01-5 03:20"};
    }
    void clockChangeDays() {
        QFETCH(QDate, day);
        QFETCH(QString, from);
        QFETCH(int, target);
        QFETCH(QStringList, expected);
        const TrainTimetable t = timetable(kClock);
        const QList<TrainRoute> routes = t.route(origins(from, day), {target}, false, 1);
        // Also makes routes[0] below valid, since an empty answer fails here and ends the test.
        QCOMPARE(describe(t, routes), expected);
        QCOMPARE(routes[0].arrival, t.arrivalOf(routes[0].legs.last()));
        QCOMPARE(routes[0].arrival.date(), day);
    }

    void dropBeaten_data() {
        QTest::addColumn<Times>("times");  // departure, arrival minutes
        QTest::addColumn<QList<int>>("kept");
        // A route is beaten by one that leaves no earlier and arrives no later. Equal routes would
        // beat each other, so the first has to be spared or both would vanish.
        QTest::newRow("equal routes: the first stays") << Times{{480, 540}, {480, 540}} << QList<int>{0};
        QTest::newRow("three equal") << Times{{480, 540}, {480, 540}, {480, 540}} << QList<int>{0};
        QTest::newRow("later departure, same arrival")
            << Times{{480, 540}, {510, 540}} << QList<int>{1};
        QTest::newRow("same departure, earlier arrival")
            << Times{{480, 540}, {480, 530}} << QList<int>{1};
        // The second leaves 10 minutes later but arrives 20 minutes later, so each is better in
        // one respect and both stay.
        QTest::newRow("neither beats the other") << Times{{480, 540}, {490, 560}} << QList<int>{0, 1};
        // Sparing the first of an equal pair must not save it from a third route: 500 to 540 beats
        // both.
        QTest::newRow("equal pair beaten by a third")
            << Times{{480, 540}, {480, 540}, {500, 540}} << QList<int>{2};
    }
    void dropBeaten() {
        QFETCH(Times, times);
        QFETCH(QList<int>, kept);
        QList<TrainRoute> routes;
        const QDateTime midnight(kDay, QTime(0, 0));
        for (qsizetype i = 0; i < times.size(); ++i) {
            TrainRoute r;
            // The trip number holds the route's place in the input, so the routes that are left
            // can be named afterwards. The times are set directly and no timetable is involved.
            r.legs = {TrainLeg{int(i), midnight, 0, 1}};
            r.departure = midnight.addSecs(times[i].first * 60);
            r.arrival = midnight.addSecs(times[i].second * 60);
            routes << r;
        }
        TrainRouter::dropBeaten(routes);
        QList<int> trips;
        for (const TrainRoute& r : routes) trips << r.legs[0].trip;
        QCOMPARE(trips, kept);
    }

    // Small random timetables: every earliest arrival agrees with a brute-force search that
    // relaxes every trip until nothing improves.
    void bruteForceCrossCheck() {
        // The seeds are fixed and the failure messages name them, so a failing timetable can be
        // built again on its own.
        for (unsigned seed = 1; seed <= 300; ++seed) {
            std::mt19937 rng(seed);
            // Both ends are included: pick(3, 7) adds a remainder of 0 to 4 to 3. hi must not be
            // below lo.
            auto pick = [&rng](int lo, int hi) { return lo + int(rng() % unsigned(hi - lo + 1)); };

            const int stationCount = pick(3, 7);
            const int days = 8;
            const QDate first(2026, 6, 1);
            QJsonArray services;
            std::vector<unsigned> bits;
            for (int i = 0; i < 3; ++i) {
                // Service 0 runs on all eight days, so some trips are sure to have running days;
                // the other two get random days, perhaps none.
                bits.push_back(i == 0 ? 0xffu : (rng() & 0xffu));
                services.append(QString::fromLatin1(QByteArray(1, char(bits.back())).toBase64()));
            }
            struct Stop {
                int station, arrival, departure;
            };
            std::vector<std::vector<Stop>> pats;
            QJsonArray patterns;
            for (int p = pick(2, 6); p > 0; --p) {
                std::vector<int> order(static_cast<size_t>(stationCount));
                // Numbers start at 100, so a station's number can't pass for its index in a list.
                // After the shuffle a pattern takes the first n, which keeps a station from
                // occurring twice in it.
                for (int i = 0; i < stationCount; ++i) order[size_t(i)] = 100 + i;
                std::shuffle(order.begin(), order.end(), rng);
                std::vector<Stop> stops;
                QJsonArray json;
                int minute = 0;
                for (int j = 0, n = pick(2, std::min(5, stationCount)); j < n; ++j) {
                    // About one hop in eight takes no time at all, to cover arrival in the minute
                    // of departure. Later times build on the last departure, so they never fall
                    // along a pattern.
                    const int arrival = j == 0 ? 0 : minute + (rng() % 8 == 0 ? 0 : pick(1, 40));
                    const int departure = arrival + pick(0, 3) * (rng() % 2);
                    stops.push_back({order[size_t(j)], arrival, departure});
                    json.append(QJsonArray{order[size_t(j)], arrival, departure, ""});
                    minute = departure;
                }
                pats.push_back(stops);
                patterns.append(json);
            }
            struct Trip {
                int pattern, start, service;
            };
            std::vector<Trip> tripList;
            QJsonArray trips;
            for (int n = pick(5, 40); n > 0; --n) {
                // A start of up to 1800 is 06:00 on the following day, so searches also meet runs
                // that belong to the service day before.
                const Trip trip{pick(0, int(pats.size()) - 1), pick(0, 1800), pick(0, 2)};
                tripList.push_back(trip);
                trips.append(QJsonArray{trip.pattern, trip.start, 0, 0, trip.service, "", 0});
            }
            const TrainTimetable t = timetable(QJsonObject{{"validFrom", "20260601"},
                                                           {"days", days},
                                                           {"services", services},
                                                           {"patterns", patterns},
                                                           {"trips", trips}});

            // From 1 to 7 June, so some searches start on the first day, which has no service day
            // before it.
            const QDate day = first.addDays(pick(0, 6));
            QHash<int, QDateTime> from;
            // The second draw may hit the same station and replace the first, which leaves one
            // origin.
            for (int n = pick(1, 2); n > 0; --n)
                from.insert(100 + pick(0, stationCount - 1), QDateTime(day, QTime(0, 0)).addSecs(pick(0, 1439) * 60));

            // Brute force on minutes since midnight before the earliest origin's day (no clock
            // change in June).
            QDateTime earliest = *std::min_element(from.cbegin(), from.cend());
            // Starting a day early keeps the minutes of the previous service day's runs at zero or
            // above, and puts t0 between 1440 and 2879.
            const QDate base = earliest.date().addDays(-1);
            const QDateTime baseMidnight(base, QTime(0, 0));
            auto minuteOf = [&](const QDateTime& at) { return int(baseMidnight.secsTo(at) / 60); };
            const int t0 = minuteOf(earliest);
            constexpr int kNone = 1 << 30;
            // ready is the first minute at which a train can be boarded at a station, best the
            // earliest arrival there by train. Both are indexed by station number, so the first
            // 100 places stay unused.
            std::vector<int> ready(size_t(100 + stationCount), kNone), best(ready.size(), kNone);
            // best is left alone: an origin counts as reached only if a train comes back to it,
            // and the router has to see it the same way.
            for (auto it = from.cbegin(); it != from.cend(); ++it) ready[size_t(it.key())] = minuteOf(*it);
            // Trips are in random order, so an arrival found late may open up a trip already
            // passed over and calls for another round. The values only fall, so the loop ends. It
            // has no limit on legs and needs none: with at most 7 stations an earliest route has
            // at most 6.
            for (bool changed = true; changed;) {
                changed = false;
                for (const Trip& trip : tripList) {
                    // c counts service days from base. Days before base can be left out: their
                    // trips end by about minute 532, well before t0.
                    for (int c = 0; c * 1440 <= t0 + 720; ++c) {
                        const qint64 index = first.daysTo(base.addDays(c));
                        // The range check must come before the shift, which would be undefined for
                        // a negative index.
                        if (index < 0 || index >= days || !((bits[size_t(trip.service)] >> index) & 1)) continue;
                        const std::vector<Stop>& stops = pats[size_t(trip.pattern)];
                        bool aboard = false;
                        for (size_t j = 0; j + 1 < stops.size(); ++j) {
                            const int dep = c * 1440 + trip.start + stops[j].departure;
                            // The window applies to each departure, also at stops where the
                            // passenger stays on, so a ride ends at the last stop before a
                            // departure beyond 720 minutes.
                            if (dep < t0 || dep > t0 + 720) continue;
                            // The change time is asked for only when boarding. Once aboard, later
                            // stops are passed through even if ready there is later than the
                            // departure.
                            if (!aboard && dep < ready[size_t(stops[j].station)]) continue;
                            aboard = true;
                            const int arr = c * 1440 + trip.start + stops[j + 1].arrival;
                            const size_t to = size_t(stops[j + 1].station);
                            if (arr < best[to]) best[to] = arr, changed = true;
                            // Checked apart from best because an origin already has a ready
                            // minute. With two origins a train may reach the later one before its
                            // own time; arriving at 600 makes it usable from 604, though its own
                            // minute were 700.
                            if (arr + 4 < ready[to]) ready[to] = arr + 4, changed = true;
                        }
                    }
                }
            }

            QList<int> all;
            for (int i = 0; i < stationCount; ++i) all << 100 + i;
            const QList<TrainRoute> routes = t.route(from, all, true);
            // Stations without a route keep kNone, so "not reachable" on both sides compares as
            // equal.
            std::vector<int> found(best.size(), kNone);
            for (const TrainRoute& r : routes) {
                const QString fault = broken(t, r, from);
                // Written with QFAIL so that the message carries the seed, which a plain QCOMPARE
                // would not show.
                if (!fault.isEmpty()) QFAIL(qPrintable(QStringLiteral("seed %1: %2").arg(seed).arg(fault)));
                found[size_t(r.toStation)] = minuteOf(r.arrival);
            }
            for (int id : all) {
                if (found[size_t(id)] != best[size_t(id)])
                    QFAIL(qPrintable(QStringLiteral("seed %1, station %2: router %3, brute force %4")
                                         .arg(seed)
                                         .arg(id)
                                         .arg(found[size_t(id)])
                                         .arg(best[size_t(id)])));
            }

            // Alternatives to one target: the best of them arrives at the earliest arrival,
            // departures rise, and none beats another.
            const int target = 100 + pick(0, stationCount - 1);
            const QList<TrainRoute> alternatives = t.route(from, {target}, false, 4);
            int earliestArrival = kNone;
            for (qsizetype i = 0; i < alternatives.size(); ++i) {
                const TrainRoute& r = alternatives[i];
                QCOMPARE(broken(t, r, from), QString());
                QCOMPARE(r.toStation, target);
                earliestArrival = std::min(earliestArrival, minuteOf(r.arrival));
                if (i > 0) {
                    const TrainRoute& before = alternatives[i - 1];
                    // Departures and arrivals both rising strictly means that no neighbour, and so
                    // no other route in the list, beats another.
                    QVERIFY2(before.departure < r.departure, qPrintable(QString::number(seed)));
                    QVERIFY2(before.arrival < r.arrival, qPrintable(QString::number(seed)));
                }
            }
            QVERIFY2(alternatives.size() <= 4, qPrintable(QString::number(seed)));
            // Holds although routes get replaced, since a replacement arrives no later. With no
            // route both sides are kNone.
            QVERIFY2(earliestArrival == best[size_t(target)],
                     qPrintable(QStringLiteral("seed %1: %2 vs %3").arg(seed).arg(earliestArrival).arg(best[size_t(target)])));
        }
    }
};

// The router needs no window, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestTrainRouter)
#include "test_train_router.moc"
