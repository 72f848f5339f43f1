// The trip detail's rules and view-model: the leg to follow, the then-texts, the stop rows
// with their delays and platform words, the walks, the stop summaries and their expansion,
// the map's lines and the placeholder, the follow arguments and the reminder bar.
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "api/efa_parse.h"
#include "api/http.h"
#include "api/realtime_api.h"
#include "data/station_repository.h"
#include "fake_server.h"
#include "fixtures.h"
#include "l10n/l10n.h"
#include "screens/trip/trip_detail.h"
#include "services/clock.h"
#include "services/leave_reminder_store.h"
#include "services/preference_store.h"
#include "utils/format.h"
#include "virtual_clock.h"
#include "widgets/snack_host.h"

namespace {

// One fixed day for the trips built here and for the virtual clock, so "today" and the clock times
// do not depend on when the test runs.
const QDate kDay(2026, 12, 15);
QDateTime at(int h, int m, int s = 0) { return QDateTime(kDay, QTime(h, m, s)); }

// A null real time means none is known. Station id and position stay optional because the rules
// tested below treat a stop without them differently.
TripStop stop(const QString& name, std::optional<int> diva, const QDateTime& planned, const QDateTime& real = {},
              const QString& platform = {}, std::optional<LatLon> position = std::nullopt) {
    TripStop s;
    s.name = name;
    s.diva = diva;
    s.planned = planned;
    s.real = real;
    s.platform = platform;
    s.position = position;
    return s;
}

// The ends have no station id and no position; tests that need them set them afterwards. The stop
// list holds copies, so a change to origin or destination does not reach it.
TripLeg walk(int minutes, const QDateTime& from, const QString& a = "A", const QString& b = "B") {
    TripLeg leg;
    leg.kind = LineKind::walk;
    leg.minutes = minutes;
    leg.origin = stop(a, std::nullopt, from);
    leg.destination = stop(b, std::nullopt, from.addSecs(60 * minutes));
    leg.stops = {leg.origin, leg.destination};
    return leg;
}

// A ride of `line` from `from` to `to` with `stops` stops in all, one minute apart.
TripLeg ride(const QString& line, LineKind kind, const QDateTime& from, int stops = 2, const QString& platform = {}) {
    TripLeg leg;
    leg.kind = kind;
    leg.line = line;
    leg.towards = QStringLiteral("Ende");
    // Ids count up from 60200000 for any line, so stop 1 of one ride has the same id as stop 1 of
    // another. The positions move north by 0.001 degrees a stop, and the platform goes on the
    // boarding stop alone.
    for (int i = 0; i < stops; ++i)
        leg.stops.append(stop(QStringLiteral("%1 %2").arg(line).arg(i), 60200000 + i, from.addSecs(60 * i), {},
                              i == 0 ? platform : QString(), LatLon{48.2 + 0.001 * i, 16.37}));
    // Needs at least one stop. Both ends are copies: a real time set on origin later is not seen
    // in the first stop.
    leg.origin = leg.stops.constFirst();
    leg.destination = leg.stops.constLast();
    // With stops a minute apart the ride lasts one minute less than it has stops: 5 stops take 4
    // minutes.
    leg.minutes = stops - 1;
    return leg;
}

}  // namespace

// The rules are called directly as static functions of TripDetailScreen, and their combined result
// is read from a TripDetailModel as the variant maps of its bar and legs. The model gets its
// services as a list in which most are null. The tests that use time set the virtual clock first
// and make their Clock after it.
class TestTripDetail : public QObject {
    Q_OBJECT
    std::unique_ptr<ScopedVirtualClock> m_clock;

private slots:
    // Runs before each test function and again before each row of a table, so a test may move the
    // clock or change the language freely.
    void init() {
        useLanguage(QStringLiteral("en"));
        m_clock = std::make_unique<ScopedVirtualClock>(at(8, 0));
    }
    void cleanup() {
        // Dropped here because the assignment in init() builds the new clock before it destroys an
        // old one, and two would then overlap.
        m_clock.reset();
        useLanguage(QStringLiteral("de"));
    }

