// The regional rail router on the schematic rail timetable of the test data, with the journey planner played by
// the fake operator server: trips between places outside the city, into and out of it.
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "api/efa_api.h"
#include "api/http.h"
#include "data/station_repository.h"
#include "efa_answers.h"
#include "fake_server.h"
#include "fixtures.h"
#include "l10n/l10n.h"
#include "services/regional_router.h"
#include "task_outcome.h"
#include "utils/geo.h"
#include "virtual_clock.h"

using namespace EfaAnswers;

namespace {

// The station numbers here are compared with the diva of trip legs, and in one test with the text
// of a planner request, so they have to exist in the test timetable.
constexpr int kBaden = 430310100;
constexpr int kNeustadt = 430521000;  // Wiener Neustadt Hauptbahnhof, 47.811304 16.23362
constexpr int kHauptbahnhof = 60201349;
// The virtual clock is set to this instant before each test, so "now" and the time asked for
// agree. It is local time, like the times read back from the requests.
const QDateTime kMorning(QDate(2026, 12, 15), QTime(8, 0));
// Length of one degree of latitude on a sphere of 6371 km, about 111195 m. It holds along a
// meridian only; a degree of longitude is shorter by the cosine of the latitude, so use it to
// shift a place north or south.
constexpr double kMetresPerDegree = 6371000.0 * M_PI / 180.0;

// The application's stations with the test rail timetable, or with none.
std::shared_ptr<const StationRepository> repository(bool withTrains = true) {
    // Both repositories are loaded at the first call, whichever one is asked for, and then shared
    // by the tests. Sharing works because they are handed out as const.
    static const auto withRail = Fixtures::loadRepository();
    static const auto withoutRail = [] {
        // An empty directory stands in for the rail data. It is deleted when the lambda returns,
        // so loading must be finished with the path by then.
        const QTemporaryDir empty;
        return Fixtures::loadRepository(empty.path());
    }();
    const auto& repo = withTrains ? withRail : withoutRail;
    // Stops the whole run if the timetable is missing where it is wanted or present where it is
    // not, since the later results would then say nothing about the router.
    if (!repo || bool(repo->timetable()) != withTrains) qFatal("the test repository did not load");
    return repo;
}

// A place without a station number, so the router has to look for stations around it. The tests
// recognise the traveller's own end of a walk by the name "Pin".
Place coord(double lat, double lon) { return Place(PlaceType::coord, QStringLiteral("Pin"), std::nullopt, std::nullopt, lat, lon); }
// The name is just the number as text; the tests compare the diva, not the name.
Place stop(int id, double lat, double lon) { return Place::station(id, QString::number(id), lat, lon); }
const Place kCity = coord(48.2005, 16.3695);
const Place kBadenStop = stop(kBaden, 48.00406, 16.242735);
// 2000 m due south of Wiener Neustadt Hauptbahnhof; every other station is over 4 km away.
const Place kSouthOfNeustadt = coord(47.811304 - 2000 / kMetresPerDegree, 16.23362);

}  // namespace

// Each test builds a router on the shared repository and runs one query to its end through a real
// EfaApi, whose requests reach the fake server and are answered by answer(). The tests then check
// both sides: the trips that came back and the requests the server recorded. The line names "DEP"
// and "ARR" show which kind of planner request a leg came from, and m_fail makes chosen requests
// fail.
class TestRegionalRouter : public QObject {
    Q_OBJECT

    std::unique_ptr<ScopedVirtualClock> m_clock;
    // Server, client and API depend on each other in this order: the API keeps using the client it
    // is given and the address of the listening server.
    std::unique_ptr<FakeOperatorServer> m_server;
    std::unique_ptr<JsonClient> m_client;
    std::unique_ptr<EfaApi> m_api;
    // An empty function means that no request fails. A test sets it before running the router, and
    // init() clears it again.
    std::function<bool(const FakeRequest&)> m_fail;

