// Vehicle positions of a line inferred from the boards of consecutive stops.
#include <QtTest>

#include "services/line_live.h"

namespace {

// Every time in these tests is an offset from this instant. 08:00 is minute 480 of the day, the
// unit in which the follower rows give run starts, so a departure at +60 s falls in minute 481.
const QDateTime kNow(QDate(2026, 12, 15), QTime(8, 0));
const QDateTime kServiceDay(QDate(2026, 12, 15), QTime(0, 0));
const QString kLine = QStringLiteral("13A");

// Sets neither the realtime flag nor a real time, so the result stands for a timetable-only
// departure. live, standing and derived take a departure by value and return it changed, so calls
// nest, as in standing(live(dep(0), 0)).
Departure dep(int secs, LineKind kind = LineKind::bus) {
    Departure d;
    d.line = kLine;
    d.kind = kind;
    d.planned = kNow.addSecs(secs);
    d.fetchedAt = kNow;
    return d;
}
// The planned time stays as it was, which lets a row describe a late vehicle: live(dep(120), 240)
// is planned in two minutes and expected in four.
Departure live(Departure d, int realSecs) {
    d.realtime = true;
    d.real = kNow.addSecs(realSecs);
    return d;
}
Departure standing(Departure d) {
    d.atStop = true;
    return d;
}
// Marks the planned time as not really known, so no conclusion may be drawn from it. The presence
// rows use the same late departure with and without this mark to show the difference.
Departure derived(Departure d) {
    d.plannedKnown = false;
    return d;
}
// A table's "no departure here".
Departure none() { return Departure(); }

// The list comes in by value because each departure is stamped with the entry's line and
// destination below. Callers therefore write bare dep(...) values and cannot produce a departure
// that contradicts its entry.
LineDeparturesPtr entry(const QString& towards, const QString& code, QList<Departure> departures,
                        const QString& line = kLine) {
    auto e = std::make_shared<LineDepartures>();
    e->line = line;
    e->towards = towards;
    e->direction = code;
    for (Departure& d : departures) {
        d.line = line;
        d.towards = towards;
    }
    e->departures = std::move(departures);
    return e;
}

StationMonitorPtr board(const QList<LineDeparturesPtr>& lines) {
    auto b = std::make_shared<StationMonitor>();
    b->lines = lines;
    b->fetchedAt = kNow;
    return b;
}

// The position in the list is the direction index that LineLive::compute takes, so the order of
// the pairs matters to the tests.
LineRoute route(const QList<QPair<QString, QList<int>>>& directions) {
    LineRoute r;
    r.line = kLine;
    for (const auto& [name, stops] : directions) r.directions.append(LineDirection{name, stops});
    return r;
}

// "index:fraction@run start" per vehicle, in result order.
template <typename V>
QString describe(const QList<V>& vehicles) {
    // Accepts a list of any element type that binds to a VehiclePosition reference, so results of
    // compute and of others go through the same text form.
    QStringList out;
    for (const VehiclePosition& v : vehicles) {
        // Two decimals hide the rounding noise of the fractions: 57 s gives 0.604 and prints as
        // 0.60.
        QString s = QStringLiteral("%1:%2").arg(v.index).arg(v.fraction, 0, 'f', 2);
        // A vehicle without a run gets no "@" part. followers() depends on this when it cuts its
        // expected text at the first "@".
        if (v.tripId) s += QStringLiteral("@%1").arg(v.tripId->start);
        out.append(s);
    }
    return out.join(u' ');
}

// Runs known to the test by station and planned time; the lookup answers only for those.
class Runs {
public:
    // Hands the departure back unchanged, so that registering a run and putting its departure on a
    // board happen in one expression.
    Departure add(int station, Departure d, int start) {
        // Insert replaces the value of an equal key, so two runs cannot share one planned second
        // at one station.
        m_runs.insert({station, d.planned.toSecsSinceEpoch()}, start);
        return d;
    }
    // The returned function holds a copy of the table as it is now. Runs added afterwards stay
    // unknown to it, so take the lookup once the boards have been built.
    LineLive::TripIdOf lookup() const {
        return [runs = m_runs](int station, const Departure& d) -> std::optional<TripId> {
            const auto it = runs.constFind({station, d.planned.toSecsSinceEpoch()});
            if (it == runs.constEnd()) return std::nullopt;
            TripId id;
            id.line = kLine;
            id.date = kServiceDay;
            id.start = it.value();
            // Line, date and first stop are the same for all runs made here, so two ids differ
            // just by their start minute. Giving two departures the same start makes them one run.
            id.firstStop = 1;
            return id;
        };
    }

private:
    QHash<QPair<int, qint64>, int> m_runs;
};

struct Timed {
    int secs = 0;
    int start = -1;  // run start minute; -1: no run known
};

}  // namespace

