// The planner controller against the fake operator server, whose trip answers are keyed by
// route type, trip count and direction: the query pipeline, its failures, stale results of
// overtaken requests, later connections, the live refresh and who keeps it running.
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "api/efa_api.h"
#include "api/http.h"
#include "api/realtime_api.h"
#include "data/station_repository.h"
#include "efa_answers.h"
#include "fake_position_source.h"
#include "fake_server.h"
#include "fixtures.h"
#include "l10n/l10n.h"
#include "services/app_lifecycle.h"
#include "services/location_service.h"
#include "services/planner_controller.h"
#include "services/preference_store.h"
#include "services/regional_router.h"
#include "task_outcome.h"
#include "virtual_clock.h"
#include "widgets/planner_live_scope.h"

using namespace EfaAnswers;

namespace {

// Drives a PlannerController through real HTTP requests to a local fake server and checks its
// trips, error, flags, signal count and the requests received. A test fills the answer table or
// sets the failing, shapeless or hold switches, sets the inputs, then runs one of the planner's
// coroutines to its end. Holding the answers lets a test change the inputs while requests are
// under way and release them afterwards. Time comes from a virtual clock that starts at 08:00 and
// moves when a test advances it, so asked times, ages and the live timer are exact.
const QDateTime kMorning(QDate(2026, 12, 15), QTime(8, 0));
QDateTime at(int h, int m, int s = 0) { return QDateTime(kMorning.date(), QTime(h, m, s)); }
// Length of one degree of latitude on a sphere of radius 6371 km, about 111195 m. It holds for
// north-south distances; a degree of longitude is shorter away from the equator.
constexpr double kMetresPerDegree = 6371000.0 * M_PI / 180.0;

Place coord(const QString& name, double lat, double lon) {
    return Place(PlaceType::coord, name, std::nullopt, std::nullopt, lat, lon);
}
const Place kHome = coord(QStringLiteral("Home"), 48.2005, 16.3695);
const Place kPrater = Place::station(60201040, QStringLiteral("Praterstern"), 48.2188, 16.3922);
const Place kOffice = coord(QStringLiteral("Office"), 48.23, 16.41);
const Place kBaden = Place::station(430310100, QStringLiteral("Baden"), 48.00406, 16.242735);
// 2000 m straight south of latitude 47.811304: 2000 / 111195 is about 0.01799 degrees, which gives
// about 47.7933. It is a plain position, so a trip there has to end on foot.
const Place kSouthOfNeustadt = coord(QStringLiteral("Field"), 47.811304 - 2000 / kMetresPerDegree, 16.23362);

// Sets the planned times and no real ones; a test that needs a delay sets realDeparture on the
// result.
Leg ride(const QString& line, const QDateTime& from, int minutes) {
    Leg l;
    l.line = line;
    l.departure = from;
    l.arrival = from.addSecs(minutes * 60);
    return l;
}
// A leg with an empty line name stands for walking, which lines() below relies on to print "walk".
Leg walking(const QDateTime& from, int minutes) {
    Leg l = ride(QString(), from, minutes);
    l.walkMinutes = minutes;
    return l;
}

QStringList lines(const QList<Trip>& trips) {
    QStringList out;
    for (const Trip& trip : trips) {
        QStringList legs;
        for (const TripLeg& leg : trip.legs) legs << (leg.line.isEmpty() ? QStringLiteral("walk") : leg.line);
        out << legs.join('+');
    }
    return out;
}

// Builds the form in which m_answers and m_failing are keyed, for example "LEASTTIME/6/dep". Keys
// written in the tests must match it exactly, or the request falls through to the defaults in
// answer().
QString key(const FakeRequest& r) {
    return r.value("routeType") + '/' + r.value("calcNumberOfTrips") + '/' + r.value("itdTripDateTimeDepArr");
}

// The application's stations with the test rail timetable.
std::shared_ptr<const StationRepository> railRepository() {
    // Loaded once per process and shared by the tests, while the router on top of it is built anew
    // for each. Without a timetable the rail tests would mean nothing, so the run is aborted.
    static const auto repo = Fixtures::loadRepository();
    if (!repo || !repo->timetable()) qFatal("the test repository did not load");
    return repo;
}

// Builds a trip for the tag rules without any server. With arriveAfter the ride ends that many
// minutes after 08:00, otherwise it starts at 08:00: made(20, 0, 0, 40) leaves at 08:20 and
// arrives at 08:40:59.
Trip made(int minutes, int changes, int walk, int arriveAfter = -1) {
    Trip t;
    TripLeg w;
    w.kind = LineKind::walk;
    w.minutes = walk;
    w.origin.planned = kMorning;
    w.destination.planned = kMorning;
    TripLeg r;
    r.kind = LineKind::tram;
    r.line = QStringLiteral("1");
    r.origin.planned = arriveAfter < 0 ? kMorning : kMorning.addSecs((arriveAfter - minutes) * 60);
    r.destination.planned = r.origin.planned.addSecs(minutes * 60 + 59);  // seconds are dropped
    // The walk takes no time on the clock and sits at the ride's departure, so the trip's duration
    // stays that of the ride while w.minutes alone carries the walking.
    w.origin.planned = w.destination.planned = r.origin.planned;
    t.legs = {w, r};
    t.interchanges = changes;
    return t;
}

}  // namespace