    // Departure requests get trips on line "DEP" leaving 2, 12, 22 … minutes after the
    // asked time; arrival requests trips on "ARR" arriving 2, 12, 22 … minutes before it.
    // Every trip takes 20 minutes. A request that m_fail picks names an unknown start.
    std::optional<FakeResponse> answer(const FakeRequest& r) {
        // Paths other than the trip planner's are left unanswered by this handler.
        if (r.path != kTripPath) return std::nullopt;
        if (m_fail && m_fail(r))
            return FakeResponse::json(R"({"trips":null,"origin":{"message":[{"name":"code","value":"-8001"}]}})");
        const QDateTime at = requestTime(r);
        // The direction decides which end of the trip is tied to the asked time, and so which line
        // name the leg carries.
        const bool arr = arrival(r);
        QList<QList<Leg>> list;
        // The request itself says how many trips it wants. A missing or unreadable count becomes 0
        // and gives an empty list.
        for (int i = 0; i < r.value("calcNumberOfTrips").toInt(); ++i) {
            // The 22 is the 20 minutes of travel plus the gap of 2. Asked to arrive by 10:00, the
            // first trip runs 09:38 to 09:58 and the second 09:28 to 09:48; asked to depart at
            // 10:00, the first runs 10:02 to 10:22.
            const QDateTime dep = arr ? at.addSecs(-(22 + 10 * i) * 60) : at.addSecs((2 + 10 * i) * 60);
            Leg leg;
            leg.line = arr ? "ARR" : "DEP";
            leg.departure = dep;
            leg.arrival = dep.addSecs(20 * 60);
            list.append({leg});
        }
        return FakeResponse::json(trips(list));
    }

    // Keeps the order in which the server recorded the requests and leaves out other paths, so the
    // counts in the tests are planner calls alone.
    QList<FakeRequest> tripRequests() const {
        QList<FakeRequest> out;
        for (const FakeRequest& r : m_server->requests())
            if (r.path == kTripPath) out.append(r);
        return out;
    }

    QList<Trip> run(const RegionalRouter& router, const Place& from, const QDateTime& at, const Place& to,
                    bool arr = false) {
        // Blocks until the task has finished. A failure comes back as an empty list, just like a
        // search without trips; the warning in the log tells the two apart.
        auto outcome = TaskTest::run(router.trips(from, at, to, arr));
        if (!outcome.ok()) qWarning() << "router failed:" << outcome.error;
        return outcome.value.value_or(QList<Trip>());
    }

private slots:
    void init() {
        useLanguage(QStringLiteral("de"));
        // The clock is put in place first, so that whatever is built after it already sees the
        // morning.
        m_clock = std::make_unique<ScopedVirtualClock>(kMorning);
        m_server = std::make_unique<FakeOperatorServer>();
        // The base URL is read from the server further down, so it has to be listening before the
        // API is built.
        QVERIFY(m_server->listen());
        m_server->setHandler([this](const FakeRequest& r) { return answer(r); });
        m_fail = {};
        m_client = std::make_unique<JsonClient>();
        m_api = std::make_unique<EfaApi>(m_client.get(), m_server->baseUrl());
    }
    // Takes things down in the reverse order of init(): the API before the client it points to,
    // the client before the server it talks to, and the clock last.
    void cleanup() {
        m_api.reset();
        m_client.reset();
        m_server.reset();
        m_clock.reset();
    }

    void appliesOnlyWhenAPlaceLiesOutside_data() {
        QTest::addColumn<Place>("from");
        QTest::addColumn<Place>("to");
        QTest::addColumn<bool>("timetable");
        QTest::addColumn<bool>("applies");
        // An address known by its planner id only. Without a latitude and longitude it cannot be
        // placed outside, so two of them together leave nothing for this router to do.
        const Place noCoords(PlaceType::address, QStringLiteral("Gasse 1"), std::nullopt, QStringLiteral("streetID:1"));
        QTest::newRow("both in the city") << kCity << coord(48.25, 16.45) << true << false;
        QTest::newRow("city to outside") << kCity << kBadenStop << true << true;
        QTest::newRow("outside to city") << kBadenStop << kCity << true << true;
        QTest::newRow("no coordinates counts as city") << noCoords << kBadenStop << true << true;
        QTest::newRow("no coordinates at both ends") << noCoords << noCoords << true << false;
        // The latitude lies exactly on the edge of the city box, which pins the comparison: the
        // edge itself belongs to the outside.
        QTest::newRow("box bound is outside") << coord(48.117, 16.37) << kCity << true << true;
        QTest::newRow("no timetable") << kCity << kBadenStop << false << false;
    }
    void appliesOnlyWhenAPlaceLiesOutside() {
        QFETCH(Place, from);
        QFETCH(Place, to);
        QFETCH(bool, timetable);
        QFETCH(bool, applies);
        const RegionalRouter router(m_api.get(), repository(timetable));
        QCOMPARE(router.appliesTo(from, to), applies);
        // Without a timetable it is not enough that appliesTo() says no: a caller that asks for
        // trips anyway must get an empty list.
        if (!timetable) QVERIFY(run(router, from, kMorning, to).isEmpty());
    }

