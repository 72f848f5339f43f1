// The run index: which scheduled run is behind a live departure, and the checks of its file.
#include <QJsonArray>
#include <QtTest>

#include "data/data_error.h"
#include "data/trip_index.h"
#include "fixtures.h"
#include "json_edit.h"

namespace {

// Builds a TripIndex from the JSON fixture and asks it which run lies behind a departure made by
// hand. The fixture goes to the parser unchanged for the lookups, and with one place altered where
// parsing must fail. A lookup takes the planned time, kind and direction from the departure, and
// the answer is compared as text or field by field. Each test that looks up a run parses its own
// index, because lookups fill a cache inside it.
QJsonObject fixture() { return JsonEdit::parse(Fixtures::read("data/trips.json")); }
TripIndex index() { return TripIndex::parse(fixture()); }

// The ids carry this service day even where the departure falls after midnight on the next
// calendar day.
const QDate kDay(2026, 6, 10);

// The line stays 13A even when find() is asked for LOOP or 14A, so those rows also show that the
// line comes from the argument, not from the departure.
Departure departure(const QDateTime& planned, std::optional<int> direction, LineKind kind = LineKind::bus) {
    Departure d;
    d.line = QStringLiteral("13A");
    d.kind = kind;
    d.planned = planned;
    d.real = planned.addSecs(120);  // the estimate plays no part
    d.realtime = true;
    d.direction = direction;
    return d;
}

// No run becomes an empty string, which is how the table below writes it.
QString found(const TripIndex& index, const QString& line, int station, const Departure& d) {
    const auto id = index.find(line, station, d);
    return id ? id->toString() : QString();
}

}  // namespace

class TestTripIndex : public QObject {
    Q_OBJECT

private slots:
    void find_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("station");
        QTest::addColumn<QDateTime>("planned");
        QTest::addColumn<int>("direction");  // -1: none
        QTest::addColumn<QString>("expected");

