/*
 * Checks the time logic of departures and station boards: when a metro counts as standing at the
 * stop, when a display reads "now", how late a departure is and in which order lines are listed.
 * Departures are built relative to the fixed kNow, so the results do not depend on the wall clock.
 * The first tests push single departures through boundary values. The later ones group them into
 * shared boards and read those through value handles, first from C++ and then from a small QML
 * object run by a real engine.
 */
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtTest>

#include "models/departure.h"

namespace {
const QDateTime kNow(QDate(2025, 9, 3), QTime(8, 0));

// Live metro whose planned and real times coincide, so only the estimate and the age of the board
// vary. fetchedMsAgo counts backwards from kNow; with withFetch false it is ignored and fetchedAt
// stays unset.
Departure metro(qint64 realMsAhead, qint64 fetchedMsAgo, bool withFetch = true) {
    Departure d;
    d.line = "U1";
    d.kind = LineKind::metro;
    d.realtime = true;
    d.planned = kNow.addMSecs(realMsAhead);
    d.real = kNow.addMSecs(realMsAhead);
    if (withFetch) d.fetchedAt = kNow.addMSecs(-fetchedMsAgo);
    return d;
}

// Timetable-only bus: real, realtime and fetchedAt keep their defaults, so its time comes from
// planned alone.
Departure bus(qint64 msAhead) {
    Departure d;
    d.line = "13A";
    d.kind = LineKind::bus;
    d.planned = kNow.addMSecs(msAhead);
    return d;
}

// Each entry becomes a bus that many minutes after kNow; an empty list gives a line without
// departures. The line's kind is left at its default, so sorting these lines rests on name,
// direction and time.
LineDeparturesPtr lineOf(const QString& line, const QString& towards, QList<qint64> minutesAhead) {
    auto l = std::make_shared<LineDepartures>();
    l->line = line;
    l->towards = towards;
    for (qint64 m : minutesAhead) {
        Departure d = bus(m * 60000);
        d.line = line;
        l->departures.append(d);
    }
    return l;
}
}  // namespace

class TestDeparture : public QObject {
    Q_OBJECT
private slots:
    // The arrival moment t is the estimate minus 35 s, and it counts only if it lies after kNow
    // and no later than 20 s after the fetch. A 50 s estimate gives t = +15 s: inside the horizon
    // of a fresh board, but outside that of a board fetched 10 s ago, which ends at +10 s.
    void hereFrom() {
        const struct {
            const char* name;
            Departure d;
            QDateTime expected;
        } rows[] = {
            {"fetched just now: t = real - 35 s", metro(50000, 0), kNow.addSecs(15)},
            {"fetched 10 s ago: t beyond the horizon", metro(50000, 10000), {}},
            {"no fetch time: no horizon", metro(50000, 0, false), kNow.addSecs(15)},
            {"t already past", metro(30000, 0), {}},
            {"t exactly now", metro(35000, 0), {}},
            {"t exactly at the horizon", metro(55000, 0), kNow.addSecs(20)},
        };
        for (const auto& r : rows) QVERIFY2(r.d.hereFrom(kNow) == r.expected, r.name);

        // The same 50 s metro gave a valid moment above, so each changed field alone is what
        // removes it: already at the stop, not real-time, or not a metro.
        Departure atStop = metro(50000, 0);
        atStop.atStop = true;
        QVERIFY(!atStop.hereFrom(kNow).isValid());
        Departure scheduled = metro(50000, 0);
        scheduled.realtime = false;
        QVERIFY(!scheduled.hereFrom(kNow).isValid());
        Departure tram = metro(50000, 0);
        tram.kind = LineKind::tram;
        QVERIFY(!tram.hereFrom(kNow).isValid());
    }

    void hereAtStopsAtTheHorizon() {
        // Fetched at kNow; estimate 55 s / 56 s after the fetch; asked ten minutes later.
        const QDateTime later = kNow.addSecs(600);
        // 55 - 35 = 20 s is just inside the horizon, 56 - 35 = 21 s just outside. Beyond it the
        // train is not declared here even long after its estimate has passed.
        QVERIFY(metro(55000, 0).hereAt(later));
        QVERIFY(!metro(56000, 0).hereAt(later));
        QVERIFY(metro(56000, 0, false).hereAt(later));  // no fetch time, no horizon
        // Without the horizon in play, the moment itself is inclusive: t = +1 s is not here yet, t
        // = 0 is.
        QVERIFY(!metro(36000, 0).hereAt(kNow));
        QVERIFY(metro(35000, 0).hereAt(kNow));
        // The atStop flag overrides all time rules, even for a bus planned ten minutes ahead.
        Departure atStop = bus(600000);
        atStop.atStop = true;
        QVERIFY(atStop.hereAt(kNow));
        QVERIFY(!bus(0).hereAt(kNow));  // not a live metro
    }

    // Buses read "now" below 60 whole seconds, with fractions cut off, so 60.9 s counts as 60 and
    // is not "now". Metros follow hereAt instead: at 40 s the arrival moment is still 5 s off, at
    // 30 s it passed 5 s ago.
    void showsNowAt() {
        const struct {
            const char* name;
            Departure d;
            bool now;
        } rows[] = {
            {"bus 59.9 s ahead", bus(59900), true},
            {"bus 60 s ahead", bus(60000), false},
            {"bus 60.9 s ahead truncates to 60", bus(60900), false},
            {"bus 5 min past", bus(-300000), true},
            {"metro 40 s ahead, fresh board", metro(40000, 0), false},
            {"metro 30 s ahead, fresh board", metro(30000, 0), true},
            {"metro 50 s ahead, board 30 s old", metro(50000, 30000), false},
            {"metro past its estimate", metro(-90000, 0), true},
        };
        for (const auto& r : rows) QVERIFY2(r.d.showsNowAt(kNow) == r.now, r.name);
        // A delayed bus counts by its estimate.
        Departure late = bus(0);
        late.real = kNow.addSecs(120);
        QVERIFY(!late.showsNowAt(kNow));
    }