    void walkingMinutes() {
        // The values fit a detour factor of 1.3 at 80 metres a minute: 2000 × 1.3 / 80 = 32.5,
        // which becomes 33, while 80 / 1.3 metres come out at exactly one minute.
        QCOMPARE(RegionalRouter::walkingMinutes(2000), 33);
        QCOMPARE(RegionalRouter::walkingMinutes(80 / 1.3), 1);
        QCOMPARE(RegionalRouter::walkingMinutes(0), 0);
    }

    // Both ends outside: walk to the station, ride, no planner at all; a served stop needs no walk.
    void outsideWalksToTheTrainAndAsksNoPlanner() {
        const RegionalRouter router(m_api.get(), repository());
        const QList<Trip> found = run(router, kSouthOfNeustadt, kMorning, kBadenStop);
        QVERIFY(!found.isEmpty());
        // A departure search returns at most four trips; the arrival search further down may
        // return eight.
        QVERIFY(found.size() <= 4);
        QCOMPARE(tripRequests().size(), 0);
        for (const Trip& trip : found) {
            const TripLeg& first = trip.legs.constFirst();
            QCOMPARE(first.kind, LineKind::walk);
            QCOMPARE(first.minutes, 33);
            QCOMPARE(first.destination.diva, std::optional<int>(kNeustadt));
            QCOMPARE(first.origin.name, QStringLiteral("Pin"));
            // The walk is timed backwards from the train. For a train at 08:40 it runs from 08:07
            // to 08:40, so there is no wait on the platform.
            QCOMPARE(first.origin.planned.secsTo(first.destination.planned), 33 * 60);
            QCOMPARE(first.destination.planned, trip.legs[1].origin.planned);  // ends when the train leaves
            // Bounds the start of the walk, not the train: with 33 minutes on foot, the first
            // usable train leaves at 08:33.
            QVERIFY(first.origin.planned >= kMorning);
            QVERIFY(trip.legs.constLast().kind != LineKind::walk);
            QCOMPARE(trip.legs.constLast().destination.diva, std::optional<int>(kBaden));
            // The walk to the station is not a change. A walk and two trains make three legs and
            // one interchange; a walk and one train make two legs and none.
            QCOMPARE(trip.interchanges, std::max(int(trip.legs.size()) - 2, 0));
        }
    }

    void placeFarFromEveryStationGivesNothing() {
        const RegionalRouter router(m_api.get(), repository());
        // Tried as destination and as start, because the two directions look for stations at
        // different ends. The request count afterwards shows that the planner is not bothered when
        // the far end has no station.
        QVERIFY(run(router, kCity, kMorning, coord(47.60, 16.60)).isEmpty());
        QVERIFY(run(router, coord(47.60, 16.60), kMorning, kCity).isEmpty());
        QCOMPARE(tripRequests().size(), 0);
    }

    void arrivalModeSearchesFromThreeHoursEarlierForEightAlternatives() {
        const RegionalRouter router(m_api.get(), repository());
        const QDateTime six(kMorning.date(), QTime(18, 0));
        const QList<Trip> found = run(router, kBadenStop, six, stop(kNeustadt, 47.811304, 16.23362), true);
        // More than four trips proves that arrival mode has its own, higher limit.
        QVERIFY2(found.size() > 4, qPrintable(QString::number(found.size())));
        QVERIFY(found.size() <= 8);
        // For an arrival by 18:00 the search starts at 15:00, and the first trip has to leave
        // before 16:00. A search starting much later would fail the second bound.
        QVERIFY(found.constFirst().departure() >= six.addSecs(-3 * 3600));
        QVERIFY(found.constFirst().departure() < six.addSecs(-2 * 3600));
    }