        const auto at = [](int h, int m, int s = 0) { return QDateTime(kDay, QTime(h, m, s)); };
        // 480 is the run's start in minutes after midnight, 08:00. It reaches 101 five minutes
        // later, at minute 485.
        QTest::newRow("time at the stop") << "13A" << 101 << at(8, 5) << 0 << "13A/0/2026-06-10/480@100";
        // The only LOOP run passes 201 at 08:01.
        QTest::newRow("07:59:29 is minute 479: two off") << "LOOP" << 201 << at(7, 59, 29) << 0 << "";
        // Seconds round to the nearest minute. 07:59:30 becomes 480, one short of 481 and still a
        // match; one second less becomes 479 and is too far.
        QTest::newRow("07:59:30 is minute 480: one off") << "LOOP" << 201 << at(7, 59, 30) << 0
                                                         << "LOOP/0/2026-06-10/480@200";
        // 24 * 60 + 10 = 1450, which is 1445 + 5. A start can lie past 1440, so the runs of the
        // previous day have to be searched too.
        QTest::newRow("00:10 is minute 1450 of the day before")
            << "13A" << 101 << QDateTime(kDay.addDays(1), QTime(0, 10)) << 0 << "13A/0/2026-06-10/1445@100";
        QTest::newRow("that run's service is off") << "13A" << 100 << QDateTime(kDay.addDays(1), QTime(0, 35)) << 0
                                                   << "";
        // 08:51 is minute 531. Runs equally far on both sides leave nothing to choose by, so the
        // answer is none, not a guess.
        QTest::newRow("one early and one late: none") << "13A" << 100 << at(8, 51) << 0 << "";
        // Minute 484 is one off this run's 485. Direction decides before distance; the next row
        // asks the same with direction 1 and gets the other run.
        QTest::newRow("own direction first, though the other is closer")
            << "13A" << 101 << at(8, 4) << 0 << "13A/0/2026-06-10/480@100";
        QTest::newRow("the other direction") << "13A" << 101 << at(8, 4) << 1 << "13A/1/2026-06-10/481@105";
        // Direction is a preference, not a filter: with no match in direction 0 at minute 474, a
        // run of direction 1 is taken.
        QTest::newRow("nothing in its direction: any direction")
            << "13A" << 101 << at(7, 54) << 0 << "13A/1/2026-06-10/470@102";
        QTest::newRow("no direction") << "13A" << 101 << at(7, 54) << -1 << "13A/1/2026-06-10/470@102";
        // 08:01 is one minute after the start at 200. A second pass by the same run must not
        // compete with the first, or it would look like the tie above.
        QTest::newRow("a station passed twice counts once") << "LOOP" << 200 << at(8, 1) << 0
                                                            << "LOOP/0/2026-06-10/480@200";
        QTest::newRow("after the last valid day") << "13A" << 101 << QDateTime(QDate(2026, 12, 26), QTime(8, 5)) << 0
                                                  << "";
        QTest::newRow("unknown line") << "14A" << 101 << at(8, 5) << 0 << "";
        QTest::newRow("unknown station") << "13A" << 999 << at(8, 5) << 0 << "";
    }
    void find() {
        QFETCH(QString, line);
        QFETCH(int, station);
        QFETCH(QDateTime, planned);
        QFETCH(int, direction);
        QFETCH(QString, expected);
        // A new index for every row, so no answer comes from the cache of an earlier one.
        const TripIndex i = index();
        QCOMPARE(found(i, line, station, departure(planned, direction < 0 ? std::nullopt : std::optional(direction))),
                 expected);
    }

    void noRunForRailOrDerivedTimes() {
        const TripIndex i = index();
        const QDateTime planned(kDay, QTime(8, 5));
        // The control: this departure has a run, so the refusals below come from the kind or from
        // plannedKnown alone.
        QVERIFY(i.find(QStringLiteral("13A"), 101, departure(planned, 0)));
        QVERIFY(!i.find(QStringLiteral("13A"), 101, departure(planned, 0, LineKind::sbahn)));
        QVERIFY(!i.find(QStringLiteral("13A"), 101, departure(planned, 0, LineKind::train)));
        Departure derived = departure(planned, 0);
        derived.plannedKnown = false;
        QVERIFY(!i.find(QStringLiteral("13A"), 101, derived));
    }

    void alignedStartAndIdentity() {
        const TripIndex i = index();
        const auto other = i.find(QStringLiteral("13A"), 101, departure(QDateTime(kDay, QTime(8, 4)), 1));
        QVERIFY(other);
        // Its pattern meets the reference pattern at 101 one minute earlier into the run.
        QCOMPARE(other->alignedStart, 480);
        // alignedStart takes no part in equality, and so not in the hash either, since equal ids
        // must hash alike. The start does count.
        TripId shifted = *other;
        shifted.alignedStart = 0;
        QCOMPARE(shifted, *other);
        QCOMPARE(qHash(shifted), qHash(*other));
        shifted.start += 1;
        QVERIFY(!(shifted == *other));
        QCOMPARE(other->date, QDateTime(kDay, QTime(0, 0)));
    }

    void cacheIsEmptiedPast2000() {
        const TripIndex i = index();
        const Departure d = departure(QDateTime(kDay, QTime(8, 5)), 0);
        const auto first = i.find(QStringLiteral("13A"), 101, d);
        QCOMPARE(i.find(QStringLiteral("13A"), 101, d), first);
        QCOMPARE(i.cacheSize(), 1);
        i.find(QStringLiteral("13A"), 999, d);  // a "none" is cached too
        i.find(QStringLiteral("13A"), 999, d);
        QCOMPARE(i.cacheSize(), 2);
        // The key holds the exact second, though matching works in minutes. The 1999 new times
        // join the two entries already there: 2001.
        for (int s = 1; s < TripIndex::kCacheLimit; ++s)
            i.find(QStringLiteral("13A"), 100, departure(QDateTime(kDay, QTime(0, 0)).addSecs(s), 0));
        QCOMPARE(i.cacheSize(), 2001);
        QCOMPARE(i.find(QStringLiteral("13A"), 101, d), first);  // still cached
        // The size is checked only when a new key is stored: this one finds the cache over its
        // limit, empties it and remains as the single entry.
        i.find(QStringLiteral("13A"), 100, departure(QDateTime(kDay, QTime(23, 0)), 0));
        QCOMPARE(i.cacheSize(), 1);
        QCOMPARE(i.find(QStringLiteral("13A"), 101, d), first);
    }

    // Every index, length and start sum is checked: a broken file is no index.
    void parseRejectsBrokenFiles_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonValue>("value");  // undefined: remove
        for (const char* key : {"validFrom", "days", "services", "patterns", "lines"})
            QTest::newRow(qPrintable(QStringLiteral("no %1").arg(QLatin1String(key)))) << key << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("lines not an object") << "lines" << QJsonValue(QJsonArray());
        QTest::newRow("groups not a list") << "lines/13A" << QJsonValue(QJsonObject());
        // In a group, 1 is the pattern index, 2 the offsets and 3 the runs, a flat list of start
        // and service in turn. The first start is absolute, later ones are deltas to the one
        // before.
        QTest::newRow("group without runs") << "lines/13A/0/3" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("pattern index past the end") << "lines/13A/0/1" << QJsonValue(4);
        QTest::newRow("fewer offsets than stops") << "lines/13A/0/2" << QJsonValue(QJsonArray{0, 5});
        QTest::newRow("service index past the end") << "lines/13A/0/3/1" << QJsonValue(2);
        QTest::newRow("first start negative") << "lines/13A/0/3/0" << QJsonValue(-1);
        QTest::newRow("delta negative") << "lines/13A/0/3/2" << QJsonValue(-20);
        // A positive delta passes on its own; only the running sum shows that the start is out of
        // range.
        QTest::newRow("starts run away") << "lines/13A/0/3/2" << QJsonValue(20000);
        // A valid JSON number above 2147483647, so the range has to be checked before it is
        // narrowed to int.
        QTest::newRow("start beyond int") << "lines/13A/0/3/0" << QJsonValue(3e9);
        QTest::newRow("bitmap shorter than the days") << "services/1" << QJsonValue("AA==");
        QTest::newRow("bad base64") << "services/0" << QJsonValue("@@@@");
        // QJsonValue::toInt() quietly gives 0 for text, so the type itself must be checked.
        QTest::newRow("station id as text") << "patterns/0/1" << QJsonValue("101");
        QTest::newRow("validFrom no date") << "validFrom" << QJsonValue("20260230");
    }
    void parseRejectsBrokenFiles() {
        QFETCH(QString, path);
        QFETCH(QJsonValue, value);
        // Only one place differs from a fixture that parses, so the exception is due to that
        // change.
        const QJsonObject broken =
            JsonEdit::edited(fixture(), path, value.isUndefined() ? std::nullopt : std::optional(value));
        QVERIFY_THROWS_EXCEPTION(DataError, TripIndex::parse(broken));
    }
};

QTEST_GUILESS_MAIN(TestTripIndex)
#include "test_trip_index.moc"
