// A screen's live departure feed against the fake operator server on the virtual clock:
// its polling rhythm, rate-limit waits, pauses, station changes and disposal.
#include <QSignalSpy>
#include <QtTest>
#include <deque>
#include <memory>

#include "api/http.h"
#include "api/realtime_api.h"
#include "fake_server.h"
#include "l10n/l10n.h"
#include "monitor_answers.h"
#include "services/app_lifecycle.h"
#include "services/departure_service.h"
#include "services/monitor_feed.h"
#include "task_outcome.h"
#include "virtual_clock.h"
#include "wait.h"

using namespace std::chrono_literals;

namespace {

const QString kMonitor = QStringLiteral("/ogd_realtime/monitor");

// Reads the station ids out of a monitor request in the order they were sent. The server's handler
// builds its boards from this list, so a generated answer covers exactly the stations asked for,
// and stationChanges uses it to check which ids a request carried.
QList<int> divas(const FakeRequest& request) {
    QList<int> out;
    for (const QString& v : request.values(QStringLiteral("diva"))) out << v.toInt();
    return out;
}

// Lets real replies arrive until `pred` holds; virtual time stands still meanwhile.
FakeResponse tooMany(const QByteArray& retryAfter) {
    return FakeResponse::text(429).retryAfter(retryAfter);
}

}  // namespace

// Each test drives a real feed through DepartureService, RealtimeApi and JsonClient to a local
// server. Two kinds of time run side by side: replies arrive in real time through waitFor, while
// intervals, blocks and ages pass only when a test advances the virtual clock. That is why the
// tests can demand exact millisecond values in m_sentAt.
class TestMonitorFeed : public QObject {
    Q_OBJECT

    std::unique_ptr<ScopedVirtualClock> m_clock;
    // The members from here to the service stand in the order they are built. The api keeps a
    // pointer to the client and the service one to the api, so teardown has to run the other way.
    std::unique_ptr<FakeOperatorServer> m_server;
    std::unique_ptr<JsonClient> m_client;
    std::unique_ptr<RealtimeApi> m_api;
    std::unique_ptr<DepartureService> m_service;
    std::deque<FakeResponse> m_scripted;  // next monitor answers, before the generated ones
    bool m_hold = false;                  // hold monitor requests open
    QList<qint64> m_sentAt;               // virtual time of every monitor request
    qint64 m_startMs = 0;

