// The rail timetable: scheduled boards, runs, planner legs and the checks of its data file.
#include <QJsonArray>
#include <QtTest>

#include "data/data_error.h"
#include "data/service_clock.h"
#include "data/train_timetable.h"
#include "fixtures.h"
#include "json_edit.h"
#include "l10n/l10n.h"
#include "utils/format.h"

using std::chrono::hours;
using std::chrono::minutes;

namespace {

// Reads and parses the data file anew on each call, so a test that edits its object leaves the
// others untouched.
QJsonObject fixture() { return JsonEdit::parse(Fixtures::read("data/trains.json")); }
TrainTimetable timetable() { return TrainTimetable::parse(fixture()); }

// Takes wall-clock parts in the process's local zone. QDateTime compares instants, so a planned
// time may be matched directly against one of these.
QDateTime local(QDate day, int h, int m, int s = 0, int ms = 0) { return QDateTime(day, QTime(h, m, s, ms)); }

// A plain summer day, well away from both clock changes and from the ends of the timetable's
// validity, so only the rows that name another date touch those limits.
const QDate kDay(2026, 6, 10);

// Flattens a board to text such as "10.06. 08:00 S1 Mödling". The date is kept so that a run after
// midnight shows which calendar day it falls on, and comparing whole lists checks the order as
// well as the content.
QStringList times(const QList<Departure>& list) {
    QStringList out;
    for (const Departure& d : list) out << d.planned.toString(QStringLiteral("dd.MM. HH:mm")) + u' ' + d.line + u' ' + d.towards;
    return out;
}

}  // namespace

// Qt Test calls the private slots itself. A slot ending in _data fills a table, and the slot of
// the same name without the suffix then runs once per row. Each test parses its own timetable, so
// their order does not matter.
class TestTrainTimetable : public QObject {
    Q_OBJECT

private slots:
    // Each row asks one station for the departures from start to start plus windowMinutes, cut off
    // at limit entries. The expected list is ordered by time.
    void departures_data() {
        QTest::addColumn<int>("station");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<int>("windowMinutes");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("expected");

        const QString d = QStringLiteral("10.06. ");
        // The window runs from 07:00 to 07:00 + 60 min = 08:00, so the two runs lie exactly on its
        // far end. The next row puts the same runs on its near end, with a length of zero.
        QTest::newRow("both ends of the window included")
            << 900 << local(kDay, 7, 0) << 60 << 60
            << QStringList{d + "08:00 S1 Mödling", d + "08:00 S1 Wiener Neustadt"};
        QTest::newRow("empty window at the departure minute")
            << 900 << local(kDay, 8, 0) << 0 << 60
            << QStringList{d + "08:00 S1 Mödling", d + "08:00 S1 Wiener Neustadt"};
        // 00:05 on 10 June is minute 1445 of 9 June's service day, so the search has to look at
        // the day before as well. The limit applies after sorting: the 08:30 run would be fourth
        // and is dropped.
        QTest::newRow("run of the previous service day after midnight, limit keeps the earliest")
            << 900 << local(kDay, 0, 0) << 24 * 60 << 3
            << QStringList{d + "00:05 S1 Mödling", d + "08:00 S1 Mödling", d + "08:00 S1 Wiener Neustadt"};
        // Trains that end at 902 have an arrival there but nothing to board, so the whole day
        // shows just the one run that goes on from it.
        QTest::newRow("last stop of a run is no departure")
            << 902 << local(kDay, 0, 0) << 24 * 60 << 60 << QStringList{d + "08:00 S2 Wien Praterstern"};
        QTest::newRow("only a last stop") << 904 << local(kDay, 0, 0) << 24 * 60 << 60 << QStringList{};
        QTest::newRow("service without days") << 900 << local(kDay, 10, 0) << 0 << 60 << QStringList{};
        // Noon is the end of this window: 06:00 plus 360 minutes. The last valid day still has its
        // full service.
        QTest::newRow("last valid day") << 900 << local(QDate(2026, 12, 25), 6, 0) << 360 << 60
                                        << QStringList{"25.12. 08:00 S1 Mödling", "25.12. 08:00 S1 Wiener Neustadt",
                                                       "25.12. 08:30 S1 Mödling"};
        // Valid day indexes go from 0 to the day count minus 1. The bitmap is stored in whole
        // bytes and can hold set bits past that, so the index has to be checked against the count
        // and not just against the bitmap's length.
        QTest::newRow("day index = day count, bits set beyond")
            << 900 << local(QDate(2026, 12, 26), 6, 0) << 360 << 60 << QStringList{};
        // The window 00:00 to 01:00 would cover a 00:05 run, but that run would belong to 28
        // February, whose day index is -1. A negative index must give no service.
        QTest::newRow("before the first day, also its after-midnight runs")
            << 900 << local(QDate(2026, 3, 1), 0, 0) << 60 << 60 << QStringList{};
        QTest::newRow("unknown station") << 12345 << local(kDay, 0, 0) << 24 * 60 << 60 << QStringList{};
        QTest::newRow("limit 0") << 900 << local(kDay, 0, 0) << 24 * 60 << 0 << QStringList{};
    }
    void departures() {
        QFETCH(int, station);
        QFETCH(QDateTime, start);
        QFETCH(int, windowMinutes);
        QFETCH(int, limit);
        QFETCH(QStringList, expected);
        QCOMPARE(times(timetable().departures(station, start, minutes(windowMinutes), limit)), expected);
    }