// QTest passes column values through Qt's metatype system, which has to know the list type. The
// macro has to stand outside the unnamed namespace, although Timed lives inside it.
Q_DECLARE_METATYPE(QList<Timed>)

class TestLineLive : public QObject {
    Q_OBJECT
private slots:
    // An entry whose destination matches the wanted direction speaks for its own code; one that
    // matches the opposite direction speaks for the other code. Without a match, index 0 falls
    // back to H and index 1 to R.
    void directionVotes_data() {
        QTest::addColumn<QStringList>("directions");
        QTest::addColumn<int>("direction");
        QTest::addColumn<QStringList>("entries");  // "towards|code" or "line|towards|code"
        QTest::addColumn<QString>("code");

        const QStringList two{"Hauptbahnhof", "Alser Straße"};
        QTest::newRow("towards names this direction") << two << 0 << QStringList{"Alser Straße|H", "Hauptbahnhof|R"} << "R";
        // "Alser Straße" is the opposite end and is served by H, so this direction must be R,
        // although no entry names Hauptbahnhof.
        QTest::newRow("only the opposite matches") << two << 0 << QStringList{"Alser Straße|H", "Elsewhere|R"} << "R";
        QTest::newRow("opposite R gives H") << two << 1 << QStringList{"Hauptbahnhof|R", "Elsewhere|H"} << "H";
        // Both codes get one vote for Hauptbahnhof, and R stands first in the list. With H chosen,
        // the fallback for index 0 would look the same, so the row puts R first.
        QTest::newRow("first counted wins a tie") << two << 0 << QStringList{"Hauptbahnhof|R", "Hauptbahnhof|H"} << "R";
        // If the 14A entry counted, R would win. Without it no vote is left, and index 0 gives H.
        QTest::newRow("other lines do not vote")
            << two << 0 << QStringList{"14A|Hauptbahnhof|R", "Elsewhere|R", "Elsewhere|H"} << "H";
        QTest::newRow("no votes, index 1") << two << 1 << QStringList{"Elsewhere|R", "Elsewhere|H"} << "R";
        QTest::newRow("one direction, no votes") << QStringList{"Hauptbahnhof"} << 0
                                                 << QStringList{"Elsewhere|R", "Elsewhere|H"} << "H";
        QTest::newRow("one direction, contained after normalising")
            << QStringList{"Hauptbahnhof"} << 0 << QStringList{"S+U Hauptbahnhof|R", "Elsewhere|H"} << "R";
    }
    void directionVotes() {
        QFETCH(QStringList, directions);
        QFETCH(int, direction);
        QFETCH(QStringList, entries);
        QFETCH(QString, code);
        // Each code's departures tell which one was chosen.
        const QHash<QString, int> offsets{{"H", 60}, {"R", 120}};
        QList<LineDeparturesPtr> lines;
        for (const QString& row : entries) {
            QStringList parts = row.split(u'|');
            // takeFirst removes the line name from a three-part row, so parts[0] and parts[1] are
            // destination and code in both forms.
            const QString line = parts.size() == 3 ? parts.takeFirst() : kLine;
            lines.append(entry(parts[0], parts[1], {dep(offsets.value(parts[1]))}, line));
        }
        QList<QPair<QString, QList<int>>> dirs;
        // Both directions list the same stops, and just stop 10 gets a board. The chosen code is
        // then the one thing that can change the result.
        for (const QString& name : directions) dirs.append({name, {10, 20}});
        const auto state = LineLive::compute(route(dirs), direction, {{10, board(lines)}}, kNow);
        // A failing QCOMPARE leaves the test function, so this check also guards the indexing on
        // the next line.
        QCOMPARE(state.stops.size(), 2);
        QCOMPARE(state.stops[0].next(), kNow.addSecs(offsets.value(code)));
    }