class TestPlannerController : public QObject {
    Q_OBJECT

    std::unique_ptr<ScopedVirtualClock> m_clock;
    std::unique_ptr<FakeOperatorServer> m_server;
    // The api holds a raw pointer to this client, and the planner and its router hold one to the
    // api. The members must therefore be built in this order and released in reverse, as init()
    // and cleanup() do.
    std::unique_ptr<JsonClient> m_client;
    std::unique_ptr<EfaApi> m_api;
    std::unique_ptr<PlannerController> m_planner;
    // Answers by "routeType/count/dep|arr", optionally with "@HHmm" of the asked time.
    QHash<QString, QList<QList<Leg>>> m_answers;
    // Holds plain keys without "@HHmm"; a listed request fails whatever time it asks for.
    QSet<QString> m_failing;
    QByteArray m_shapeless;  // every trip request answered with it, when set
    // While set, arriving trip requests stay open until releaseHeld(). Clearing it affects later
    // requests; those already held remain held.
    bool m_hold = false;

    // The order of the checks decides: hold, then failure, then the shapeless answer, then the
    // timed key, then the plain key, then the rail router's default. The switches are read when a
    // request arrives, so a test can change them between two requests.
    std::optional<FakeResponse> answer(const FakeRequest& r) {
        if (r.path != kTripPath) return std::nullopt;
        if (m_hold) return FakeResponse::hold();
        const QString k = key(r);
        if (m_failing.contains(k))
            return FakeResponse::json(R"({"trips":null,"origin":{"message":[{"name":"code","value":"-8001"}]}})");
        if (!m_shapeless.isEmpty()) return FakeResponse::json(m_shapeless);
        // The timed key comes first so that a follow-up request can get its own answer while the
        // plain key still serves the search: "LEASTTIME/6/dep@0811" wins over "LEASTTIME/6/dep"
        // for a request at 08:11.
        const QString timed = k + '@' + r.value("itdTime");
        if (m_answers.contains(timed)) return FakeResponse::json(trips(m_answers.value(timed)));
        if (m_answers.contains(k)) return FakeResponse::json(trips(m_answers.value(k)));
        if (k == QLatin1String("LEASTTIME/3/dep") || k == QLatin1String("LEASTTIME/3/arr")) {
            // The rail router's own requests: one 20-minute ride near the asked time.
            const QDateTime t = requestTime(r);
            // Leaves two minutes of slack on either side. Asked to arrive by 09:00, the ride runs
            // from 08:38 to 08:58; asked to leave at 08:00, it runs from 08:02 to 08:22.
            const QDateTime dep = arrival(r) ? t.addSecs(-22 * 60) : t.addSecs(120);
            return FakeResponse::json(trips({{ride(QStringLiteral("D"), dep, 20)}}));
        }
        // Without a match the answer is a well-formed "nothing found", which the planner does not
        // report as an error.
        return FakeResponse::json(R"({"trips":null})");
    }

    // The list grows over the whole test and is not cleared between searches, so tests compare
    // with an earlier size or look at the last entry.
    QList<FakeRequest> tripRequests() const {
        QList<FakeRequest> out;
        for (const FakeRequest& r : m_server->requests())
            if (r.path == kTripPath) out.append(r);
        return out;
    }

    // Runs a task to its end. A failed QVERIFY in here marks the test as failed but returns from
    // this helper only, so the calling test carries on with its next line.
    template <typename T>
    void settle(QCoro::Task<T>&& task) {
        auto out = TaskTest::start(std::move(task));
        QVERIFY(TaskTest::settle(out));
    }

    // The search gets no location service because the start is a fixed position; only a start at
    // the current location needs one.
    void searchHomeToPrater() {
        m_planner->setFrom(kHome);
        m_planner->setTo(kPrater);
        settle(m_planner->search(nullptr));
    }