    // A scheduled entry has a planned time and nothing live: no real time, no flag for a vehicle
    // at the stop and no fetch time. Code that shows departures can tell timetable data by this.
    void departureFieldsAndLineFilter() {
        const TrainTimetable t = timetable();
        const QList<Departure> list = t.departures(900, local(kDay, 8, 0), minutes(0));
        QCOMPARE(list.size(), 2);
        const Departure& d = list.first();
        QCOMPARE(d.kind, LineKind::sbahn);
        QCOMPARE(d.platform, QStringLiteral("1"));
        QCOMPARE(d.tripName, QStringLiteral("S 1 24001"));
        QCOMPARE(d.direction, std::optional<int>(0));
        QVERIFY(d.plannedKnown && !d.realtime && !d.atStop && !d.real.isValid() && !d.fetchedAt.isValid());

        // The filter gets the line name and returns true to keep it. Refusing S1 over the whole
        // day leaves the single S2 run at this station.
        const auto noS1 = [](const QString& line) { return line != QLatin1String("S1"); };
        QCOMPARE(times(t.departures(901, local(kDay, 0, 0), hours(24), 60, noS1)),
                 QStringList{"10.06. 08:07 S2 Wien Praterstern"});
    }

    // Minutes are wall-clock times of the service day, also when the clocks change.
    void clockChangeDays_data() {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QList<int>>("utcHours");
        // At 03:00 the clock is already on summer time (UTC+2), hence 01:00 UTC. Only two hours
        // have passed since midnight, so adding 180 minutes to midnight would wrongly give 04:00.
        QTest::newRow("summer time begins") << QDate(2026, 3, 29) << QList<int>{1, 2};
        // Here 03:00 is back on UTC+1, hence 02:00 UTC. Four hours have passed since midnight, and
        // plain addition would land on the second 02:00.
        QTest::newRow("summer time ends") << QDate(2026, 10, 25) << QList<int>{2, 3};
    }
    void clockChangeDays() {
        QFETCH(QDate, day);
        QFETCH(QList<int>, utcHours);
        const TrainTimetable t = timetable();
        // 03:00 of the day itself and minute 1680 (28:00) of the day before.
        const QList<Departure> list = t.departures(903, local(day, 0, 0), hours(6));
        QCOMPARE(list.size(), 2);
        QCOMPARE(hm(list[0].planned), QStringLiteral("03:00"));
        QCOMPARE(list[0].tripName, QStringLiteral("REX 1 7001"));
        QCOMPARE(hm(list[1].planned), QStringLiteral("04:00"));
        QCOMPARE(list[1].tripName, QStringLiteral("REX 1 7003"));
        QCOMPARE(list[0].planned.toUTC().time().hour(), utcHours[0]);
        QCOMPARE(list[1].planned.toUTC().time().hour(), utcHours[1]);

        // Feeds a time from the board back into the lookup, which must find the run of the
        // previous service day. Its last stop at 04:30 is minute 1710 of that day and has to be
        // converted by the same wall-clock rule.
        const auto run = t.journey(903, QStringLiteral("REX1"), list[1].planned, QStringLiteral("Gänserndorf"));
        QVERIFY(run);
        QCOMPARE(run->stops.last().arrival, local(day, 4, 30));
    }

