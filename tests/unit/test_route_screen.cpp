// The route tab's model over a real planner against the fake operator server, on the
// virtual clock: the fresh start, swapping, the quick picks, the results header, when the
// live refresh should run, and picks that come back after the tab has gone.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include <QCoro/QCoroSignal>

#include "api/efa_api.h"
#include "api/http.h"
#include "api/realtime_api.h"
#include "data/station_repository.h"
#include "efa_answers.h"
#include "fake_server.h"
#include "l10n/l10n.h"
#include "screens/route/route_screen.h"
#include "services/app_lifecycle.h"
#include "services/clock.h"
#include "services/disruption_store.h"
#include "services/favorites_store.h"
#include "services/planner_controller.h"
#include "services/preference_store.h"
#include "services/shell_controller.h"
#include "virtual_clock.h"
#include "widgets/snack_host.h"

using namespace EfaAnswers;

namespace {

// Start of the virtual clock in each test, and the origin for the times of the fake trips.
const QDateTime kMorning(QDate(2026, 12, 15), QTime(8, 0));
// A place with coordinates but no station number; kPrater below is a station that the test
// repository also knows.
const Place kHome(PlaceType::coord, QStringLiteral("Daheim"), std::nullopt, std::nullopt, 48.2005, 16.3695);
const Place kPrater = Place::station(60200905, QStringLiteral("Praterstern"), 48.2188, 16.3922);

// Counts from the fixed morning, not from the clock, so advancing the clock does not move a trip.
// ride("U1", 5, 20) leaves at 08:05 and arrives at 08:25.
Leg ride(const QString& line, int minutesFromNow, int minutes) {
    Leg l;
    l.line = line;
    l.departure = kMorning.addSecs(minutesFromNow * 60);
    l.arrival = l.departure.addSecs(minutes * 60);
    return l;
}

// Opens when told to, with the place it was given.
class Gate : public QObject {
    Q_OBJECT
signals:
    // Resumes the pickers that are waiting at that moment. A signal sent before a picker waits is
    // lost, so the tests start the pick first and emit afterwards.
    void open();
};

// Runs at once up to the wait, then sleeps until the gate opens. The place is passed by value and
// so is fixed when the picker is called: a later change of m_picked does not reach a picker that
// is already waiting.
QCoro::Task<std::optional<Place>> placeAfter(Gate* gate, std::optional<Place> place) {
    co_await qCoro(gate, &Gate::open);
    co_return place;
}
QCoro::Task<std::optional<TripTime>> timeAfter(Gate* gate, std::optional<TripTime> time) {
    co_await qCoro(gate, &Gate::open);
    co_return time;
}

}  // namespace

// Each test sets the state of the planner, the favourites or the shell, gets a model from fresh()
// and reads the texts and flags the tab would show. Searches really run: the planner sends them to
// the fake server, which answers with m_answer, and settled() waits for the end. The pickers are
// replaced by coroutines that sleep until m_gate opens, so a test decides when the user's answer
// arrives.
class TestRouteScreen : public QObject {
    Q_OBJECT
    std::unique_ptr<ScopedVirtualClock> m_clock;
    std::unique_ptr<FakeOperatorServer> m_server;
    std::unique_ptr<JsonClient> m_client;
    std::unique_ptr<EfaApi> m_efa;
    std::unique_ptr<PlannerController> m_planner;
    std::unique_ptr<ShellController> m_shell;
    // Lives as long as the test object, not as long as one test, which is why init() removes the
    // preferences file in it.
    QTemporaryDir m_dir;
    std::unique_ptr<PreferenceStore> m_prefs;
    std::unique_ptr<FavoritesStore> m_store;
    std::unique_ptr<RouteScreenModel> m_model;
    // Read when a request arrives, not when the handler is installed, so a test can replace it any
    // time before it searches.
    QByteArray m_answer;
    // Both pickers wait on this one gate, so a single signal resumes a place pick and a time pick
    // together.
    Gate m_gate;
    // What the next picker returns. Empty means that the user dismissed the sheet.
    std::optional<Place> m_picked;
    std::optional<TripTime> m_time;