    // The morning's answers: four shown trips, one too early, one duplicate.
    void morningAnswers() {
        // Searched at 08:00, the last two leave one and two minutes early, on both sides of the
        // one-minute allowance. By departure the order is 5, U2, U1, although U1 arrives first, so
        // sorting by arrival would show.
        m_answers["LEASTTIME/6/dep"] = {{ride("U1", at(8, 5), 20)},
                                        {ride("U2", at(8, 1), 30)},
                                        {ride("5", at(7, 59), 31)},
                                        {ride("6", at(7, 58), 22)}};
        QList<Leg> duplicate{ride("U1", at(8, 5), 20)};
        // The copy differs in its origin name alone. It must still count as the same trip, and the
        // name tells which of the two was kept.
        duplicate[0].from = QStringLiteral("Elsewhere");
        m_answers["LEASTINTERCHANGE/3/dep"] = {duplicate};
        m_answers["LEASTWALKING/3/dep"] = {{walking(at(8, 10), 2), ride("13A", at(8, 12), 28)}};
    }

private slots:
    // Runs before each test and each data row. The language is fixed because the tests compare
    // German texts, and the window state is reset because AppLifecycle is one instance for the
    // whole process.
    void init() {
        useLanguage(QStringLiteral("de"));
        AppLifecycle::instance().setWindowVisibility(QWindow::Windowed);
        // Installed before the planner and its helpers are created, and removed after them in
        // cleanup(), so none of them outlives it.
        m_clock = std::make_unique<ScopedVirtualClock>(kMorning);
        m_server = std::make_unique<FakeOperatorServer>();
        QVERIFY(m_server->listen());
        m_server->setHandler([this](const FakeRequest& r) { return answer(r); });
        m_answers.clear();
        m_failing.clear();
        m_shapeless.clear();
        m_hold = false;
        m_client = std::make_unique<JsonClient>();
        m_api = std::make_unique<EfaApi>(m_client.get(), m_server->baseUrl());
        m_planner = std::make_unique<PlannerController>(m_api.get(), std::make_shared<RegionalRouter>(m_api.get(), railRepository()),
                                                        nullptr);
    }
    void cleanup() {
        // The planner goes first because it still points to the api, which in turn points to the
        // client.
        m_planner.reset();
        m_api.reset();
        m_client.reset();
        m_server.reset();
        m_clock.reset();
        // A test that fails while the window is minimized returns early; this keeps the pause from
        // leaking into the next one.
        AppLifecycle::instance().setWindowVisibility(QWindow::Windowed);
    }

    void startsFromTheCurrentLocation() {
        QCOMPARE(m_planner->from()->type(), PlaceType::currentLocation);
        QCOMPARE(m_planner->from()->storedName(), QStringLiteral("Mein Standort"));
        QVERIFY(!m_planner->to());
        QVERIFY(!m_planner->time());
        // The arrival flag does not stick without a time: there is nothing to arrive by.
        m_planner->setTime(std::nullopt, true);
        QVERIFY(!m_planner->arrival());
    }

    void searchMergesFiltersAndSortsThreeRequests() {
        morningAnswers();
        m_planner->setFrom(kHome);
        m_planner->setTo(kPrater);
        // Created after the inputs are set, because those calls emit the signal too.
        QSignalSpy changed(m_planner.get(), &PlannerController::changed);
        // The task runs up to its first wait at once, so the loading state can be checked before
        // any answer is in.
        auto run = TaskTest::start(m_planner->search(nullptr));
        QVERIFY(m_planner->loading());
        QVERIFY(m_planner->searched());
        QVERIFY(TaskTest::settle(run));
        // One signal when loading begins and one with the result, not one for each of the three
        // answers.
        QCOMPARE(changed.count(), 2);
        QVERIFY(!m_planner->loading());
        QVERIFY(!m_planner->error());

        QStringList keys;
        for (const FakeRequest& r : tripRequests()) {
            keys << key(r);
            QCOMPARE(r.value("itdTime"), QStringLiteral("0800"));
        }
        // The three requests may reach the server in any order, so they are sorted before the
        // comparison.
        keys.sort();
        QCOMPARE(keys, (QStringList{"LEASTINTERCHANGE/3/dep", "LEASTTIME/6/dep", "LEASTWALKING/3/dep"}));
        // A minute early stays, two go; the duplicate shows once, as the fastest request's.
        QCOMPARE(lines(m_planner->trips()), (QStringList{"5", "U2", "U1", "walk+13A"}));
        QCOMPARE(m_planner->trips()[2].legs[0].origin.name, QStringLiteral("A"));
        QCOMPARE(m_planner->tags().size(), 4);
        // U1 takes 20 minutes and also arrives first, at 08:25, yet it carries the fastest tag
        // alone.
        QCOMPARE(m_planner->tags()[2], QList<TripTag>{TripTag::fastest});
        QCOMPARE(m_planner->updatedAt(), std::optional<QDateTime>(kMorning));
    }