    // Into the city: probes from the candidate stations an hour later, then one last mile
    // per trip from the train's arrival plus three minutes.
    void toCityProbesThenRidesTheLastMile() {
        const RegionalRouter router(m_api.get(), repository());
        const QList<Trip> found = run(router, kBadenStop, kMorning, kCity);
        QVERIFY(!found.isEmpty());
        const QList<FakeRequest> requests = tripRequests();
        // Probes and last miles look alike except for their time: 09:00 is a probe, any other time
        // a last mile. This needs test data in which no last mile is asked for at exactly 09:00,
        // so no used train may arrive at 08:57.
        QList<FakeRequest> probes, lastMiles;
        for (const FakeRequest& r : requests) {
            QCOMPARE(r.value("calcNumberOfTrips"), QStringLiteral("3"));
            QCOMPARE(r.value("routeType"), QStringLiteral("LEASTTIME"));
            QVERIFY(!arrival(r));
            (requestTime(r) == kMorning.addSecs(3600) ? probes : lastMiles).append(r);
        }
        QVERIFY(probes.size() >= 1 && probes.size() <= 8);
        // One last mile for each trip returned, so neither a trip without one nor a request whose
        // trip was thrown away goes unnoticed.
        QCOMPARE(lastMiles.size(), found.size());
        for (const Trip& trip : found) {
            QVERIFY(trip.legs.constFirst().kind != LineKind::walk);  // Baden is itself a station
            QCOMPARE(trip.legs.constFirst().origin.diva, std::optional<int>(kBaden));
            // "DEP" comes from the fake planner alone, so the final leg is its answer to a
            // departure request and not a train of the timetable.
            QCOMPARE(trip.legs.constLast().line, QStringLiteral("DEP"));
        }
    }

    void toCityWithoutLastMileEndsAtTheStation() {
        // Only requests for 09:00 are answered. The probes therefore succeed and the router can
        // choose its stations, while each last mile after them fails.
        m_fail = [](const FakeRequest& r) { return requestTime(r) != kMorning.addSecs(3600); };
        // Besides keeping the log quiet, this fails the test if no such message appears. One call
        // covers one message; further ones are simply printed.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^RegionalRouter EFA: "));
        const RegionalRouter router(m_api.get(), repository());
        const QList<Trip> found = run(router, kBadenStop, kMorning, kCity);
        QVERIFY(!found.isEmpty());
        for (const Trip& trip : found) {
            // Such a trip is still offered, ending with its last train: no walk is made up for the
            // missing part and no planner leg is attached.
            QVERIFY(trip.legs.constLast().kind != LineKind::walk);
            QVERIFY(trip.legs.constLast().line != QStringLiteral("DEP"));
        }
    }

    // A destination stop that is a candidate itself: no probe and no last mile for it.
    void toCityStopThatIsACandidateNeedsNoPlanner() {
        const RegionalRouter router(m_api.get(), repository());
        const Place hbf = stop(kHauptbahnhof, 48.185184, 16.376413);
        const QList<Trip> found = run(router, kBadenStop, kMorning, hbf);
        QVERIFY(!found.isEmpty());
        // Other candidate stations may still be probed; only a request from the destination to
        // itself is ruled out.
        for (const FakeRequest& r : tripRequests())
            QVERIFY(r.value("name_origin") != QString::number(kHauptbahnhof));
        // One trip ending at the stop is enough, since others may reach it from a different
        // station with a planner leg.
        bool direct = false;
        for (const Trip& trip : found)
            direct = direct || trip.legs.constLast().destination.diva == std::optional<int>(kHauptbahnhof);
        QVERIFY(direct);
    }