    void directionOutOfRangeGivesEmptyState() {
        const auto r = route({{"Hauptbahnhof", {10, 20}}, {"Alser Straße", {20, 10}}});
        const QHash<int, StationMonitorPtr> boards{{10, board({entry("Hauptbahnhof", "H", {dep(0)})})}};
        // One past the last direction and one below the first. Both must come back empty instead
        // of reaching into the directions list.
        for (int k : {2, -1}) {
            const auto state = LineLive::compute(r, k, boards, kNow);
            QVERIFY(state.stops.isEmpty());
            QVERIFY(state.vehicles.isEmpty());
        }
    }

    void perStopLists() {
        // Stop 10 appears twice; stop 20 has a board without this line; stop 30 has no board.
        const auto r = route({{"Hauptbahnhof", {10, 20, 10, 30}}});
        // The R entry and the 14A entry at stop 10 leave at -25 s, earlier than the expected -20
        // s. If the code or the line were ignored, they would win.
        const QHash<int, StationMonitorPtr> boards{
            {10, board({entry("Hauptbahnhof", "H", {dep(100)}), entry("Hauptbahnhof", "H", {dep(-40), dep(-20)}),
                        entry("Hauptbahnhof", "R", {dep(-25)}), entry("Hauptbahnhof", "H", {dep(-25)}, "14A")})},
            {20, board({entry("Elsewhere", "H", {dep(30)}, "14A")})}};
        // Stop 10's second place in the route stays empty even though its board has departures: a
        // repeated station is filled at its first place, so one vehicle is not shown twice.
        const auto state = LineLive::compute(r, 0, boards, kNow);
        QCOMPARE(state.stops.size(), 4);
        // 40 s past is gone, 20 s past still counts; earliest across the board's entries.
        QCOMPARE(state.stops[0].next(), kNow.addSecs(-20));
        QVERIFY(!state.stops[1].departure);
        QVERIFY(!state.stops[2].departure);
        QVERIFY(!state.stops[3].departure);
        QVERIFY(!state.stops[3].next().isValid());
        QCOMPARE(describe(state.vehicles), QStringLiteral("0:1.00"));
    }