    // Replaces the previous model, so a reference from an earlier call is no longer valid. Tests
    // that need favourites in place add them before calling it. Without a disruption store and a
    // clock the model gets null for both, and only the notice test passes real ones.
    RouteScreenModel& fresh(DisruptionStore* disruptions = nullptr, Clock* clock = nullptr) {
        m_model = std::make_unique<RouteScreenModel>();
        RouteScreenModel::Services s;
        s.planner = m_planner.get();
        s.shell = m_shell.get();
        s.favorites = m_store.get();
        s.disruptions = disruptions;
        s.clock = clock;
        // Only two stations exist here, so any other favourite number is unknown to the model.
        s.repository = StationRepository::fromStations({station(60200905, "Praterstern"), station(60201234, "Stephansplatz")});
        m_model->setServices(s);
        // The arguments are ignored; the answer is whatever m_picked or m_time holds when the
        // model asks.
        m_model->setPickers([this](QQuickItem*, QString) { return placeAfter(&m_gate, m_picked); },
                            [this](QQuickItem*, bool, std::optional<QDateTime>) { return timeAfter(&m_gate, m_time); });
        return *m_model;
    }
    // The stations share one position, since these tests tell them apart by number and name.
    static Station station(int diva, const char* name) {
        Station s;
        s.diva = diva;
        s.name = QString::fromLatin1(name);
        s.lat = 48.2;
        s.lon = 16.37;
        return s;
    }
    // Counts the planner's main searches. Trip requests with another routeType are left out, so
    // companion requests do not disturb the counts.
    int searches() const {
        int n = 0;
        for (const FakeRequest& r : m_server->requests()) n += r.path == kTripPath && r.value("routeType") == "LEASTTIME";
        return n;
    }
    // Call it after a search has started, because an idle planner passes at once. On a timeout it
    // records a failure and returns from here only; the calling test goes on.
    void settled() { QTRY_VERIFY_WITH_TIMEOUT(!m_planner->loading(), 5000); }

private slots:
    void init() {
        useLanguage(QStringLiteral("de"));
        // This object is shared by the whole process, so the window state is set again for each
        // test and does not depend on what ran before.
        AppLifecycle::instance().setWindowVisibility(QWindow::Windowed);
        m_clock = std::make_unique<ScopedVirtualClock>(kMorning);
        m_server = std::make_unique<FakeOperatorServer>();
        QVERIFY(m_server->listen());
        m_answer = trips({{ride("U1", 5, 20)}});
        m_server->setHandler([this](const FakeRequest& r) -> std::optional<FakeResponse> {
            if (r.path != kTripPath) return std::nullopt;
            // Other kinds of trip request get an empty answer, so the results on screen are
            // exactly the trips in m_answer.
            if (r.value("routeType") == "LEASTTIME") return FakeResponse::json(m_answer);
            return FakeResponse::json(R"({"trips":null})");
        });
        m_client = std::make_unique<JsonClient>();
        m_efa = std::make_unique<EfaApi>(m_client.get(), m_server->baseUrl());
        m_planner = std::make_unique<PlannerController>(m_efa.get(), nullptr, nullptr);
        m_shell = std::make_unique<ShellController>();
        // Must happen before load(), or the favourites and recent places of the previous test
        // would come back.
        QFile::remove(m_dir.filePath("p.json"));
        m_prefs = std::make_unique<PreferenceStore>(m_dir.filePath("p.json"));
        m_prefs->load();
        m_store = std::make_unique<FavoritesStore>(m_prefs.get());
        m_picked.reset();
        m_time.reset();
    }
    void cleanup() {
        // The model goes first because it was given plain pointers to the planner, the shell and
        // the store. The snack is dismissed next: it is shared by the process, and its undo action
        // must not outlast the store it would write to.
        m_model.reset();
        SnackHost::instance()->dismiss();
        m_planner.reset();
        m_store.reset();
        m_server.reset();
        m_clock.reset();
    }