    void serviceClockOddHours() {
        // One clock is asked for several days, not in date order, so an answer must not depend on
        // the day asked before.
        ServiceClock clock;
        const auto utc = [&clock](QDate day, int minute) {
            return QDateTime::fromMSecsSinceEpoch(clock.at(day, minute), Qt::UTC).toString(u"dd HH:mm");
        };
        QCOMPARE(utc(QDate(2026, 3, 29), 150), QStringLiteral("29 01:30"));   // 02:30 is skipped: 03:30
        QCOMPARE(utc(QDate(2026, 3, 29), 120), QStringLiteral("29 01:00"));   // 02:00 likewise: 03:00
        QCOMPARE(utc(QDate(2026, 10, 25), 150), QStringLiteral("25 00:30"));  // first 02:30
        // 180 minutes means 03:00, which exists once and is UTC+1 by then. The next line reaches
        // the same instant from the day before, as 1440 + 180.
        QCOMPARE(utc(QDate(2026, 10, 25), 180), QStringLiteral("25 02:00"));
        QCOMPARE(utc(QDate(2026, 10, 24), 1440 + 180), QStringLiteral("25 02:00"));
        // A negative minute counts back into the previous day: 23:00 on 9 June in summer time is
        // 21:00 UTC.
        QCOMPARE(utc(QDate(2026, 6, 10), -60), QStringLiteral("09 21:00"));
    }

    // Departures of one line with the same headsign share a group, so the two S1 runs to Mödling
    // at 08:04 and 08:34 give one entry with a count of 2. The four-string arg() fills %1 to %4 in
    // one pass, which leaves %5 for the number.
    void groups() {
        const QList<LineDeparturesPtr> board = timetable().groups(901, local(kDay, 8, 0));
        QStringList shape;
        for (const auto& g : board)
            shape << QStringLiteral("%1|%2|%3|%4|%5")
                         .arg(g->line, g->towards, g->direction, g->platform)
                         .arg(g->departures.size());
        QCOMPARE(shape, (QStringList{"S1|Mödling|H|2|2", "S1|Wiener Neustadt|H|2|1", "S2|Wien Praterstern|R|4|1"}));
        QCOMPARE(board.first()->departures.last().planned, local(kDay, 8, 34));
        QCOMPARE(board.first()->kind, LineKind::sbahn);
    }

    // The lookup needs the station, the line and a time at most 60 whole seconds off. The headsign
    // only decides between runs that pass these tests.
    void journey_data() {
        QTest::addColumn<int>("station");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("headsign");
        QTest::addColumn<QString>("expected");  // towards @ departure of the asked stop, or ""

        QTest::newRow("exact") << 901 << "S1" << local(kDay, 8, 4) << "Mödling" << "Mödling@08:04";
        // Two S1 runs leave at 08:00 and the one to Mödling is listed first. Taking the first
        // match would open the wrong train.
        QTest::newRow("headsign wins over the earlier entry")
            << 900 << "S1" << local(kDay, 8, 0) << "Wiener Neustadt" << "Wiener Neustadt@08:00";
        QTest::newRow("60 s away") << 900 << "S1" << local(kDay, 8, 1) << "Mödling" << "Mödling@08:00";
        // The gap of 60.9 s is cut to 60 and still matches, while the next row's 61 s does not.
        QTest::newRow("60.9 s away: fractions dropped")
            << 900 << "S1" << local(kDay, 8, 1, 0, 900) << "Mödling" << "Mödling@08:00";
        QTest::newRow("61 s away") << 900 << "S1" << local(kDay, 8, 1, 1) << "Mödling" << "";
        // An unmatched headsign does not rule a run out, so the caller still gets the S1 at 08:30,
        // under the run's own headsign.
        QTest::newRow("no run towards the headsign: the line's run")
            << 900 << "S1" << local(kDay, 8, 30) << "Baden" << "Mödling@08:30";
        QTest::newRow("previous service day") << 900 << "S1" << local(kDay.addDays(1), 0, 5) << "Mödling"
                                              << "Mödling@00:05";
        QTest::newRow("other line") << 900 << "S2" << local(kDay, 8, 0) << "Mödling" << "";
        QTest::newRow("unknown station") << 1 << "S1" << local(kDay, 8, 0) << "Mödling" << "";
    }
    void journey() {
        QFETCH(int, station);
        QFETCH(QString, line);
        QFETCH(QDateTime, time);
        QFETCH(QString, headsign);
        QFETCH(QString, expected);
        const auto run = timetable().journey(station, line, time, headsign);
        // current is the index of the asked station within the run. No run gives a null QString,
        // which compares equal to the empty expected text.
        QCOMPARE(run ? run->towards + u'@' + hm(run->stops[run->current].departure) : QString(), expected);
    }