    // The unclamped fractions fit 1 - minutes / 2.4: 72 s is 1.2 min and gives 0.50, 24 s gives
    // 0.83. Results are held between 0.12 and 0.88, so 180 s gives 0.12 and 0 s gives 0.88. A
    // value of 1.00 means the vehicle is at the stop.
    void presence_data() {
        QTest::addColumn<Departure>("previous");  // at stop 0
        QTest::addColumn<Departure>("current");   // at stop 1
        QTest::addColumn<QString>("vehicles");

        using K = LineKind;
        QTest::newRow("bus 1.2 min, nothing before") << none() << dep(72) << "1:0.50";
        QTest::newRow("bus 3 min, nothing before") << none() << dep(180) << "";
        // The stop before has its next departure later than this one, so the vehicle due in 3 min
        // must already have left it. Without that evidence, as in the row above, it is not placed.
        QTest::newRow("bus 3 min, previous 4 min") << dep(240) << dep(180) << "1:0.12";
        // The next departure at stop 0 comes first, so the vehicle is still there. Exactly 60 s
        // counts as being at the first stop; the next row shows that 61 s does not.
        QTest::newRow("previous sooner: not passed yet") << dep(60) << dep(72) << "0:1.00";
        QTest::newRow("stop 0 beyond a minute") << dep(61) << none() << "";
        QTest::newRow("tram 0.4 min, no estimate") << none() << dep(24, K::tram) << "1:0.83";
        QTest::newRow("tram 0.4 min, live") << none() << live(dep(24, K::tram), 24) << "1:1.00";
        QTest::newRow("clamped high") << none() << dep(0) << "1:0.88";
        // The stop before would allow it, but six minutes is too far for a bus. The S-Bahn row
        // with the same times is placed, so the limit depends on the kind of line.
        QTest::newRow("bus 6 min") << dep(480) << dep(360) << "";
        QTest::newRow("S-Bahn 6 min") << dep(480, K::sbahn) << dep(360, K::sbahn) << "1:0.12";
        // By real time, 240 s against 180 s, the vehicle seems to be behind the previous stop. Its
        // planned 120 s lies well before 180 s, which shows that it is late and has passed.
        QTest::newRow("late, but planned plainly before previous") << dep(180) << live(dep(120), 240) << "1:0.12";
        // With a derived planned time the comparison above proves nothing, so no vehicle is
        // placed.
        QTest::newRow("same, planned derived") << dep(180) << derived(live(dep(120), 240)) << "";
        QTest::newRow("metro live within 35 s") << none() << live(dep(30, K::metro), 30) << "1:1.00";
        QTest::newRow("metro live 40 s") << none() << live(dep(40, K::metro), 40) << "1:0.72";
        // A bus at the first stop counts without an estimate, a metro does not.
        QTest::newRow("metro without estimate at stop 0") << dep(30, K::metro) << none() << "";
        QTest::newRow("standing at previous: same vehicle")
            << standing(live(dep(0, K::tram), 0)) << live(dep(20, K::tram), 20) << "0:1.00";
        QTest::newRow("standing at both") << standing(live(dep(0, K::tram), 0))
                                          << standing(live(dep(20, K::tram), 20)) << "0:1.00 1:1.00";
        // A planned gap of five minutes is too long for one vehicle standing at the previous stop,
        // so the live one at stop 1 counts as a second.
        QTest::newRow("standing at previous, next planned 5 min later")
            << standing(live(dep(0, K::tram), 0)) << live(dep(300, K::tram), 20) << "0:1.00 1:1.00";
    }
    void presence() {
        QFETCH(Departure, previous);
        QFETCH(Departure, current);
        QFETCH(QString, vehicles);
        QHash<int, StationMonitorPtr> boards;
        // none() has an invalid planned time. It leaves the stop without any board, which is not
        // the same as a board with an empty list.
        if (previous.planned.isValid()) boards.insert(10, board({entry("Hauptbahnhof", "H", {previous})}));
        if (current.planned.isValid()) boards.insert(20, board({entry("Hauptbahnhof", "H", {current})}));
        const auto state = LineLive::compute(route({{"Hauptbahnhof", {10, 20}}}), 0, boards, kNow);
        QCOMPARE(describe(state.vehicles), vehicles);
    }

