// The ride tracker on the virtual clock: where its run comes from, its poll rhythm, how it
// finds the ridden vehicle on live boards (served by the fake operator server), and its time
// and position answers.
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>
#include <deque>
#include <memory>

#include "api/efa_api.h"
#include "api/http.h"
#include "api/realtime_api.h"
#include "data/train_timetable.h"
#include "fake_server.h"
#include "fixtures.h"
#include "json_edit.h"
#include "l10n/l10n.h"
#include "monitor_answers.h"
#include "services/journey_tracker.h"
#include "virtual_clock.h"
#include "wait.h"

using namespace std::chrono_literals;
using Ride = JourneyTracker::Ride;

namespace {

// Only requests on this path are answered by the handler set in init() and logged in m_polledAt;
// requests to kDm get what a test serves or enqueues for them.
const QString kMonitor = QStringLiteral("/ogd_realtime/monitor");
const QString kDm = QStringLiteral("/ogd_routing/XML_DM_REQUEST");
// The planned day of nearly every run here. dmRun() spells the same date out again as "2026", "12"
// and "15", so the two have to change together.
const QDate kDay(2026, 12, 15);

QDateTime at(int h, int m, int s = 0) { return QDateTime(kDay, QTime(h, m, s)); }

// Without a departure the stop gets its arrival for both times, so a vehicle does not stand there
// at all. An invalid QDateTime is what marks the departure as left out.
JourneyStop stop(int diva, const QString& name, const QDateTime& arrival, const QDateTime& departure = {}) {
    JourneyStop s;
    s.diva = diva;
    s.name = name;
    s.arrival = arrival;
    s.departure = departure.isValid() ? departure : arrival;
    return s;
}

// Tram 5 towards Praterstern over five stops two minutes apart from 08:00, boarded at `current`.
Journey tram(int current = 1, const QString& line = QStringLiteral("5")) {
    // Stop i carries number 60200101 + i and is planned at 08:00 plus 2 * i minutes, so stop 1 is
    // at 08:02 and the last, stop 4, at 08:08. Many expected times below are worked out from this
    // grid.
    Journey run;
    run.line = line;
    run.kind = LineKind::tram;
    run.towards = QStringLiteral("Praterstern");
    for (int i = 0; i < 5; ++i)
        run.stops << stop(60200101 + i, QStringLiteral("Stop %1").arg(i), at(8, 2 * i));
    run.current = current;
    return run;
}

// Gives the number tram() put on the stop at this index. Changing the base in one place without
// the other would put the boards at stops the tracker does not ask for.
int divaOf(int index) { return 60200101 + index; }

// One live departure on a realtime board.
struct LiveDeparture {
    QDateTime planned;
    QDateTime real;  // invalid: none
    bool onStop = false;
    QString towards;  // empty: the entry's
};
struct BoardEntry {
    QString line;
    QString towards;
    QString direction;
    QList<LiveDeparture> departures;
};
using Boards = QHash<int, QList<BoardEntry>>;

// Builds the answer from the stop numbers in the request, not from all of `boards`, so a board set
// up by a test takes effect only if the tracker asks for that stop.
QByteArray monitorAnswer(const FakeRequest& request, const Boards& boards) {
    QList<MonitorBoard> out;
    for (const QString& id : request.values(QStringLiteral("diva"))) {
        // A stop without a board is left out of the answer instead of being listed empty. With
        // m_boards empty the reply is still a successful one that holds no boards.
        if (!boards.contains(id.toInt())) continue;
        MonitorBoard board{id, {}};
        for (const BoardEntry& e : boards.value(id.toInt())) {
            MonitorLine line{e.line, e.towards, e.direction, QStringLiteral("ptTram"), {}};
            for (const LiveDeparture& d : e.departures) {
                MonitorDeparture live;
                live.planned = d.planned;
                live.real = d.real;
                // The departure's own towards is passed on even when empty, leaving the entry's to
                // count. A filled one can differ from the entry's, which the matching test relies
                // on.
                live.vehicle = MonitorVehicle{d.onStop, d.towards};
                line.departures.append(live);
            }
            board.lines.append(line);
        }
        out.append(board);
    }
    // This calls the overload from monitor_answers.h that takes a board list; it is not a
    // recursion.
    return monitorAnswer(out);
}

// A departure-monitor answer holding one run of `line` through `stops` (minute times),
// boarded at `current`.
QByteArray dmRun(const QString& line, const QList<std::pair<int, QTime>>& stops, int current) {
    // Arrival and departure get the same minute stamp, so runs from the planner have no standing
    // time. Seconds are lost in the HH:mm format, and `first` in minuteStops() should therefore be
    // a full minute.
    const auto seqStop = [](int diva, QTime t) {
        const QString stamp = kDay.toString(QStringLiteral("yyyyMMdd")) + u' ' + t.toString(QStringLiteral("HH:mm"));
        return QJsonObject{{"name", QStringLiteral("Wien Stop %1").arg(diva % 100)},
                           {"ref", QJsonObject{{"id", QString::number(diva)}, {"arrDateTime", stamp}, {"depDateTime", stamp}}}};
    };
    // The boarding stop goes into neither list, since the departure itself stands for it. With
    // current 1 of four stops, one stop lands in `before` and two in `after`, and the parsed run
    // has four stops again.
    QJsonArray before, after;
    for (int i = 0; i < stops.size(); ++i) {
        if (i < current) before.append(seqStop(stops[i].first, stops[i].second));
        if (i > current) after.append(seqStop(stops[i].first, stops[i].second));
    }
    // `current` must be a valid index, so an empty stop list cannot be passed in. The case that
    // finds nothing serves a literal answer with a null departure list instead.
    const QTime here = stops[current].second;
    const QJsonObject departure{
        {"stopID", QString::number(stops[current].first)},
        {"nameWO", QStringLiteral("Stop %1").arg(stops[current].first % 100)},
        {"dateTime", QJsonObject{{"year", "2026"}, {"month", "12"}, {"day", "15"},
                                 {"hour", QString::number(here.hour())}, {"minute", QString::number(here.minute())}}},
        {"servingLine", QJsonObject{{"number", line}, {"motType", "4"}, {"direction", "Wien Praterstern"}}},
        {"prevStopSeq", QJsonObject{{"stopSeq", before}}},
        {"onwardStopSeq", after}};
    return QJsonDocument(QJsonObject{{"departureList", QJsonObject{{"departure", QJsonArray{departure}}}}})
        .toJson(QJsonDocument::Compact);
}

// Spaces the stops 120 seconds apart, like tram(): the stop at index 1 falls on 08:02, which is
// the planned time of the rides that board there.
QList<std::pair<int, QTime>> minuteStops(const QList<int>& divas, QTime first = QTime(8, 0)) {
    QList<std::pair<int, QTime>> out;
    for (int i = 0; i < divas.size(); ++i) out.append({divas[i], first.addSecs(120 * i)});
    return out;
}

// Lets real network replies arrive; the virtual clock stands still meanwhile.
}  // namespace