    VirtualClock& clock() { return m_clock->clock; }
    qint64 elapsed() const { return m_clock->clock.nowMs() - m_startMs; }
    // The feed gets a raw pointer to the service, so it must be gone before cleanup resets
    // m_service. Tests keep it in a local variable, which ends before cleanup runs.
    std::unique_ptr<MonitorFeed> feed(std::chrono::milliseconds interval) {
        return std::make_unique<MonitorFeed>(m_service.get(), interval);
    }
    // Requests the feed has asked the realtime client for: sent (and answered) or still queued.
    int asked() {
        // Waits for the network first, so that a request on its way is already in m_sentAt. Queued
        // requests are added because a rate-limit block can hold one back: the feed has asked, but
        // the server has seen nothing yet.
        waitFor([&] { return !m_api->loading(); });
        return int(m_sentAt.size()) + m_api->queuedRequests();
    }
    // Both ends have to be quiet, the feed and the client below it. Virtual time does not move
    // here, so a load that starts at 13 000 ms and is followed by this wait also ends at 13 000
    // ms.
    bool idle(const MonitorFeed& f) {
        return waitFor([&] { return !f.loading() && !m_api->loading(); });
    }
    // Moves virtual time in steps, letting replies arrive, until `pred` holds.
    bool drive(const std::function<bool()>& pred, qint64 maxMs, qint64 stepMs = 100) {
        // Replies settle before each step, so none is handled at a later virtual time than it
        // should be. The predicate is tested before the limit: with 30 000 ms in steps of 100 it
        // is checked at 0 and after each of the 300 steps, the last one included.
        for (qint64 moved = 0;; moved += stepMs) {
            waitFor([&] { return pred() || !m_api->loading(); });
            QCoreApplication::processEvents();
            if (pred()) return true;
            if (moved >= maxMs) return false;
            clock().advance(stepMs);
        }
    }

private slots:
    void init() {
        // The wrong-shape test compares a German error text, so the language is fixed here.
        useLanguage(QStringLiteral("de"));
        // The lifecycle object is shared by the whole process. A feed starts polling only if the
        // application counts as running, so each test begins from a visible window and an active
        // application.
        AppLifecycle::instance().setWindowVisibility(QWindow::Windowed);
        AppLifecycle::instance().setApplicationState(Qt::ApplicationActive);
        // The clock is installed before the server, client and service exist and is removed after
        // them, so their whole life runs on virtual time.
        m_clock = std::make_unique<ScopedVirtualClock>();
        m_startMs = clock().nowMs();
        m_server = std::make_unique<FakeOperatorServer>();
        QVERIFY(m_server->listen());
        // The order of the checks matters: scripted answers come first, even while m_hold is set,
        // then held requests, then generated boards. Requests for another path get no answer from
        // this handler and do not use up a scripted one.
        m_server->setHandler([this](const FakeRequest& r) -> std::optional<FakeResponse> {
            if (r.path != kMonitor) return std::nullopt;
            if (!m_scripted.empty()) {
                FakeResponse next = m_scripted.front();
                m_scripted.pop_front();
                return next;
            }
            if (m_hold) return FakeResponse::hold();
            return FakeResponse::json(busBoardsFor(divas(r)));
        });
        // Notes the time at which a request arrives, not when it is answered, so a held request
        // counts with its start. The path is checked here too, to keep other requests out of the
        // list.
        connect(m_server.get(), &FakeOperatorServer::requestReceived, this, [this](const FakeRequest& r) {
            if (r.path == kMonitor) m_sentAt << elapsed();
        });
        m_client = std::make_unique<JsonClient>();
        m_api = std::make_unique<RealtimeApi>(m_client.get(), m_server->baseUrl());
        m_service = std::make_unique<DepartureService>(m_api.get(), nullptr);
        // Qt Test runs all functions and data rows on one object, so whatever a previous row left
        // in these fields would leak into the next.
        m_scripted.clear();
        m_sentAt.clear();
        m_hold = false;
    }
    void cleanup() {
        // A failed check leaves the test function early, possibly with the window minimised or the
        // application suspended. cleanup still runs and puts the shared state back.
        AppLifecycle::instance().setWindowVisibility(QWindow::Windowed);
        AppLifecycle::instance().setApplicationState(Qt::ApplicationActive);
        // Users go before what they use: the service points to the api and the api to the client.
        m_service.reset();
        m_api.reset();
        m_client.reset();
        m_server.reset();
        m_clock.reset();
    }