    void freshStartAndSwap() {
        RouteScreenModel& m = fresh();
        QCOMPARE(m.fromText(), QStringLiteral("Mein Standort"));
        QVERIFY(m.fromCurrent());
        QCOMPARE(m.toText(), QStringLiteral("Wohin?"));
        QVERIFY(!m.toSet());
        QCOMPARE(m.timeLabel(), QStringLiteral("Abfahrt"));
        QCOMPARE(m.timeValue(), QStringLiteral("Jetzt"));
        QVERIFY(!m.searchButton());
        QCOMPARE(m.results(), QStringLiteral("quick"));
        QVERIFY(m.quickEmpty());
        QVERIFY(!m.hasHome());
        QVERIFY(!m.hasWork());

        // Swapping without a destination moves the gap; nothing is searched.
        m.swap();
        // The empty destination has moved to the start, so the prompt now asks for a start.
        QCOMPARE(m.fromText(), QStringLiteral("Start wählen"));
        QCOMPARE(m.toText(), QStringLiteral("Mein Standort"));
        QVERIFY(m.toCurrent());
        QVERIFY(!m_planner->searched());
        // Lets the event loop run, so that a request sent by mistake would reach the server before
        // the count is taken.
        QTest::qWait(50);
        QCOMPARE(searches(), 0);
    }

    void aFavouriteChipSearchesAtOnce() {
        m_store->addFavorite(60201234);
        m_store->addFavorite(777);  // unknown: no chip
        m_store->addRecentPlace(kHome);
        RouteScreenModel& m = fresh();
        // Two favourites are stored but only one is known to the repository. The unknown one is
        // skipped, so index 0 below is Stephansplatz.
        QCOMPARE(m.favoriteStations().size(), 1);
        QVERIFY(!m.quickEmpty());
        QCOMPARE(m.recent()->keys().value(0), QStringLiteral("quick-4-null-Daheim"));
        // A start with coordinates is set so that the chip completes the route without needing the
        // device's position.
        m_planner->setFrom(kHome);
        m.chooseFavorite(0);
        // The search runs without the button, which never shows in this flow.
        QCOMPARE(m.results(), QStringLiteral("loading"));
        // Checked before the event loop runs again: choosing the chip has to start the search
        // within the call, or the button would show for a moment.
        QVERIFY(!m.searchButton());
        QCOMPARE(m_planner->to()->diva(), std::optional<int>(60201234));
        settled();
        QCOMPARE(searches(), 1);
        QCOMPARE(m.results(), QStringLiteral("results"));
        QVERIFY(!m.searchButton());
        QCOMPARE(m.resultsTitle(), QStringLiteral("1 Verbindung"));
        QCOMPARE(m.liveText(), QStringLiteral("Live · 08:00"));
        QCOMPARE(m.cards()->count(), 1);
        // Texts have to follow the language at once, without a new search.
        useLanguage(QStringLiteral("en"));
        QCOMPARE(m.resultsTitle(), QStringLiteral("1 connection"));

        // Clearing the history and undoing it.
        m.clearRecent();
        QCOMPARE(m.recent()->count(), 0);
        // Presses the snack's button, which brings back the cleared place.
        SnackHost::instance()->triggerAction();
        QCOMPARE(m.recent()->count(), 1);
    }