    // The planner answers in whole minutes; the chosen time may have seconds.
    void relevanceAllowsAMinute_data() {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<bool>("arrive");
        QTest::addColumn<bool>("kept");
        // The trip leaves at 08:00 and arrives at 09:00. Asked for 08:00:59 it is 59 s early and
        // stays; asked for 08:01:01 it is 61 s early and goes. The arrival rows mirror this around
        // 09:00.
        QTest::newRow("leaves 59 s before") << at(8, 0, 59) << false << true;
        QTest::newRow("leaves 61 s before") << at(8, 1, 1) << false << false;
        QTest::newRow("arrives 59 s after") << at(8, 59, 1) << true << true;
        QTest::newRow("arrives 61 s after") << at(8, 58, 59) << true << false;
    }
    void relevanceAllowsAMinute() {
        QFETCH(QDateTime, time);
        QFETCH(bool, arrive);
        QFETCH(bool, kept);
        m_answers[arrive ? "LEASTTIME/6/arr" : "LEASTTIME/6/dep"] = {{ride("A1", arrive ? at(8, 30) : at(8, 0), 30)}};
        m_planner->setFrom(kHome);
        m_planner->setTo(kPrater);
        m_planner->setTime(time, arrive);
        settle(m_planner->search(nullptr));
        // Three requests go out, but only the one for the fastest trips has an answer here, so at
        // most one trip can be shown.
        QCOMPARE(tripRequests().size(), 3);
        for (const FakeRequest& r : tripRequests()) QCOMPARE(arrival(r), arrive);
        QCOMPARE(m_planner->trips().size(), kept ? 1 : 0);
    }

    void tags_data() {
        QTest::addColumn<QList<Trip>>("trips");
        QTest::addColumn<QList<QList<TripTag>>>("tags");
        using L = QList<TripTag>;
        // A tag compares trips with each other, so a single trip gets none.
        QTest::newRow("one trip") << QList<Trip>{made(20, 1, 0)} << QList<L>{{}};
        QTest::newRow("equal durations: first is fastest")
            << QList<Trip>{made(20, 0, 0), made(20, 0, 0, 25)} << QList<L>{{TripTag::fastest}, {}};
        // The 20-minute trip arrives at 08:20 and the other at 08:30. The earliest arrival gets no
        // tag of its own when the fastest trip already has it.
        QTest::newRow("fastest also arrives first") << QList<Trip>{made(30, 0, 0), made(20, 0, 0)}
                                                    << QList<L>{{}, {TripTag::fastest}};
        // The first trip arrives at 08:30 after 30 minutes, the second leaves at 08:20 and arrives
        // at 08:40. Being fast and being early fall to different trips, so both tags appear.
        QTest::newRow("later but faster") << QList<Trip>{made(30, 0, 0), made(20, 0, 0, 40)}
                                          << QList<L>{{TripTag::earliestArrival}, {TripTag::fastest}};
        // Two trips share the lowest number of changes; the first of them gets the tag, so a tag
        // appears on one trip at most.
        QTest::newRow("fewer changes") << QList<Trip>{made(20, 2, 0), made(30, 1, 0, 40), made(30, 1, 0, 45)}
                                       << QList<L>{{TripTag::fastest}, {TripTag::fewestChanges}, {}};
        // Saving two minutes of walking (5 against 3) earns no tag, while three (6 against 3) do
        // in the next row. The pair pins the threshold.
        QTest::newRow("walks two minutes more: no tag") << QList<Trip>{made(20, 0, 5), made(30, 0, 3, 40)}
                                                        << QList<L>{{TripTag::fastest}, {}};
        QTest::newRow("walks three minutes more") << QList<Trip>{made(20, 0, 6), made(30, 0, 3, 40)}
                                                  << QList<L>{{TripTag::fastest}, {TripTag::leastWalking}};
    }
    void tags() {
        QFETCH(QList<Trip>, trips);
        QFETCH(QList<QList<TripTag>>, tags);
        QCOMPARE(PlannerController::tagsFor(trips), tags);
        QCOMPARE(TripTags::label(TripTag::fewestChanges), QStringLiteral("Wenig Umstiege"));
    }