// Lets QList<BoardEntry> pass through addColumn() and QFETCH() as a test data column. The macro
// specializes a Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(BoardEntry)

class TestJourneyTracker : public QObject {
    Q_OBJECT

    std::unique_ptr<ScopedVirtualClock> m_clock;
    std::unique_ptr<FakeOperatorServer> m_server;
    std::unique_ptr<JsonClient> m_client;
    std::unique_ptr<RealtimeApi> m_realtime;
    std::unique_ptr<EfaApi> m_efa;
    Boards m_boards;                      // what the realtime boards show now
    // Each monitor request takes one answer off the front. Once the queue is empty the boards
    // answer again, so a single scripted failure hits exactly one poll.
    std::deque<FakeResponse> m_scripted;  // next monitor answers, before m_boards
    QList<qint64> m_polledAt;             // virtual ms since the start of every monitor request
    qint64 m_startMs = 0;

    VirtualClock& clock() { return m_clock->clock; }
    // Goes to m_clock directly because clock() is not const. The value only means something while
    // the clock runs on from the start time noted in init().
    qint64 elapsed() const { return m_clock->clock.nowMs() - m_startMs; }

    // The tracker starts loading in its constructor, so `loading()` can already be true when this
    // returns. It gets raw pointers to the APIs and the timetable, and must be gone before
    // cleanup() resets the APIs. Without `withEfa` it has no planner to ask.
    std::unique_ptr<JourneyTracker> track(Ride ride, bool withEfa = false, const TrainTimetable* timetable = nullptr) {
        auto t = std::make_unique<JourneyTracker>(std::move(ride), withEfa ? m_efa.get() : nullptr, m_realtime.get(),
                                                  timetable);
        return t;
    }
    // A tracker on a run the caller hands over (no planner, no timetable).
    std::unique_ptr<JourneyTracker> trackRun(const Journey& run, const QDateTime& initialReal = {}) {
        // The ride is read off the run's own boarding stop, so that stop needs a stop number and a
        // departure time. No exit is set, and the run goes in as the fallback, so the tracker
        // treats it as a fallback run.
        Ride ride;
        ride.boardDiva = *run.stops[run.current].diva;
        ride.line = run.line;
        ride.planned = run.stops[run.current].departure;
        ride.towards = run.towards;
        ride.fallback = run;
        ride.initialReal = initialReal;
        return track(ride);
    }
    // Waits for the load and also for the poll that follows it, since live times are only there
    // after the poll. The result has to go through QVERIFY, or a wait that ran out would go
    // unnoticed.
    bool idle(JourneyTracker& t) { return waitFor([&] { return !t.loading() && !t.isPolling(); }); }

private slots:
    void init() {
        // The error texts expected below are compared word for word in German.
        useLanguage(QStringLiteral("de"));
        // 07:58 is two minutes before the run's first departure and four before boarding at stop
        // 1, so a tracker starts out in the time before boarding. The clock is installed before
        // anything that might read the time.
        m_clock = std::make_unique<ScopedVirtualClock>(at(7, 58));
        m_startMs = clock().nowMs();
        m_server = std::make_unique<FakeOperatorServer>();
        QVERIFY(m_server->listen());
        m_boards.clear();
        m_scripted.clear();
        m_polledAt.clear();
        // An empty optional leaves the request to the answers set with serve() or enqueue().
        // Monitor requests are decided here, by the script first and the boards after it.
        m_server->setHandler([this](const FakeRequest& r) -> std::optional<FakeResponse> {
            if (r.path != kMonitor) return std::nullopt;
            if (!m_scripted.empty()) {
                FakeResponse next = m_scripted.front();
                m_scripted.pop_front();
                return next;
            }
            return FakeResponse::json(monitorAnswer(r, m_boards));
        });
        // Notes the virtual time at which a request reaches the server. As that clock stands still
        // while real replies travel, the figures are exact and can be compared to the millisecond.
        connect(m_server.get(), &FakeOperatorServer::requestReceived, this, [this](const FakeRequest& r) {
            if (r.path == kMonitor) m_polledAt << elapsed();
        });
        // The client comes before the two APIs that point to it, and the server listens before its
        // base URL is read.
        m_client = std::make_unique<JsonClient>();
        m_realtime = std::make_unique<RealtimeApi>(m_client.get(), m_server->baseUrl());
        m_efa = std::make_unique<EfaApi>(m_client.get(), m_server->baseUrl());
    }
    void cleanup() {
        // Taken down in reverse order of use: the APIs before the client they point to, then the
        // server, and the virtual clock last.
        m_efa.reset();
        m_realtime.reset();
        m_client.reset();
        m_server.reset();
        m_clock.reset();
    }

