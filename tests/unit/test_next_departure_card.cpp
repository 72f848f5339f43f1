// The next catchable departure: which departure Reachable::find picks from the boards of the
// nearest stations, and what its card says in both languages, with the ride it follows.
#include <QSignalSpy>
#include <QtTest>
#include <climits>
#include <cmath>

#include "l10n/l10n.h"
#include "screens/nearby/next_departure_card.h"
#include "widgets/navigator.h"

namespace {

// Every time in these tests is an offset from this fixed moment, which is also handed to the code
// as the present, so no result depends on the real clock.
const QDateTime kNow(QDate(2026, 12, 15), QTime(8, 0));
// INT_MIN stands for "no estimate", so zero and ordinary negative offsets remain usable as
// estimates.
constexpr int kNoReal = INT_MIN;

struct Dep {
    // Implicit on purpose for the tables: {{10 * m, m}} is one departure with an estimate, while
    // {{10 * m}, {m}} is two departures without one.
    Dep(int p, int r = kNoReal) : planned(p), real(r) {}
    int planned;  // seconds after kNow
    int real;
};
struct Group {
    // The platform given here belongs to the group. departure() does not copy it to the single
    // departures, which lets info() set the two apart.
    Group(const char* l, QList<Dep> d, LineKind k = LineKind::tram, QString p = {})
        : line(QString::fromLatin1(l)), deps(std::move(d)), kind(k), platform(std::move(p)) {}
    QString line;
    QList<Dep> deps;
    LineKind kind;
    QString platform;
};
struct Stop {
    // With b false the station is still listed as nearby but has no entry in the boards. That
    // differs from an empty group list, which gives a board without lines.
    Stop(double m, QList<Group> g, bool b = true) : metres(m), groups(std::move(g)), board(b) {}
    double metres;
    QList<Group> groups;
    bool board;
};

Departure departure(const Group& g, const Dep& d) {
    Departure out;
    out.line = g.line;
    out.towards = QStringLiteral("Ende ") + g.line;
    out.kind = g.kind;
    out.planned = kNow.addSecs(d.planned);
    // The estimate and its flag are set together; without an estimate both keep their defaults.
    if (d.real != kNoReal) {
        out.real = kNow.addSecs(d.real);
        out.realtime = true;
    }
    return out;
}

LineDeparturesPtr group(const Group& g) {
    auto out = std::make_shared<LineDepartures>();
    out->line = g.line;
    out->towards = QStringLiteral("Ende ") + g.line;
    out->kind = g.kind;
    out->platform = g.platform;
    // Nothing is sorted here, so the unsorted rows of find() reach Reachable::find in the order
    // they were written.
    for (const Dep& d : g.deps) out->departures.append(departure(g, d));
    return out;
}

// Station ids 1, 2, … in the given order.
struct Input {
    QList<NearbyStation> nearby;
    StationBoards boards;
};
// Ids come from the position in the list, so the stops have to be written nearest first. All
// stations share one coordinate; they differ in distance only by the metres given.
Input input(const QList<Stop>& stops) {
    Input in;
    int diva = 0;
    for (const Stop& s : stops) {
        ++diva;
        in.nearby.append({Station{diva, QStringLiteral("Station %1").arg(diva), 48.2, 16.37, {}}, s.metres});
        // Skipped only after the id is used up and the station is listed, so the stop behind one
        // without a board is still station 2.
        if (!s.board) continue;
        auto board = std::make_shared<StationMonitor>();
        for (const Group& g : s.groups) board->lines.append(group(g));
        in.boards.insert(diva, board);
    }
    return in;
}

// For tests that need one catchable stop. If nothing is found the result is a default Reachable
// without departures, not an empty optional.
Reachable reachable(const Stop& stop) {
    const Input in = input({stop});
    auto r = Reachable::find(in.nearby, in.boards, kNow);
    return r.value_or(Reachable{});
}

}  // namespace