    void failures_data() {
        QTest::addColumn<QStringList>("failing");
        QTest::addColumn<bool>("walkingTrip");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("shown");
        // The error of the fastest request is shown only when no request brought a trip. Failures
        // of the other two stay hidden, even with an empty result.
        QTest::newRow("fastest fails, nothing found") << QStringList{"LEASTTIME/6/dep"} << false
                                                      << QStringLiteral("Start nicht gefunden.") << 0;
        QTest::newRow("fastest fails, another finds") << QStringList{"LEASTTIME/6/dep"} << true << QString() << 1;
        QTest::newRow("others fail silently") << QStringList{"LEASTINTERCHANGE/3/dep", "LEASTWALKING/3/dep"} << false
                                              << QString() << 0;
    }
    void failures() {
        QFETCH(QStringList, failing);
        QFETCH(bool, walkingTrip);
        QFETCH(QString, error);
        QFETCH(int, shown);
        m_failing = QSet<QString>(failing.begin(), failing.end());
        if (walkingTrip) m_answers["LEASTWALKING/3/dep"] = {{ride("13A", at(8, 12), 28)}};
        searchHomeToPrater();
        QCOMPARE(m_planner->error().value_or(QString()), error);
        QCOMPARE(m_planner->trips().size(), shown);
        QVERIFY(!m_planner->loading());
        QCOMPARE(m_planner->to(), std::optional<Place>(kPrater));  // the inputs stay
    }

    // Rail-only stations are unknown to the planner: only the rail router may answer.
    void railOnlyStationSendsNoPlannerRequest() {
        // With no router, a rail-only destination leaves nobody to ask. The search still counts as
        // done and ends empty, without an error.
        PlannerController bare(m_api.get(), std::shared_ptr<RegionalRouter>(), nullptr);
        bare.setFrom(kHome);
        bare.setTo(kBaden);
        settle(bare.search(nullptr));
        QCOMPARE(tripRequests().size(), 0);
        QVERIFY(bare.trips().isEmpty());
        QVERIFY(!bare.error());
        QVERIFY(bare.searched());

        m_planner->setFrom(kHome);
        m_planner->setTo(kBaden);
        settle(m_planner->search(nullptr));
        QVERIFY(!m_planner->trips().isEmpty());
        for (const FakeRequest& r : tripRequests()) {
            // The router may ask for the way to or from a station, but never under the rail
            // station's own number, which is kBaden's.
            QVERIFY(r.value("name_destination") != QLatin1String("430310100"));
            QCOMPARE(r.value("calcNumberOfTrips"), QStringLiteral("3"));
            QCOMPARE(r.value("routeType"), QStringLiteral("LEASTTIME"));
        }
    }

    // Out of the city from a plain position: three planner requests and the router's own.
    void requestsOfOneSearch() {
        PlannerController planner(m_api.get(), railRepository(), nullptr);  // with detour correction
        planner.setFrom(kHome);
        planner.setTo(kSouthOfNeustadt);
        settle(planner.search(nullptr));
        QVERIFY(!planner.trips().isEmpty());
        // The planner asks for six of the fastest trips and the router for three, so the count in
        // the key tells them apart. Among the router's requests, "dep" is counted as a probe and
        // "arr" as a refinement.
        int planner3 = 0, probes = 0, refinements = 0;
        for (const FakeRequest& r : tripRequests()) {
            const QString k = key(r);
            if (k == QLatin1String("LEASTTIME/3/dep")) ++probes;
            else if (k == QLatin1String("LEASTTIME/3/arr")) ++refinements;
            else ++planner3;
        }
        QCOMPARE(planner3, 3);
        QVERIFY(probes >= 1 && probes <= 3);
        QVERIFY(refinements >= 1 && refinements <= 4);
        QVERIFY(planner.trips().constFirst().legs.constLast().kind == LineKind::walk);
    }