    void theRunComesFromTheTimetableFirstAndIsNeverPolled() {
        const TrainTimetable timetable = TrainTimetable::parse(JsonEdit::parse(Fixtures::read("data/trains.json")));
        // The clock leaves the day set in init() to reach the timetable's. m_startMs still belongs
        // to the old day, so elapsed() is of no use in this test.
        m_clock->clock.setNow(QDateTime(QDate(2026, 6, 10), QTime(7, 55)));
        Ride ride;
        ride.boardDiva = 901;
        ride.line = QStringLiteral("S1");
        ride.planned = QDateTime(QDate(2026, 6, 10), QTime(8, 4));
        ride.towards = QStringLiteral("Mödling");
        // The seed is two minutes behind plan. That delay carries over to the later stops: stop 2
        // is planned at 08:10 and expected at 08:12.
        ride.initialReal = ride.planned.addSecs(120);
        // The planner is handed over as well, so the request count of zero further down shows that
        // a timetable run makes asking it needless.
        auto tracker = track(ride, true, &timetable);
        QVERIFY(idle(*tracker));
        QVERIFY(tracker->journey());
        QCOMPARE(tracker->journey()->tripName, QStringLiteral("S 1 24001"));
        QCOMPARE(tracker->journey()->current, 1);
        QVERIFY(!tracker->usedFallback());
        // Its times are the timetable's, shifted by the seed; nothing asks a board.
        QCOMPARE(tracker->timeAt(2), QDateTime(QDate(2026, 6, 10), QTime(8, 12)));
        QCOMPARE(tracker->delayMinutesNow(), 2);
        QVERIFY(tracker->hasLiveData());
        // A minute is six times the usual gap between polls, enough for a polled run to show up in
        // the request count.
        clock().advance(60'000);
        QVERIFY(idle(*tracker));
        QCOMPARE(m_server->requestCount(), 0);
        QCOMPARE(monitorRequestsAsked(*m_server, *m_realtime), 0);
    }

    void withoutATimetableRunThePlannerIsAsked() {
        m_server->serve(kDm, FakeResponse::json(dmRun("5", minuteStops({60200101, 60200102, 60200103, 60200104}), 1)));
        // The second value is the exit stop. 60200104 is the last of the four stops served, hence
        // destination index 3.
        Ride ride{60200102, 60200104, QStringLiteral("5"), at(8, 2), QStringLiteral("Praterstern"), std::nullopt, {}};
        auto tracker = track(ride, true);
        // Checked before any event loop runs, so it sees the load that the constructor started.
        QVERIFY(tracker->loading());
        QVERIFY(idle(*tracker));
        QVERIFY(tracker->journey());
        QCOMPARE(tracker->journey()->stops.size(), 4);
        QCOMPARE(tracker->journey()->current, 1);
        QCOMPARE(tracker->destinationIndex(), 3);
        QVERIFY(!tracker->error());
        QCOMPARE(m_server->requestCount(kDm), 1);
        QCOMPARE(m_server->requestCount(kMonitor), 1);  // the poll after the load
    }

    void theFallbackStandsInForAFailedOrUnfitLookUp_data() {
        QTest::addColumn<int>("dmStatus");   // 200: the run below; else that failure
        QTest::addColumn<QList<int>>("dmStops");
        QTest::addColumn<bool>("withFallback");
        QTest::addColumn<bool>("expectFallback");
        QTest::addColumn<QString>("expectError");
        // The exit 60200104 is at index 3. A run is taken from the planner only if it reaches the
        // exit, which is why the shorter list leads to the fallback.
        const QList<int> full{60200101, 60200102, 60200103, 60200104};
        const QList<int> short_{60200101, 60200102, 60200103};  // the exit stop is not on it
        QTest::newRow("planner fails, no fallback: its failure")
            << 500 << full << false << false << QStringLiteral("Server-Fehler (500). Bitte später erneut versuchen.");
        QTest::newRow("planner fails, fallback shown") << 500 << full << true << true << QString();
        QTest::newRow("planner run lacks the exit: fallback") << 200 << short_ << true << true << QString();
        QTest::newRow("planner run fits: taken over the fallback") << 200 << full << true << false << QString();
        QTest::newRow("nothing found, no fallback")
            << 200 << QList<int>{} << false << false << QStringLiteral("Diese Fahrt wurde im Fahrplan nicht gefunden.");
    }
    void theFallbackStandsInForAFailedOrUnfitLookUp() {
        QFETCH(int, dmStatus);
        QFETCH(QList<int>, dmStops);
        QFETCH(bool, withFallback);
        QFETCH(bool, expectFallback);
        QFETCH(QString, expectError);
        // Three kinds of planner answer: an HTTP failure, a well-formed answer without departures,
        // and a run. The empty list has to be caught before dmRun(), which would index into it.
        if (dmStatus != 200) m_server->serve(kDm, FakeResponse::text(dmStatus));
        else if (dmStops.isEmpty()) m_server->serve(kDm, FakeResponse::json(R"({"departureList":null})"));
        else m_server->serve(kDm, FakeResponse::json(dmRun("5", minuteStops(dmStops), 1)));

        const Journey fallback = tram(1);
        Ride ride{60200102, 60200104, QStringLiteral("5"), at(8, 2), QStringLiteral("Praterstern"),
                  withFallback ? std::optional<Journey>(fallback) : std::nullopt, {}};
        auto tracker = track(ride, true);
        QVERIFY(idle(*tracker));
        // With an error expected there is no run to look at, so the row ends here. The two texts
        // tell a planner that failed from one that answered but had no such ride.
        if (!expectError.isEmpty()) {
            QVERIFY(!tracker->journey());
            QCOMPARE(tracker->errorText(), expectError);
            return;
        }
        QVERIFY(tracker->journey());
        // A planner failure is not reported once the fallback has stepped in.
        QVERIFY(!tracker->error());
        QCOMPARE(tracker->usedFallback(), expectFallback);
        // The fallback has five stops and the planner's run four, so the size shows whose stops
        // are in use, apart from what the flag says.
        QCOMPARE(tracker->journey()->stops.size(), expectFallback ? 5 : 4);
    }

    void pollsComeTenSecondsAfterThePreviousEndsFailedOnesIncluded() {
        // Only the first poll fails. Later ones find the script empty and get an answer without
        // boards, which still counts as a successful poll.
        m_scripted.push_back(FakeResponse::text(500));
        auto tracker = trackRun(tram(1));
        // Attached after construction, so it counts only what is emitted from here on.
        QSignalSpy changes(tracker.get(), &JourneyTracker::changed);
        QVERIFY(idle(*tracker));
        QCOMPARE(m_polledAt, QList<qint64>{0});
        QVERIFY(!tracker->lastPoll().isValid());  // a failed poll changes nothing ...
        QCOMPARE(changes.count(), 0);             // ... and tells nobody

        // One millisecond short of the ten seconds, so the count must still be one.
        clock().advance(9'999);
        QCOMPARE(monitorRequestsAsked(*m_server, *m_realtime), 1);
        clock().advance(1);  // ... but the next one still comes
        QVERIFY(idle(*tracker));
        QCOMPARE(m_polledAt, (QList<qint64>{0, 10'000}));
        // 07:58:10 is the time of the second poll. It brought no board at all and yet sets the
        // poll time and emits one change.
        QCOMPARE(tracker->lastPoll(), at(7, 58, 10));
        QCOMPARE(changes.count(), 1);

        clock().advance(10'000);
        QVERIFY(idle(*tracker));
        QCOMPARE(m_polledAt.last(), 20'000);

        // Paused: no polls; the resume polls at once.
        tracker->setPaused(true);
        // Goes from 20 s to 50 s, a span in which three polls would have been due. The count stays
        // at three, and the poll on resuming is logged at 50,000 ms.
        clock().advance(30'000);
        QCOMPARE(monitorRequestsAsked(*m_server, *m_realtime), 3);
        tracker->setPaused(false);
        QVERIFY(idle(*tracker));
        QCOMPARE(m_polledAt.last(), 50'000);

        // Disposed: nothing more.
        tracker->dispose();
        clock().advance(60'000);
        QVERIFY(idle(*tracker));
        QCOMPARE(monitorRequestsAsked(*m_server, *m_realtime), 4);
        // Besides sending no more requests, a disposed tracker leaves no timer on the virtual
        // clock.
        QCOMPARE(clock().activeTimers(), 0);
    }

    void theRiddenVehicleIsMatchedByScoreWithinItsLimit_data() {
        QTest::addColumn<QList<BoardEntry>>("entries");
        QTest::addColumn<QDateTime>("expected");  // live time learned at the boarding stop; invalid: none
        const QDateTime planned = at(8, 2);
        // The live time is given relative to the departure's own planned time, not the ride's. A
        // departure 50 s after plan with 60 s of delay is therefore expected at `planned` plus 110
        // s.
        const auto dep = [](const QDateTime& p, int realSecs) { return LiveDeparture{p, p.addSecs(realSecs), false, {}}; };
        // The score is the distance in seconds from the planned time, plus 60 for an entry going
        // the other way: 50 + 60 = 110 is accepted and, in the next row, 100 + 60 = 160 is not.
        // That the expected live time is also 110 s off is chance.
        QTest::newRow("other way only: 50 s off scores 110, matched")
            << QList<BoardEntry>{{"5", "Westbahnhof", "R", {dep(planned.addSecs(50), 60)}}} << planned.addSecs(110);
        QTest::newRow("other way only: 100 s off scores 160, not matched")
            << QList<BoardEntry>{{"5", "Westbahnhof", "R", {dep(planned.addSecs(100), 60)}}} << QDateTime();
        // The punctual departure to Westbahnhof is passed over because an entry our way exists.
        // That one is 100 s off without the extra 60 and stays within the limit, giving 100 + 60 =
        // 160 s as live time.
        QTest::newRow("an entry our way excludes the others; its 100 s off scores 100")
            << QList<BoardEntry>{{"5", "Westbahnhof", "R", {dep(planned, 5)}},
                                 {"5", "Praterstern", "H", {dep(planned.addSecs(100), 60)}}}
            << planned.addSecs(160);
        // The distances are 30, 30 and 10 s, so the third departure wins with 10 + 3 = 13 s. The
        // delays of 1, 2 and 3 s differ so that the result names the departure taken.
        QTest::newRow("lowest score wins, first of equals in board order")
            << QList<BoardEntry>{{"5", "Praterstern", "H", {dep(planned.addSecs(-30), 1), dep(planned.addSecs(30), 2),
                                                            dep(planned.addSecs(10), 3)}}}
            << planned.addSecs(13);
        // The departure's own text matches despite its capitals and the added "(U)". Its entry now
        // counts as ours at 110 s, so the Westbahnhof entry is out although it is only 100 s off.
        QTest::newRow("a departure whose own towards goes our way makes its entry ours")
            << QList<BoardEntry>{{"5", "Westbahnhof", "R", {dep(planned.addSecs(100), 0)}},
                                 {"5", "Remise", "X", {LiveDeparture{planned.addSecs(110), planned.addSecs(111), false,
                                                                     "PRATERSTERN (U)"}}}}
            << planned.addSecs(111);
        // The departure is exactly on time and has the right towards, so the line alone rules it
        // out.
        QTest::newRow("another line is never taken")
            << QList<BoardEntry>{{"O", "Praterstern", "H", {dep(planned, 0)}}} << QDateTime();
        // Without a live estimate nothing is stored for the stop, which shows as an invalid time
        // just as no match does.
        QTest::newRow("matched without a live estimate: time unchanged")
            << QList<BoardEntry>{{"5", "Praterstern", "H", {LiveDeparture{planned, {}, false, {}}}}} << QDateTime();
    }
    void theRiddenVehicleIsMatchedByScoreWithinItsLimit() {
        QFETCH(QList<BoardEntry>, entries);
        QFETCH(QDateTime, expected);
        m_boards[divaOf(1)] = entries;
        auto tracker = trackRun(tram(1));
        QVERIFY(idle(*tracker));
        // Makes sure the poll succeeded; otherwise the rows that expect no live time would also
        // pass on a failed request.
        QVERIFY(tracker->lastPoll().isValid());
        QCOMPARE(tracker->liveTimes().value(1), expected);
    }

    void aMatchIsFollowedByItsPlannedTimeAndDirection() {
        const QDateTime planned = at(8, 2);
        m_boards[divaOf(1)] = {{"5", "Praterstern", "H", {LiveDeparture{planned, planned.addSecs(60), false, {}}}}};
        auto tracker = trackRun(tram(1));
        QVERIFY(idle(*tracker));
        QCOMPARE(tracker->matches().value(1).direction, QStringLiteral("H"));
        // Planned time and direction are what the next poll uses to find the same vehicle again.
        QCOMPARE(tracker->matches().value(1).planned, planned);

        // Later the board also lists an earlier departure closer to the target in the other
        // direction: the match stays with the same vehicle.
        m_boards[divaOf(1)] = {{"5", "Westbahnhof", "R", {LiveDeparture{planned, planned.addSecs(5), false, {}}}},
                               {"5", "Praterstern", "H", {LiveDeparture{planned.addSecs(-60), planned, false, {}},
                                                          LiveDeparture{planned, planned.addSecs(90), false, {}}}}};
        clock().advance(10'000);
        QVERIFY(idle(*tracker));
        // Each departure on the second board would give another result: 5 s for the other
        // direction, 0 s for the earlier one in direction H, and 90 s for the one with both the
        // stored planned time and direction.
        QCOMPARE(tracker->liveTimes().value(1), planned.addSecs(90));
    }

    void aVehicleStandingAboutToLeaveIsHeldBack_data() {
        QTest::addColumn<int>("current");      // boarding index (0: the run's first stop)
        // Seconds from the moment of the poll to the live departure; negative means it is already
        // past. The clock stands still during the request, so `now` below is also the time of the
        // fetch.
        QTest::addColumn<int>("realAfterFetch");
        QTest::addColumn<bool>("onStop");
        QTest::addColumn<int>("expectedAfterFetch");
        QTest::addColumn<bool>("waiting");
        // At a later stop the limit lies between 8 and 9 s: up to 8 s the time is moved to 30 s
        // after the fetch, from 9 s it is kept and the match is marked as waiting.
        QTest::newRow("5 s after the fetch: fetch + 30 s") << 1 << 5 << true << 30 << false;
        QTest::newRow("8 s: still held") << 1 << 8 << true << 30 << false;
        QTest::newRow("9 s: kept, waiting") << 1 << 9 << true << 9 << true;
        QTest::newRow("not at the stop: kept") << 1 << 5 << false << 5 << false;
        QTest::newRow("an estimate already in the past: held") << 1 << -20 << true << 30 << false;
        // At the first stop of a fallback run the limit is lower, between 6 and 7 s, and a kept
        // time does not set the waiting mark.
        QTest::newRow("first stop of a fallback run, 6 s: held") << 0 << 6 << true << 30 << false;
        QTest::newRow("first stop of a fallback run, 7 s: kept") << 0 << 7 << true << 7 << false;
    }
    void aVehicleStandingAboutToLeaveIsHeldBack() {
        QFETCH(int, current);
        QFETCH(int, realAfterFetch);
        QFETCH(bool, onStop);
        QFETCH(int, expectedAfterFetch);
        QFETCH(bool, waiting);
        const QDateTime now = clock().now();
        // Planned 08:02 or 08:00, while the live time lies around 07:58. The match still holds
        // because the distance is measured on planned times.
        const QDateTime planned = at(8, 2 * current);
        m_boards[divaOf(current)] = {{"5", "Praterstern", "H",
                                      {LiveDeparture{planned, now.addSecs(realAfterFetch), onStop, {}}}}};
        auto tracker = trackRun(tram(current));
        QVERIFY(idle(*tracker));
        QCOMPARE(tracker->liveTimes().value(current), now.addSecs(expectedAfterFetch));
        QCOMPARE(tracker->matches().value(current).waiting, waiting);
    }

    // Counterpart to the 6 s row above: the vehicle stands at the first stop with 5 s to go, but
    // the run comes from the planner, so its live time is kept as it is.
    void theFirstStopOfAFoundRunIsNotHeldBack() {
        m_server->serve(kDm, FakeResponse::json(dmRun("5", minuteStops({60200101, 60200102, 60200103}), 0)));
        const QDateTime now = clock().now();
        m_boards[60200101] = {{"5", "Praterstern", "H", {LiveDeparture{at(8, 0), now.addSecs(5), true, {}}}}};
        // No fallback is given, so a failed look-up would leave no run and could not be mistaken
        // for the case under test.
        auto tracker = track(Ride{60200101, std::nullopt, "5", at(8, 0), "Praterstern", std::nullopt, {}}, true);
        QVERIFY(idle(*tracker));
        QVERIFY(!tracker->usedFallback());
        QCOMPARE(tracker->liveTimes().value(0), now.addSecs(5));
    }

    void aVehicleGoneFromTheBoardHasJustLeft() {
        const QDateTime now = clock().now();
        const QDateTime planned = at(8, 2);
        m_boards[divaOf(1)] = {{"5", "Praterstern", "H", {LiveDeparture{planned, now.addSecs(20), true, {}}}}};
        auto tracker = trackRun(tram(1));
        QVERIFY(idle(*tracker));
        // 20 s is well above the limit for holding back, so the estimate is stored unchanged at
        // 07:58:20.
        QCOMPARE(tracker->liveTimes().value(1), now.addSecs(20));
        QVERIFY(tracker->matches().value(1).atStop);

        // The board is not empty but lists only a departure ten minutes later, too far off to be
        // taken for the same vehicle.
        m_boards[divaOf(1)] = {{"5", "Praterstern", "H", {LiveDeparture{planned.addSecs(600), {}, false, {}}}}};
        clock().advance(10'000);
        QVERIFY(idle(*tracker));
        // The time becomes that of the poll that missed the vehicle, 07:58:10. This is earlier
        // than the last estimate of 07:58:20, since the vehicle went before it.
        QCOMPARE(tracker->liveTimes().value(1), now.addSecs(10));
    }

    void delaysApplyFromTheNearestEarlierLiveStop() {
        // Two live times in one poll: the boarding stop (1) and the next stop of the vehicle (0).
        m_boards[divaOf(0)] = {{"5", "Praterstern", "H", {LiveDeparture{at(8, 0), at(8, 1), false, {}}}}};
        m_boards[divaOf(1)] = {{"5", "Praterstern", "H", {LiveDeparture{at(8, 2), at(8, 5), false, {}}}}};
        auto tracker = trackRun(tram(1));
        QVERIFY(idle(*tracker));
        // One request asks for both stops, the boarding stop first and then the stop the vehicle
        // reaches next.
        QCOMPARE(m_server->requests().constFirst().values("diva"), (QStringList{"60200102", "60200101"}));
        QCOMPARE(tracker->delayAt(0), 60s);
        QCOMPARE(tracker->delayAt(1), 180s);
        // Stops 2 to 4 have no live time of their own and take the 3 minutes of stop 1, the
        // nearest before them. Stop 3, planned at 08:06, is therefore expected at 08:09.
        QCOMPARE(tracker->delayAt(4), 180s);
        QCOMPARE(tracker->timeAt(3), at(8, 9));
        // Still 07:58 and before boarding, so this is the delay at the boarding stop and not the
        // one minute at stop 0.
        QCOMPARE(tracker->delayMinutesNow(), 3);

        // Only a live time further along: it applies to the stops before it too.
        Journey run = tram(3);
        // Stop 3 is planned at 08:06, so the seed means 30 s of delay. Nothing is waited for, as
        // run and seed are there right after construction and no poll has yet added live times.
        auto later = trackRun(run, at(8, 6, 30));
        QCOMPARE(later->delayAt(1), 30s);
        QCOMPARE(later->arrivalAt(0), at(8, 0, 30));
    }

    void positionPhaseAndNextChange_data() {
        QTest::addColumn<QDateTime>("t");
        QTest::addColumn<int>("index");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<int>("nextIndex");
        QTest::addColumn<JourneyPhase>("phase");
        QTest::addColumn<QDateTime>("next");
        // A 08:00 → B 08:02:00 / 08:02:30 → C 08:05:00, boarded at A.
        using P = JourneyPhase;
        QTest::newRow("before the first departure") << at(7, 59) << 0 << 0.0 << 0 << P::approaching << at(8, 0);
        QTest::newRow("at the first departure") << at(8, 0) << 0 << 0.0 << 0 << P::riding << at(8, 2);
        // 5 s of a 120 s hop is about 0.042, below the 0.05 from which the following stop counts
        // as the next one. One second later it is 6 / 120 = 0.05 and the next stop is B.
        QTest::newRow("just after: below 0.05") << at(8, 0, 5) << 0 << 5.0 / 120 << 0 << P::riding << at(8, 2);
        QTest::newRow("0.05 of the way: next is B") << at(8, 0, 6) << 0 << 0.05 << 1 << P::riding << at(8, 2);
        QTest::newRow("half way") << at(8, 1) << 0 << 0.5 << 1 << P::riding << at(8, 2);
        QTest::newRow("reached B") << at(8, 2) << 1 << 0.0 << 1 << P::riding << at(8, 2, 30);
        // While the vehicle stands, the fraction stays 0 and the next change is the departure, not
        // the arrival at C.
        QTest::newRow("standing at B") << at(8, 2, 29) << 1 << 0.0 << 1 << P::riding << at(8, 2, 30);
        QTest::newRow("leaving B") << at(8, 2, 30) << 1 << 0.0 << 1 << P::riding << at(8, 5);
        // The hop from B is measured from the departure at 08:02:30 and lasts 150 s; 08:03:45 is
        // 75 s into it, hence 0.5.
        QTest::newRow("towards C") << at(8, 3, 45) << 1 << 0.5 << 2 << P::riding << at(8, 5);
        // After the arrival at the last stop nothing changes any more, which is expressed by an
        // invalid time.
        QTest::newRow("at the last stop") << at(8, 5) << 2 << 0.0 << 2 << P::arrived << QDateTime();
        QTest::newRow("long after") << at(9, 0) << 2 << 0.0 << 2 << P::arrived << QDateTime();
    }
    void positionPhaseAndNextChange() {
        QFETCH(QDateTime, t);
        QFETCH(int, index);
        QFETCH(double, fraction);
        QFETCH(int, nextIndex);
        QFETCH(JourneyPhase, phase);
        QFETCH(QDateTime, next);
        Journey run;
        run.line = "5";
        run.kind = LineKind::tram;
        run.stops = {stop(60200101, "A", at(8, 0)), stop(60200102, "B", at(8, 2), at(8, 2, 30)),
                     stop(60200103, "C", at(8, 5))};
        run.current = 0;
        // No exit is set, so the ride ends at the run's last stop. The answers depend only on the
        // run and the time passed in, so the clock and the polls do not matter here.
        auto tracker = track(Ride{60200101, std::nullopt, "5", at(8, 0), "", run, {}});
        const JourneyPosition pos = tracker->positionAt(t);
        QCOMPARE(pos.index, index);
        // QCOMPARE allows a double a relative tolerance, which shrinks to nothing at zero, so rows
        // with 0.0 need an exact zero.
        QCOMPARE(pos.fraction, fraction);
        QCOMPARE(pos.nextIndex(), nextIndex);
        QCOMPARE(tracker->phaseAt(t), phase);
        QCOMPARE(tracker->nextChangeAfter(t), next);
    }

    // A planned leg's stops between its ends have no time: the vehicle walks over them at
    // even steps between the timed stops around them, and no board is asked for them.
    void stopsWithoutATimeAreWalkedOverAndNeverAsked_data() {
        QTest::addColumn<QDateTime>("t");
        QTest::addColumn<int>("index");
        QTest::addColumn<double>("fraction");
        // A 08:00 → B, C, D without times → E 08:08: two minutes a hop.
        QTest::newRow("half way to B") << at(8, 1) << 0 << 0.5;
        QTest::newRow("at B") << at(8, 2) << 1 << 0.0;
        // 08:04:30 is four and a half minutes after A: two whole hops to C and 30 of the 120 s
        // towards D, which makes 0.25.
        QTest::newRow("a quarter towards D") << at(8, 4, 30) << 2 << 0.25;
        QTest::newRow("at E") << at(8, 8) << 4 << 0.0;
    }
    void stopsWithoutATimeAreWalkedOverAndNeverAsked() {
        QFETCH(QDateTime, t);
        QFETCH(int, index);
        QFETCH(double, fraction);
        Journey run = tram(0);
        // Both times have to go; a stop that kept one of them would still be a timed stop.
        for (int i = 1; i <= 3; ++i) run.stops[i].arrival = run.stops[i].departure = QDateTime();
        run.stops[4].arrival = run.stops[4].departure = at(8, 8);
        auto tracker = trackRun(run);
        QVERIFY(idle(*tracker));
        const JourneyPosition pos = tracker->positionAt(t);
        QCOMPARE(pos.index, index);
        QCOMPARE(pos.fraction, fraction);
        // The computed arrival at B counts as a change although the run has no time for that stop.
        QCOMPARE(tracker->nextChangeAfter(at(8, 0)), at(8, 2));
        QCOMPARE(tracker->phaseAt(at(8, 7)), JourneyPhase::riding);

        // Before boarding the boarding stop is asked for, not B; riding towards B nothing is
        // (E, the last stop, never is).
        QCOMPARE(m_server->requestCount(kMonitor), 1);
        QCOMPARE(m_server->requests().constLast().values("diva"), QStringList{QString::number(divaOf(0))});
        // At 08:01 boarding is over and the vehicle is on its way to B, so a reload finds no stop
        // worth asking for and the count stays at one.
        clock().setNow(at(8, 1));
        (void)tracker->load();
        QVERIFY(idle(*tracker));
        QCOMPARE(m_server->requestCount(kMonitor), 1);
    }

    void theExitStopEndsTheRideAndIsSetOrCleared() {
        Journey run = tram(1);
        // A run with a trip name goes unpolled, like the timetable run at the top, which keeps
        // poll signals out of the count below.
        run.tripName = QStringLiteral("no polls");
        auto tracker = trackRun(run);
        QSignalSpy changes(tracker.get(), &JourneyTracker::changed);
        QCOMPARE(tracker->phaseAt(at(8, 4)), JourneyPhase::riding);
        tracker->setDestination(2);
        QCOMPARE(tracker->destinationIndex(), 2);
        // Stop 2 is reached at 08:04, and the ride counts as over from that very moment, though
        // the run goes on to stop 4.
        QCOMPARE(tracker->phaseAt(at(8, 4)), JourneyPhase::arrived);
        QCOMPARE(tracker->phaseAt(at(8, 3, 59)), JourneyPhase::riding);
        // The stop already set, the boarding stop, one before it, one beyond the last, none.
        for (const std::optional<int> clears : {std::optional<int>(3), std::optional<int>(1), std::optional<int>(0),
                                                std::optional<int>(5), std::optional<int>()}) {
            // Setting the stop that is already set clears it, so each round must leave the exit
            // empty or this call would remove it. The checks at the end of the round make sure of
            // that.
            tracker->setDestination(3);
            QCOMPARE(tracker->destinationIndex(), 3);
            tracker->setDestination(clears);
            QVERIFY2(!tracker->destinationIndex(), qPrintable(QString::number(clears.value_or(-1))));
        }
        // One signal per call: the first setDestination(2), then two in each of the five rounds, 1
        // + 5 * 2 = 11. Calls that clear the exit with an unusable index are among them.
        QCOMPARE(changes.count(), 11);
        // With the exit cleared the end of the ride moves back to the last stop at 08:08.
        QCOMPARE(tracker->phaseAt(at(8, 7, 59)), JourneyPhase::riding);
        QCOMPARE(tracker->phaseAt(at(8, 8)), JourneyPhase::arrived);
    }

    void aMetroArrivesBeforeItsLiveDeparture() {
        Journey run;
        run.line = "U1";
        // The kind selects the rule tested here: a metro reaches a stop 35 s before it departs,
        // but no sooner than 10 s after it left the stop before.
        run.kind = LineKind::metro;
        run.stops = {stop(60200101, "A", at(12, 0)), stop(60200102, "B", at(12, 0, 40)), stop(60200103, "C", at(12, 2))};
        run.current = 0;
        auto tracker = track(Ride{60200101, std::nullopt, "U1", at(12, 0), "", run, {}});
        QCOMPARE(tracker->reachAt(1), at(12, 0, 10));  // later of 12:00:05 and 12:00:10
        QCOMPARE(tracker->reachAt(2), at(12, 1, 25));  // later of 12:01:25 and 12:00:50
        // The first stop has no stop before it to count from and keeps its own time.
        QCOMPARE(tracker->reachAt(0), at(12, 0));
        // The position follows the earlier arrival: at 12:00:10 the train is already at B, 30 s
        // before its time there.
        QCOMPARE(tracker->positionAt(at(12, 0, 10)), (JourneyPosition{1, 0.0}));
    }

    void aReloadKeepsTheExitUntilTheStopSequenceChanges() {
        m_server->enqueue(kDm, FakeResponse::json(dmRun("5", minuteStops({60200101, 60200102, 60200103, 60200104, 60200105}), 1)));
        m_server->enqueue(kDm, FakeResponse::json(dmRun("5", minuteStops({60200101, 60200102, 60200103, 60200104, 60200105}), 1)));
        m_server->enqueue(kDm, FakeResponse::json(dmRun("5", minuteStops({60200101, 60200102, 60200103, 60200104, 60200105}), 1)));
        // The fourth answer drops 60200103 and 60200105, which moves the ride's exit 60200104 from
        // index 3 to index 2. The queued answers are used up in order, one for the first load and
        // one for each reload.
        m_server->enqueue(kDm, FakeResponse::json(dmRun("5", minuteStops({60200101, 60200102, 60200104}), 1)));
        m_boards[60200102] = {{"5", "Praterstern", "H", {LiveDeparture{at(8, 2), at(8, 3), false, {}}}}};
        auto tracker = track(Ride{60200102, 60200104, "5", at(8, 2), "Praterstern", std::nullopt, {}}, true);
        QVERIFY(idle(*tracker));
        QCOMPARE(tracker->destinationIndex(), 3);
        QCOMPARE(tracker->liveTimes().value(1), at(8, 3));
        // Moves the exit away from the one the ride names, so that a reload deriving it anew would
        // show up as index 3.
        tracker->setDestination(4);
        // Polls stop here, so the live time and match checked after the reloads can only be those
        // learned before.
        tracker->setPaused(true);

        // The same stops again: what was learned stays, and so does the exit the user chose.
        clock().advance(121'000);
        (void)tracker->load();
        QVERIFY(idle(*tracker));
        QCOMPARE(tracker->journey()->stops.size(), 5);
        QCOMPARE(tracker->liveTimes().value(1), at(8, 3));
        QVERIFY(tracker->matches().contains(1));
        QCOMPARE(tracker->destinationIndex(), 4);
        // An exit the user removed does not come back with a reload either.
        tracker->setDestination(4);
        // The second call with the same index removed the exit. The ride still names 60200104, and
        // the reload below must not bring it back from there.
        QVERIFY(!tracker->destinationIndex());
        clock().advance(121'000);
        (void)tracker->load();
        QVERIFY(idle(*tracker));
        QVERIFY(!tracker->destinationIndex());

        // Another stop sequence: what was kept by index is dropped, the exit derived anew.
        tracker->setDestination(4);
        // Leaves no departure that could fill the live times again after the reload.
        m_boards.clear();
        clock().advance(121'000);
        (void)tracker->load();
        QVERIFY(idle(*tracker));
        QCOMPARE(tracker->journey()->stops.size(), 3);
        QVERIFY(tracker->liveTimes().isEmpty());
        QVERIFY(tracker->matches().isEmpty());
        // The exit comes from the ride's stop number again, at its new index 2. The chosen index 4
        // does not exist in the shorter run.
        QCOMPARE(tracker->destinationIndex(), 2);
    }

    void aTrackerDisposedOrDeletedDuringALoadTouchesNothing() {
        // Holding the answer keeps the load open, so that the tracker can be disposed of in the
        // middle of it.
        m_server->serve(kDm, FakeResponse::hold());
        auto tracker = track(Ride{60200102, std::nullopt, "5", at(8, 2), "Praterstern", tram(1), {}}, true);
        QTRY_COMPARE(m_server->heldCount(), 1);
        tracker->dispose();
        // The answer has arrived once the client holds it; the tracker's turn comes right after.
        int cached = m_client->cacheSize();
        m_server->releaseHeld(FakeResponse::json(dmRun("5", minuteStops({60200101, 60200102, 60200103}), 1)));
        QVERIFY(waitFor([&] { return m_client->cacheSize() > cached; }));
        // Gives whatever was waiting for the answer its turn. Without it the checks below could
        // run too early to see a late effect.
        QCoreApplication::processEvents();
        // The ride has a fallback as well, so this shows that a disposed tracker takes over
        // neither the planner's run nor the fallback.
        QVERIFY(!tracker->journey());
        QVERIFY(tracker->loading());
        QCOMPARE(monitorRequestsAsked(*m_server, *m_realtime), 0);

        // Deleted outright while its load waits (checked under the sanitizers).
        m_server->serve(kDm, FakeResponse::hold());
        // Boarding at another stop makes this a new request, so it reaches the server and is held
        // instead of being met by the answer just cached.
        auto gone = track(Ride{60200103, std::nullopt, "5", at(8, 4), "Praterstern", std::nullopt, {}}, true);
        QTRY_COMPARE(m_server->heldCount(), 1);
        gone.reset();
        cached = m_client->cacheSize();
        m_server->releaseHeld(FakeResponse::json(dmRun("5", minuteStops({60200101, 60200102, 60200103}), 2)));
        QVERIFY(waitFor([&] { return m_client->cacheSize() > cached; }));
        QCoreApplication::processEvents();
        QCOMPARE(monitorRequestsAsked(*m_server, *m_realtime), 0);
    }

    void overlappingLoadsLeaveOnlyTheLatestResult() {
        m_server->serve(kDm, FakeResponse::hold());
        auto tracker = track(Ride{60200102, std::nullopt, "5", at(8, 2), "Praterstern", std::nullopt, {}}, true);
        QTRY_COMPARE(m_server->heldCount(), 1);
        (void)tracker->load();  // a retry while the first load waits
        QList<bool> loadingSeen;
        // Connected after the second load() has begun, so the list holds only what is emitted once
        // the answer is released.
        connect(tracker.get(), &JourneyTracker::changed, this, [&] { loadingSeen << tracker->loading(); });
        m_server->releaseHeld(FakeResponse::json(dmRun("5", minuteStops({60200101, 60200102, 60200103}), 1)));
        QVERIFY(waitFor([&] { return !tracker->loading(); }));
        QVERIFY(idle(*tracker));
        QVERIFY(tracker->journey());
        // Had the overtaken load reported its own end, a signal with loading() still true could
        // appear in the list.
        QCOMPARE(loadingSeen.first(), false);          // the first result to land is the final one
        QCOMPARE(loadingSeen.count(false), loadingSeen.size());
        QCOMPARE(loadingSeen.size(), 2);  // the end of the load and its poll
    }
};

// The tests need an event loop for network replies and queued calls but no windows, so a core
// application is enough.
QTEST_GUILESS_MAIN(TestJourneyTracker)
#include "test_journey_tracker.moc"