    void resultsHeaderAndTheLiveRefresh() {
        // Three trips on different lines, none of them carrying a train name, so the live text
        // must not mention the rail timetable yet.
        m_answer = trips({{ride("U1", 5, 20)}, {ride("U2", 9, 20)}, {ride("S7", 7, 20)}});
        RouteScreenModel& m = fresh();
        m_planner->setFrom(kHome);
        m_planner->setTo(kPrater);
        QVERIFY(m.searchButton());
        // Both places are set but nothing has been searched, so there is nothing to refresh yet.
        QVERIFY(!m.liveActive());
        m.search();
        settled();
        QCOMPARE(m.resultsTitle(), QStringLiteral("3 Verbindungen"));
        QVERIFY(!m.liveText().contains("Zug"));
        QVERIFY(m.liveActive());
        // Copied now, while the results are certainly there, because the time is changed below and
        // the trips are still needed after that.
        const QList<Trip> shown = m_planner->trips();
        // Off tab 1, or no trips: no live refresh.
        m_shell->go(ShellController::Lines);
        QVERIFY(!m.liveActive());
        m_shell->go(ShellController::Route);
        QVERIFY(m.liveActive());
        // Changing the time does not search by itself: the results no longer match the question,
        // so the refresh stops and the button returns.
        m_planner->setTime(kMorning.addSecs(3600));
        QVERIFY(!m.liveActive());
        QCOMPARE(m.timeValue(), QStringLiteral("Heute, 09:00"));
        QVERIFY(m.searchButton());

        // A leg from the rail timetable says its times are the timetable's.
        Trip timetable = shown.value(0);
        // value(0) gives an empty trip if the list were empty, so the legs are checked before one
        // is accessed.
        QVERIFY(!timetable.legs.isEmpty());
        // The train name is what marks the leg as coming from the timetable.
        timetable.legs[0].tripName = QStringLiteral("S 7 24712");
        // One such leg among all the trips shown is enough for the addition.
        QCOMPARE(RouteScreenModel::liveTextOf(kMorning, {shown.value(1), timetable}),
                 QStringLiteral("Live · 08:00 · Zug: Fahrplan"));
        // Without a time of the last update there is no live text at all, even with a timetable
        // leg present.
        QCOMPARE(RouteScreenModel::liveTextOf(std::nullopt, {timetable}), QString());
    }