    // The run is returned from its first stop, not from the asked one, so 901 sits at index 1.
    // Arrival and departure are kept apart: the train stands there from 08:03 to 08:04.
    void journeyStops() {
        const auto run = timetable().journey(901, QStringLiteral("S1"), local(kDay, 8, 4), QStringLiteral("Mödling"));
        QVERIFY(run);
        QCOMPARE(run->line, QStringLiteral("S1"));
        QCOMPARE(run->kind, LineKind::sbahn);
        QCOMPARE(run->current, 1);
        QCOMPARE(run->tripName, QStringLiteral("S 1 24001"));
        QCOMPARE(run->stops.size(), 3);
        QCOMPARE(run->stops[0].name, QStringLiteral("Wien Praterstern"));
        QCOMPARE(run->stops[1].arrival, local(kDay, 8, 3));
        QCOMPARE(run->stops[1].departure, local(kDay, 8, 4));
        QCOMPARE(run->stops[1].platform, QStringLiteral("2"));
        QCOMPARE(run->stops[2].diva, std::optional<int>(902));
        QCOMPARE(run->stops[2].position, std::optional<LatLon>(LatLon{48.197, 16.385}));
    }

    void toTripLeg() {
        const TrainTimetable t = timetable();
        // Trip index 8 on the service day that starts at this midnight, boarded at stop index 2
        // and left at stop index 5. The indexes count within the run, and both ends belong to the
        // leg, which makes 5 - 2 + 1 = 4 stops.
        const TrainLeg leg{8, ServiceClock::midnight(kDay), 2, 5};
        QCOMPARE(t.departureOf(leg), local(kDay, 10, 6));
        QCOMPARE(t.arrivalOf(leg), local(kDay, 10, 15));
        QCOMPARE(t.stationAt(leg, 5), 915);
        QCOMPARE(t.stationAt(leg, 6), -1);

        const TripLeg out = t.toTripLeg(leg);
        QCOMPARE(out.stops.size(), 4);
        QStringList stops;
        for (const TripStop& s : out.stops) stops << s.name + u'@' + hm(s.planned);
        // The last stop carries its arrival, the others their departures; 915 has no name.
        QCOMPARE(stops, (QStringList{"Ottakring@10:06", "Breitensee@10:09", "Penzing@10:12", "@10:15"}));
        // Three points for four stops: the last station has no position and is left out of the
        // path, but stays in the stop list.
        QCOMPARE(out.path.size(), 3);
        QVERIFY(!out.stops.last().position);
        QCOMPARE(out.origin.diva, std::optional<int>(912));
        QCOMPARE(out.destination.diva, std::optional<int>(915));
        QCOMPARE(out.destination.platform, QStringLiteral("C"));
        QCOMPARE(out.minutes, 9);
        QCOMPARE(out.kind, LineKind::sbahn);
        QCOMPARE(out.line, QStringLiteral("S45"));
        QCOMPARE(out.towards, QStringLiteral("Hütteldorf"));
        QCOMPARE(out.tripName, QStringLiteral("S45 123"));
        QCOMPARE(out.notes, QStringList{"ÖBB-Fahrplan · keine Echtzeit"});
        // The note's text is chosen when the leg is built, so the leg is converted again after the
        // switch. The language is shared by the whole process and is set back afterwards.
        useLanguage(QStringLiteral("en"));
        QCOMPARE(t.toTripLeg(leg).notes, QStringList{"ÖBB timetable · no real-time data"});
        useLanguage(QStringLiteral("de"));

        // A leg that does not fit the timetable gives nothing rather than reading past it.
        QVERIFY(t.toTripLeg(TrainLeg{8, ServiceClock::midnight(kDay), 2, 6}).stops.isEmpty());
        // The fixture has 10 trips, so index 99 is out of range, as is -1 below. An invalid
        // QDateTime is the answer where a time was asked for.
        QVERIFY(t.toTripLeg(TrainLeg{99, ServiceClock::midnight(kDay), 0, 1}).stops.isEmpty());
        QVERIFY(!t.departureOf(TrainLeg{-1, ServiceClock::midnight(kDay), 0, 1}).isValid());
    }