    void currentLocationNeedsALiveFix_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("message");
        QTest::newRow("de") << "de"
                            << QStringLiteral("Dein Standort ist nicht verfügbar. Tippe oben auf „Mein Standort“, um "
                                              "einen Start zu wählen.");
        QTest::newRow("en") << "en"
                            << QStringLiteral("Your location is unavailable. Tap “My location” above to choose a "
                                              "starting point.");
    }
    void currentLocationNeedsALiveFix() {
        QFETCH(QString, language);
        QFETCH(QString, message);
        useLanguage(language);
        QTemporaryDir dir;
        PreferenceStore prefs(dir.filePath("p.json"));
        prefs.load();
        // Filled by the factory passed to the service below, so the test can deliver positions
        // through a source it does not create itself.
        FakePositionSource* source = nullptr;
        // A fallback position exists, but only a live fix counts.
        LocationService location([] { return std::optional<LatLon>(LatLon{48.2, 16.37}); }, &prefs, nullptr,
                                 [&source](QObject* parent) { return source = new FakePositionSource(parent); });
        auto started = TaskTest::start(location.start());
        // The start is left as it is after construction, at the current location, which is what
        // makes the search need the service.
        m_planner->setTo(kPrater);
        settle(m_planner->search(&location));
        QCOMPARE(m_planner->error().value_or(QString()), message);
        QCOMPARE(tripRequests().size(), 0);

        QVERIFY(source);
        source->deliver(48.21, 16.36);
        // The fix may take a turn of the event loop to reach the service; searching earlier could
        // still give the error.
        QTRY_VERIFY(location.hasFix());
        settle(m_planner->search(&location));
        QVERIFY(!m_planner->error());
        QCOMPARE(tripRequests().size(), 3);
        QCOMPARE(tripRequests()[0].value("type_origin"), QStringLiteral("coord"));
        // Longitude comes before latitude, the reverse of the order in deliver().
        QCOMPARE(tripRequests()[0].value("name_origin"), QStringLiteral("16.360000:48.210000:WGS84[DD.ddddd]"));
        location.dispose();
    }

    void changedInputVoidsARunningSearch() {
        morningAnswers();
        m_hold = true;
        m_planner->setFrom(kHome);
        m_planner->setTo(kPrater);
        auto first = TaskTest::start(m_planner->search(nullptr));
        // Waits until all three requests are at the server, so that the change of input really
        // meets a search under way.
        QTRY_COMPARE(m_server->heldCount(), 3);
        QSignalSpy changed(m_planner.get(), &PlannerController::changed);
        m_planner->setTo(kOffice);
        QCOMPARE(changed.count(), 1);
        QVERIFY(!m_planner->loading());
        QVERIFY(!m_planner->searched());
        // A usable answer on purpose: if the voided search were not dropped, U1 would appear and a
        // second signal would follow.
        m_server->releaseHeld(FakeResponse::json(trips({{ride("U1", at(8, 5), 20)}})));
        QVERIFY(TaskTest::settle(first));
        QCOMPARE(changed.count(), 1);
        QVERIFY(m_planner->trips().isEmpty());
        QVERIFY(!m_planner->updatedAt());
    }

    void newerSearchOvertakesAnOlderOne() {
        m_hold = true;
        m_planner->setFrom(kHome);
        m_planner->setTo(kPrater);
        auto first = TaskTest::start(m_planner->search(nullptr));
        QTRY_COMPARE(m_server->heldCount(), 3);
        // The first three requests remain held while the newer search is answered at once.
        m_hold = false;
        morningAnswers();
        m_planner->setTime(at(8, 1));  // another query, not served from the held one
        settle(m_planner->search(nullptr));
        QCOMPARE(m_planner->trips().size(), 3);
        QSignalSpy changed(m_planner.get(), &PlannerController::changed);
        // The older search ends last and finds nothing; it must not clear the newer result or emit
        // a signal.
        m_server->releaseHeld(FakeResponse::json(R"({"trips":null})"));
        QVERIFY(TaskTest::settle(first));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(m_planner->trips().size(), 3);
    }

    void laterAppendsNewConnections() {
        morningAnswers();
        searchHomeToPrater();
        // Moves the clock so that the check of updatedAt() below means something: loading later
        // connections leaves it at the time of the search.
        m_clock->clock.advance(5000);
        // Asked from the last shown departure (08:12 at the trip's start, 08:10) plus 60 s.
        m_answers["LEASTTIME/6/dep@0811"] = {{walking(at(8, 10), 2), ride("13A", at(8, 12), 28)},
                                             {ride("U4", at(8, 20), 15)},
                                             {ride("U6", at(7, 0), 15)}};
        QSignalSpy changed(m_planner.get(), &PlannerController::changed);
        auto run = TaskTest::start(m_planner->later(nullptr));
        QVERIFY(m_planner->loadingMore());
        QVERIFY(TaskTest::settle(run));
        QCOMPARE(changed.count(), 2);
        QVERIFY(!m_planner->loadingMore());
        // The repeated 13A is dropped. New trips are sorted among themselves and put after the
        // shown ones, so nothing on screen moves; U6 at 07:00 shows that the earliest-departure
        // filter is not applied here.
        QCOMPARE(lines(m_planner->trips()), (QStringList{"5", "U2", "U1", "walk+13A", "U6", "U4"}));
        QCOMPARE(m_planner->tags().size(), 6);
        QCOMPARE(m_planner->updatedAt(), std::optional<QDateTime>(kMorning));
        QCOMPARE(key(tripRequests().constLast()), QStringLiteral("LEASTTIME/6/dep"));
    }

    void laterWaitsForTheSearchAndIsVoidedByAReset() {
        morningAnswers();
        searchHomeToPrater();
        // After 31 s the same query goes to the server again; the six requests counted below are
        // two searches of three.
        m_clock->clock.advance(31'000);
        m_hold = true;
        auto search = TaskTest::start(m_planner->search(nullptr));
        QTRY_COMPARE(m_server->heldCount(), 3);
        settle(m_planner->later(nullptr));  // nothing while the search loads
        QVERIFY(!m_planner->loadingMore());
        QCOMPARE(tripRequests().size(), 6);
        m_hold = false;
        m_server->releaseHeld(FakeResponse::json(trips({{ride("U1", at(8, 5), 20)}})));
        QVERIFY(TaskTest::settle(search));

        // The three requests got the same answer, which merges into a single trip.
        QCOMPARE(m_planner->trips().size(), 1);
        m_hold = true;
        auto later = TaskTest::start(m_planner->later(nullptr));
        QTRY_COMPARE(m_server->heldCount(), 1);
        // A new time clears the result and the loadingMore flag at once, without waiting for the
        // held request.
        m_planner->setTime(at(9, 0));
        QVERIFY(!m_planner->loadingMore());
        QSignalSpy changed(m_planner.get(), &PlannerController::changed);
        m_server->releaseHeld(FakeResponse::json(trips({{ride("U4", at(8, 20), 15)}})));
        QVERIFY(TaskTest::settle(later));
        QCOMPARE(changed.count(), 0);
        QVERIFY(m_planner->trips().isEmpty());

        m_hold = false;
        m_answers.clear();
        // Keyed to 09:00 alone, so the request for later trips at 09:06 falls through to "nothing
        // found" and the list stays at one trip.
        m_answers["LEASTTIME/6/dep@0900"] = {{ride("U4", at(9, 5), 15)}};
        settle(m_planner->search(nullptr));
        settle(m_planner->later(nullptr));  // possible again for the new result
        QCOMPARE(key(tripRequests().constLast()), QStringLiteral("LEASTTIME/6/dep"));
        // The last shown departure, 09:05, plus 60 s.
        QCOMPARE(tripRequests().constLast().value("itdTime"), QStringLiteral("0906"));
        QCOMPARE(lines(m_planner->trips()).size(), 1);
    }

    void liveRefreshReplacesShownTripsByPlan() {
        morningAnswers();
        searchHomeToPrater();
        const Trip shownU1 = m_planner->trips()[2];
        m_clock->clock.advance(60'000);
        QList<Leg> late{ride("U1", at(8, 5), 20)};
        // The plan stays at 08:05 and only the real time changes. Trips are matched by plan, so
        // the delayed U1 still finds its place in the list.
        late[0].realDeparture = at(8, 7);
        m_answers["LEASTTIME/6/dep"] = {late, {ride("U9", at(8, 3), 10)}};
        // This answer holds the same U1 without a delay; left in, two versions would compete for
        // one shown trip.
        m_answers.remove("LEASTINTERCHANGE/3/dep");
        QSignalSpy changed(m_planner.get(), &PlannerController::changed);
        settle(m_planner->refreshLive());
        // A single signal: a live refresh announces its result but no loading state.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(tripRequests().constLast().value("itdTime"), QStringLiteral("0800"));  // the stored query time
        QCOMPARE(lines(m_planner->trips()), (QStringList{"5", "U2", "U1", "walk+13A"}));  // U9 is not added
        // The copy was taken before the refresh; updated() finds the current version of the same
        // trip for a caller that still holds the old one.
        QCOMPARE(m_planner->updated(shownU1)->departure(), at(8, 7));
        QCOMPARE(m_planner->updatedAt(), std::optional<QDateTime>(kMorning.addSecs(60)));

        // Nothing of the shown plans found: only the time moves.
        m_clock->clock.advance(60'000);
        m_answers.clear();
        m_answers["LEASTTIME/6/dep"] = {{ride("U9", at(8, 3), 10)}};
        settle(m_planner->refreshLive());
        QCOMPARE(changed.count(), 2);
        QCOMPARE(m_planner->trips().size(), 4);
        QCOMPARE(m_planner->updatedAt(), std::optional<QDateTime>(kMorning.addSecs(120)));
    }

    // An answer of the wrong shape is an error, not "no connection found": a search says
    // so, while a live refresh keeps the connections shown.
    void wrongShapedAnswers() {
        m_shapeless = R"({"trips":"x"})";
        searchHomeToPrater();
        QCOMPARE(m_planner->error().value_or(QString()), QStringLiteral("Unerwartete Antwort vom Server."));
        QVERIFY(m_planner->trips().isEmpty());

        m_shapeless.clear();
        morningAnswers();
        // The same query at the same clock time gets a fresh answer, so the failed one was not
        // kept for reuse.
        settle(m_planner->search(nullptr));
        QCOMPARE(m_planner->trips().size(), 4);
        // Past the age at which the last good answer stands in for a failed one.
        m_clock->clock.advance(601'000);
        m_shapeless = "{}";
        const int before = int(tripRequests().size());
        settle(m_planner->refreshLive());
        // Shows that the refresh did ask the server, so the unchanged trips below come from
        // handling its answer and not from skipping the request.
        QVERIFY(tripRequests().size() > before);
        QCOMPARE(lines(m_planner->trips()), (QStringList{"5", "U2", "U1", "walk+13A"}));
        QVERIFY(!m_planner->error());
    }

    void liveRefreshIsVoidedByAReset() {
        morningAnswers();
        searchHomeToPrater();
        m_clock->clock.advance(60'000);
        m_hold = true;
        auto refresh = TaskTest::start(m_planner->refreshLive());
        QTRY_COMPARE(m_server->heldCount(), 3);
        m_planner->setTo(kOffice);
        // Created after setTo(), whose own signal would otherwise be counted.
        QSignalSpy changed(m_planner.get(), &PlannerController::changed);
        m_server->releaseHeld(FakeResponse::json(trips({{ride("U1", at(8, 5), 20)}})));
        QVERIFY(TaskTest::settle(refresh));
        QCOMPARE(changed.count(), 0);
        QVERIFY(m_planner->trips().isEmpty());

        m_hold = false;
        settle(m_planner->search(nullptr));
        m_clock->clock.advance(60'000);
        const int before = tripRequests().size();
        settle(m_planner->refreshLive());  // the flag was cleared
        // A refresh flag left set by the voided run would block this one; three new requests show
        // that it does not.
        QCOMPARE(tripRequests().size(), before + 3);
    }

    void liveTimerFollowsWatchersAndThePause() {
        morningAnswers();
        searchHomeToPrater();
        QVERIFY(!m_planner->liveTimerRunning());
        // One unwatch too many leaves the count at zero. A negative count would swallow the next
        // watch.
        m_planner->unwatch();
        QCOMPARE(m_planner->watchers(), 0);

        QSignalSpy refreshed(m_planner.get(), &PlannerController::changed);
        // Two watchers, so the timer has to survive the first unwatch below and stop at the
        // second.
        m_planner->watch();
        m_planner->watch();
        QVERIFY(m_planner->liveTimerRunning());
        const int before = tripRequests().size();
        // The interval is 60 s: nothing happens after 59 s, and the refresh comes with the last
        // second.
        m_clock->clock.advance(59'000);
        QCOMPARE(tripRequests().size(), before);  // no refresh at once
        m_clock->clock.advance(1000);
        QTRY_COMPARE(refreshed.count(), 1);
        QCOMPARE(tripRequests().size(), before + 3);
        m_planner->unwatch();
        QVERIFY(m_planner->liveTimerRunning());

        AppLifecycle::instance().setWindowVisibility(QWindow::Minimized);
        QVERIFY(!m_planner->liveTimerRunning());
        // Two full intervals pass while minimized without a request.
        m_clock->clock.advance(120'000);
        QCOMPARE(tripRequests().size(), before + 3);
        AppLifecycle::instance().setWindowVisibility(QWindow::Windowed);  // resume refreshes at once
        QVERIFY(m_planner->liveTimerRunning());
        QTRY_COMPARE(refreshed.count(), 2);
        // Three requests from the timer and three from the return of the window; the intervals
        // missed in between are not made up.
        QCOMPARE(tripRequests().size(), before + 6);

        m_planner->unwatch();
        QVERIFY(!m_planner->liveTimerRunning());
        AppLifecycle::instance().setWindowVisibility(QWindow::Minimized);
        AppLifecycle::instance().setWindowVisibility(QWindow::Windowed);
        QVERIFY(!m_planner->liveTimerRunning());  // nobody watches
        QCOMPARE(refreshed.count(), 2);
    }

    void liveScopeWatchesInBalance() {
        {
            // The inner block ends the life of both scopes while a is still active, which tests
            // the release in the destructor.
            PlannerLiveScope a, b;
            a.setController(m_planner.get());
            b.setController(m_planner.get());
            a.setActive(true);
            // Repeating the same state must not count twice, or a single release would leave the
            // planner watched for good.
            a.setActive(true);
            b.setActive(true);
            QCOMPARE(m_planner->watchers(), 2);
            b.setActive(false);
            QCOMPARE(m_planner->watchers(), 1);
            // A second release by b must not take away the watch that belongs to a.
            b.setActive(false);
            QCOMPARE(m_planner->watchers(), 1);
        }
        QCOMPARE(m_planner->watchers(), 0);  // unwatched when destroyed while active
        QVERIFY(!m_planner->liveTimerRunning());
    }
};

QTEST_MAIN(TestPlannerController)
#include "test_planner_controller.moc"