    // Which notices are major is decided at each recompute of the cards, at its time: a
    // notice that has ended takes the red outline with it at the next tick, not with the
    // store's next refresh.
    void majorNoticesAreThoseOfTheCardsTime() {
        const QString traffic = QStringLiteral("/ogd_realtime/trafficInfoList");
        // The notice concerns U1, the line of the trip in m_answer, and ends at 08:00:20, between
        // the first and second tick below.
        m_server->serve(traffic, FakeResponse::json(R"({"data":{"trafficInfos":[{"name":"u1","refTrafficInfoCategoryId":2,
            "title":"U1: Fahrtbehinderung","relatedLines":["U1"],
            "time":{"start":"2026-12-15T07:00:00.000+0100","end":"2026-12-15T08:00:20.000+0100"}}]}})"));
        m_server->serve(QStringLiteral("/ogd_realtime/newsList"), FakeResponse::json(R"({"data":{"pois":[]}})"));
        RealtimeApi realtime(m_client.get(), m_server->baseUrl());
        DisruptionStore disruptions(&realtime);
        disruptions.start();
        // The notices have to be there before the model is built, so that the first card already
        // carries one.
        QTRY_VERIFY(!disruptions.loading());
        Clock clock;
        RouteScreenModel& m = fresh(&disruptions, &clock);
        m_planner->setFrom(kHome);
        m_planner->setTo(kPrater);
        m.search();
        settled();
        // Reads the row anew at each call. The value is a copy, so one kept from before a tick
        // would not show the change.
        const auto card = [&] { return m.cards()->rows().at(0).values.value("card").value<TripCardView>(); };
        QVERIFY(card().severe);
        QCOMPARE(card().disruptionTitle, QStringLiteral("U1: Fahrtbehinderung"));
        // Each step of 15 seconds lets the shared clock tick, and the model recomputes its cards
        // for that time.
        m_clock->clock.advance(15'000);  // 08:00:15
        QVERIFY(card().severe);
        m_clock->clock.advance(15'000);  // 08:00:30, past its end
        QVERIFY(!card().hasDisruption);
        QVERIFY(!card().severe);
        // The notices were fetched only once, so the outline went away through the recompute and
        // not through new data.
        QCOMPARE(m_server->requestCount(traffic), 1);
        // A tick that changes nothing on a card signals nothing.
        QSignalSpy changes(m.cards(), &QAbstractItemModel::dataChanged);
        m_clock->clock.advance(15'000);
        QCOMPARE(changes.count(), 0);
    }

    void backToNowAndTheTimeSheet() {
        RouteScreenModel& m = fresh();
        m_planner->setFrom(kHome);
        m_planner->setTo(kPrater);
        // The sheet's answer: an arrival at 09:00, then a search.
        m_time = TripTime{true, kMorning.addSecs(3600)};
        (void)m.pickTripTime();
        emit m_gate.open();
        // The answer passes through two coroutines, so the test waits for its effect instead of
        // expecting it right after the signal.
        QTRY_VERIFY(m_planner->arrival());
        QCOMPARE(m.timeLabel(), QStringLiteral("Ankunft"));
        QVERIFY(m.timeSet());
        QVERIFY(m_planner->searched());
        settled();
        // Back to now: departure, now, searched again.
        const int before = searches();
        // Counted from the number of searches just before, since the time sheet has already caused
        // one: exactly one more is allowed.
        m.backToNow();
        QVERIFY(!m_planner->time());
        QVERIFY(!m_planner->arrival());
        settled();
        QCOMPARE(searches(), before + 1);
        // A dismissed sheet changes nothing.
        m_time.reset();
        (void)m.pickTripTime();
        emit m_gate.open();
        // Nothing is expected to change, so there is no condition to wait for; the pause gives an
        // unwanted change the time to show.
        QTest::qWait(50);
        QVERIFY(!m_planner->time());
        QCOMPARE(searches(), before + 1);
    }

    void picksAfterTheTabHasGoneChangeNothing() {
        RouteScreenModel& m = fresh();
        m_picked = kPrater;
        (void)m.pickPlace(false);
        (void)m.pickTripTime();
        // Destroys the model while its picks are still waiting. From here on m must not be used.
        m_model.reset();
        m_time = TripTime{true, kMorning.addSecs(3600)};
        // Wakes the waiting pickers after their model has gone. Their continuation must not touch
        // it, nor pass an answer on to the planner, which is still alive.
        emit m_gate.open();
        QTest::qWait(50);
        QVERIFY(!m_planner->to());
        QVERIFY(!m_planner->time());
        // While the tab stays, a pick sets the place and searches when both are set.
        RouteScreenModel& again = fresh();
        (void)again.pickPlace(false);
        emit m_gate.open();
        // The new model needs only this one pick: the start is the current location by default, so
        // both places are set and the search follows.
        QTRY_VERIFY(m_planner->to());
        QCOMPARE(m_planner->to()->diva(), std::optional<int>(60200905));
        QVERIFY(m_planner->searched());
        // The start, picked as a station, keeps the destination.
        m_picked = Place::station(60201234, QStringLiteral("Stephansplatz"), 48.2, 16.37);
        (void)again.pickPlace(true);
        emit m_gate.open();
        // Only the start is replaced. Checking both texts shows that the pick went to the right
        // end of the route.
        QTRY_COMPARE(again.fromText(), QStringLiteral("Stephansplatz"));
        QCOMPARE(again.toText(), QStringLiteral("Praterstern"));
        // Lets the last search finish, so that cleanup() does not take the server away in the
        // middle of it.
        settled();
    }
};

// The model is tested without any window, so a core application with an event loop is enough for
// the network, the timers and the coroutines.
QTEST_GUILESS_MAIN(TestRouteScreen)
#include "test_route_screen.moc"