    void stationLookUps() {
        const TrainTimetable t = timetable();
        QVERIFY(t.hasStation(904));
        QVERIFY(!t.hasStation(12345));
        // The value is the midnight at which the last valid day starts. Trains still run during
        // that day, so it must not be read as the moment the data ends.
        QCOMPARE(t.validUntil(), local(QDate(2026, 12, 25), 0, 0));
        QCOMPARE(t.stationNames().value(901), QStringLiteral("Wien Mitte"));

        const auto all = [](int) { return true; };
        // Finds the stations with a direct run to one of the targets. Several S1 trips link the
        // same pair, yet each station may appear once. The order is left open here, hence the
        // comparison as sets.
        QList<int> to902 = t.directStations({902}, all);
        QCOMPARE(to902.size(), 2);  // 900 and 901, once per S1 trip each
        QCOMPARE(QSet<int>(to902.begin(), to902.end()), (QSet<int>{900, 901}));
        // With the last argument true the order counts: 901, one stop before the target, comes
        // ahead of 900.
        QCOMPARE(t.directStations({902}, all, true), (QList<int>{901, 900}));
        QCOMPARE(t.directStations({902}, [](int id) { return id != 900; }), QList<int>{901});
        QVERIFY(t.directStations({12345}, all).isEmpty());
    }

    // Every index, bitmap length and minute is checked: a broken file is no timetable.
    void parseRejectsBrokenFiles_data() {
        // The path walks down the JSON by key or array index: "trips/0/1" is element 1 of the
        // first trip. Each row changes one place in an otherwise valid file.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonValue>("value");  // undefined: remove
        for (const char* key : {"validFrom", "days", "lineNames", "headsigns", "services", "patterns", "trips", "stations"})
            QTest::newRow(qPrintable(QStringLiteral("no %1").arg(QLatin1String(key)))) << key << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("validFrom seven digits") << "validFrom" << QJsonValue("2026031");
        QTest::newRow("validFrom no date") << "validFrom" << QJsonValue("20261301");
        QTest::newRow("days as text") << "days" << QJsonValue("300");
        QTest::newRow("days negative") << "days" << QJsonValue(-1);
        QTest::newRow("bad base64") << "services/0" << QJsonValue("!!!!");
        // Valid base64, but four characters hold just three bytes, or 24 days, far fewer than the
        // validity from March to December needs.
        QTest::newRow("bitmap shorter than the days") << "services/0" << QJsonValue("AAAA");
        QTest::newRow("pattern index past the end") << "trips/0/0" << QJsonValue(4);
        QTest::newRow("pattern index negative") << "trips/0/0" << QJsonValue(-1);
        QTest::newRow("line index past the end") << "trips/0/2" << QJsonValue(4);
        QTest::newRow("headsign index past the end") << "trips/0/3" << QJsonValue(5);
        QTest::newRow("service index past the end") << "trips/0/4" << QJsonValue(2);
        QTest::newRow("start negative") << "trips/0/1" << QJsonValue(-5);
        QTest::newRow("start fraction") << "trips/0/1" << QJsonValue(1.5);
        // The largest 32-bit int. Adding a stop's offset to it would overflow, so the start needs
        // an upper bound before any sum is made.
        QTest::newRow("start huge") << "trips/0/1" << QJsonValue(2147483647);
        QTest::newRow("trip without direction") << "trips/0/6" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("stop without platform") << "patterns/0/1/3" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("stop id as text") << "patterns/0/1/0" << QJsonValue("901");
        QTest::newRow("offset negative") << "patterns/0/1/2" << QJsonValue(-4);
        QTest::newRow("station position as text") << "stations/0/2" << QJsonValue("48.2");
        QTest::newRow("trip not an array") << "trips/1" << QJsonValue(7);
    }
    void parseRejectsBrokenFiles() {
        QFETCH(QString, path);
        QFETCH(QJsonValue, value);
        // An undefined value becomes nullopt, which tells the editor to remove the element instead
        // of replacing it.
        const QJsonObject broken =
            JsonEdit::edited(fixture(), path, value.isUndefined() ? std::nullopt : std::optional(value));
        QVERIFY_THROWS_EXCEPTION(DataError, TrainTimetable::parse(broken));
    }

    // Backs up the rejection rows: since the unedited file parses, each error there comes from the
    // edit.
    void parseAcceptsTheFixture() { QCOMPARE(timetable().tripCount(), 10); }
};

QTEST_GUILESS_MAIN(TestTrainTimetable)
#include "test_train_timetable.moc"