    void pollsOneIntervalAfterEachLoadEnds_data() {
        QTest::addColumn<int>("interval");
        QTest::newRow("station screen") << 10'000;
        QTest::newRow("favourites") << 15'000;
    }
    void pollsOneIntervalAfterEachLoadEnds() {
        QFETCH(int, interval);
        auto f = feed(std::chrono::milliseconds(interval));
        QSignalSpy changes(f.get(), &MonitorFeed::changed);

        // The first load is answered only 3 s later: the period counts from its end.
        m_hold = true;
        // The first load starts inside this call, so loading() and the first notification can be
        // checked without waiting.
        f->setStations({1, 2});
        QVERIFY(f->loading());
        QCOMPARE(changes.count(), 1);  // a visible load notifies at its start
        // The request has to reach the server before the clock moves; otherwise it would be noted
        // at 3 000 ms instead of 0.
        QVERIFY(waitFor([&] { return m_server->heldCount() == 1; }));
        clock().advance(3'000);
        // Cleared before the release so that the following polls get generated boards at once.
        m_hold = false;
        m_server->releaseHeld(FakeResponse::json(busBoardsFor({1, 2})));
        QVERIFY(idle(*f));
        QCOMPARE(changes.count(), 2);
        QCOMPARE(f->monitors().size(), 2);
        // The age of the boards counts from the arrival of the answer, here 3 000 ms, not from the
        // request at 0.
        QCOMPARE(f->updatedAt(), clock().now());
        QVERIFY(!f->hasError());

        // With a 10 s interval this is 12 999 ms, one millisecond before the poll is due. The next
        // step reaches 13 000, which is 3 000 for the slow load plus the interval.
        clock().advance(interval - 1);
        QCOMPARE(m_sentAt, QList<qint64>{0});
        clock().advance(1);
        QVERIFY(idle(*f));
        QCOMPARE(m_sentAt, (QList<qint64>{0, 3'000 + interval}));
        QCOMPARE(changes.count(), 3);  // silent polls notify only at their end

        // The second load took no virtual time, so the third poll follows exactly one interval
        // later: 23 000 ms for the 10 s feed, 33 000 for the 15 s one.
        clock().advance(interval);
        QVERIFY(idle(*f));
        QCOMPARE(m_sentAt, (QList<qint64>{0, 3'000 + interval, 3'000 + 2 * interval}));
        QVERIFY(f->timerArmed());
    }

    void waitsOutARateLimitBlockLongerThanItsInterval_data() {
        QTest::addColumn<QByteArray>("retryAfter");
        QTest::addColumn<qint64>("nextPoll");
        // The later of two moments decides. A 25 s block outlasts the 10 s interval and the poll
        // comes at 26 000 ms, one second after the block; an 8 s block is over before the interval
        // ends, so the poll stays at 10 000.
        QTest::newRow("25 s block") << QByteArray("25") << qint64(26'000);
        QTest::newRow("8 s block") << QByteArray("8") << qint64(10'000);
    }
    void waitsOutARateLimitBlockLongerThanItsInterval() {
        QFETCH(QByteArray, retryAfter);
        QFETCH(qint64, nextPoll);
        auto f = feed(10s);
        // One answer for each of the first two requests; a third would get normal boards.
        m_scripted.push_back(tooMany(retryAfter));
        m_scripted.push_back(tooMany(retryAfter));
        f->setStations({1});
        // idle() would not do here: after a silent rate limit the feed still reports loading,
        // although no request is running. The armed timer shows that it has dealt with the answer.
        QVERIFY(waitFor([&] { return !m_api->loading() && f->timerArmed(); }));
        // The first rate limit before anything is shown stays silent.
        QVERIFY(!f->hasError());
        QVERIFY(f->loading());

        clock().advance(nextPoll - 1);
        QCOMPARE(asked(), 1);
        clock().advance(1);
        QCOMPARE(asked(), 2);

        // A second one is shown.
        QVERIFY(drive([&] { return f->hasError(); }, 30'000));
        QCOMPARE(f->errorText(), ApiMessages::tooManyRequests());
        QVERIFY(!f->loading());
        QVERIFY(f->monitors().isEmpty());
    }

    void stopsWhileHiddenInactiveOrPausedAndReloadsStaleBoardsOnResume_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("hidden screen") << "visible";
        QTest::newRow("inactive tab") << "active";
        QTest::newRow("minimised window") << "minimised";
        QTest::newRow("suspended application") << "suspended";
    }
    void stopsWhileHiddenInactiveOrPausedAndReloadsStaleBoardsOnResume() {
        QFETCH(QString, how);
        // Two rows switch the feed's own flags, two the shared lifecycle. The way back leads to a
        // maximised window or an inactive application rather than the starting state, since these
        // also count as running.
        const auto stop = [&](MonitorFeed& f, bool stopped) {
            if (how == "visible") f.setVisible(!stopped);
            if (how == "active") f.setActive(!stopped);
            if (how == "minimised")
                AppLifecycle::instance().setWindowVisibility(stopped ? QWindow::Minimized : QWindow::Maximized);
            if (how == "suspended")
                AppLifecycle::instance().setApplicationState(stopped ? Qt::ApplicationSuspended : Qt::ApplicationInactive);
        };
        auto f = feed(10s);
        f->setStations({1});
        QVERIFY(idle(*f));
        QCOMPARE(m_sentAt.size(), 1);

        // Back within the interval: the boards are fresh, only the timer is re-armed.
        stop(*f, true);
        // The timer stops within the call itself, not at its next tick.
        QVERIFY(!f->timerArmed());
        // The return starts a full new interval instead of finishing the old one: the load was at
        // 0 and the return is at 4 000 ms, so the next poll comes at 14 000 and not at 10 000.
        clock().advance(4'000);
        stop(*f, false);
        QVERIFY(f->timerArmed());
        QCOMPARE(asked(), 1);
        clock().advance(9'999);
        QCOMPARE(asked(), 1);
        clock().advance(1);  // 10 s after the return
        QVERIFY(idle(*f));
        QCOMPARE(m_sentAt, (QList<qint64>{0, 14'000}));

        // Away for a minute: nothing polls, and the stale boards reload at once on return.
        stop(*f, true);
        // The pause begins at 14 000 ms, right after the second load, so the return and its reload
        // fall at 74 000.
        clock().advance(60'000);
        QCOMPARE(asked(), 2);
        stop(*f, false);
        QVERIFY(idle(*f));
        QCOMPARE(m_sentAt, (QList<qint64>{0, 14'000, 74'000}));
        QCOMPARE(f->updatedAt(), clock().now());
        QVERIFY(f->timerArmed());
    }

    // An answer of the right status and the wrong shape is an error for the screen (its
    // station, or the nearby stations), never boards of nothing: the last good boards stay
    // under it. An answer that really lists nothing is a board without departures.
    void aWrongShapedAnswerKeepsTheLastGoodBoards_data() {
        QTest::addColumn<QByteArray>("answer");
        // The three rows break the answer at different depths: no data at all, a text where the
        // list of monitors belongs, and a number for the lines inside an otherwise plausible
        // monitor.
        QTest::newRow("empty object") << QByteArray("{}");
        QTest::newRow("monitors a text") << QByteArray(R"({"data":{"monitors":"x"}})");
        QTest::newRow("lines a number")
            << QByteArray(R"({"data":{"monitors":[{"locationStop":{"properties":{"name":"1"}},"lines":5}]}})");
    }
    void aWrongShapedAnswerKeepsTheLastGoodBoards() {
        QFETCH(QByteArray, answer);
        auto f = feed(10s);
        f->setStations({1, 2});
        QVERIFY(idle(*f));
        // Kept as a pointer so that the later comparison shows the very same board is still in
        // place, not merely a similar one.
        const StationMonitorPtr good = f->monitors().value(1);
        QVERIFY(good && !good->lines.isEmpty());

        // Away past the age at which older boards stand in for a failed request.
        f->setVisible(false);
        clock().advance(601'000);
        // Scripted while the feed is hidden, because showing it again starts the reload at once
        // and that request must meet the bad answer.
        m_scripted.push_back(FakeResponse::json(answer));
        f->setVisible(true);
        QVERIFY(idle(*f));
        // value_or lets a missing error fail the comparison instead of reading an empty optional.
        QCOMPARE(f->error().value_or(QString()), QStringLiteral("Unerwartete Antwort vom Server."));
        QCOMPARE(f->monitors().value(1), good);
        QVERIFY(f->monitors().value(2));

        // The well-formed counterpart: an empty list clears the error and replaces the old board
        // of station 1 with one that has no lines, so the entry itself stays in the map.
        m_scripted.push_back(FakeResponse::json(R"({"data":{"monitors":[]}})"));
        (void)f->refresh();
        QVERIFY(idle(*f));
        QVERIFY(!f->error());
        QVERIFY(f->monitors().value(1)->lines.isEmpty());
    }

    void losingFocusIsNoPause_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("visibility");
        QTest::addColumn<bool>("paused");
        QTest::newRow("active, windowed") << int(Qt::ApplicationActive) << int(QWindow::Windowed) << false;
        QTest::newRow("without focus") << int(Qt::ApplicationInactive) << int(QWindow::Maximized) << false;
        QTest::newRow("full screen") << int(Qt::ApplicationActive) << int(QWindow::FullScreen) << false;
        // The application is merely inactive here, as in the row without focus, so the pause comes
        // from the minimised window alone.
        QTest::newRow("minimised") << int(Qt::ApplicationInactive) << int(QWindow::Minimized) << true;
        QTest::newRow("hidden window") << int(Qt::ApplicationActive) << int(QWindow::Hidden) << true;
        QTest::newRow("application hidden") << int(Qt::ApplicationHidden) << int(QWindow::Windowed) << true;
        QTest::newRow("suspended") << int(Qt::ApplicationSuspended) << int(QWindow::Windowed) << true;
    }
    void losingFocusIsNoPause() {
        QFETCH(int, state);
        QFETCH(int, visibility);
        QFETCH(bool, paused);
        AppLifecycle& lifecycle = AppLifecycle::instance();
        QSignalSpy resumed(&lifecycle, &AppLifecycle::resumed);
        lifecycle.setApplicationState(Qt::ApplicationState(state));
        lifecycle.setWindowVisibility(QWindow::Visibility(visibility));
        QCOMPARE(lifecycle.paused(), paused);
        // Either setter may be the one that ends the pause, depending on the row. In the minimised
        // row it is this one, in the suspended row the next; resumed must still fire just once,
        // and not at all if nothing was paused.
        lifecycle.setWindowVisibility(QWindow::Windowed);
        lifecycle.setApplicationState(Qt::ApplicationActive);
        QVERIFY(!lifecycle.paused());
        QCOMPARE(resumed.count(), paused ? 1 : 0);
    }

    void aStationAddedDuringALoadReloadsSilentlyAtOnce_data() {
        QTest::addColumn<bool>("loadFails");
        QTest::newRow("load succeeds") << false;
        QTest::newRow("load fails") << true;
    }
    void aStationAddedDuringALoadReloadsSilentlyAtOnce() {
        QFETCH(bool, loadFails);
        auto f = feed(10s);
        QSignalSpy changes(f.get(), &MonitorFeed::changed);
        m_hold = true;
        f->setStations({1});
        // The first request is now fixed to station 1, so station 2 cannot slip into it.
        QVERIFY(waitFor([&] { return m_server->heldCount() == 1; }));
        f->setStations({1, 2});  // joins the running load
        auto shared = TaskTest::start(f->refresh());
        // Still only the start of the first load: neither the added station nor the joined refresh
        // notifies.
        QCOMPARE(changes.count(), 1);
        QVERIFY(!shared->done);

        m_hold = false;
        // The answer covers station 1 only, as the request did, which leaves station 2 without a
        // board when the load ends.
        m_server->releaseHeld(loadFails ? FakeResponse::text(500) : FakeResponse::json(busBoardsFor({1})));
        QVERIFY(waitFor([&] { return shared->done; }));
        // The waiting caller finishes normally even when the server answers 500; the failure shows
        // in the feed's error instead.
        QVERIFY(shared->ok());
        QVERIFY(idle(*f));
        // No virtual time has passed, so the reload for station 2 did not wait for the interval.
        QCOMPARE(elapsed(), 0);
        if (loadFails) {
            // No reload after an error: the timer waits as usual.
            QVERIFY(f->hasError());
            QVERIFY(!f->monitor(2));
            // The start and the failed end of the one load.
            QCOMPARE(changes.count(), 2);
            QVERIFY(f->timerArmed());
        } else {
            QVERIFY(f->monitor(1) && f->monitor(2));
            QCOMPARE(changes.count(), 3);  // end of the first load, end of the silent reload
            QVERIFY(f->timerArmed());
        }
    }

    void stationChanges() {
        auto f = feed(15s);
        QSignalSpy changes(f.get(), &MonitorFeed::changed);
        f->setStations({1, 2, 3});
        QVERIFY(idle(*f));
        QCOMPARE(changes.count(), 2);

        // Another order only: no load, no notification.
        f->setStations({3, 1, 2});
        QCOMPARE(f->stations(), (QList<int>{3, 1, 2}));
        QVERIFY(!f->loading());
        QCOMPARE(changes.count(), 2);
        QCOMPARE(asked(), 1);

        // Hidden: removed boards go at once, new stations load when it shows again.
        f->setVisible(false);
        // Stations 1 and 2 are dropped, 3 keeps its board and 4 is new. The removal notifies even
        // while the feed is hidden, but the request for 4 has to wait.
        f->setStations({3, 4});
        QCOMPARE(changes.count(), 3);
        QCOMPARE(f->monitors().keys(), QList<int>{3});
        clock().advance(1'000);
        QCOMPARE(asked(), 1);
        f->setVisible(true);  // station 4 has no board: stale
        QVERIFY(idle(*f));
        QCOMPARE(m_sentAt.size(), 2);
        // The board of station 3 is only 1 s old at this point, so the request leaves it out.
        QCOMPARE(divas(m_server->requests().constLast()), (QList<int>{4}));  // 3 was young
        QVERIFY(f->monitor(3) && f->monitor(4));

        // No stations: the boards go, nothing is asked.
        f->setStations({});
        // Counted after the list has been emptied, so the extra notification expected below
        // belongs to the refresh. With no stations it finishes at once, without a request.
        const int before = int(changes.count());
        auto done = TaskTest::start(f->refresh());
        QVERIFY(done->done);
        QVERIFY(f->monitors().isEmpty());
        QCOMPARE(changes.count(), before + 1);
        QCOMPARE(asked(), 2);
    }

    void aFeedDisposedDuringALoadArmsNothingAndTellsNobody_data() {
        QTest::addColumn<bool>("deleted");
        QTest::newRow("disposed") << false;
        QTest::newRow("deleted") << true;
    }
    void aFeedDisposedDuringALoadArmsNothingAndTellsNobody() {
        QFETCH(bool, deleted);
        auto f = feed(10s);
        m_hold = true;
        f->setStations({1, 2});
        QVERIFY(waitFor([&] { return m_server->heldCount() == 1; }));
        // A second caller joins the running load; it must not be left hanging when the feed goes
        // away.
        auto waiting = TaskTest::start(f->refresh());
        // Attached after the load has started, so its opening notification is not counted and zero
        // is the right number below.
        QSignalSpy changes(f.get(), &MonitorFeed::changed);

        if (deleted)
            f.reset();
        else
            f->dispose();
        m_hold = false;
        // The answer arrives only after the feed has been disposed or deleted, which is the moment
        // under test.
        m_server->releaseHeld(FakeResponse::json(busBoardsFor({1, 2})));
        QVERIFY(waitFor([&] { return waiting->done && !m_api->loading(); }));
        QVERIFY(waiting->ok());  // the caller that waited still finishes
        QCOMPARE(changes.count(), 0);
        // Carries out pending deleteLater calls, so that timers owned by such objects are gone
        // before the active ones are counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(clock().activeTimers(), 0);
        if (!deleted) {
            QCOMPARE(f->monitors().size(), 2);  // the fields still change
            QVERIFY(!f->loading());
            QVERIFY(!f->timerArmed());
            // Both changes would restart a living feed, as the pause tests show. A disposed one
            // has to ignore the lifecycle as well as its own flags.
            AppLifecycle::instance().setWindowVisibility(QWindow::Minimized);
            AppLifecycle::instance().setWindowVisibility(QWindow::Windowed);
            f->setVisible(false);
            f->setVisible(true);
            QVERIFY(!f->timerArmed());
            QCOMPARE(changes.count(), 0);
        }
        // Six intervals of the 10 s feed: a timer left running would show up as a second request.
        clock().advance(60'000);
        QCOMPARE(asked(), 1);
    }
};

// No GUI application is needed: window and application states are only enum values handed to the
// lifecycle object.
QTEST_GUILESS_MAIN(TestMonitorFeed)
#include "test_monitor_feed.moc"