    void followers_data() {
        QTest::addColumn<bool>("previousBoard");
        QTest::addColumn<QList<Timed>>("previous");  // stop 10
        QTest::addColumn<QList<Timed>>("current");   // stop 20
        QTest::addColumn<QString>("vehicles");

        // Stop 10's next departure is run 470 in four minutes, later than the leader at stop 20.
        // That shows the leader has passed stop 10, and 470 itself is not on stop 20's list.
        const QList<Timed> later{{240, 470}};
        // Each follower stays at least 0.25 behind the one ahead: run 461 would stand at 0.58 by
        // its time, but 0.604 - 0.25 gives 0.35. The last would fall below zero and is held at
        // 0.05.
        QTest::newRow("three followers capped behind 0.60")
            << true << later << QList<Timed>{{57, 460}, {60, 461}, {90, 462}, {120, 463}}
            << "1:0.60@460 1:0.35@461 1:0.10@462 1:0.05@463";
        // Run 461 is still listed at stop 10, so it cannot be between the stops. It is skipped
        // without using up a gap, and 462 moves to 0.35.
        QTest::newRow("run not yet past the previous stop")
            << true << QList<Timed>{{240, 470}, {300, 461}} << QList<Timed>{{57, 460}, {60, 461}, {90, 462}}
            << "1:0.60@460 1:0.35@462";
        QTest::newRow("run known twice") << true << later << QList<Timed>{{57, 460}, {60, 460}} << "1:0.60@460";
        QTest::newRow("no run known") << true << later << QList<Timed>{{57, 460}, {60, -1}} << "1:0.60@460";
        // +60 s is minute 481, which is also the run's start, so the vehicle begins here and was
        // never on the way to this stop. A start of 480 in the next row is enough to place it.
        QTest::newRow("run starts here") << true << later << QList<Timed>{{57, 460}, {60, 481}} << "1:0.60@460";
        QTest::newRow("run started a minute before")
            << true << later << QList<Timed>{{57, 460}, {60, 480}} << "1:0.60@460 1:0.35@480";
        // 08:00:30 rounds to minute 481, one past the start of 480, so the run counts as under
        // way. At 29 s it rounds to 480 and the run still begins here.
        QTest::newRow("half minute rounds up") << true << later << QList<Timed>{{20, 460}, {30, 480}}
                                               << "1:0.86@460 1:0.61@480";
        QTest::newRow("29 s rounds down") << true << later << QList<Timed>{{20, 460}, {29, 480}} << "1:0.86@460";
        QTest::newRow("bus five minutes away") << true << later << QList<Timed>{{57, 460}, {300, 471}} << "1:0.60@460";
        QTest::newRow("bus just under five minutes")
            << true << later << QList<Timed>{{57, 460}, {299, 471}} << "1:0.60@460 1:0.12@471";
        QTest::newRow("previous board without the line")
            << true << QList<Timed>{} << QList<Timed>{{57, 460}, {60, 461}} << "1:0.60@460 1:0.35@461";
        // Without a board for stop 10 nothing shows that the follower has left it, so just the
        // leader remains. An entry with no departures, as in the row above, does count as
        // evidence.
        QTest::newRow("previous stop without board")
            << false << QList<Timed>{} << QList<Timed>{{57, 460}, {60, 461}} << "1:0.60@460";
    }
    void followers() {
        QFETCH(bool, previousBoard);
        QFETCH(QList<Timed>, previous);
        QFETCH(QList<Timed>, current);
        QFETCH(QString, vehicles);
        Runs runs;
        // Builds the departures of one stop and registers their runs as a side effect, so both
        // boards must exist before runs.lookup() is called.
        const auto departures = [&](int station, const QList<Timed>& timed) {
            QList<Departure> out;
            for (const Timed& t : timed)
                out.append(t.start >= 0 ? runs.add(station, dep(t.secs), t.start) : dep(t.secs));
            return out;
        };
        QHash<int, StationMonitorPtr> boards{{20, board({entry("Hauptbahnhof", "H", departures(20, current))})}};
        if (previousBoard) boards.insert(10, board({entry("Hauptbahnhof", "H", departures(10, previous))}));
        const auto r = route({{"Hauptbahnhof", {10, 20, 30}}});

        // The second call gets no lookup, so the expected text is cut at its first "@":
        // "1:0.60@460 1:0.35@461" becomes "1:0.60", the leader without its run.
        QCOMPARE(describe(LineLive::compute(r, 0, boards, kNow, runs.lookup()).vehicles), vehicles);
        // Without run identities only the first vehicle of each segment is known.
        QCOMPARE(describe(LineLive::compute(r, 0, boards, kNow).vehicles), vehicles.section(u'@', 0, 0));
    }