    // Out of the city: at most three access requests at the chosen time, each trip's access
    // refined to arrive just before its train, a walk at the far end.
    void fromCityRefinesTheAccessAndWalksAtTheEnd() {
        const RegionalRouter router(m_api.get(), repository());
        const QList<Trip> found = run(router, kCity, kMorning, kSouthOfNeustadt);
        QVERIFY(!found.isEmpty());
        int access = 0, refined = 0;
        for (const FakeRequest& r : tripRequests()) {
            // The direction separates the two rounds: departure requests find out how to reach the
            // stations, arrival requests then fit the access to a particular train.
            if (arrival(r)) ++refined;
            else {
                ++access;
                QCOMPARE(requestTime(r), kMorning);
            }
        }
        QVERIFY(access >= 1 && access <= 3);
        // One refinement for each trip that is returned.
        QCOMPARE(refined, found.size());
        for (const Trip& trip : found) {
            const TripLeg& first = trip.legs.constFirst();
            // "ARR" shows that the refined access has replaced the one found in the first round,
            // which would be "DEP".
            QCOMPARE(first.line, QStringLiteral("ARR"));
            // Three minutes are kept for the change: for a train at 10:00 the access has to be in
            // by 09:57.
            QVERIFY(first.destination.time() <= trip.legs[1].origin.planned.addSecs(-180));
            const TripLeg& last = trip.legs.constLast();
            QCOMPARE(last.kind, LineKind::walk);
            QCOMPARE(last.minutes, 33);
            QCOMPARE(last.origin.diva, std::optional<int>(kNeustadt));
            // At this end the walk is timed forwards. A train arriving at 09:10 gives a walk from
            // 09:10 to 09:43.
            QCOMPARE(last.origin.planned, trip.legs[trip.legs.size() - 2].destination.planned);
            QCOMPARE(last.destination.planned, last.origin.planned.addSecs(33 * 60));
        }
    }

    void fromCityKeepsTheFirstAccessWhenRefiningFails() {
        // Fails the refining round only. The first access already reaches the train, so the trip
        // is kept with its "DEP" leg instead of being dropped.
        m_fail = [](const FakeRequest& r) { return arrival(r); };
        const RegionalRouter router(m_api.get(), repository());
        const QList<Trip> found = run(router, kCity, kMorning, kSouthOfNeustadt);
        QVERIFY(!found.isEmpty());
        for (const Trip& trip : found) QCOMPARE(trip.legs.constFirst().line, QStringLiteral("DEP"));
    }

    void outliersLongerAndWithMoreChangesAreDropped_data() {
        QTest::addColumn<QList<int>>("minutes");
        QTest::addColumn<QList<int>>("changes");
        QTest::addColumn<QList<int>>("kept");
        // A trip goes when it takes more than one and a half times the shortest and also changes
        // more often. Here the limit is 90 minutes: 70 stays despite its change, 100 with two
        // changes goes.
        QTest::newRow("long with more changes") << QList<int>{60, 70, 100} << QList<int>{0, 1, 2} << QList<int>{60, 70};
        QTest::newRow("long without changes") << QList<int>{60, 70, 100} << QList<int>{0, 1, 0}
                                              << QList<int>{60, 70, 100};
        // The limit itself still counts as acceptable: 90 is 1.5 × 60 and stays even with two
        // changes, 91 goes.
        QTest::newRow("exactly one and a half") << QList<int>{60, 90, 91} << QList<int>{0, 2, 2} << QList<int>{60, 90};
        // With only two trips nothing is removed, however far apart they are, so the traveller
        // keeps a choice.
        QTest::newRow("two trips stay") << QList<int>{10, 500} << QList<int>{0, 9} << QList<int>{10, 500};
    }
    void outliersLongerAndWithMoreChangesAreDropped() {
        QFETCH(QList<int>, minutes);
        QFETCH(QList<int>, changes);
        QFETCH(QList<int>, kept);
        QList<Trip> trips;
        for (qsizetype i = 0; i < minutes.size(); ++i) {
            Trip trip;
            TripLeg leg;
            // A single leg carries the whole duration. The number of changes is set by hand below
            // and need not match the legs.
            leg.kind = LineKind::train;
            leg.origin.planned = kMorning;
            leg.destination.planned = kMorning.addSecs(minutes[i] * 60 + 30);  // fractions are dropped
            trip.legs = {leg};
            trip.interchanges = changes[i];
            trips.append(trip);
        }
        QList<int> out;
        // The duration is in milliseconds, and the whole-number division removes the extra half
        // minute: 90 min 30 s is 5430000 ms and reads as 90.
        for (const Trip& trip : RegionalRouter::withoutOutliers(trips)) out.append(int(trip.duration().count() / 60000));
        QCOMPARE(out, kept);
    }
};

QTEST_GUILESS_MAIN(TestRegionalRouter)
#include "test_regional_router.moc"