class TestNextDepartureCard : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function and each data row. face() and info() end in German, so
    // without this the next row would compare its English texts against German ones.
    void init() { useLanguage(QStringLiteral("en")); }

    void find() {
        struct Case {
            const char* name;
            QList<Stop> stops;
            int station;                 // 0: none
            QString line;
            QList<int> departures;        // shown seconds after kNow, in order
        };
        const int m = 60;
        // A departure counts if it is no earlier than now plus the walk. 100 m is a walk of 2 min,
        // so 120 s is caught and 119 s is not. At 0 m the walk is still 1 min: 59 s is dropped, 60
        // s kept. For 100 km the walk stops at 999 min, so 59939 s is missed and 59940 s caught.
        const QList<Case> cases{
            {"100 m: 2 min, exactly at arrival is caught", {{100, {{"5", {{2 * m}}}}}}, 1, "5", {2 * m}},
            {"100 m: a second earlier is not", {{100, {{"5", {{2 * m - 1}}}}}}, 0, {}, {}},
            {"0 m still walks 1 min", {{0, {{"5", {{59}, {m}}}}}}, 1, "5", {m}},
            {"more than 999 min counts 999", {{100'000, {{"5", {{999 * m - 1}, {999 * m}}}}}}, 1, "5", {999 * m}},
            {"the estimate decides, early", {{100, {{"5", {{10 * m, m}}}}}}, 0, {}, {}},
            {"the estimate decides, late", {{100, {{"5", {{m, 5 * m}}}}}}, 1, "5", {5 * m}},
            {"an unsorted group keeps its order", {{100, {{"5", {{10 * m}, {m}, {7 * m}}}}}}, 1, "5", {10 * m, 7 * m}},
            {"an unsorted board: the earliest first departure wins",
             {{100, {{"5", {{9 * m}}}, {"13A", {{4 * m}}}, {"2", {{6 * m}}}}}}, 1, "13A", {4 * m}},
            {"a tie goes to the nearer station", {{100, {{"5", {{5 * m}}}}}, {300, {{"2", {{5 * m}}}}}}, 1, "5", {5 * m}},
            {"a tie at one station goes to the earlier group",
             {{100, {{"5", {{5 * m}}}, {"2", {{5 * m}}}}}}, 1, "5", {5 * m}},
            {"a farther station with a strictly earlier departure wins",
             {{100, {{"5", {{5 * m}}}}}, {150, {{"2", {{5 * m - 1}}}}}}, 2, "2", {5 * m - 1}},
            {"a station without a board is passed over", {{100, {}, false}, {200, {{"2", {{5 * m}}}}}}, 2, "2", {5 * m}},
            {"no board gives none", {{100, {}, false}}, 0, {}, {}},
        };
        for (const Case& c : cases) {
            const Input in = input(c.stops);
            const auto r = Reachable::find(in.nearby, in.boards, kNow);
            // Station ids start at 1, which leaves 0 free to mean that nothing is expected. The
            // rows share one test function, so the first failure ends it and the name tells which
            // row it was.
            QVERIFY2(r.has_value() == (c.station != 0), c.name);
            if (!r) continue;
            QVERIFY2(r->station.station.diva == c.station, c.name);
            QVERIFY2(r->line && r->line->line == c.line, c.name);
            QList<int> got;
            // shown() is the time the card goes by: planned at 60 s with an estimate of 300 s, a
            // departure is expected here as 300.
            for (const Departure& d : r->departures) got << int(kNow.secsTo(d.shown()));
            QVERIFY2(got == c.departures, c.name);
        }
    }

    // The card moves on the moment its departure is missed, not at a later tick.
    void missedAt() {
        const Reachable r = reachable({100, {{"5", {{4 * 60 + 7}}}}});
        // The departure is at 247 s and the walk takes 120 s, so setting out at 127 s still
        // arrives exactly on time. The first missed moment is therefore one millisecond later.
        QCOMPARE(r.missedAt(), kNow.addSecs(2 * 60 + 7).addMSecs(1));
        const Input in = input({{100, {{"5", {{4 * 60 + 7}}}}}});
        // The two checks enclose the boundary: one millisecond before missedAt() the departure is
        // still found, at missedAt() it is gone.
        QVERIFY(Reachable::find(in.nearby, in.boards, r.missedAt().addMSecs(-1)));
        QVERIFY(!Reachable::find(in.nearby, in.boards, r.missedAt()));
    }

    // Walk 2 min (100 m) throughout.
    void face_data() {
        // All minutes of a row go into one group, and each is at least the 2 min of walk, so none
        // is filtered out before the card is built.
        QTest::addColumn<QList<int>>("minutes");  // departures after kNow, in minutes
        QTest::addColumn<QString>("big");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("leaveEn");
        QTest::addColumn<QString>("leaveDe");
        QTest::addColumn<bool>("pulse");
        QTest::addColumn<QString>("thenEn");
        QTest::addColumn<QString>("thenDe");
        // The time to leave is the departure less the walk: 59 - 2 = 57. This is the last minute
        // count before the big text changes to a clock time.
        QTest::newRow("59 min") << QList<int>{59} << "59" << "min" << "Leave in 57 min" << "Losgehen in 57 min" << false
                                << "" << "";
        // From 60 min on the card shows 08:00 + 60 min = 09:00 and the unit is empty, while the
        // time to leave is still counted in minutes: 60 - 2 = 58.
        QTest::newRow("60 min: the clock time") << QList<int>{60} << "09:00" << "" << "Leave in 58 min"
                                                << "Losgehen in 58 min" << false << "" << "";
        QTest::newRow("leave 0") << QList<int>{2} << "2" << "min" << "Leave now" << "Jetzt losgehen" << true << "" << "";
        // 3 - 2 = 1 minute left still pulses; the next row, with 4 - 2 = 2, does not.
        QTest::newRow("leave 1, two departures") << QList<int>{3, 10} << "3" << "min" << "Leave in 1 min"
                                                 << "Losgehen in 1 min" << true << "then 10 min" << "danach 10 min";
        // At most two later departures are named, so 20 is left out.
        QTest::newRow("leave 2, four departures")
            << QList<int>{4, 9, 14, 20} << "4" << "min" << "Leave in 2 min" << "Losgehen in 2 min" << false
            << "then 9 · 14 min" << "danach 9 · 14 min";
    }
    void face() {
        QFETCH(QList<int>, minutes);
        QFETCH(QString, big);
        QFETCH(QString, unit);
        QFETCH(QString, leaveEn);
        QFETCH(QString, leaveDe);
        QFETCH(bool, pulse);
        QFETCH(QString, thenEn);
        QFETCH(QString, thenDe);
        Group g{"5", {}};
        for (int m : minutes) g.deps.append(Dep(m * 60));
        const Reachable r = reachable({100, {g}});
        // Checked first, because the texts below only make sense if every departure of the row
        // came through.
        QCOMPARE(r.departures.size(), minutes.size());
        NextDepartureCard::Face f = NextDepartureCard::face(r, kNow);
        QCOMPARE(f.big, big);
        QCOMPARE(f.unit, unit);
        QCOMPARE(f.leaveText, leaveEn);
        QCOMPARE(f.pulse, pulse);
        QCOMPARE(f.thenText, thenEn);
        QCOMPARE(f.title, QStringLiteral("NEXT DEPARTURE YOU CAN CATCH"));
        QCOMPARE(f.followText, QStringLiteral("Follow ride"));
        // The same Reachable is used again: the texts are made when face() is called, so a change
        // of language needs a new Face but no new search.
        useLanguage(QStringLiteral("de"));
        f = NextDepartureCard::face(r, kNow);
        QCOMPARE(f.big, big);
        QCOMPARE(f.leaveText, leaveDe);
        QCOMPARE(f.thenText, thenDe);
        QCOMPARE(f.title, QStringLiteral("NÄCHSTE ERREICHBARE ABFAHRT"));
        QCOMPARE(f.allText, QStringLiteral("Alle Abfahrten"));
    }

    void info_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("ownPlatform");
        QTest::addColumn<QString>("groupPlatform");
        QTest::addColumn<QString>("en");
        QTest::addColumn<QString>("de");
        // The German word follows the kind of line, "Steig" for the tram and "Gleis" for train and
        // suburban rail; English says "Platform" for all of them.
        QTest::newRow("tram") << int(LineKind::tram) << "2" << "" << "from Station 1 · Platform 2 · 2 min walk"
                              << "ab Station 1 · Steig 2 · 2 min zu Fuß";
        QTest::newRow("train, the group's platform") << int(LineKind::train) << "" << "2"
                                                     << "from Station 1 · Platform 2 · 2 min walk"
                                                     << "ab Station 1 · Gleis 2 · 2 min zu Fuß";
        // Both platforms are given and differ: the departure's own 1 wins over the group's 2. The
        // row above shows the group's platform used when the departure has none.
        QTest::newRow("suburban rail") << int(LineKind::sbahn) << "1" << "2" << "from Station 1 · Platform 1 · 2 min walk"
                                       << "ab Station 1 · Gleis 1 · 2 min zu Fuß";
        // With neither platform known, the whole part goes together with its separator, leaving no
        // empty gap between the dots.
        QTest::newRow("no platform") << int(LineKind::bus) << "" << "" << "from Station 1 · 2 min walk"
                                     << "ab Station 1 · 2 min zu Fuß";
    }
    void info() {
        QFETCH(int, kind);
        QFETCH(QString, ownPlatform);
        QFETCH(QString, groupPlatform);
        QFETCH(QString, en);
        QFETCH(QString, de);
        Reachable r = reachable({100, {{"S7", {{5 * 60}}, LineKind(kind), groupPlatform}}});
        // Set after the search because the helpers fill in only the group's platform. An empty
        // string here makes the card fall back to the group's.
        r.departures.first().platform = ownPlatform;
        QCOMPARE(NextDepartureCard::face(r, kNow).info, en);
        useLanguage(QStringLiteral("de"));
        QCOMPARE(NextDepartureCard::face(r, kNow).info, de);
    }

    // "Follow ride" asks for the shown departure's ride, with its estimate; "All
    // departures" for the station.
    void actions() {
        // The first departure is planned at 5 min and estimated at 6, the second has no estimate.
        // The card is live because of the first.
        Reachable r = reachable({100, {{"5", {{5 * 60, 6 * 60}, {9 * 60}}}}});
        QVERIFY(NextDepartureCard::face(r, kNow).live);
        // Navigator is one shared instance, and a spy records only what is emitted after it is
        // made, so both come before the calls.
        QSignalSpy rides(Navigator::instance(), &Navigator::journeyRequested);
        QSignalSpy stations(Navigator::instance(), &Navigator::stationRequested);
        NextDepartureCard::follow(r);
        QCOMPARE(rides.size(), 1);
        // Taking the entry out empties the spy, so the second follow() below is again read from
        // the front.
        const QList<QVariant> args = rides.takeFirst();
        QCOMPARE(args.at(0).toInt(), 1);
        QCOMPARE(args.at(1).toString(), QStringLiteral("5"));
        // The ride is asked for by its planned time; the estimate travels separately as the fifth
        // argument.
        QCOMPARE(args.at(2).toDateTime(), kNow.addSecs(5 * 60));
        QCOMPARE(args.at(3).toString(), QStringLiteral("Ende 5"));
        QCOMPARE(args.at(4).toDateTime(), kNow.addSecs(6 * 60));
        NextDepartureCard::openStation(r);
        QCOMPARE(stations.size(), 1);
        QCOMPARE(stations.takeFirst().at(0).value<Station>().diva, 1);

        // Without an estimate the ride goes without one.
        r = reachable({100, {{"5", {{5 * 60}}}}});
        QVERIFY(!NextDepartureCard::face(r, kNow).live);
        NextDepartureCard::follow(r);
        // The argument is still sent, but as an invalid QDateTime.
        QVERIFY(!rides.takeFirst().at(4).toDateTime().isValid());
    }
};

// No GUI application is needed, since the tests call only static functions of the card and create
// no item.
QTEST_GUILESS_MAIN(TestNextDepartureCard)
#include "test_next_departure_card.moc"