    void followersSortedByStopThenFraction() {
        // Stop 30's first vehicle is placed before stop 20's follower is found.
        Runs runs;
        const QHash<int, StationMonitorPtr> boards{
            {10, board({entry("Hauptbahnhof", "H", {runs.add(10, dep(240), 470)})})},
            {20, board({entry("Hauptbahnhof", "H", {runs.add(20, dep(57), 460), runs.add(20, dep(60), 461)})})},
            {30, board({entry("Hauptbahnhof", "H", {runs.add(30, dep(20), 458)})})}};
        // Run 470 is four minutes from the first stop and gives no vehicle at index 0.
        const auto state =
            LineLive::compute(route({{"Hauptbahnhof", {10, 20, 30}}}), 0, boards, kNow, runs.lookup());
        QCOMPARE(describe(state.vehicles), QStringLiteral("1:0.60@460 1:0.35@461 2:0.86@458"));
    }

    // Ride along 10 → 20 → 30 → 40 towards Hauptbahnhof. Without run identities: which first
    // departure is the ridden vehicle.
    void othersExcludeTheRiddenVehicle_data() {
        QTest::addColumn<int>("scheduledAt30");  // the ride's time at stop 30, s from now
        QTest::addColumn<bool>("aheadAt30");     // another vehicle leaves stop 30 before ours
        QTest::addColumn<int>("currentIndex");
        QTest::addColumn<QString>("vehicles");
        // At stop 30 the first departure is at the ride's own +60 s and is dropped. At stop 20 the
        // one due at +150 s is another vehicle, as the ride passed there at -120 s; 2.5 min is
        // clamped to 0.12.
        QTest::newRow("first at stop 30 is ours") << 60 << false << 2 << "1:0.12";
        QTest::newRow("another one ahead of ours") << 60 << true << 2 << "1:0.12 2:0.72";
        // At -200 s the ride matches no departure at stop 30. As that is the current stop, its
        // first departure is taken for ours.
        QTest::newRow("no own departure: the stop we head for") << -200 << false << 2 << "1:0.12";
        // With stop 20 as the current one, its first departure is dropped instead, and the one at
        // stop 30 appears with 1 - 1 / 2.4 = 0.58.
        QTest::newRow("no own departure, heading elsewhere") << -200 << false << 1 << "2:0.58";
    }
    void othersExcludeTheRiddenVehicle() {
        QFETCH(int, scheduledAt30);
        QFETCH(bool, aheadAt30);
        QFETCH(int, currentIndex);
        QFETCH(QString, vehicles);
        // The other direction's entries hold departures at the ride's times; they score less.
        const auto other = [](int secs) { return entry("Alser Straße", "R", {dep(secs)}); };
        QList<Departure> at30{dep(60), dep(170)};
        // Prepending keeps the list in time order, so the first departure at stop 30 is the other
        // vehicle and ours comes second.
        if (aheadAt30) at30.prepend(dep(40));
        const QHash<int, StationMonitorPtr> boards{
            {10, board({other(-240), entry("Hauptbahnhof", "H", {dep(300)})})},
            {20, board({other(-120), entry("Hauptbahnhof", "H", {dep(150)})})},
            {30, board({other(scheduledAt30), entry("Hauptbahnhof", "H", at30)})},
            {40, board({other(200), entry("Hauptbahnhof", "H", {dep(200)})})}};
        const Journey ride = journey({{10, -240}, {20, -120}, {30, scheduledAt30}, {40, 200}});
        QCOMPARE(describe(LineLive::others(ride, boards, kNow, QStringLiteral("Hauptbahnhof"), currentIndex)),
                 vehicles);
    }

    void othersWithoutDirection() {
        // The board names a destination that is neither the ride's nor the first direction
        // argument, so nothing can be told to run our way and the result is empty.
        const QHash<int, StationMonitorPtr> boards{{10, board({entry("Oberlaa", "H", {dep(30)})})}};
        Journey ride = journey({{10, -240}, {20, 60}});
        QCOMPARE(LineLive::others(ride, boards, kNow, QStringLiteral("Hauptbahnhof"), 1).size(), 0);
        // The direction argument alone decides when the run has no destination text.
        ride.towards.clear();
        QCOMPARE(LineLive::others(ride, boards, kNow, QStringLiteral("Oberlaa"), 1).size(), 1);
        QCOMPARE(LineLive::others(ride, {}, kNow, QStringLiteral("Oberlaa"), 1).size(), 0);
    }