    // Delays are cut towards zero, not floored: -59 s gives 0 and -61 s gives -1, where flooring
    // would give -1 and -2.
    void delayMinutes() {
        const struct {
            qint64 lateSecs;
            int minutes;
        } rows[] = {{119, 1}, {-59, 0}, {-61, -1}, {60, 1}, {0, 0}};
        for (const auto& r : rows) {
            Departure d = bus(0);
            d.real = d.planned.addSecs(r.lateSecs);
            QCOMPARE(d.delayMinutes(), r.minutes);
        }
        // Without a real time the delay is zero.
        QCOMPARE(bus(0).delayMinutes(), 0);
    }

    void boardsShareTheirLines() {
        auto board = std::make_shared<StationMonitor>();
        const LineDeparturesPtr n6 = lineOf("N6", "Ring", {3});
        const LineDeparturesPtr u1b = lineOf("U1", "Oberlaa", {});
        const LineDeparturesPtr u1a = lineOf("U1", "Leopoldau", {5});
        const LineDeparturesPtr tram = lineOf("2", "Ottakring", {1, 9});
        board->lines = {n6, u1b, tram, u1a};
        const StationMonitorPtr shared = board;

        // Comparing the lists compares pointers, so this also proves that sorting hands out the
        // board's own lines. U1 towards Oberlaa has no departures and is left out here, but stays
        // in the order by line below.
        QCOMPARE(shared->sortedByTime(), QList<LineDeparturesPtr>({tram, n6, u1a}));
        // U1 comes before 2 and 2 before N6; equal names are ordered by direction, so Leopoldau
        // precedes Oberlaa.
        QCOMPARE(shared->sortedByLine(), QList<LineDeparturesPtr>({u1a, u1b, tram, n6}));
        QVERIFY(!shared->isEmpty());
        QCOMPARE(tram->next(), kNow.addSecs(60));
        QVERIFY(!u1b->next().isValid());

        // A board counts as empty when none of its lines has a departure, not only when it has no
        // lines.
        StationMonitor silent;
        silent.lines = {lineOf("5", "A", {}), lineOf("6", "B", {})};
        QVERIFY(silent.isEmpty());
        QVERIFY(StationMonitor().isEmpty());

        // The QML handles point at the same objects and answer safely outside the board.
        const StationMonitorView view(shared);
        QCOMPARE(view.lineCount(), 4);
        QCOMPARE(view.line(2).data(), tram);
        QCOMPARE(view.line(2).departure(1).planned, kNow.addSecs(540));
        // Indexes past the end give an invalid handle or a default departure, so callers can index
        // without checking the size first.
        QVERIFY(!view.line(9).valid());
        QVERIFY(view.line(2).departure(5).line.isEmpty());
        const QVariantList byTime = view.sortedByTime();
        QCOMPARE(byTime.size(), 3);
        QCOMPARE(byTime.first().value<LineDeparturesView>().data(), tram);
        QVERIFY(StationMonitorView().isEmpty());
    }

    void qmlReadsBoardsThroughHandles() {
        auto board = std::make_shared<StationMonitor>();
        auto u1 = std::make_shared<LineDepartures>();
        u1->line = "U1";
        u1->kind = LineKind::metro;
        u1->departures = {metro(30000, 0)};
        // The metro stands second on the board but first in the order by line, which lets the QML
        // below tell line(i) from sortedByLine()[i].
        board->lines = {lineOf("13A", "Hauptbahnhof", {4}), u1};
        board->fetchedAt = kNow;

        QQmlEngine engine;
        engine.rootContext()->setContextProperty("board", QVariant::fromValue(StationMonitorView(board)));
        QQmlComponent component(&engine);
        component.setData(R"(import QtQml
            QtObject {
                property int count: board.lineCount
                property string firstByLine: board.sortedByLine()[0].line
                property string towards: board.line(0).towards
                property int kind: board.line(1).departure(0).kind
                property bool live: board.line(1).departure(0).realtime
                property bool now: board.line(1).departure(0).showsNowAt(board.fetchedAt)
            })", QUrl());
        std::unique_ptr<QObject> object(component.create());
        // create() returns null when the component fails to compile, so the error text is reported
        // before any property is read.
        QVERIFY2(object, qPrintable(component.errorString()));
        QCOMPARE(object->property("count").toInt(), 2);
        QCOMPARE(object->property("firstByLine").toString(), QStringLiteral("U1"));
        QCOMPARE(object->property("towards").toString(), QStringLiteral("Hauptbahnhof"));
        QCOMPARE(object->property("kind").toInt(), int(LineKind::metro));
        QVERIFY(object->property("live").toBool());
        QVERIFY(object->property("now").toBool());
    }
};

// A core application without a GUI is enough for the engine, because the component imports QtQml
// and no visual types.
QTEST_GUILESS_MAIN(TestDeparture)
#include "test_departure.moc"