    // Which leg the bar follows, and which legs show their own follow button.
    void theFollowableLegMovesOnAsLegsArrive_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("twoRides");
        QTest::addColumn<int>("followable");
        QTest::addColumn<QList<bool>>("buttons");  // per leg
        // The bus leaves at 08:05 and arrives at 08:10. Leg 1 is the one the bar follows, so it
        // has no button of its own.
        QTest::newRow("single leg on its way") << at(8, 0) << false << 1 << QList<bool>{false, false};
        // At 08:12 the bus has arrived and the bar moves on to the U3 at leg 3. The bus leg gets
        // the button instead.
        QTest::newRow("first ride arrived") << at(8, 12) << true << 3 << QList<bool>{false, true, false, false};
        // With nothing left to follow the bar goes, and both rides show their own buttons; the
        // walks have none in any row.
        QTest::newRow("all arrived") << at(9, 0) << true << -1 << QList<bool>{false, true, false, true};
    }
    void theFollowableLegMovesOnAsLegsArrive() {
        QFETCH(QDateTime, now);
        QFETCH(bool, twoRides);
        QFETCH(int, followable);
        QFETCH(QList<bool>, buttons);
        Trip trip{{walk(3, at(8, 2)), ride("13A", LineKind::bus, at(8, 5), 6)}, 0};
        if (twoRides) trip = Trip{{walk(3, at(8, 2)), ride("13A", LineKind::bus, at(8, 5), 6), walk(2, at(8, 10)),
                                   ride("U3", LineKind::metro, at(8, 14), 4)}, 1};
        // Set before the clock and the model exist, so the model starts at this time and needs no
        // tick to reach it.
        m_clock->clock.setNow(now);
        Clock clock;
        TripDetailModel model;
        // The services go by position: the clock is second, the reminder store fourth and the
        // station repository fifth. The ones a test does not need are null, and the model has to
        // start without them.
        model.start(trip, {nullptr, &clock, nullptr, nullptr, nullptr});
        QCOMPARE(model.followable(), followable);
        QCOMPARE(model.bar().value("shown").toBool(), followable >= 0);
        for (int i = 0; i < buttons.size(); ++i)
            QCOMPARE(model.legs().at(i).toMap().value("follow").toBool(), buttons.at(i));
        // A single ride with no walk after it has nothing to name next.
        if (!twoRides) QCOMPARE(model.bar().value("then").toString(), QString());

        // A ride boarding at no known station, or without a planned time, is never followed.
        trip.legs[1].origin.diva.reset();
        // Leg 1 has lost its station id and leg 3 now loses its planned time, so the two reasons
        // for not following a ride are covered by one call.
        if (twoRides) trip.legs[3].origin.planned = QDateTime();
        // Asked for 08:00 in each row, before any departure, so an arrival cannot be the reason
        // for -1.
        QCOMPARE(TripDetailScreen::followableLeg(trip, at(8, 0)), -1);
        QVERIFY(TripDetailScreen::followArgs(trip, 1).isEmpty());
    }

    void thenTextsNameTheNextStep_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<Trip>("trip");
        QTest::addColumn<QString>("then");  // after leg 0
        const TripLeg first = ride("13A", LineKind::bus, at(8, 0), 3);
        TripLeg s7 = ride("S7", LineKind::sbahn, at(8, 12), 3, "2");
        // Two minutes after the plan. The expected texts say 08:14, so the real time goes before
        // the planned one where it is known.
        s7.origin.real = at(8, 14);
        TripLeg tram = ride("2", LineKind::tram, at(8, 12), 3, "2");
        // Has the kind "other" and a trip name. The expected text says Gleis, as for a train, but
        // still names the line and not the trip.
        TripLeg railNamed = ride("REX 7", LineKind::other, at(8, 12), 3, "2");
        railNamed.tripName = QStringLiteral("REX 2317");
        // A walk of no minutes with nothing after it leaves nothing to say.
        QTest::newRow("walk of 0 min") << "en" << Trip{{first, walk(0, at(8, 2))}, 0} << "";
        QTest::newRow("walk of 4 min") << "en" << Trip{{first, walk(4, at(8, 2))}, 0} << "then 4 min walk";
        QTest::newRow("walk of 4 min, de") << "de" << Trip{{first, walk(4, at(8, 2))}, 0} << "dann 4 min zu Fuß";
        // The walk in between is passed over: the text names the ride it leads to, not the three
        // minutes on foot.
        QTest::newRow("S7 platform 2") << "en" << Trip{{first, walk(3, at(8, 2)), s7}, 1}
                                       << "then S7 at 08:14, Platform 2";
        QTest::newRow("S7 platform 2, de") << "de" << Trip{{first, walk(3, at(8, 2)), s7}, 1}
                                           << "dann S7 um 08:14, Gleis 2";
        // A ride straight after the first, with no real time: the planned 08:12 is shown, and a
        // tram stop takes Steig.
        QTest::newRow("tram, de") << "de" << Trip{{first, tram}, 1} << "dann 2 um 08:12, Steig 2";
        QTest::newRow("rail timetable, de") << "de" << Trip{{first, railNamed}, 1} << "dann REX 7 um 08:12, Gleis 2";
        QTest::newRow("nothing after") << "en" << Trip{{first}, 0} << "";
    }
    void thenTextsNameTheNextStep() {
        QFETCH(QString, language);
        QFETCH(Trip, trip);
        QFETCH(QString, then);
        useLanguage(language);
        // No next step comes back as an empty optional, which counts as the empty text in the
        // table.
        QCOMPARE(TripDetailScreen::thenAfter(trip, 0).value_or(QString()), then);
    }

    // Delays, platform words and emphasis of the stop rows.
    void stopRowsShowDelaysFromTwoMinutes_data() {
        QTest::addColumn<int>("lateSeconds");
        QTest::addColumn<bool>("late");
        QTest::newRow("1 min 59 s") << 119 << false;
        QTest::newRow("2 min") << 120 << true;
        // Three minutes early is not late: the row shows 07:57 with no planned time beside it.
        QTest::newRow("early") << -180 << false;
    }
    void stopRowsShowDelaysFromTwoMinutes() {
        QFETCH(int, lateSeconds);
        QFETCH(bool, late);
        TripLeg leg = ride("S7", LineKind::sbahn, at(8, 0), 2, "2");
        // Set on origin alone, not on the first stop in the list. The first row still has to show
        // it, so that row must be built from origin.
        leg.origin.real = at(8, 0).addSecs(lateSeconds);
        const QVariantMap row = TripDetailScreen::transitRows(leg, false).constFirst().toMap({});
        // The real time is shown whether or not it counts as late; at 119 s the row says 08:01
        // without emphasis.
        QCOMPARE(row.value("time").toString(), hm(leg.origin.real));
        QCOMPARE(row.value("late").toBool(), late);
        // The planned time appears as a second text only from two minutes on, and is empty
        // otherwise.
        QCOMPARE(row.value("planned").toString(), late ? QStringLiteral("08:00") : QString());
        QCOMPARE(row.value("platform").toString(), QStringLiteral("Platform 2"));
        useLanguage(QStringLiteral("de"));
        QCOMPARE(TripDetailScreen::transitRows(leg, false).constFirst().toMap({}).value("platform").toString(),
                 QStringLiteral("Gleis 2"));
        // Same stop and same platform number, but the kind of line decides between Gleis and
        // Steig.
        leg.kind = LineKind::tram;
        QCOMPARE(TripDetailScreen::transitRows(leg, false).constFirst().toMap({}).value("platform").toString(),
                 QStringLiteral("Steig 2"));
    }

    // Walks of 0, 1 and 2 minutes, between rides and at the ends; stop summaries of 2 and 5
    // stops and their expansion.
    void walksAndStopSummaries() {
        Clock clock;
        // Rides are at 1, 3 and 5, walks at the even places. The first and last walks test the
        // ends of the trip, those at 2 and 4 the gaps between rides.
        const Trip trip{{walk(0, at(8, 0)), ride("13A", LineKind::bus, at(8, 0), 2), walk(0, at(8, 1)),
                         ride("U3", LineKind::metro, at(8, 2), 5), walk(1, at(8, 6)), ride("2", LineKind::tram, at(8, 8), 2),
                         walk(2, at(8, 10), "Tram stop", "Home")},
                        2};
        TripDetailModel model;
        model.start(trip, {nullptr, &clock, nullptr, nullptr, nullptr});
        // Fetches the legs anew on each call, so it sees the state after a toggle or a language
        // change.
        auto leg = [&](int i) { return model.legs().at(i).toMap(); };
        // A 0-minute first walk still shows its row and "Transfer"; between rides it is gone.
        QVERIFY(!leg(0).value("hidden").toBool());
        QCOMPARE(leg(0).value("text").toString(), QStringLiteral("Transfer"));
        QCOMPARE(leg(0).value("first").toMap().value("name").toString(), QStringLiteral("A"));
        QVERIFY(leg(2).value("hidden").toBool());
        // A one-minute walk between rides stays visible but still reads "Transfer"; minutes are
        // named from two on.
        QCOMPARE(leg(4).value("text").toString(), QStringLiteral("Transfer"));
        QCOMPARE(leg(6).value("text").toString(), QStringLiteral("2 min walk"));
        QCOMPARE(leg(6).value("last").toMap().value("name").toString(), QStringLiteral("Home"));
        // The last walk gives a row for its destination only, just as the first walk gives one for
        // its start.
        QVERIFY(leg(6).value("first").isNull());

        // The boarding stop is not counted, so two stops are one station. Nothing lies between
        // them, so there is nothing to expand.
        QCOMPARE(leg(1).value("summary").toString(), QStringLiteral("1 station · 1 min"));
        QVERIFY(!leg(1).value("expandable").toBool());
        QCOMPARE(leg(3).value("summary").toString(), QStringLiteral("4 stations · 4 min"));
        QVERIFY(leg(3).value("expandable").toBool());
        // The intermediate stops are left out of the map while the leg is collapsed, not merely
        // flagged as hidden.
        QVERIFY(leg(3).value("stops").toList().isEmpty());

        // Expanding shows the three intermediate stops as small rows, without delay or platform.
        model.toggleExpanded(1);  // nothing to expand
        QVERIFY(!model.isExpanded(1));
        model.toggleExpanded(3);
        const QVariantList stops = leg(3).value("stops").toList();
        QCOMPARE(stops.size(), 3);
        for (const QVariant& s : stops) {
            QVERIFY(s.toMap().value("small").toBool());
            QVERIFY(s.toMap().value("platform").toString().isEmpty());
            QVERIFY(!s.toMap().value("late").toBool());
        }
        // Stop 0 is where the ride is boarded and has its own row, so the expansion starts with
        // stop 1.
        QCOMPARE(stops.at(0).toMap().value("name").toString(), QStringLiteral("U3 1"));
        model.toggleExpanded(3);
        QVERIFY(leg(3).value("stops").toList().isEmpty());

        // Changed while the model is alive, so that the last check can see its rows in the new
        // language without another start().
        useLanguage(QStringLiteral("de"));
        QCOMPARE(TripDetailScreen::walkText(1), QStringLiteral("Umsteigen"));
        QCOMPARE(TripDetailScreen::walkText(2), QStringLiteral("2 min Fußweg"));
        QCOMPARE(TripDetailScreen::stationsText(4), QStringLiteral("4 Stationen"));
        QCOMPARE(TripDetailScreen::transfersText(0), QStringLiteral("direkt"));
        QCOMPARE(TripDetailScreen::transfersText(1), QStringLiteral("1 Umstieg"));
        QCOMPARE(TripDetailScreen::transfersText(3), QStringLiteral("3 Umstiege"));
        // The language change rebuilt the rows.
        QCOMPARE(model.legs().at(6).toMap().value("text").toString(), QStringLiteral("2 min Fußweg"));
    }

    // A walk of under a minute between rides is left out, unless it changes stations.
    void walksBetweenStationsAlwaysShow_data() {
        QTest::addColumn<int>("from");  // station ids, 0 for none
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<bool>("hidden");
        // Different ids at the ends mean a real change of station, so the walk shows even with no
        // minutes.
        QTest::newRow("two stations") << 60200994 << 60201430 << 0 << false;
        QTest::newRow("within one station") << 60201430 << 60201430 << 0 << true;
        // One unknown end is not enough to claim a change of station, so the short walk is hidden.
        QTest::newRow("to no station") << 60200994 << 0 << 0 << true;
        QTest::newRow("between no stations") << 0 << 0 << 0 << true;
        // One minute is enough to be shown, even with the same station at both ends.
        QTest::newRow("a minute within one station") << 60201430 << 60201430 << 1 << false;
    }
    void walksBetweenStationsAlwaysShow() {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, minutes);
        QFETCH(bool, hidden);
        TripLeg between = walk(minutes, at(8, 5), QStringLiteral("Dr.-Karl-Renner-Ring"), QStringLiteral("Volkstheater"));
        // Zero in the table leaves the id unset, as walk() made it, instead of storing a station
        // 0.
        if (from) between.origin.diva = from;
        if (to) between.destination.diva = to;
        QCOMPARE(TripDetailScreen::walkHidden(between, false, false), hidden);
        // With either flag set the walk shows in each row, whatever its stations and minutes.
        QVERIFY(!TripDetailScreen::walkHidden(between, true, false));
        QVERIFY(!TripDetailScreen::walkHidden(between, false, true));

        Clock clock;
        const Trip trip{{ride("71", LineKind::tram, at(8, 0), 3), between, ride("U3", LineKind::metro, at(8, 6), 3)}, 1};
        TripDetailModel model;
        model.start(trip, {nullptr, &clock, nullptr, nullptr, nullptr});
        const QVariantMap row = model.legs().at(1).toMap();
        QCOMPARE(row.value("hidden").toBool(), hidden);
        // The text is there even when the leg is hidden; hiding is a separate flag for the view.
        QCOMPARE(row.value("text").toString(), minutes > 1 ? QStringLiteral("%1 min walk").arg(minutes) : QStringLiteral("Transfer"));
    }

    // The top bar behind the way back: hidden while the card is far below it, fading in over
    // the last 48 px, shown once the card reaches it and after.
    void theTopBarComesAsTheCardReachesIt_data() {
        QTest::addColumn<double>("below");
        QTest::addColumn<double>("visibility");
        QTest::newRow("top of the page") << 154.0 << 0.0;
        QTest::newRow("48 px below") << 48.0 << 0.0;
        // Visibility is the part of the 48 px already covered: (48 - 36) / 48 = 0.25, and at 12 px
        // (48 - 12) / 48 = 0.75.
        QTest::newRow("36 px below: a quarter") << 36.0 << 0.25;
        QTest::newRow("12 px below") << 12.0 << 0.75;
        QTest::newRow("at the bar") << 0.0 << 1.0;
        // The same formula would give 13.5 here, so the result has to be capped at 1; at 154 px it
        // would be negative and is held at 0.
        QTest::newRow("scrolled under it") << -600.0 << 1.0;
    }
    void theTopBarComesAsTheCardReachesIt() {
        QFETCH(double, below);
        QFETCH(double, visibility);
        // QCOMPARE allows doubles a relative difference, which leaves no room at zero: the hidden
        // bar must be exactly 0.
        QCOMPARE(TripDetailScreen::barVisibility(below), visibility);
    }

    // Which legs the map draws, and the placeholder.
    void theMapDrawsLegsOfTwoPointsOrMore() {
        TripLeg onePoint = ride("13A", LineKind::bus, at(8, 0), 2);
        onePoint.path = {LatLon{48.1, 16.1}};
        // Clears the stop list but not origin and destination, which keep their own copies. The
        // leg must still not be drawn, so those two do not count as points.
        for (TripStop& s : onePoint.stops) s.position.reset();
        TripLeg coincident = walk(3, at(8, 5));
        // Two stops at one place are still two points, so this walk does give a line.
        coincident.stops[0].position = coincident.stops[1].position = LatLon{48.2, 16.3};
        const TripLeg tram = ride("2", LineKind::tram, at(8, 10), 3);  // stop positions, no path
        const TripDetailScreen::Map map = TripDetailScreen::tripMap(Trip{{onePoint, coincident, tram}, 1});
        QCOMPARE(map.lines.size(), 2);
        QVERIFY(map.lines.at(0).dotted);
        // The walk is first because the one-point bus gives no line at all, not even an empty one.
        // Positions in the lines are therefore not leg numbers.
        QCOMPARE(map.lines.at(0).width, 4.0);
        QCOMPARE(map.lines.at(0).color, QColor::fromRgba(0xFF0B8576));
        QVERIFY(!map.lines.at(1).dotted);
        QCOMPARE(map.lines.at(1).width, 6.0);
        QCOMPARE(map.lines.at(1).borderWidth, 1.5);
        QCOMPARE(map.lines.at(1).color, Lines::style("2", LineKind::tram).backgroundColor());
        // Two from the walk and three from the tram; equal points are not merged.
        QCOMPARE(map.points.size(), 5);
        QCOMPARE(map.points.constFirst(), (LatLon{48.2, 16.3}));
        QCOMPARE(map.points.constLast(), tram.stops.constLast().position.value());

        // Nothing drawable: no points, the screen shows its placeholder.
        Clock clock;
        TripDetailModel model;
        // Without a repository there is no source for more positions, so the bus keeps its single
        // point.
        model.start(Trip{{onePoint}, 0}, {nullptr, &clock, nullptr, nullptr, nullptr});
        QVERIFY(model.mapPoints().isEmpty());
        QVERIFY(model.mapStart().isEmpty());
    }

    // A planner answer that names its stops' stations without their positions: the station
    // list places them, a stop's own position stays, a station the list does not know stays
    // unplaced, and the map draws the ride instead of its placeholder.
    void stopsWithoutPositionsTakeTheirStations() {
        const QList<Trip> trips =
            EfaParse::trips(QJsonDocument::fromJson(Fixtures::read("efa/trip-no-positions.json")).object());
        QCOMPARE(trips.size(), 1);
        const Trip& answer = trips.constFirst();
        // Checks the fixture itself: had it any drawable leg, the later checks would prove nothing
        // about the station list.
        QVERIFY(TripDetailScreen::tripMap(answer).points.isEmpty());

        static const auto repository = Fixtures::loadRepository();
        QVERIFY(repository);
        // Gives a new trip and leaves the answer as it was, so the unplaced one can be handed to
        // the model below.
        const Trip placed = answer.withStationPositions([](int diva) { return repository->positionOf(diva); });
        const TripLeg& metro = placed.legs.at(1);
        QCOMPARE(metro.stops.size(), 4);
        // Origin and the first stop are separate copies of one place, so both have to be filled;
        // the destination and the last stop are checked the same way.
        QCOMPARE(metro.origin.position, repository->positionOf(60201040));
        QCOMPARE(metro.stops.at(0).position, repository->positionOf(60201040));
        QCOMPARE(metro.stops.at(1).position, repository->positionOf(60200916));
        QCOMPARE(metro.stops.at(2).position, repository->positionOf(60201198));
        const std::optional<LatLon> own = LatLon{48.2082, 16.372};
        // The station must be known and lie elsewhere, or the checks after it could not tell a
        // position that was kept from one that was replaced.
        QVERIFY(repository->positionOf(60201320) && repository->positionOf(60201320) != own);
        QCOMPARE(metro.destination.position, own);
        QCOMPARE(metro.stops.at(3).position, own);
        QCOMPARE(placed.legs.at(0).origin.position, std::nullopt);  // an address, no station
        QCOMPARE(placed.legs.at(2).destination.position, std::nullopt);  // not in the list

        Clock clock;
        TripDetailModel model;
        // Takes the answer without positions on purpose: start() has to place the stops itself
        // with the repository.
        model.start(answer, {nullptr, &clock, nullptr, nullptr, repository});
        // The four stops of the metro. The walks add none, as a leg with one known place is not
        // drawn.
        QCOMPARE(model.mapPoints().size(), 4);
        QCOMPARE(model.mapLines().size(), 1);  // the walks have one place each
        // The ride followed from here carries the positions too.
        const auto run =
            model.followArgs(1).value("options").toMap().value("fallback").value<Journey>();
        QCOMPARE(run.stops.size(), 4);
        for (const JourneyStop& stop : run.stops) QVERIFY2(stop.position, qPrintable(stop.name));
    }

    void theFollowActionCarriesTheRide() {
        TripLeg bus = ride("13A", LineKind::bus, at(8, 0), 3);
        // Only the real time moves. The planned 08:00 stays a separate argument, and 08:02 goes
        // into the options.
        bus.origin.real = at(8, 2);
        const Trip trip{{bus, walk(4, at(8, 3))}, 0};
        const QVariantMap args = TripDetailScreen::followArgs(trip, 0);
        QCOMPARE(args.value("boardDiva").toInt(), 60200000);
        QCOMPARE(args.value("line").toString(), QStringLiteral("13A"));
        QCOMPARE(args.value("planned").toDateTime(), at(8, 0));
        QCOMPARE(args.value("towards").toString(), QStringLiteral("Ende"));
        const QVariantMap options = args.value("options").toMap();
        QCOMPARE(options.value("real").toDateTime(), at(8, 2));
        // The third stop of the ride, 60200000 + 2.
        QCOMPARE(options.value("destinationDiva").toInt(), 60200002);
        // The same wording as thenAfter() gives for this leg, in the language set at the time of
        // the call.
        QCOMPARE(options.value("then").toString(), QStringLiteral("then 4 min walk"));
        const Journey fallback = options.value("fallback").value<Journey>();
        QCOMPARE(fallback.line, QStringLiteral("13A"));
        QCOMPARE(fallback.stops.size(), 3);
        // A leg without live time and nothing after it: the options are there, empty.
        bus.origin.real = QDateTime();
        // The bus is now the last leg, so there is no next step either.
        const QVariantMap plain = TripDetailScreen::followArgs(Trip{{bus}, 0}, 0).value("options").toMap();
        QVERIFY(plain.value("real").isNull());
        QVERIFY(plain.value("then").isNull());
    }

    void summaryPills() {
        TripLeg rail = ride("S7", LineKind::sbahn, at(8, 5), 3);
        // A rail trip name is what this trip has and the tram below has not, along with the
        // timetable pill.
        rail.tripName = QStringLiteral("S 2317");
        const Trip trip{{walk(5, at(8, 0)), rail}, 0};
        // The second argument is the time of the real-time data; without one there is no pill for
        // it. The third is now, from which "today" is told.
        QCOMPARE(TripDetailScreen::pills(trip, std::nullopt, at(8, 0)),
                 (QStringList{"today", "5 min walk", "Train: ÖBB timetable"}));
        QCOMPARE(TripDetailScreen::pills(Trip{{ride("2", LineKind::tram, at(8, 5))}, 0}, at(7, 59), at(8, 0)),
                 (QStringList{"today", "Real-time · 07:59"}));
    }

    // The bar's reminder: set through the control, shown as "Reminder on", removed again.
    void theReminderIsSetAndRemovedFromTheBar() {
        // Declared before the client, the store and the model that depend on it in turn: locals
        // are destroyed in reverse, so none of them outlives what it points to.
        FakeOperatorServer server;
        QVERIFY(server.listen());
        JsonClient client;
        RealtimeApi realtime(&client, server.baseUrl());
        // A fresh directory for the preferences, so no reminder from an earlier run is found.
        QTemporaryDir dir;
        PreferenceStore prefs(dir.filePath("prefs.json"));
        LeaveReminderStore reminders(&prefs, &realtime);
        Clock clock;
        // The walk starts at 08:40, which is the time to leave. The first reminder comes 15
        // minutes before, at 08:25.
        const Trip trip{{walk(5, at(8, 40)), ride("13A", LineKind::bus, at(8, 45), 3)}, 0};
        auto model = std::make_unique<TripDetailModel>();
        model->start(trip, {nullptr, &clock, nullptr, &reminders, nullptr});
        QVERIFY(model->bar().value("canRemind").toBool());
        QVERIFY(!model->bar().value("reminded").toBool());
        QCOMPARE(model->bar().value("caption").toString(), QStringLiteral("Stops, position and arrival in real time"));

        SnackHost* snack = SnackHost::instance();
        model->toggleReminder();
        // The reminder is not promised to be set when toggleReminder() returns, so the checks
        // retry until the bar and the snack show it.
        QTRY_VERIFY(model->bar().value("reminded").toBool());
        QTRY_COMPARE(snack->text(), QStringLiteral("Reminders at 08:25 and 08:40"));
        QCOMPARE(model->bar().value("caption").toString(),
                 QStringLiteral("Reminder at 08:25 · leave by 08:40 at the latest"));
        // canRemind means that one can be set now, so it is off while one is set; reminded then
        // tells the bar to offer removal.
        QVERIFY(!model->bar().value("canRemind").toBool());

        model->toggleReminder();
        QTRY_VERIFY(!model->bar().value("reminded").toBool());
        QTRY_COMPARE(snack->text(), QStringLiteral("Reminder removed"));
        QVERIFY(!reminders.current());

        // A minute before leaving, nothing can be set any more.
        m_clock->clock.setNow(at(8, 39));
        // Made after the time was moved, so the second model starts at 08:39, exactly the cut-off
        // one minute before leaving.
        Clock lateClock;
        TripDetailModel late;
        late.start(trip, {nullptr, &lateClock, nullptr, &reminders, nullptr});
        QVERIFY(!late.bar().value("canRemind").toBool());
    }

    // The control is offered, and the reminder planned, at one time: the control goes the
    // moment it can no longer be set, and a press after that moment, before the screen has
    // caught up, says so instead of doing nothing.
    void theReminderControlAndItsPressShareOneTime() {
        FakeOperatorServer server;
        QVERIFY(server.listen());
        JsonClient client;
        RealtimeApi realtime(&client, server.baseUrl());
        QTemporaryDir dir;
        PreferenceStore prefs(dir.filePath("prefs.json"));
        LeaveReminderStore reminders(&prefs, &realtime);
        const Trip trip{{walk(5, at(8, 40)), ride("13A", LineKind::bus, at(8, 45), 3)}, 0};
        SnackHost* snack = SnackHost::instance();
        // The snack host is one shared instance, so a text left by another test is cleared before
        // this one waits for its own.
        snack->dismiss();

        // Offered at 08:38:50, ten seconds before the cut-off; pressed at 08:39:05 on the
        // screen still showing 08:38:50: too late, and said; the screen then catches up.
        m_clock->clock.setNow(at(8, 38, 50));
        Clock clock;
        TripDetailModel model;
        model.start(trip, {nullptr, &clock, nullptr, &reminders, nullptr});
        QVERIFY(model.bar().value("canRemind").toBool());
        // Moves the virtual time without a tick, so the model still holds 08:38:50 when the button
        // is pressed. The press has to ask for the time anew.
        m_clock->clock.setNow(at(8, 39, 5));
        model.toggleReminder();
        QTRY_COMPARE(snack->text(), QStringLiteral("Too late for a reminder – it’s time to leave"));
        QVERIFY(!reminders.current());
        // Advancing by nothing leaves the time at 08:39:05 but lets the model catch up, and the
        // control goes.
        m_clock->clock.advance(0);
        QVERIFY(!model.bar().value("canRemind").toBool());
        QCOMPARE(model.now(), at(8, 39, 5));

        // Leaving a minute later: offered until its own cut-off, and taken away right then.
        const Trip later{{walk(5, at(8, 41)), ride("13A", LineKind::bus, at(8, 46), 3)}, 0};
        TripDetailModel next;
        next.start(later, {nullptr, &clock, nullptr, &reminders, nullptr});
        QVERIFY(next.bar().value("canRemind").toBool());
        // 08:39:05 plus 55 s is 08:40:00, one minute before leaving at 08:41. The control must be
        // gone at that very moment, not at the next tick.
        m_clock->clock.advance(55'000);  // 08:40:00
        QCOMPARE(clock.now(), at(8, 40));
        QVERIFY(!next.bar().value("canRemind").toBool());

        QCOMPARE(TripDetailScreen::reminderTooLateText(), QStringLiteral("Too late for a reminder – it’s time to leave"));
        useLanguage(QStringLiteral("de"));
        QCOMPARE(TripDetailScreen::reminderTooLateText(), QStringLiteral("Zu spät für eine Erinnerung – jetzt losgehen"));
    }
};

// Unlike a guiless test this one gets the full application object, since it works with colours and
// the snack host.
QTEST_MAIN(TestTripDetail)
#include "test_trip_detail.moc"