    void othersFollowersSkipTheRide() {
        // Our run A (start 470) leaves stop 30 at +60 as its own departure; B is ahead. The
        // ride's time at stop 20 names run C, so only the own departure keeps A out at 30.
        {
            Runs runs;
            const QHash<int, StationMonitorPtr> boards{
                {10, board({entry("Hauptbahnhof", "H", {runs.add(10, dep(300), 478)})})},
                {20, board({entry("Hauptbahnhof", "H", {runs.add(20, dep(150), 474)})})},
                {30, board({entry("Hauptbahnhof", "H", {runs.add(30, dep(40), 472), runs.add(30, dep(60), 470)})})}};
            // The empty direction below leaves the choice to the ride's own destination. Without
            // the exclusion at stop 30, run 470 would follow 472 at 0.72 - 0.25 = 0.47.
            const Journey ride = journey({{10, -240}, {20, 150}, {30, 60}, {40, 200}});
            QCOMPARE(describe(LineLive::others(ride, boards, kNow, QString(), 2, runs.lookup())),
                     QStringLiteral("2:0.72@472"));
        }
        // Known as our run from stop 10, A is not taken as a follower at stop 30 even where
        // its time there is not the ride's.
        {
            Runs runs;
            const QHash<int, StationMonitorPtr> boards{
                {10, board({entry("Hauptbahnhof", "H", {runs.add(10, dep(90), 470)})})},
                {20, board({entry("Hauptbahnhof", "H", {runs.add(20, dep(150), 474)})})},
                {30, board({entry("Hauptbahnhof", "H", {runs.add(30, dep(40), 472), runs.add(30, dep(200), 470),
                                                        runs.add(30, dep(230), 471)})})}};
            // The ride's +90 s at stop 10 matches run 470, which identifies our vehicle. At stop
            // 30, 471 then becomes the follower, and its 230 s are clamped to 0.12.
            const Journey ride = journey({{10, 90}, {20, -100}, {30, 400}});
            QCOMPARE(describe(LineLive::others(ride, boards, kNow, QString(), 0, runs.lookup())),
                     QStringLiteral("2:0.72@472 2:0.12@471"));
        }
    }

    // Names are compared by what remains after case, punctuation and words such as "Wien", "U" and
    // "S" are removed; it is enough that one remainder contains the other.
    void sameDestination_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("stem contained") << "Wien Meidling" << "Meidling Hauptstraße" << true;
        QTest::newRow("U and Wien dropped") << "U Hütteldorf" << "Wien Hütteldorf" << true;
        QTest::newRow("punctuation and case") << "S+U Praterstern (Bahnhof)" << "praterstern" << true;
        QTest::newRow("different places") << "Simmering" << "Meidling" << false;
        // Nothing remains of "S", and an empty remainder must not match, since an empty text is
        // contained in every name.
        QTest::newRow("only S") << "S" << "s" << false;
        QTest::newRow("only s against a name") << "s" << "Simmering" << false;
        QTest::newRow("empty") << "" << "" << false;
    }
    void sameDestination() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        QCOMPARE(LineLive::sameDestination(a, b), same);
        // Either name may be the longer one, so the answer has to be the same in both orders.
        QCOMPARE(LineLive::sameDestination(b, a), same);
    }

private:
    // A run of the line towards Hauptbahnhof with a departure time per (station, s from now).
    static Journey journey(const QList<QPair<int, int>>& stops) {
        // This helper stands under plain private because QtTest runs private slots as test
        // functions.
        Journey j;
        j.line = kLine;
        j.kind = LineKind::bus;
        j.towards = QStringLiteral("Hauptbahnhof");
        for (const auto& [station, secs] : stops) {
            JourneyStop s;
            s.diva = station;
            s.departure = kNow.addSecs(secs);
            j.stops.append(s);
        }
        return j;
    }
};

// The guiless main creates a QCoreApplication, which is enough here as nothing draws. The moc file
// is included because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestLineLive)
#include "test_line_live.moc"
